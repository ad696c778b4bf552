// Front-ends that live in modules of their own (the window, the terminal), opened with dlopen only
// when chosen, so that a run that uses neither (a batch chart, a headless run, --version) loads
// neither SDL2 nor ncursesw. A module is looked for only at fixed places relative to the running
// binary, and loaded only when it is the very file the build made, in a place no one else writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/module_abi.h"

// What the build made of one module: its file's name, size and SHA-256, recorded in the binary
// when it is linked (a source that the build writes after the modules are built).
struct FrontendModuleRecord {
    const char* file;
    uint64_t sizeBytes;
    uint8_t sha256[32];
};
// The records of the modules this binary was built with, defined by the generated source.
extern const FrontendModuleRecord FRONTEND_MODULE_RECORDS[];
extern const size_t FRONTEND_MODULE_RECORD_COUNT;

// The folders a module is looked for in, in this order: the binary's own folder (the build tree
// puts the modules next to the binary) and the install's module folder relative to the binary
// (lib/kalvo/frontends beside bin/). Absolute paths; empty when the binary's path cannot be read.
std::vector<std::string> frontendModuleFolders();

// Why a module gave no front-end.
enum class ModuleFault {
    NONE,
    // No file of that name in any folder, or the module needs a host library that is missing:
    // the front-end is not installed here.
    MISSING,
    // A file is there but is not to be loaded: not a regular file, a loop of symbolic links, in
    // or under a folder that others may write, owned by someone else, or not the module this
    // build made (another size or digest). Nothing of it ran.
    REFUSED,
    // The system's loader could not load it, or it has no front-end's entry.
    UNLOADABLE,
    // It is the build's module but of another version of the boundary than the binary's (see
    // module_abi.h), or its entry gave no front-end. Only its entry ran.
    MISMATCHED,
};

// The table of the machine's calls that the binary hands each module's entry.
const PcMachineCalls& machineCallsForModules();

// Opens the module file (as kalvo-window.so) from the first folder of frontendModuleFolders that
// holds it, and returns the PcFrontend that its entry (KALVO_FRONTEND_ENTRY) gives for the
// binary's table of the machine's calls; a module of another version is refused (MISMATCHED)
// with both versions named. `what` names the front-end for the
// user ("the window"). Before the file is given to the loader it is opened without following a
// final link and without blocking, checked (see ModuleFault::REFUSED: the file and every folder
// of its real path owned by root or the binary's owner and writable by no one else, a sticky
// folder such as /tmp excepted) and hashed from that open descriptor, which the loader then
// loads, so that no other file can take its place in between. Returns nullptr with fault set and
// a one-line reason in error (without the program's name), as "the window needs
// libSDL2-2.0.so.0 (...)". A module once opened stays loaded for the rest of the run.
const PcFrontend* loadFrontendModule(const char* file, const char* what, std::string& error,
                                     ModuleFault& fault);
