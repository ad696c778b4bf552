// Pictures in the graphics protocol of terminals that take PNG files: the chart screen's drawing
// area in exact colours, replacing the picture it sent before under the same id.
#pragma once

#include <cstdint>
#include <string>

// How hard a picture's PNG is compressed (zlib's level): a picture goes up to four times a
// second while a chart builds, over any line. Level 6 makes the example charts at 1000x720 at most
// 1.2 times level 9's size (the 14x14 chart, the largest, 1.08) in an eighth of its time (3 against
// 22 ms for that chart): over a line of 1 Mbit/s the kilobyte more costs less than level 9 would.
constexpr int KITTY_PNG_DEFLATE_LEVEL = 6;

// The escape sequences that send a width x height picture of colour numbers 0-15 (row by row) as
// a 4-bit palette PNG (palette: 0xRRGGBB by number) and show it at the cursor as image id, without
// moving the cursor and without replies. The PNG goes base64-encoded in chunks of at most 4096
// bytes. Empty when the picture cannot be made (no size, or the compressor failed).
std::string terminalKittyImage(const uint8_t* pixels, int width, int height,
                               const uint32_t palette[16], int id);
// The sequence that removes the picture of an id from the screen and the terminal's memory.
std::string terminalKittyDelete(int id);
