// The PNG reader of the icon tool and the tests: the chunks checked (signature, lengths, CRC), IDAT
// inflated, each row unfiltered against the one before, and the samples turned into colours.
#include "png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

// Turns a PNG file into 0xAARRGGBB pixels, working on byte strings held in memory. readPngFile
// drives the rest: it loads the file, has readPngChunks split and check it, gathers the header,
// palette and compressed data from the chunks, and passes the joined data to inflateAll. It then
// undoes the row filters and converts samples in one pass, since each row needs the finished bytes
// of the row above. Failures come back as false, with a reason everywhere but in inflateAll.
uint32_t pngBigEndian(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Chunks read before a failure stay in the vector, so it is only meaningful when this returns
// true. A file holding just the signature succeeds with no chunks; readPngFile then rejects it for
// lacking IEND.
bool readPngChunks(const std::string& file, std::vector<PngChunk>& chunks, std::string& error) {
    chunks.clear();
    if (file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        error = "not a PNG";
        return false;
    }
    for (size_t at = 8; at < file.size();) {
        // A chunk takes 12 bytes besides its data: length, type and CRC, four each. Passing this
        // test also keeps the subtraction in the length check below from wrapping around.
        if (at + 12 > file.size()) {
            error = "ends inside a chunk";
            return false;
        }
        uint32_t length = pngBigEndian(file, at);
        if (length > file.size() - at - 12) {
            error = "a chunk runs past the end";
            return false;
        }
        PngChunk chunk{file.substr(at + 4, 4), file.substr(at + 8, length)};
        // The CRC covers the type and the data but not the length field, hence the start at +4 and
        // the count of length + 4.
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
        if (pngBigEndian(file, at + 8 + length) != crc) {
            error = chunk.type + " chunk has a wrong CRC";
            return false;
        }
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return true;
}

namespace {

// Opaque 0xFFRRGGBB of palette entry n (n within the palette).
uint32_t paletteColour(const std::string& palette, int n) {
    auto byte = [&](int i) {
        // Going through uint8_t stops sign extension: where char is signed, a byte of 0xFF would
        // otherwise widen to 0xFFFFFFFF and spill into the other channels.
        return static_cast<uint32_t>(static_cast<uint8_t>(palette[n * 3 + i]));
    };
    return 0xFF000000u | byte(0) << 16 | byte(1) << 8 | byte(2);
}

// Picks the neighbour closest to left + up - upLeft, with ties going to left, then up. For 100, 50
// and 60 the estimate is 90, the distances are 10, 40 and 30, and left wins.
uint8_t paeth(int left, int up, int upLeft) {
    int p = left + up - upLeft;
    int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(pb <= pc ? up : upLeft);
}

} // namespace

// Appends to out without clearing it, so the caller passes an empty string. Output decoded before
// an error stays there.
bool inflateAll(const std::string& compressed, std::string& out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    char buffer[1 << 16];
    int status = Z_OK;
    // Input that stops early makes inflate report Z_BUF_ERROR once it can make no progress, which
    // ends the loop and returns false.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

bool readPngFile(const std::string& path, PngPixels& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (!in.good() && !in.eof()) return fail("cannot be read");
    std::vector<PngChunk> chunks;
    std::string chunkError;
    if (!readPngChunks(file, chunks, chunkError)) return fail(chunkError);
    // Without an IHDR the colour type stays -1 and is refused by the switch below.
    int width = 0, height = 0, depth = 0, colourType = -1;
    std::string palette, compressed;
    bool ended = false;
    for (const PngChunk& chunk : chunks) {
        const std::string& data = chunk.data;
        if (chunk.type == "IHDR") {
            if (data.size() != 13) return fail("a bad IHDR");
            width = static_cast<int>(pngBigEndian(data, 0));
            height = static_cast<int>(pngBigEndian(data, 4));
            depth = static_cast<uint8_t>(data[8]);
            colourType = static_cast<uint8_t>(data[9]);
            if (data[12] != 0) return fail("interlaced pictures are not read");
        } else if (chunk.type == "PLTE") {
            palette = data;
        } else if (chunk.type == "IDAT") {
            // The zlib stream may be split at any byte between IDAT chunks, so the pieces are
            // joined before inflating.
            compressed += data;
        } else if (chunk.type == "IEND") {
            ended = true;
            break;
        }
    }
    if (!ended) return fail("ends without its IEND chunk");
    int channels = 0;
    switch (colourType) {
    case 0:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 3:
        channels = 1;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return fail("an unknown colour type");
    }
    // Depths below 8 pass only for greyscale and palette pictures, which the unpacking branch
    // further down relies on.
    bool depthKnown = depth == 8 || ((colourType == 0 || colourType == 3) &&
                                     (depth == 1 || depth == 2 || depth == 4));
    if (!depthKnown) return fail("bit depth " + std::to_string(depth) + " is not read");
    if (width <= 0 || height <= 0) return fail("no pixels");
    if (colourType == 3 && (palette.empty() || palette.size() % 3 != 0))
        return fail("a palette picture without its palette");

    std::string rows;
    if (!inflateAll(compressed, rows)) return fail("the pixel data does not inflate");
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
    const size_t rowBytes = (static_cast<size_t>(width) * channels * depth + 7) / 8;
    // The filters' distance to the left neighbour, rounded up to at least one byte: 3 for 8-bit
    // RGB, 1 for 1-bit grey.
    const size_t pixelBytes = static_cast<size_t>(channels * depth + 7) / 8;
    // Each row carries one filter byte in front. This exact match keeps the row reads below within
    // the buffer.
    if (rows.size() != (rowBytes + 1) * height) return fail("the pixel data has the wrong size");

    PngPixels result;
    result.width = width;
    result.height = height;
    result.argb.reserve(static_cast<size_t>(width) * height);
    // The zeros stand in for the row above the first one.
    std::vector<uint8_t> previous(rowBytes, 0), line(rowBytes);
    for (int y = 0; y < height; y++) {
        const char* stored = rows.data() + y * (rowBytes + 1);
        uint8_t filter = static_cast<uint8_t>(stored[0]);
        if (filter > 4)
            return fail("row " + std::to_string(y) + " has filter " + std::to_string(filter));
        for (size_t i = 0; i < rowBytes; i++) {
            // Reads line, not stored, because the predictor works on bytes already restored in
            // this row.
            int left = i >= pixelBytes ? line[i - pixelBytes] : 0;
            int up = previous[i];
            int upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
            int predictor = filter == 1   ? left
                            : filter == 2 ? up
                            : filter == 3 ? (left + up) / 2
                            : filter == 4 ? paeth(left, up, upLeft)
                                          : 0;
            // The sum wraps modulo 256: 200 + 100 gives 44.
            line[i] = static_cast<uint8_t>(static_cast<uint8_t>(stored[1 + i]) + predictor);
        }
        for (int x = 0; x < width; x++) {
            uint32_t argb = 0;
            if (depth < 8) {
                size_t bit = static_cast<size_t>(x) * depth;
                // The leftmost pixel sits in the highest bits. At depth 2, x = 5 starts at bit 10,
                // so byte 1 is shifted right by 4 and masked with 3.
                int sample = (line[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
                if (colourType == 3) {
                    if (static_cast<size_t>(sample) * 3 + 2 >= palette.size())
                        return fail("a colour number beyond the palette");
                    argb = paletteColour(palette, sample);
                } else {
                    // Stretches the sample to 0..255: at depth 2, a 2 becomes 2 * 255 / 3 = 170.
                    uint32_t grey = static_cast<uint32_t>(sample * 255 / ((1 << depth) - 1));
                    argb = 0xFF000000u | grey << 16 | grey << 8 | grey;
                }
            } else {
                const uint8_t* p = &line[static_cast<size_t>(x) * channels];
                switch (colourType) {
                case 0:
                    argb = 0xFF000000u | p[0] << 16 | p[0] << 8 | p[0];
                    break;
                case 2:
                    argb = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
                    break;
                case 3:
                    if (static_cast<size_t>(p[0]) * 3 + 2 >= palette.size())
                        return fail("a colour number beyond the palette");
                    argb = paletteColour(palette, p[0]);
                    break;
                case 4:
                    argb = static_cast<uint32_t>(p[1]) << 24 | p[0] << 16 | p[0] << 8 | p[0];
                    break;
                default:
                    argb = static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
                }
            }
            result.argb.push_back(argb);
        }
        // The restored row becomes the one above; the old buffer left in line is overwritten
        // before it is read.
        previous.swap(line);
    }
    // out is assigned only here, so a failed read leaves the caller's picture as it was.
    out = std::move(result);
    return true;
}
