// The RGB picture encoder: the pixels as bytes R, G, B, in base64, cut into chunks that each go
// in an escape sequence of their own (m=1 for more to come, m=0 for the last).
#include "frontends/terminal/kittygfx.h"

#include <algorithm>

namespace {

// Turns palette pixels into RGB bytes, then one base64 text, then escape sequences returned as a
// string. The chunk size is a multiple of 4, so no cut splits a base64 group.
constexpr size_t CHUNK_BYTES = 4096;

std::string base64(const std::string& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        // Without the cast a signed char from 0x80 up would sign-extend and spoil the group's
        // other bits.
        uint32_t group = static_cast<uint8_t>(bytes[at]) << 16;
        if (at + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[at + 1]) << 8;
        if (at + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[at + 2]);
        out += DIGITS[group >> 18 & 63];
        out += DIGITS[group >> 12 & 63];
        // Missing bytes become padding: a lone 0xFF gives "/w==".
        out += at + 1 < bytes.size() ? DIGITS[group >> 6 & 63] : '=';
        out += at + 2 < bytes.size() ? DIGITS[group & 63] : '=';
    }
    return out;
}

} // namespace

std::string terminalKittyImage(const uint8_t* pixels, int width, int height,
                               const uint32_t palette[16], int id) {
    std::string rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int at = 0; at < width * height; ++at) {
        uint32_t colour = palette[pixels[at] & 15];
        rgb += static_cast<char>(colour >> 16 & 0xFF);
        rgb += static_cast<char>(colour >> 8 & 0xFF);
        rgb += static_cast<char>(colour & 0xFF);
    }
    std::string data = base64(rgb);
    std::string out;
    for (size_t at = 0; at < data.size() || at == 0; at += CHUNK_BYTES) {
        // 640x350 pixels make 896000 characters: 218 full chunks, then 3072 characters with m=0.
        bool last = at + CHUNK_BYTES >= data.size();
        out += "\033_G";
        // Only the first chunk describes the picture; C=1 leaves the cursor in place and q=2
        // silences replies, which would arrive as input.
        if (at == 0)
            out += "a=T,f=24,s=" + std::to_string(width) + ",v=" + std::to_string(height) +
                   ",i=" + std::to_string(id) + ",C=1,q=2,";
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, std::min(CHUNK_BYTES, data.size() - at));
        out += "\033\\";
        if (data.empty()) break;
    }
    return out;
}

std::string terminalKittyDelete(int id) {
    return "\033_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\033\\";
}
