// The program's own PNG writer: pictures kept as colour numbers or dots written straight as
// palette or one-bit PNGs (no colour conversion, no filter search, a fast compressor of its own),
// so that a shot or a printed page costs little more than compressing its packed rows. The animated
// PNG and the PDF page use its chunks and its compression of rows too.
#pragma once

#include <cstddef>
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
    // How the rows are compressed: 1, the fastest, by the program's own row compressor
    // (rowdeflate.h); 2 to 9 by zlib's deflate at that level (9 the smallest), in a build with
    // zlib (not the browser's, where every level is 1).
    int deflateLevel = 1;
    // With zlib, a row the same as the one above goes as filter type "up" (all zeros) instead of
    // "none": what keeps a picture scaled up by repeated rows small.
    bool upForRepeatedRows = false;
};

// The levels of the pictures a user keeps, the lowest that makes them at most 1.2 times the size
// of zlib's level 9 (measured on the example charts and their printed pages), in a tenth of its
// time or less: the batch chart's pictures at level 5; scaled to another size at level 9, since
// their repeats lie further apart than a lower level looks (a picture twice as wide was a quarter
// larger at level 6) and only a run that asks for a size pays for it; the printed pages, whose
// long runs of paper level 5 leaves a third larger, at level 7. Shots stay on the fastest level.
constexpr int KEPT_PNG_DEFLATE_LEVEL = 5;
constexpr int KEPT_SCALED_PNG_DEFLATE_LEVEL = 9;
constexpr int KEPT_PAGE_DEFLATE_LEVEL = 7;

// The CRC-32 a PNG chunk ends with (ISO 3309, the polynomial 0xEDB88320 bit-reversed) of `size`
// bytes, continuing from crc, that of the bytes before them (0 for none), so that a chunk's parts
// can be summed where each lies: zlib's where the build has zlib, else programCrc32.
uint32_t pngCrc32(uint32_t crc, const uint8_t* bytes, size_t size);
// The same sum by the program's own code, for the build without zlib (the browser's).
uint32_t programCrc32(uint32_t crc, const uint8_t* bytes, size_t size);

// Pixels per metre for a resolution in dots per inch, rounded (216 dpi: 8504).
uint32_t pngPixelsPerMetre(int dotsPerInch);

// Fills row y's packed bytes: (width * bitDepth + 7) / 8 of them, the first pixel in the high
// bits, as PNG keeps them.
using PngPackRow = void (*)(const void* context, int y, uint8_t* out);

// Writes a width x height PNG into the open file fd, packRow(context, y, out) filling each row;
// the rows are packed one at a time, so a picture never exists as a whole packed copy. Returns
// false with the system's reason when the file cannot be written (or zlib fails).
bool writePngRows(int fd, int width, int height, const PngFormat& format, PngPackRow packRow,
                  const void* context, std::string& error);
// The same PNG file made in memory (for a picture sent over a line rather than kept): out holds
// the whole file. False with a reason only when zlib fails.
bool pngInMemory(int width, int height, const PngFormat& format, PngPackRow packRow,
                 const void* context, std::vector<uint8_t>& out, std::string& error);

// The chunks of a PNG file, each with its length and CRC-32, written into the open file fd in
// large pieces: the small chunks are gathered in memory, and the image data is sent from where it
// lies, after what is gathered before it.
class PngChunks {
  public:
    explicit PngChunks(int fd) : fd_(fd) {}
    // The chunks appended to memory instead of written to a file.
    explicit PngChunks(std::vector<uint8_t>& memory) : memory_(&memory) {}
    // The signature and the picture's header: IHDR, PLTE for a palette, pHYs when it has one.
    void start(int width, int height, const PngFormat& format);
    void chunk(const char type[4], const std::vector<uint8_t>& data);
    // The rows of a width x height picture of format, compressed into IDAT chunks or, when
    // sequence is given, fdAT chunks numbered from *sequence on (which is advanced past them).
    // The chunks are sent to the file as the compressed data fills them.
    bool imageData(int width, int height, const PngFormat& format, PngPackRow packRow,
                   const void* context, uint32_t* sequence, std::string& error);
    // IDAT chunks of image data that compressPngRows made for this picture.
    bool compressedImageData(const std::vector<uint8_t>& compressed, std::string& error);
    // IEND, and everything still gathered sent. False with the system's reason.
    bool end(std::string& error);

  private:
    // A chunk gathered whole.
    void put(const char type[4], const uint8_t* data, size_t size);
    // A chunk whose data is prefixSize bytes then size bytes (an fdAT's sequence number, then its
    // share of the image data), written at once after what is gathered: the chunk up to its data
    // gathered, then its data from where it lies. Its CRC-32 is gathered for the next write.
    bool send(const char type[4], const uint8_t* prefix, size_t prefixSize, const uint8_t* data,
              size_t size, std::string& error);
    bool flush(std::string& error);
    // The bytes to the file, or to memory_ where there is one.
    bool write(const uint8_t* bytes, size_t size, const uint8_t* more, size_t moreSize);
    int fd_ = -1;
    std::vector<uint8_t>* memory_ = nullptr;
    std::vector<uint8_t> buffer_;
};

// Called with each piece of a compressed stream in order; false with a reason stops the stream.
using DeflatedPiece = bool (*)(void* context, const uint8_t* data, size_t size, std::string& error);

// Packed rows (rowBytes each, from packRow) compressed as one zlib stream at level, each row after
// a filter byte 0 ("none") when filterBytes (as a PNG's image data has them). The stream is
// handed to putPiece in pieces of at most pieceBytes as the output fills, the last at its end.
// upForRepeats (with filterBytes, levels 2 to 9): a row the same as the one above goes after
// filter byte 2 ("up") as zeros. False with a reason when zlib fails or putPiece does.
bool deflateRows(int height, size_t rowBytes, bool filterBytes, int level, PngPackRow packRow,
                 const void* rowContext, size_t pieceBytes, DeflatedPiece putPiece,
                 void* pieceContext, std::string& error, bool upForRepeats = false);

// The picture's image data as its IDAT chunks hold it (each row after its filter byte 0, then
// the whole compressed), in memory, for a picture that goes into more than one file: a one-bit
// PDF image with the PNG predictor holds the same bytes (pdf.h).
bool compressPngRows(int width, int height, const PngFormat& format, PngPackRow packRow,
                     const void* context, std::vector<uint8_t>& compressed, std::string& error);
