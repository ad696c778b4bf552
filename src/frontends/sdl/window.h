// The window front-end: the default where a display exists. The PC's displayed page in a
// resizable window of the monitor's 4:3 shape; F12 writes a screenshot, Alt+Enter toggles full
// screen, and closing the window ends the program as its own quit does.
#pragma once

#include <cstdint>

#include "pc/machine.h"

struct PcNamedKey;

extern const PcFrontend windowFrontend;

// The PC's named key that the window's key with SDL's keycode `keycode` types, or null: its own
// key or, with Num Lock off, the keypad's key of the same place (keypad 8 is Up).
const PcNamedKey* windowNamedKey(int32_t keycode, bool numLock);
