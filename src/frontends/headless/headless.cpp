// The headless front-end. The next key of the script reaches the queue only when the program
// waits on an empty queue, so the program's flushes of type-ahead never throw a script key away,
// and a shot shows the screen the person would be looking at when typing the next key.
#include "frontends/headless/headless.h"

#include <cstdio>

#include "frontends/common/screenshot.h"
#include "pc/console.h"
#include "pc/keyboard.h"

static std::vector<ScriptStep> script;
static size_t nextStep = 0;
static std::string finalShotName;

void headlessSetScript(std::vector<ScriptStep> steps) {
    script = std::move(steps);
    nextStep = 0;
}

void headlessSetFinalShot(const std::string& name) {
    finalShotName = name;
}

// The lines the program prints on the PC's console also go to the host's standard error, the
// one place a script's user can read them after the run.
static void copyConsoleToStderr(const char* bytes, size_t length) {
    std::fwrite(bytes, 1, length, stderr);
}

static void writeFinalShot() {
    // Shots the script asked for after the program's last wait were never taken: say so, since
    // a test looking for them would otherwise only find them missing.
    for (size_t i = nextStep; i < script.size(); i++)
        if (script[i].kind == ScriptStep::SHOT)
            std::fprintf(stderr, "kalvo: shot %s not taken: the program ended first\n",
                         script[i].shotName.c_str());
    nextStep = script.size();
    if (!finalShotName.empty()) writeShot(finalShotName.c_str());
}

static bool headlessOpen(std::string&) {
    pcSetConsoleCopy(copyConsoleToStderr);
    pcAtExit(writeFinalShot);
    return true;
}

static void headlessPresent() {}

static void headlessWaitInput() {
    while (nextStep < script.size() && script[nextStep].kind == ScriptStep::SHOT) {
        writeShot(script[nextStep].shotName.c_str());
        nextStep++;
    }
    if (nextStep == script.size()) pcExit(PC_EXIT_SCRIPT_DONE);
    const ScriptStep& step = script[nextStep++];
    if (step.kind == ScriptStep::EXTENDED_KEY)
        pcPushExtendedKey(step.code);
    else
        pcPushKey(step.code);
}

static void headlessClose() {
    pcSetConsoleCopy(nullptr);
}

const PcFrontend headlessFrontend = {
    "headless", headlessOpen, headlessPresent, headlessWaitInput, headlessClose, nullptr,
};
