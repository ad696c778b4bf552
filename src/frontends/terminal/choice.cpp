// The terminal's --graphics choice, in the binary beside the switches.
#include "frontends/terminal/choice.h"

#include <utility>

// Matches the --graphics word against a fixed table and holds one process-wide choice, which
// changes only when terminalSetGraphics is called, not by parsing.
static TerminalGraphics graphicsChosen = TerminalGraphics::AUTO;

bool terminalParseGraphics(const std::string& name, TerminalGraphics& graphics,
                           std::string& error) {
    static const std::pair<const char*, TerminalGraphics> NAMES[] = {
        {"auto", TerminalGraphics::AUTO},
        {"sixel", TerminalGraphics::SIXEL},
        {"kitty", TerminalGraphics::KITTY},
        {"blocks", TerminalGraphics::BLOCKS}};
    // The match is exact and case-sensitive: "Sixel" or an empty value ends in the error, with
    // graphics left untouched.
    for (const auto& [known, kind] : NAMES) {
        if (name == known) {
            graphics = kind;
            return true;
        }
    }
    error = "invalid graphics '" + name + "' (auto, sixel, kitty or blocks)";
    return false;
}

void terminalSetGraphics(TerminalGraphics graphics) {
    graphicsChosen = graphics;
}

TerminalGraphics terminalGraphicsChosen() {
    return graphicsChosen;
}
