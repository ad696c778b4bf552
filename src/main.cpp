// The entry: reads the machine's switches, chooses the front-end, builds the PC in its start
// state with its printers, and runs the program on it (or, for --render, its chart phase alone).
// The program itself looks at no switch.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "batch/batchchart.h"
#include "batch/batchjob.h"
#include "batch/check.h"
#include "batch/import.h"
#include "frontends/common/printout_files.h"
#include "frontends/frontend.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "shell/startup.h"

// A start-up failure of the machine is one line on standard error and its own status, before the
// program runs.
[[noreturn]] static void machineFails(const std::string& message, bool suggestHelp) {
    std::fprintf(stderr, "kalvo: %s\n", message.c_str());
    if (suggestHelp) std::fputs("Try 'kalvo --help'.\n", stderr);
    std::exit(PC_EXIT_MACHINE_ERROR);
}

// Runs the machine and the program on it; returns only by pcExit.
[[noreturn]] static void runMachine(MachineSwitches& switches, const FrontendEntry* frontend);

int main(int argc, char** argv) {
    // The virtual printer is the default sink of every port, and pipe: a kind of its own.
    installVirtualPrinter();
    MachineSwitches switches;
    std::string error;
    if (!parseMachineSwitches(argc, argv, switches, error)) machineFails(error, true);
    if (switches.showHelp) {
        std::fputs(machineUsage().c_str(), stdout);
        return 0;
    }
    if (switches.showVersion) {
        std::printf("kalvo %s\n", KALVO_VERSION);
        return 0;
    }
    // The checker reads the file as the program does and runs no machine.
    if (!switches.checkFile.empty()) return runDataFileCheck(switches.checkFile.c_str());
    if (!switches.importFile.empty())
        return runTableImport(switches.importFile, switches.importTitle, switches.importDataFile);
    const FrontendEntry* frontend = chooseFrontend(switches);
    try {
        runMachine(switches, frontend);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the places that have their own answer (the print page): one
        // line once the screen is given back, and the program's failure status.
        pcAddExitMessage("kalvo: out of memory");
        pcInstallExitHook();
        pcExit(55);
    }
}

[[noreturn]] static void runMachine(MachineSwitches& switches, const FrontendEntry* frontend) {
    std::string error;
    pcReset(switches.start);
    for (int port = 0; port < PC_PRINTER_PORTS; port++) {
        std::unique_ptr<PrinterSink> sink = std::move(switches.printers[port]);
        // A batch run prints only where --print sends it.
        if (sink == nullptr && !switches.batchRun) sink = pcMakeDefaultPrinterSink(port);
        pcAttachPrinter(port, std::move(sink));
    }
    // Before the front-end opens: a signal while it sets up (the terminal's questions) is only
    // recorded, and the program ends at the next safe point with the terminal as it was.
    pcRecordSignals();
    // The front-end reads its own switches as it opens: a bad one is a bad command line.
    bool badSwitch = false;
    frontend = openFrontend(frontend, switches.frontendSwitches, error, badSwitch);
    if (frontend == nullptr) machineFails(error, badSwitch);
    pcSetFrontend(entryFrontend(frontend));
    // A key script has no poll: the waits that look for a key without blocking ask it instead.
    if (frontend->keysOnlyWhenAsked) pcSetScriptedKeys(entryFrontend(frontend)->waitInput);
    pcInstallExitHook();
    if (switches.batchRun) runBatchChart(batchJob());
    kalvoMain();
}
