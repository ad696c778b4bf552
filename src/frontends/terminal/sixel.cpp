// The sixel encoder: six pixel rows to a band, in each band one pass per colour that it holds,
// runs of one sixel character sent as a repeat count.
#include "frontends/terminal/sixel.h"

#include <vector>

namespace {

// A colour channel 0-255 as the percent (0-100) that sixel colour registers take.
int percentOf(uint32_t channel) {
    return static_cast<int>((channel * 100 + 127) / 255);
}

void appendRun(std::string& out, char sixel, int count) {
    if (count > 3) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

} // namespace

std::string terminalSixel(const uint8_t* pixels, int width, int height,
                          const uint32_t palette[16]) {
    // P2 = 0: pixels left 0 take the background; every pixel is painted anyway.
    std::string out = "\033P0;0;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (int colour = 0; colour < 16; ++colour) {
        uint32_t rgb = palette[colour];
        // Each piece appended on its own: no temporary string is made to be copied again.
        out += '#';
        out += std::to_string(colour);
        out += ";2;";
        out += std::to_string(percentOf(rgb >> 16 & 0xFF));
        out += ';';
        out += std::to_string(percentOf(rgb >> 8 & 0xFF));
        out += ';';
        out += std::to_string(percentOf(rgb & 0xFF));
    }
    if (width <= 0 || height <= 0) return out + "\033\\";
    std::vector<uint8_t> bits(static_cast<size_t>(width));
    // A pixel's index in size_t: a row times the width may pass an int's range.
    auto at = [&](int y, int x) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    for (int top = 0; top < height; top += 6) {
        int rows = height - top < 6 ? height - top : 6;
        bool used[16] = {};
        for (int row = 0; row < rows; ++row)
            for (int x = 0; x < width; ++x) used[at(top + row, x) & 15] = true;
        bool first = true;
        for (int colour = 0; colour < 16; ++colour) {
            if (!used[colour]) continue;
            for (int x = 0; x < width; ++x) {
                uint8_t sixel = 0;
                for (int row = 0; row < rows; ++row)
                    if ((at(top + row, x) & 15) == colour) sixel |= 1 << row;
                bits[x] = sixel;
            }
            // A colour's pass ends with its last pixel; the rest of the band stays as it is.
            int end = width;
            while (end > 0 && bits[end - 1] == 0) --end;
            if (!first) out += '$';
            first = false;
            out += '#';
            out += std::to_string(colour);
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && bits[x + run] == bits[x]) ++run;
                appendRun(out, static_cast<char>('?' + bits[x]), run);
                x += run;
            }
        }
        if (top + 6 < height) out += '-';
    }
    out += "\033\\";
    return out;
}
