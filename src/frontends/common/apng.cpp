// The animated PNG writer: signature, IHDR (4-bit palette), PLTE, acTL, then for each frame its
// fcTL and its rows through zlib (IDAT for the first frame, fdAT with its sequence number for the
// rest), and IEND. Frames are whole pictures replacing the one before, so a player needs no
// disposal or blending. The chunk framing, CRC and compression are the plain PNG writer's too and
// should be shared with it.
#include "frontends/common/apng.h"

#include <zlib.h>

#include "frontends/common/screenshot.h"
#include "pc/savedfiles.h"

namespace {

void putBigEndian(std::string& out, uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void putShort(std::string& out, uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void putChunk(std::string& out, const char type[4], const std::string& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + typeAt),
                      static_cast<uInt>(data.size() + 4));
    putBigEndian(out, static_cast<uint32_t>(crc));
}

// A frame's rows, each a filter byte 0 ("none") and two pixels to a byte, the first in the high
// half, compressed into one zlib stream.
bool compressedRows(const std::vector<uint8_t>& pixels, int width, int height, std::string& out) {
    size_t rowBytes = (static_cast<size_t>(width) + 1) / 2;
    std::string rows;
    rows.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        const uint8_t* row = &pixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; x += 2) {
            uint8_t high = row[x] & 0x0F;
            uint8_t low = x + 1 < width ? row[x + 1] & 0x0F : 0;
            rows += static_cast<char>(high << 4 | low);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    out.assign(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

} // namespace

bool animatedPngOf(const std::vector<std::vector<uint8_t>>& frames, int width, int height,
                   int frameDelayMs, std::string& png, std::string& error) {
    if (frames.empty()) {
        error = "an animation needs a frame";
        return false;
    }
    png.assign("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x04\x03\x00\x00\x00", 5); // 4 bits, palette, deflate, no interlace
    putChunk(png, "IHDR", header);
    std::string palette;
    for (uint32_t rgb : egaPalette) {
        palette += static_cast<char>(rgb >> 16);
        palette += static_cast<char>(rgb >> 8);
        palette += static_cast<char>(rgb);
    }
    putChunk(png, "PLTE", palette);
    std::string control;
    putBigEndian(control, static_cast<uint32_t>(frames.size()));
    putBigEndian(control, 0); // plays: for ever
    putChunk(png, "acTL", control);

    // fcTL and fdAT chunks share one sequence, from 0.
    uint32_t sequence = 0;
    for (size_t index = 0; index < frames.size(); ++index) {
        std::string frame;
        putBigEndian(frame, sequence++);
        putBigEndian(frame, static_cast<uint32_t>(width));
        putBigEndian(frame, static_cast<uint32_t>(height));
        putBigEndian(frame, 0); // x offset
        putBigEndian(frame, 0); // y offset
        putShort(frame, static_cast<uint16_t>(frameDelayMs));
        putShort(frame, 1000); // the delay in thousandths of a second
        frame += '\0';         // dispose: none (the next frame covers it all)
        frame += '\0';         // blend: source
        putChunk(png, "fcTL", frame);
        if (frames[index].size() != static_cast<size_t>(width) * height) {
            error = "the frames of an animation differ in size";
            return false;
        }
        std::string rows;
        if (!compressedRows(frames[index], width, height, rows)) {
            error = "the compressor failed";
            return false;
        }
        if (index == 0) {
            putChunk(png, "IDAT", rows);
        } else {
            std::string data;
            putBigEndian(data, sequence++);
            putChunk(png, "fdAT", data + rows);
        }
    }
    putChunk(png, "IEND", "");
    return true;
}

bool writeAnimatedPng(const std::vector<std::vector<uint8_t>>& frames, int width, int height,
                      int frameDelayMs, const std::string& path, std::string& error) {
    std::string png;
    if (!animatedPngOf(frames, width, height, frameDelayMs, png, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return writeFileReplacing(path, png, error);
}
