// The PNG picture encoder: the pixels as the program's own 4-bit palette PNG, in base64, cut
// into chunks that each go in an escape sequence of their own (m=1 for more to come, m=0 for the
// last).
#include "frontends/terminal/kittygfx.h"

#include <algorithm>
#include <vector>

#include "frontends/common/frame.h"
#include "frontends/common/png.h"

namespace {

// Base64 characters per chunk, and the PNG bytes they carry: a whole number of both, so that
// each chunk is encoded alone and only the last one is padded.
constexpr size_t CHUNK_CHARACTERS = 4096;
constexpr size_t CHUNK_BYTES = CHUNK_CHARACTERS / 4 * 3;

void appendBase64(std::string& out, const uint8_t* bytes, size_t length) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t at = 0; at < length; at += 3) {
        uint32_t group = static_cast<uint32_t>(bytes[at]) << 16;
        if (at + 1 < length) group |= static_cast<uint32_t>(bytes[at + 1]) << 8;
        if (at + 2 < length) group |= bytes[at + 2];
        out += DIGITS[group >> 18 & 63];
        out += DIGITS[group >> 12 & 63];
        out += at + 1 < length ? DIGITS[group >> 6 & 63] : '=';
        out += at + 2 < length ? DIGITS[group & 63] : '=';
    }
}

} // namespace

std::string terminalKittyImage(const uint8_t* pixels, int width, int height,
                               const uint32_t palette[16], int id) {
    if (width <= 0 || height <= 0) return "";
    PngFormat format = colourPngFormat(palette, width, height);
    // The terminal shows the picture at its own size: the shape of a pixel is no use to it.
    format.physX = format.physY = 0;
    // Rows repeated by the scaling are found by deflate itself at this level: as "up" rows of
    // zeros the examples come to the same size in all.
    format.deflateLevel = KITTY_PNG_DEFLATE_LEVEL;
    ColourPicture picture{pixels, width};
    std::vector<uint8_t> png;
    std::string error;
    if (!pngInMemory(width, height, format, ColourPicture::packRow, &picture, png, error))
        return "";
    std::string out;
    out.reserve((png.size() + 2) / 3 * 4 + (png.size() / CHUNK_BYTES + 1) * 16 + 64);
    for (size_t at = 0; at < png.size(); at += CHUNK_BYTES) {
        out += "\033_G";
        if (at == 0) out += "a=T,f=100,i=" + std::to_string(id) + ",C=1,q=2,";
        out += at + CHUNK_BYTES >= png.size() ? "m=0;" : "m=1;";
        appendBase64(out, png.data() + at, std::min(CHUNK_BYTES, png.size() - at));
        out += "\033\\";
    }
    return out;
}

std::string terminalKittyDelete(int id) {
    return "\033_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\033\\";
}
