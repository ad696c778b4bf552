// The PNG writer: signature, IHDR, PLTE for palette pictures, pHYs, then the rows (each with
// filter byte 0, "none") through the pictures' own compressor into IDAT chunks as the output
// fills, and IEND. The chunks' CRC-32 comes from zlib.
#include "frontends/common/png.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "frontends/common/rowdeflate.h"
#include "pc/savedfiles.h"

namespace {

// The size of the compressed output gathered before it goes out as one IDAT chunk.
const size_t IDAT_BYTES = 1 << 16;

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The chunks, gathered in memory and written out in large pieces.
class ChunkWriter {
  public:
    explicit ChunkWriter(int fd) : fd_(fd) {}

    void chunk(const char type[4], const uint8_t* data, size_t size) {
        putBigEndian(buffer_, static_cast<uint32_t>(size));
        size_t typeAt = buffer_.size();
        buffer_.insert(buffer_.end(), type, type + 4);
        if (size > 0) buffer_.insert(buffer_.end(), data, data + size);
        uLong crc = crc32(0L, buffer_.data() + typeAt, static_cast<uInt>(size + 4));
        putBigEndian(buffer_, static_cast<uint32_t>(crc));
    }
    void raw(const uint8_t* data, size_t size) { buffer_.insert(buffer_.end(), data, data + size); }
    // Sends what is gathered; false with errno on a failed write.
    bool flush() {
        bool ok = writeAllBytes(fd_, buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

  private:
    int fd_;
    std::vector<uint8_t> buffer_;
};

} // namespace

uint32_t pngPixelsPerMetre(int dotsPerInch) {
    return static_cast<uint32_t>(std::lround(dotsPerInch / 0.0254));
}

// The signature and the chunks before the picture's data.
static void putHeader(ChunkWriter& out, int width, int height, const PngFormat& format) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.raw(SIGNATURE, sizeof SIGNATURE);

    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.push_back(static_cast<uint8_t>(format.bitDepth));
    header.push_back(format.palette.empty() ? 0 : 3);
    header.insert(header.end(), {0, 0, 0}); // deflate, adaptive filtering, no interlace
    out.chunk("IHDR", header.data(), header.size());
    if (!format.palette.empty()) {
        std::vector<uint8_t> colours;
        for (uint32_t rgb : format.palette) {
            colours.push_back(static_cast<uint8_t>(rgb >> 16));
            colours.push_back(static_cast<uint8_t>(rgb >> 8));
            colours.push_back(static_cast<uint8_t>(rgb));
        }
        out.chunk("PLTE", colours.data(), colours.size());
    }
    if (format.physX != 0 && format.physY != 0) {
        std::vector<uint8_t> phys;
        putBigEndian(phys, format.physX);
        putBigEndian(phys, format.physY);
        phys.push_back(format.physUnit);
        out.chunk("pHYs", phys.data(), phys.size());
    }
}

// The IEND chunk and what is still gathered.
static bool putEnd(ChunkWriter& out, std::string& error) {
    out.chunk("IEND", nullptr, 0);
    if (out.flush()) return true;
    error = std::strerror(errno);
    return false;
}

bool writePngRows(int fd, int width, int height, const PngFormat& format, PngPackRow packRow,
                  const void* context, std::string& error) {
    const size_t rowBytes = (static_cast<size_t>(width) * format.bitDepth + 7) / 8;
    ChunkWriter out(fd);
    putHeader(out, width, height, format);
    RowDeflater deflater(rowBytes + 1);
    std::vector<uint8_t> row(rowBytes + 1, 0); // row[0]: filter type 0
    std::vector<uint8_t> compressed;
    compressed.reserve(IDAT_BYTES + rowBytes + 64);
    for (int y = 0; y <= height; y++) {
        if (y < height) {
            packRow(context, y, row.data() + 1);
            deflater.addRow(row.data(), compressed);
        } else {
            deflater.finish(compressed);
        }
        if (compressed.size() < IDAT_BYTES && y < height) continue;
        out.chunk("IDAT", compressed.data(), compressed.size());
        compressed.clear();
        if (!out.flush()) {
            error = std::strerror(errno);
            return false;
        }
    }
    return putEnd(out, error);
}

std::vector<uint8_t> compressPngRows(int width, int height, int bitDepth, PngPackRow packRow,
                                     const void* context) {
    const size_t rowBytes = (static_cast<size_t>(width) * bitDepth + 7) / 8;
    RowDeflater deflater(rowBytes + 1);
    std::vector<uint8_t> row(rowBytes + 1, 0);
    std::vector<uint8_t> compressed;
    for (int y = 0; y < height; y++) {
        packRow(context, y, row.data() + 1);
        deflater.addRow(row.data(), compressed);
    }
    deflater.finish(compressed);
    return compressed;
}

bool writeCompressedPng(int fd, int width, int height, const PngFormat& format,
                        const std::vector<uint8_t>& compressed, std::string& error) {
    ChunkWriter out(fd);
    putHeader(out, width, height, format);
    for (size_t at = 0; at < compressed.size(); at += IDAT_BYTES) {
        out.chunk("IDAT", compressed.data() + at, std::min(IDAT_BYTES, compressed.size() - at));
        if (!out.flush()) {
            error = std::strerror(errno);
            return false;
        }
    }
    return putEnd(out, error);
}
