// The headless front-end: keys from a script, typed the way a person types after looking at the
// screen, shots of the screen on request, and no waiting. Used by the scenario tests and by
// anyone who drives the program from a script.
#pragma once

#include <string>
#include <vector>

#include "frontends/headless/keyscript.h"
#include "pc/machine.h"

extern const PcFrontend headlessFrontend;

// The script the run types; set before the front-end is opened.
void headlessSetScript(KeyScript steps);
// A shot written when the run ends, however it ends; an empty name writes none. Set before the
// front-end is opened.
void headlessSetFinalShot(const std::string& name);
