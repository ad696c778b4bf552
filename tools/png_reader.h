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

// One chunk of a PNG file: its four-letter type and its data.
struct PngChunk {
    std::string type;
    std::string data;
};

// The number stored big-endian in the four bytes at `at` (which must lie in bytes).
uint32_t pngBigEndian(const std::string& bytes, size_t at);

// The chunks of a PNG file's bytes, in order: false with a one-line reason when the signature is
// not a PNG's, a chunk runs past the end, a CRC is wrong or bytes are left after the last chunk.
bool readPngChunks(const std::string& file, std::vector<PngChunk>& chunks, std::string& error);

// Inflates a zlib stream whole into out; false when it is not one or is cut short.
bool inflateAll(const std::string& compressed, std::string& out);

// Reads the PNG file at path; false with a one-line reason when it is not one this reads.
bool readPngFile(const std::string& path, PngPixels& out, std::string& error);
