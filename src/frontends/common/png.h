// The program's own PNG writer: pictures kept as colour numbers or dots written straight as
// palette or one-bit PNGs (no colour conversion, no filter search, a fast compression level), so
// that a shot or a printed page costs little more than compressing its packed rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a picture's rows hold: a bit depth of 1, 2, 4 or 8 per pixel and, for palette pictures,
// the colours the numbers stand for. Without a palette the picture is greyscale of that depth.
struct PngFormat {
    int bitDepth = 8;
    // 0xRRGGBB by colour number; empty: greyscale (colour type 0), else colour type 3.
    std::vector<uint32_t> palette;
    // The pHYs chunk: pixels per unit across and down, unit 1 the metre, 0 only an aspect ratio
    // (the shape of a pixel). Both 0: no pHYs chunk.
    uint32_t physX = 0;
    uint32_t physY = 0;
    uint8_t physUnit = 0;
};

// Pixels per metre for a resolution in dots per inch, rounded (216 dpi: 8504).
uint32_t pngPixelsPerMetre(int dotsPerInch);

// Writes a width x height PNG into the open file fd. packRow(y, out) fills row y's packed bytes
// ((width * bitDepth + 7) / 8 of them, the first pixel in the high bits, as PNG keeps them).
// Returns false with the system's reason when the file cannot be written.
template <typename PackRow>
bool writePng(int fd, int width, int height, const PngFormat& format, PackRow packRow,
              std::string& error);

// The same with the packing as a plain function pointer and context, which the template forwards
// to; the rows are packed one at a time, so a picture never exists as a whole packed copy.
using PngPackRow = void (*)(const void* context, int y, uint8_t* out);
bool writePngRows(int fd, int width, int height, const PngFormat& format, PngPackRow packRow,
                  const void* context, std::string& error);

// The picture's data as the IDAT chunks hold it (each row with its filter byte 0, then the whole
// compressed), for a picture written more than once or in another file as well (a PDF image
// stream with the PNG predictor holds the same bytes).
std::vector<uint8_t> compressPngRows(int width, int height, int bitDepth, PngPackRow packRow,
                                     const void* context);
// Writes a PNG whose data compressPngRows made with the same width, height and bit depth.
bool writeCompressedPng(int fd, int width, int height, const PngFormat& format,
                        const std::vector<uint8_t>& compressed, std::string& error);

template <typename PackRow>
bool writePng(int fd, int width, int height, const PngFormat& format, PackRow packRow,
              std::string& error) {
    return writePngRows(
        fd, width, height, format,
        [](const void* context, int y, uint8_t* out) {
            (*static_cast<const PackRow*>(context))(y, out);
        },
        &packRow, error);
}
