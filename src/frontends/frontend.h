// The switches of the machine and the choice of a front-end. The switches belong to the machine,
// not to the program: they choose how the PC is shown and fed, its start state and its printer
// ports, and the program runs on it exactly as it always did.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontends/batch/batch.h"
#include "frontends/headless/keyscript.h"
#include "frontends/terminal/choice.h"
#include "pc/machine.h"
#include "pc/printer.h"

struct MachineSwitches;

// One entry of the front-end table: a front-end as the switches know it.
struct FrontendEntry {
    // Its name in the table (the PcFrontend's own name).
    const char* name;
    // The switch that chooses it; nullptr for one that another switch brings (--render: batch).
    const char* switchName;
    // The front-end built into the binary, or nullptr for one in a module of its own (below).
    const PcFrontend* frontend;
    // A front-end in a module: the module's file (as kalvo-window.so) and the symbol of its
    // PcFrontend, opened when the front-end is opened (see frontend_module.h); nullptr when
    // built in.
    const char* moduleFile;
    const char* moduleSymbol;
    // Optional (may be nullptr): hands the front-end what the switches gave it, before it opens.
    void (*configure)(const MachineSwitches& switches);
    // Its keys come only when asked for (a key script): the waits that look for a key without
    // blocking ask its waitInput for the next one (pcSetScriptedKeys).
    bool keysOnlyWhenAsked;
};

struct MachineSwitches {
    // The front-end a switch chose; nullptr: none was named, the environment chooses.
    const FrontendEntry* frontend = nullptr;
    bool showVersion = false;
    bool showHelp = false;
    // The key script's text (from --keys, or read from --keys-file) and its steps.
    std::string keyScript;
    std::string keysFile;
    KeyScript keySteps;
    std::string finalShot;
    // --graphics: how the terminal shows the chart screen.
    TerminalGraphics terminalGraphics = TerminalGraphics::AUTO;
    PcStartState start;
    // The sinks named by --lpt1..--lpt3 (or, for --render --print, the virtual printer on LPT1),
    // nullptr where no switch names one.
    std::unique_ptr<PrinterSink> printers[PC_PRINTER_PORTS];
    // --render: the batch chart runs instead of the program, with the batch front-end; its job
    // (the data file, --png, the --view switches in order) and --print's directory.
    bool batchRun = false;
    BatchJob batch;
    std::string printDirectory;
    // --check FILE: the data file to check; empty when not given. No other switch goes with it.
    std::string checkFile;
    // --import FILE: the table to import, with --title's text and --dat's data file (standard
    // output when empty); importFile is empty when not given. No switch but those two goes with it.
    std::string importFile;
    std::string importTitle;
    std::string importDataFile;
    // The command line was refused for what its outputs are, not for how it is written: the
    // refusal is its own whole message.
    bool outputsRefused = false;
};

// Parses the command line (argv[0] is skipped), reads a key file and parses the script. Returns
// false with a one-line reason (without the program's name) for a bad switch or value, and for
// --render outputs that are one file (batchOutputsDistinct; then outputsRefused is set). For
// --render --print DIR it makes DIR (one level) when it does not exist and puts the virtual
// printer writing into it on LPT1, so installVirtualPrinter must have run.
bool parseMachineSwitches(int argc, char** argv, MachineSwitches& switches, std::string& error);

// The front-end the switches choose: without a front-end switch the window where a display is
// named (DISPLAY or WAYLAND_DISPLAY), else the terminal. The entry's configure has run.
const FrontendEntry* chooseFrontend(const MachineSwitches& switches);

// Opens the front-end, first loading its module if it has one; a window chosen by default that
// cannot be loaded (its module or SDL2 missing) or opened (the named display does not answer)
// gives way to the terminal, while --window's fails, as does a window module refused as not the
// build's own (see frontend_module.h).
// Returns the entry of the front-end that opened, or nullptr with a one-line reason.
const FrontendEntry* openFrontend(const FrontendEntry* entry, std::string& error);

// The entry's PcFrontend: the built-in one, or the one its module gave once openFrontend loaded
// it (nullptr before).
const PcFrontend* entryFrontend(const FrontendEntry* entry);

// The front-end table's entry of that name, or nullptr.
const FrontendEntry* findFrontend(const std::string& name);

// The text of --help.
const char* machineUsage();
