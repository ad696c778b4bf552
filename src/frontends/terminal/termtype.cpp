// Looks the terminal's type up in terminfo on its own, apart from the screen's code, since the
// terminfo header's capability names would clash with that code's words.
#include "frontends/terminal/termtype.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

bool terminalTypeUsable(std::string& type, std::string& error) {
    const std::string hint = " (for example TERM=xterm-256color), or --headless with --keys to "
                             "run without a terminal";
    const char* named = std::getenv("TERM");
    if (named == nullptr || *named == '\0') {
        error = "TERM is not set: the terminal front-end needs the terminal's type in TERM" + hint;
        return false;
    }
    type = named;
    int found = 0;
    // With a place for the result, setupterm reports instead of printing and exiting.
    if (setupterm(named, STDOUT_FILENO, &found) != OK) {
        error = found == -1 ? "no terminal database (terminfo) was found for TERM=" + type +
                                  ": the terminal front-end needs one" + hint
                            : "the terminal type TERM=" + type +
                                  " is not known here: the terminal front-end needs a type that "
                                  "terminfo knows" +
                                  hint;
        return false;
    }
    const char* moveCursor = tigetstr(const_cast<char*>("cup"));
    bool canMove = moveCursor != nullptr && moveCursor != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    if (!canMove) {
        error = "the terminal type TERM=" + type +
                " cannot move the cursor: the terminal front-end needs a type that can" + hint;
        return false;
    }
    return true;
}
