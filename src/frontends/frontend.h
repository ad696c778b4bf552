// The switches of the machine and the choice of a front-end. The switches belong to the machine,
// not to the program: they choose how the PC is shown and fed, its start state and its printer
// ports, and the program runs on it exactly as it always did.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontends/batch/batch.h"
#include "frontends/headless/keyscript.h"
#include "pc/machine.h"
#include "pc/printer.h"

enum FrontendChoice {
    FRONTEND_DEFAULT,
    FRONTEND_WINDOW,
    FRONTEND_TERMINAL,
    FRONTEND_HEADLESS,
    FRONTEND_BATCH
};

struct MachineSwitches {
    FrontendChoice frontend = FRONTEND_DEFAULT;
    bool showVersion = false;
    bool showHelp = false;
    // The key script's text (from --keys, or read from --keys-file) and its steps.
    std::string keyScript;
    std::string keysFile;
    KeyScript keySteps;
    std::string finalShot;
    PcStartState start;
    // The sinks named by --lpt1..--lpt3 (or, for --render --print, the virtual printer on LPT1),
    // nullptr where no switch names one.
    std::unique_ptr<PrinterSink> printers[PC_PRINTER_PORTS];
    // --render (frontend FRONTEND_BATCH): the data file, --png, the --view switches in order, and
    // --print's directory.
    BatchJob batch;
    std::string printDirectory;
    // --check FILE: the data file to check; empty when not given. No other switch goes with it.
    std::string checkFile;
};

// Parses the command line (argv[0] is skipped), reads a key file and parses the script. Returns
// false with a one-line reason (without the program's name) for a bad switch or value. For
// --render --print DIR it makes DIR (one level) when it does not exist and puts the virtual
// printer writing into it on LPT1, so installVirtualPrinter must have run.
bool parseMachineSwitches(int argc, char** argv, MachineSwitches& switches, std::string& error);

// The front-end the switches choose: without a front-end switch the window where a display is
// named (DISPLAY or WAYLAND_DISPLAY), else the terminal. The headless front-end gets its script
// here, the batch front-end its job.
const PcFrontend* chooseFrontend(const MachineSwitches& switches);

// Opens the front-end; a window chosen by default that cannot be opened (the named display does
// not answer) gives way to the terminal, while --window's fails.
// Returns the front-end that opened, or nullptr with a one-line reason.
const PcFrontend* openFrontend(const PcFrontend* frontend, std::string& error);

// The text of --help.
const char* machineUsage();
