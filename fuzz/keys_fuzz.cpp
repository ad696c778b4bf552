// The whole-program fuzz target: a key script typed into the program from a fresh start, through
// the set-up, the main menu, the file dialog, the reader, the chart screen's commands, the rotate
// menu and the angle fields, until the program ends or the keys run out. The first byte of an
// input chooses the set-up file and the start mode; the rest is the key script, parsed by the
// headless front-end's parser (so the parser is fuzzed too).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "frontends/headless/keyscript.h"
#include "fuzz_machine.h"
#include "pc/keyboard.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "textscreen/screen.h"

namespace {

KeyScript steps;
size_t nextStep = 0;

// Types the next key of the script when the program waits on an empty queue, as the headless
// front-end does, so that the program's flushes of type-ahead lose no key. Shots are passed over:
// their names are the fuzzer's and must not become files.
void typeNextKey() {
    while (nextStep < steps.size() && steps.kind(nextStep) == ScriptStep::SHOT) nextStep++;
    if (nextStep == steps.size()) pcExit(PC_EXIT_SCRIPT_DONE);
    size_t step = nextStep++;
    if (steps.kind(step) == ScriptStep::EXTENDED_KEY)
        pcPushExtendedKey(steps.code(step));
    else
        pcPushKey(steps.code(step));
}
PcOpenResult openNothing(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
void doNothing() {}
const PcFrontend KEYS_FRONTEND = {
    .name = "fuzz-keys", .open = openNothing, .waitInput = typeNextKey, .close = doNothing};

ScratchFolder* folder = nullptr;

// The data files a script can open by name: the examples, and one the reader refuses.
const char* const EXAMPLES[] = {"SALES.DAT",  "GRID14.DAT",  "BUDGET.DAT",
                                "SURVEY.DAT", "DECIMAL.DAT", "SINGLE.DAT"};
const char BAD_DATA_FILE[] = "A\nB  C\nD\nE  -1\n\nF\nB\n>0-1/1\nG\n";

// The set-up byte: bits 0-1 the video configuration, bits 2-3 the printer port, bit 6 the
// monochrome start mode 7 (else 3), bit 7 no setup file at all (the first run's set-up).
constexpr uint8_t MONOCHROME_START = 0x40;
constexpr uint8_t NO_SETUP_FILE = 0x80;

void placeSetupFile(uint8_t setup) {
    if (setup & NO_SETUP_FILE) {
        folder->removeFile(SETUP_FILE_NAME);
        return;
    }
    std::string bytes = "Set-up file written by the KALVO fuzz target.";
    bytes.resize(SETUP_NOTICE_LENGTH, ' ');
    bytes += static_cast<char>(setup & 3);
    bytes += static_cast<char>(setup >> 2 & 3);
    bytes += '\0';
    folder->writeFile(SETUP_FILE_NAME, reinterpret_cast<const uint8_t*>(bytes.data()),
                      bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = new ScratchFolder("keys");
    for (const char* example : EXAMPLES) {
        std::error_code error;
        std::filesystem::copy_file(std::string(KALVO_SOURCE_DIR) + "/examples/" + example,
                                   folder->path() + "/" + example, error);
        if (error) fuzzFails(std::string("cannot copy the example ") + example);
    }
    folder->writeFile("BAD.DAT", reinterpret_cast<const uint8_t*>(BAD_DATA_FILE),
                      sizeof BAD_DATA_FILE - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string error;
    if (!parseKeyScript(std::string(reinterpret_cast<const char*>(data + 1), size - 1), steps,
                        error)) {
        if (error.empty()) fuzzFails("the key script parser refused a script without a reason");
        return 0;
    }
    nextStep = 0;

    PcStartState start;
    start.videoMode = data[0] & MONOCHROME_START ? 7 : 3;
    resetWholeMachine(&KEYS_FRONTEND, start);
    placeSetupFile(data[0]);
    folder->enter();
    int status = -1;
    try {
        kalvoMain();
    } catch (const ProgramEnded& end) {
        status = end.status;
    }
    folder->leave();
    // KALVO_FUZZ_TRACE=1 tells how each run ended, to see where a reproducer or a seed gets to.
    static const bool trace = std::getenv("KALVO_FUZZ_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "kalvo fuzz: status %d after %zu of %zu steps, video mode %d\n",
                     status, nextStep, steps.size(), static_cast<int>(videoMode));
    // The program ends by its own quit (0), after the reader's refusal (55) or when the keys run
    // out (3); the setup file in the scratch folder can always be read and written.
    if (status != 0 && status != DATA_FILE_EXIT_STATUS && status != PC_EXIT_SCRIPT_DONE)
        fuzzFails("the program ended with status " + std::to_string(status));
    return 0;
}
