// Sixel pictures: the chart screen's drawing area sent to a terminal that shows sixel graphics,
// with the sixteen colour registers set to the picture's palette.
#pragma once

#include <cstdint>
#include <string>

// The sixel sequence (DCS ... ST) of a width x height picture of colour numbers 0-15 (row by
// row), palette giving each number's colour as 0xRRGGBB. Every pixel is painted, colour 0 too,
// so that the picture covers what was under it.
std::string terminalSixel(const uint8_t* pixels, int width, int height, const uint32_t palette[16]);
