// A small PNG reader over zlib: any non-interlaced PNG of bit depth 1, 2, 4 or 8 (greyscale, RGB,
// palette, grey with alpha, RGBA; tRNS ignored), every filter type, read into one 0xAARRGGBB value
// a pixel. The icon tool reads the desktop icon with it, and the tests the program's pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngPixels {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB, row by row.
    std::vector<uint32_t> argb;
};

// Inflates a zlib stream whole into out; false when it is not one or is cut short.
bool inflateAll(const std::string& compressed, std::string& out);

// Reads the PNG file at path; false with a one-line reason when it is not one this reads.
bool readPngFile(const std::string& path, PngPixels& out, std::string& error);
