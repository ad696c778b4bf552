// The 8x14 character cells of the graphics modes and of the text modes as the front-ends draw
// them: 256 code page 437 characters, 14 rows of 8 pixels each, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

extern const uint8_t font8x14[256][14];
