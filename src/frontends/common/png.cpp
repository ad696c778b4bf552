// The PNG writer: signature, IHDR, PLTE for palette pictures, pHYs, then the rows (each with
// filter byte 0, "none") compressed into IDAT chunks as the output fills (at level 1 by the
// program's own row compressor, at higher levels by zlib's deflate where the build has zlib), and
// IEND. The chunks' CRC-32 is zlib's, or the program's own in a build without zlib (the
// browser's), which writes the same files. The one compression of packed rows lives here too, for
// the PNGs and for the PDF page's picture.
#include "frontends/common/png.h"

#if KALVO_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "frontends/common/rowdeflate.h"
#include "pc/savedfiles.h"

namespace {

// The size of the compressed output gathered before it goes out as one IDAT (or fdAT) chunk: a
// screen's picture in one, and a buffer small enough to come from memory the program already has
// rather than from new pages.
const size_t IDAT_BYTES = 1 << 15;

// PNG stores its integers high byte first, whatever the machine's own order: 8504 (0x2138) goes
// out as 00 00 21 38.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

} // namespace

// A byte at a time from a table of the 256 bytes' remainders: a tenth of zlib's speed, which the
// few pictures of a build without zlib can afford.
uint32_t programCrc32(uint32_t crc, const uint8_t* bytes, size_t size) {
    static constexpr std::array<uint32_t, 256> TABLE = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; i++) crc = TABLE[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t pngCrc32(uint32_t crc, const uint8_t* bytes, size_t size) {
#if KALVO_HAVE_ZLIB
    // zlib takes at most 4 GiB at a time; a chunk is never near that.
    return static_cast<uint32_t>(crc32(crc, bytes, static_cast<uInt>(size)));
#else
    return programCrc32(crc, bytes, size);
#endif
}

uint32_t pngPixelsPerMetre(int dotsPerInch) {
    // An inch is 0.0254 metre. 216 / 0.0254 is about 8503.94, so plain truncation would give 8503.
    return static_cast<uint32_t>(std::lround(dotsPerInch / 0.0254));
}

// Level 1: the rows through the program's own compressor, the stream handed on in pieces as it
// fills.
static bool fastDeflateRows(int height, size_t rowBytes, bool filterBytes, PngPackRow packRow,
                            const void* rowContext, size_t pieceBytes, DeflatedPiece putPiece,
                            void* pieceContext, std::string& error) {
    const size_t filter = filterBytes ? 1 : 0;
    RowDeflater deflater(rowBytes + filter);
    // Room for a whole piece and one row's output more; only what is written is ever touched.
    std::unique_ptr<uint8_t[]> compressed(new uint8_t[pieceBytes + deflater.maxBytesOut()]);
    uint8_t* end = compressed.get();
    for (int y = 0; y <= height; y++) {
        if (y < height) {
            uint8_t* row = deflater.nextRow();
            // Filter type "none".
            if (filterBytes) row[0] = 0;
            packRow(rowContext, y, row + filter);
            end = deflater.addRow(end);
        } else {
            end = deflater.finish(end);
        }
        // Whole pieces go out as they fill, the rest at the end.
        uint8_t* done = compressed.get();
        while (static_cast<size_t>(end - done) >= pieceBytes || (y == height && done < end)) {
            size_t size = std::min(pieceBytes, static_cast<size_t>(end - done));
            if (!putPiece(pieceContext, done, size, error)) return false;
            done += size;
        }
        if (done != compressed.get()) {
            std::memmove(compressed.get(), done, static_cast<size_t>(end - done));
            end -= done - compressed.get();
        }
    }
    return true;
}

#if KALVO_HAVE_ZLIB
// Levels 2 to 9: the rows through zlib's deflate, handed on in pieces as they fill.
static bool zlibDeflateRows(int height, size_t rowBytes, bool filterBytes, int level,
                            PngPackRow packRow, const void* rowContext, size_t pieceBytes,
                            DeflatedPiece putPiece, void* pieceContext, bool upForRepeats,
                            std::string& error) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit(&stream, level) != Z_OK) {
        error = "the compressor cannot start";
        return false;
    }
    // With filter bytes, row[0] stays 0: filter type "none".
    const size_t filter = filterBytes ? 1 : 0;
    std::vector<uint8_t> row(rowBytes + filter, 0);
    // A row the same as the one above, as filter type "up": all zeros, which a picture scaled up
    // by repeating rows compresses to almost nothing (zlib below level 8 misses most repeats a
    // row or more away).
    upForRepeats = upForRepeats && filterBytes;
    std::vector<uint8_t> previous(upForRepeats ? row.size() : 0);
    std::vector<uint8_t> repeat(upForRepeats ? row.size() : 0, 0);
    if (upForRepeats) repeat[0] = 2;
    std::vector<uint8_t> compressed(pieceBytes);
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    bool ok = true;
    for (int y = 0; ok && y <= height; y++) {
        int flush = Z_NO_FLUSH;
        if (y < height) {
            packRow(rowContext, y, row.data() + filter);
            stream.next_in = row.data();
            if (upForRepeats) {
                if (y > 0 && std::equal(row.begin() + 1, row.end(), previous.begin() + 1))
                    stream.next_in = repeat.data();
                else
                    std::copy(row.begin(), row.end(), previous.begin());
            }
            stream.avail_in = static_cast<uInt>(row.size());
        } else {
            flush = Z_FINISH;
        }
        for (;;) {
            int status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) {
                error = "the compressor failed";
                ok = false;
                break;
            }
            bool full = stream.avail_out == 0;
            bool done = status == Z_STREAM_END;
            if (full || done) {
                ok = putPiece(pieceContext, compressed.data(), compressed.size() - stream.avail_out,
                              error);
                stream.next_out = compressed.data();
                stream.avail_out = static_cast<uInt>(compressed.size());
                if (!ok) break;
            }
            if (done || (flush == Z_NO_FLUSH && stream.avail_in == 0 && !full)) break;
        }
    }
    deflateEnd(&stream);
    return ok;
}
#endif

bool deflateRows(int height, size_t rowBytes, bool filterBytes, int level, PngPackRow packRow,
                 const void* rowContext, size_t pieceBytes, DeflatedPiece putPiece,
                 void* pieceContext, std::string& error, bool upForRepeats) {
#if KALVO_HAVE_ZLIB
    if (level > 1)
        return zlibDeflateRows(height, rowBytes, filterBytes, level, packRow, rowContext,
                               pieceBytes, putPiece, pieceContext, upForRepeats, error);
#else
    // Without zlib every level is the row compressor's, which finds repeated rows itself.
    (void)level;
    (void)upForRepeats;
#endif
    return fastDeflateRows(height, rowBytes, filterBytes, packRow, rowContext, pieceBytes, putPiece,
                           pieceContext, error);
}

void PngChunks::put(const char type[4], const uint8_t* data, size_t size) {
    putBigEndian(buffer_, static_cast<uint32_t>(size));
    size_t typeAt = buffer_.size();
    buffer_.insert(buffer_.end(), type, type + 4);
    if (size > 0) buffer_.insert(buffer_.end(), data, data + size);
    putBigEndian(buffer_, pngCrc32(0, buffer_.data() + typeAt, size + 4));
}

bool PngChunks::send(const char type[4], const uint8_t* prefix, size_t prefixSize,
                     const uint8_t* data, size_t size, std::string& error) {
    putBigEndian(buffer_, static_cast<uint32_t>(prefixSize + size));
    size_t typeAt = buffer_.size();
    buffer_.insert(buffer_.end(), type, type + 4);
    if (prefixSize > 0) buffer_.insert(buffer_.end(), prefix, prefix + prefixSize);
    uint32_t crc = pngCrc32(pngCrc32(0, buffer_.data() + typeAt, prefixSize + 4), data, size);
    bool ok = write(buffer_.data(), buffer_.size(), data, size);
    buffer_.clear();
    putBigEndian(buffer_, crc);
    if (!ok) error = std::strerror(errno);
    return ok;
}

void PngChunks::chunk(const char type[4], const std::vector<uint8_t>& data) {
    put(type, data.data(), data.size());
}

bool PngChunks::write(const uint8_t* bytes, size_t size, const uint8_t* more, size_t moreSize) {
    if (memory_ == nullptr) return writeAllBytes(fd_, bytes, size, more, moreSize);
    memory_->insert(memory_->end(), bytes, bytes + size);
    if (moreSize > 0) memory_->insert(memory_->end(), more, more + moreSize);
    return true;
}

bool PngChunks::flush(std::string& error) {
    bool ok = write(buffer_.data(), buffer_.size(), nullptr, 0);
    buffer_.clear();
    if (!ok) error = std::strerror(errno);
    return ok;
}

// Only gathers in memory, so it cannot fail; the first send or flush writes it. PNG wants IHDR
// first, and PLTE and pHYs before the image data, so this comes before any rows.
void PngChunks::start(int width, int height, const PngFormat& format) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    buffer_.insert(buffer_.end(), SIGNATURE, SIGNATURE + sizeof SIGNATURE);
    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.push_back(static_cast<uint8_t>(format.bitDepth));
    header.push_back(format.palette.empty() ? 0 : 3);
    header.insert(header.end(), {0, 0, 0}); // deflate, adaptive filtering, no interlace
    chunk("IHDR", header);
    if (!format.palette.empty()) {
        std::vector<uint8_t> colours;
        for (uint32_t rgb : format.palette) {
            colours.push_back(static_cast<uint8_t>(rgb >> 16));
            colours.push_back(static_cast<uint8_t>(rgb >> 8));
            colours.push_back(static_cast<uint8_t>(rgb));
        }
        chunk("PLTE", colours);
    }
    // One zero is enough to leave the chunk out.
    if (format.physX != 0 && format.physY != 0) {
        std::vector<uint8_t> phys;
        putBigEndian(phys, format.physX);
        putBigEndian(phys, format.physY);
        phys.push_back(format.physUnit);
        chunk("pHYs", phys);
    }
}

bool PngChunks::imageData(int width, int height, const PngFormat& format, PngPackRow packRow,
                          const void* context, uint32_t* sequence, std::string& error) {
    struct Target {
        PngChunks* chunks;
        uint32_t* sequence;
    } target{this, sequence};
    auto putPiece = [](void* pieceContext, const uint8_t* data, size_t size, std::string& error) {
        Target& to = *static_cast<Target*>(pieceContext);
        if (to.sequence == nullptr) return to.chunks->send("IDAT", nullptr, 0, data, size, error);
        std::vector<uint8_t> number;
        putBigEndian(number, (*to.sequence)++);
        return to.chunks->send("fdAT", number.data(), number.size(), data, size, error);
    };
    const size_t rowBytes = (static_cast<size_t>(width) * format.bitDepth + 7) / 8;
    return deflateRows(height, rowBytes, true, format.deflateLevel, packRow, context, IDAT_BYTES,
                       putPiece, &target, error, format.upForRepeatedRows);
}

// Readers join the IDAT chunks into one stream, so it may be cut anywhere: 70000 bytes go out as
// 32768, 32768 and 4464. The size and format given to start() must be those the rows were
// compressed with.
bool PngChunks::compressedImageData(const std::vector<uint8_t>& compressed, std::string& error) {
    for (size_t at = 0; at < compressed.size(); at += IDAT_BYTES)
        if (!send("IDAT", nullptr, 0, compressed.data() + at,
                  std::min(IDAT_BYTES, compressed.size() - at), error))
            return false;
    return true;
}

bool compressPngRows(int width, int height, const PngFormat& format, PngPackRow packRow,
                     const void* context, std::vector<uint8_t>& compressed, std::string& error) {
    // Earlier contents are dropped, so a vector can be used again.
    compressed.clear();
    auto append = [](void* to, const uint8_t* data, size_t size, std::string&) {
        auto& out = *static_cast<std::vector<uint8_t>*>(to);
        out.insert(out.end(), data, data + size);
        return true;
    };
    const size_t rowBytes = (static_cast<size_t>(width) * format.bitDepth + 7) / 8;
    return deflateRows(height, rowBytes, true, format.deflateLevel, packRow, context, IDAT_BYTES,
                       append, &compressed, error);
}

bool PngChunks::end(std::string& error) {
    // The CRC of the last image chunk may still be gathered, and goes out ahead of IEND in the
    // same write.
    put("IEND", nullptr, 0);
    return flush(error);
}

bool writePngRows(int fd, int width, int height, const PngFormat& format, PngPackRow packRow,
                  const void* context, std::string& error) {
    PngChunks out(fd);
    out.start(width, height, format);
    // A failure in the rows skips end(), so its reason is kept. The descriptor stays open for the
    // caller to close.
    return out.imageData(width, height, format, packRow, context, nullptr, error) && out.end(error);
}

bool pngInMemory(int width, int height, const PngFormat& format, PngPackRow packRow,
                 const void* context, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    PngChunks chunks(out);
    chunks.start(width, height, format);
    return chunks.imageData(width, height, format, packRow, context, nullptr, error) &&
           chunks.end(error);
}
