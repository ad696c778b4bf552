// The window front-end: the default where a display exists. The PC's displayed page in a
// resizable window of the monitor's 4:3 shape; F12 writes a screenshot, Alt+Enter toggles full
// screen, and closing the window ends the program as its own quit does.
#pragma once

#include "pc/machine.h"

extern const PcFrontend windowFrontend;
