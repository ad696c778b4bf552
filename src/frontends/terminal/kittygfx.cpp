// The RGB picture encoder: the pixels as bytes R, G, B, in base64, cut into chunks that each go
// in an escape sequence of their own (m=1 for more to come, m=0 for the last).
#include "frontends/terminal/kittygfx.h"

#include <algorithm>

namespace {

// Base64 characters per chunk, and the RGB bytes and pixels they carry: a whole number of both,
// so that each chunk is encoded alone and only the last one is padded.
constexpr size_t CHUNK_BYTES = 4096;
constexpr size_t CHUNK_RGB_BYTES = CHUNK_BYTES / 4 * 3;
constexpr size_t CHUNK_PIXELS = CHUNK_RGB_BYTES / 3;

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
    // Made a chunk at a time, so that the picture costs its sequence and no copy of it as RGB.
    size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
    std::string out;
    out.reserve((count * 3 + 2) / 3 * 4 + (count / CHUNK_PIXELS + 1) * 16 + 64);
    uint8_t rgb[CHUNK_RGB_BYTES];
    for (size_t at = 0; at < count || at == 0; at += CHUNK_PIXELS) {
        size_t pixelsHere = std::min(CHUNK_PIXELS, count - at);
        bool last = at + CHUNK_PIXELS >= count;
        out += "\033_G";
        if (at == 0)
            out += "a=T,f=24,s=" + std::to_string(width) + ",v=" + std::to_string(height) +
                   ",i=" + std::to_string(id) + ",C=1,q=2,";
        out += last ? "m=0;" : "m=1;";
        for (size_t pixel = 0; pixel < pixelsHere; ++pixel) {
            uint32_t colour = palette[pixels[at + pixel] & 15];
            rgb[pixel * 3] = static_cast<uint8_t>(colour >> 16 & 0xFF);
            rgb[pixel * 3 + 1] = static_cast<uint8_t>(colour >> 8 & 0xFF);
            rgb[pixel * 3 + 2] = static_cast<uint8_t>(colour & 0xFF);
        }
        appendBase64(out, rgb, pixelsHere * 3);
        out += "\033\\";
        if (count == 0) break;
    }
    return out;
}

std::string terminalKittyDelete(int id) {
    return "\033_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\033\\";
}
