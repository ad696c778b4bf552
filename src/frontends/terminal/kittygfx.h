// Pictures in the graphics protocol of terminals that take raw RGB: the chart screen's drawing
// area in exact colours, replacing the picture it sent before under the same id.
#pragma once

#include <cstdint>
#include <string>

// The escape sequences that send a width x height picture of colour numbers 0-15 (row by row) as
// 24-bit RGB (palette: 0xRRGGBB by number) and show it at the cursor as image id, without moving
// the cursor and without replies. The data goes base64-encoded in chunks of at most 4096 bytes.
std::string terminalKittyImage(const uint8_t* pixels, int width, int height,
                               const uint32_t palette[16], int id);
// The sequence that removes the picture of an id from the screen and the terminal's memory.
std::string terminalKittyDelete(int id);
