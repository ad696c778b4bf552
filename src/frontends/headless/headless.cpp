// The headless front-end. The next key of the script reaches the queue only when the program
// waits on an empty queue, so the program's flushes of type-ahead never throw a script key away,
// and a shot shows the screen the person would be looking at when typing the next key.
#include "frontends/headless/headless.h"

#include <cstdio>

#include "frontends/common/cp437.h"
#include "frontends/common/screenshot.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/video.h"

static KeyScript script;
static size_t nextStep = 0;
static std::string finalShotName;

void headlessSetScript(KeyScript steps) {
    script = std::move(steps);
    nextStep = 0;
}

void headlessSetFinalShot(const std::string& name) {
    finalShotName = name;
}

static void writeFinalShot() {
    // Shots the script asked for after the program's last wait were never taken: say so, since
    // a test looking for them would otherwise only find them missing.
    for (size_t i = nextStep; i < script.size(); i++)
        if (script.kind(i) == ScriptStep::SHOT)
            std::fprintf(stderr, "kalvo: shot %s not taken: the program ended first\n",
                         script.shotName(i).c_str());
    nextStep = script.size();
    if (!finalShotName.empty()) writeShot(finalShotName.c_str());
}

// The text of a row of the displayed page without its outer blanks.
static std::string shownRowText(int row) {
    uint8_t page = pcDisplayedPage();
    std::string text;
    for (int column = 0; column < PC_TEXT_COLUMNS; column++)
        appendCp437Utf8(text, pcCellChar(page, row, column));
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
}

// Where the program stood when the keys ran out: the row of a visible cursor, where a prompt or a
// field is, or else the lowest row that shows anything (a menu hides the cursor).
static std::string waitingScreenLine() {
    int row = PC_TEXT_ROWS, column = 0;
    if (!pcGraphicsMode() && !pcCursorHidden()) pcCursorPosition(pcDisplayedPage(), &row, &column);
    std::string text;
    if (row >= 0 && row < PC_TEXT_ROWS) text = shownRowText(row);
    for (int lower = PC_TEXT_ROWS - 1; text.empty() && lower >= 0; lower--) {
        text = shownRowText(lower);
        row = lower;
    }
    if (text.empty()) return "the screen is blank";
    return "screen row " + std::to_string(row + 1) + ": \"" + text + "\"";
}

static bool headlessOpen(std::string&) {
    // The lines the program prints on the PC's console also go to the host's standard error.
    pcSetConsoleCopy(pcCopyConsoleToStderr);
    pcAtExit(writeFinalShot);
    return true;
}

static void headlessWaitInput() {
    while (nextStep < script.size() && script.kind(nextStep) == ScriptStep::SHOT) {
        writeShot(script.shotName(nextStep).c_str());
        nextStep++;
    }
    if (nextStep == script.size()) {
        // Said after the console's transcript, as the last line of the run.
        pcAddExitMessage("kalvo: the key script ran out while the program waited for a key (" +
                         waitingScreenLine() + ")");
        pcExit(PC_EXIT_SCRIPT_DONE);
    }
    size_t step = nextStep++;
    if (script.kind(step) == ScriptStep::EXTENDED_KEY)
        pcPushExtendedKey(script.code(step));
    else
        pcPushKey(script.code(step));
}

static void headlessClose() {
    pcSetConsoleCopy(nullptr);
}

const PcFrontend headlessFrontend = {.name = "headless",
                                     .open = headlessOpen,
                                     .waitInput = headlessWaitInput,
                                     .close = headlessClose};
