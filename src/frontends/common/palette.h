// The EGA's default palette, the colours every picture of the screen is shown in: the window, the
// shots and the batch pictures. One table, so that they can never disagree on a colour.
#pragma once

#include <cstdint>

// The EGA default palette as 0xRRGGBB, by colour number.
extern const uint32_t egaPalette[16];
