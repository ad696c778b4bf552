// The switches of the machine and the choice of a front-end. The switches belong to the machine,
// not to the program: they choose how the PC is shown and fed, its start state and its printer
// ports, and the program runs on it exactly as it always did.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/printer.h"

// One entry of the front-end table: a front-end as the switches know it.
struct FrontendEntry {
    // Its name in the table (the PcFrontend's own name).
    const char* name;
    // The switch that chooses it; nullptr for one that another switch brings (--render: batch).
    const char* switchName;
    // The front-end built into the binary, or nullptr for one in a module of its own (below).
    const PcFrontend* frontend;
    // A front-end in a module: the module's file (as kalvo-window.so), whose entry gives its
    // PcFrontend when the front-end is opened (see frontend_module.h); nullptr when built in.
    const char* moduleFile;
    // What its switch does, for the list of front-ends in --help (nullptr without a switch).
    const char* summary;
    // Its own lines of --help, a heading and its switches (nullptr: it has none). The switch
    // table names the switches it owns; its open reads them.
    const char* usage;
    // Its keys come only when asked for (a key script): the waits that look for a key without
    // blocking ask its waitInput for the next one (pcSetScriptedKeys).
    bool keysOnlyWhenAsked;
};

// A switch given that belongs to a front-end: its name as the switch table spells it and its
// value ("" for one without a value).
struct FrontendSwitch {
    const char* name;
    std::string value;
};

struct MachineSwitches {
    // The front-end a switch chose; nullptr: none was named, the environment chooses.
    const FrontendEntry* frontend = nullptr;
    bool showVersion = false;
    bool showHelp = false;
    // The switches given that belong to the chosen front-end (the key script's, the terminal's
    // graphics, the batch job's), in the order given, for its open to read; the switch table has
    // made sure that each belongs to it.
    std::vector<FrontendSwitch> frontendSwitches;
    PcStartState start;
    // The sinks named by --lpt1..--lpt3, nullptr where no switch names one.
    std::unique_ptr<PrinterSink> printers[PC_PRINTER_PORTS];
    // --render: the batch chart runs instead of the program, with the batch front-end, which
    // reads its job from its switches (batchJob).
    bool batchRun = false;
    // --check FILE: the data file to check; empty when not given. No other switch goes with it.
    std::string checkFile;
    // --import FILE: the table to import, with --title's text and --dat's data file (standard
    // output when empty); importFile is empty when not given. No switch but those two goes with it.
    std::string importFile;
    std::string importTitle;
    std::string importDataFile;
};

// Parses the command line (argv[0] is skipped). Returns false with a one-line reason (without
// the program's name) for a bad switch or value of the machine, or a front-end's switch without
// its front-end. The values of a front-end's own switches are left to its open.
bool parseMachineSwitches(int argc, char** argv, MachineSwitches& switches, std::string& error);

// The front-end the switches choose: without a front-end switch the window where a display is
// named (DISPLAY or WAYLAND_DISPLAY), else the terminal.
const FrontendEntry* chooseFrontend(const MachineSwitches& switches);

// Opens the front-end with its switches (see MachineSwitches::frontendSwitches), first loading its
// module if it has one; a window chosen by default that cannot be loaded (its module or SDL2
// missing) or opened (the named display does not answer) gives way to the terminal, while
// --window's fails, as does a window module refused as not the build's own (see
// frontend_module.h).
// Returns the entry of the front-end that opened, or nullptr with a one-line reason; badSwitch
// tells that the front-end refused a switch of its own.
const FrontendEntry* openFrontend(const FrontendEntry* entry,
                                  const std::vector<FrontendSwitch>& switches, std::string& error,
                                  bool& badSwitch);

// The entry's PcFrontend: the built-in one, or the one its module gave once openFrontend loaded
// it (nullptr before).
const PcFrontend* entryFrontend(const FrontendEntry* entry);

// The front-end table's entry of that name, or nullptr.
const FrontendEntry* findFrontend(const std::string& name);

// The text of --help: the machine's lines and each front-end's own.
std::string machineUsage();

// A switch of the command line as --help names it: its name and the name of its value (nullptr
// for a switch without one).
struct SwitchName {
    const char* name;
    const char* valueName;
};
// Every switch the command line takes: the front-end switches, then the switch table's.
std::vector<SwitchName> machineSwitchNames();
