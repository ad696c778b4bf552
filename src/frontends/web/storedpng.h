// PNG and PDF files written without a compressor, for the browser build, which has no zlib: the
// picture's rows go into stored (uncompressed) deflate blocks, which every PNG reader takes, and
// the printed page's PDF keeps its one-bit picture unfiltered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The zlib stream (header, stored blocks, Adler-32) that holds bytes without compression.
std::vector<uint8_t> storedZlibStream(const std::vector<uint8_t>& bytes);

// A whole PNG file of a width x height greyscale picture whose rows are already packed at bitDepth
// bits a pixel ((width * bitDepth + 7) / 8 bytes a row, the first pixel in the high bits).
// dotsPerInch 0: no pHYs chunk.
std::vector<uint8_t> storedPng(int width, int height, int bitDepth, int dotsPerInch,
                               const std::vector<uint8_t>& packedRows);

// A one-page PDF of widthPt x heightPt points covered by a width x height one-bit picture (rows
// packed as above, 1 paper white, 0 black ink), shown without smoothing.
std::vector<uint8_t> oneBitPdf(int width, int height, double widthPt, double heightPt,
                               const std::vector<uint8_t>& packedRows);
