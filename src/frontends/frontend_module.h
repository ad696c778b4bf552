// Front-ends that live in modules of their own (the window, the terminal), opened with dlopen only
// when chosen, so that a run that uses neither (a batch chart, a headless run, --version) loads
// neither SDL2 nor ncursesw. A module is looked for only at fixed places relative to the running
// binary, never in the current directory or in a folder the environment names.
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"

// The folders a module is looked for in, in this order: the binary's own folder (the build tree
// puts the modules next to the binary) and the install's module folder relative to the binary
// (lib/kalvo/frontends beside bin/). Absolute paths; empty when the binary's path cannot be read.
std::vector<std::string> frontendModuleFolders();

// Opens the module file (as kalvo-window.so) from the first folder of frontendModuleFolders that
// holds it, and returns the PcFrontend that its symbol names. `what` names the front-end for the
// user ("the window"). Returns nullptr with a one-line reason: the module is missing, the module
// needs a library that is missing ("the window needs libSDL2-2.0.so.0 (...)"), or the module does
// not load. A module once opened stays loaded for the rest of the run.
const PcFrontend* loadFrontendModule(const char* file, const char* symbol, const char* what,
                                     std::string& error);
