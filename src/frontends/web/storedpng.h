// PNG and PDF files written without a compressor, for the browser build, which has no zlib: the
// picture's rows go into stored (uncompressed) deflate blocks, which every PNG reader takes, and
// the printed page's PDF keeps its one-bit picture unfiltered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/png.h"

// The zlib stream (header, stored blocks, Adler-32) that holds bytes without compression.
std::vector<uint8_t> storedZlibStream(const std::vector<uint8_t>& bytes);

// A whole PNG file of a width x height picture of format (its bit depth, palette and pHYs; its
// compression level is not used) whose rows are already packed at the format's bit depth
// ((width * bitDepth + 7) / 8 bytes a row, the first pixel in the high bits).
std::vector<uint8_t> storedPng(int width, int height, const PngFormat& format,
                               const std::vector<uint8_t>& packedRows);
// The same of a greyscale picture. dotsPerInch 0: no pHYs chunk.
std::vector<uint8_t> storedPng(int width, int height, int bitDepth, int dotsPerInch,
                               const std::vector<uint8_t>& packedRows);

// A one-page PDF of widthPt x heightPt points covered by a width x height one-bit picture (rows
// packed as above, 1 paper white, 0 black ink), shown without smoothing.
std::vector<uint8_t> oneBitPdf(int width, int height, double widthPt, double heightPt,
                               const std::vector<uint8_t>& packedRows);
