// The sixel encoder: six pixel rows to a band, each band painted in layers of one colour each.
// The lowest layer covers the whole band; each layer above it paints its own colour's pixels and
// may paint over those of the layers above it too, which paint them again, wherever that makes
// its runs longer. Runs of one sixel character go as a repeat count, and only the colour
// registers that the picture uses are set.
#include "frontends/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

// A colour channel 0-255 as the percent (0-100) that sixel colour registers take.
int percentOf(uint32_t channel) {
    return static_cast<int>((channel * 100 + 127) / 255);
}

// The sixels a layer may send for a column: every one that paints the layer's own pixels (mine)
// and nothing else but pixels that a layer above paints (free), as a set of 64 bits.
struct AllowedSixels {
    std::array<std::array<uint64_t, 64>, 64> sets{};
    constexpr AllowedSixels() {
        for (int mine = 0; mine < 64; ++mine)
            for (int free = 0; free < 64; ++free)
                for (int bits = 0; bits < 64; ++bits)
                    if ((bits & mine) == mine && (bits & ~(mine | free)) == 0)
                        sets[mine][free] |= uint64_t{1} << bits;
    }
    uint64_t of(uint8_t mine, uint8_t free) const { return sets[mine & 63][free & 63]; }
};
constexpr AllowedSixels ALLOWED;

void appendRun(std::string& out, uint8_t bits, int count) {
    char sixel = static_cast<char>('?' + bits);
    if (count > 3) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

// The bytes of a run of count sixels: the characters themselves up to three, else !count and one.
size_t runBytes(int count) {
    if (count <= 3) return static_cast<size_t>(count);
    return count < 10 ? 3 : count < 100 ? 4 : count < 1000 ? 5 : 2 + std::to_string(count).size();
}

// One layer's sixels from column from up to its last pixel of its own, appended to out when out
// is given; returns their bytes. Each run is as long as any sixel that the columns allow reaches:
// no fewer runs can paint the layer.
size_t encodeLayer(const uint8_t* mine, const uint8_t* free, int from, int end, std::string* out) {
    size_t bytes = 0;
    for (int x = from; x < end;) {
        uint64_t values = ALLOWED.of(mine[x], free[x]);
        int length = 1;
        for (; x + length < end; ++length) {
            uint64_t still = values & ALLOWED.of(mine[x + length], free[x + length]);
            if (still == 0) break;
            values = still;
        }
        bytes += runBytes(length);
        if (out != nullptr) appendRun(*out, static_cast<uint8_t>(std::countr_zero(values)), length);
        x += length;
    }
    return bytes;
}

// Where a layer's own pixels begin and end: [first, end), empty where it has none.
void extent(const uint8_t* mine, int width, int& first, int& end) {
    end = width;
    while (end > 0 && mine[end - 1] == 0) --end;
    first = 0;
    while (first < end && mine[first] == 0) ++first;
}

} // namespace

std::string terminalSixel(const uint8_t* pixels, int width, int height,
                          const uint32_t palette[16]) {
    // P2 = 0: pixels left 0 take the background; every pixel is painted anyway.
    std::string out = "\033P0;0;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    if (width <= 0 || height <= 0) return out + "\033\\";
    const size_t columns = static_cast<size_t>(width);
    // The registers numbered from 0 in the order of the colours' pixel counts, commonest first:
    // the colours chosen most often take the numbers of one digit.
    size_t count[16] = {};
    for (size_t index = 0; index < columns * static_cast<size_t>(height); ++index)
        ++count[pixels[index] & 15];
    int byCount[16];
    for (int colour = 0; colour < 16; ++colour) byCount[colour] = colour;
    std::stable_sort(byCount, byCount + 16, [&](int a, int b) { return count[a] > count[b]; });
    std::string registerOf[16];
    for (int number = 0; number < 16 && count[byCount[number]] > 0; ++number) {
        int colour = byCount[number];
        registerOf[colour] = '#' + std::to_string(number);
        uint32_t rgb = palette[colour];
        // Each piece appended on its own: no temporary string is made to be copied again.
        out += registerOf[colour];
        out += ";2;";
        out += std::to_string(percentOf(rgb >> 16 & 0xFF));
        out += ';';
        out += std::to_string(percentOf(rgb >> 8 & 0xFF));
        out += ';';
        out += std::to_string(percentOf(rgb & 0xFF));
    }
    // Each colour's bits in each column of a band; what the layers above a layer paint.
    std::vector<uint8_t> bits(16 * columns);
    std::vector<uint8_t> free(columns);
    auto bitsOf = [&](int colour) { return bits.data() + static_cast<size_t>(colour) * columns; };
    for (int top = 0; top < height; top += 6) {
        int rows = std::min(6, height - top);
        std::fill(bits.begin(), bits.end(), 0);
        bool inBand[16] = {};
        for (int row = 0; row < rows; ++row) {
            // A pixel's index in size_t: a row times the width may pass an int's range.
            const uint8_t* line = pixels + static_cast<size_t>(top + row) * columns;
            for (size_t x = 0; x < columns; ++x) {
                int colour = line[x] & 15;
                bits[static_cast<size_t>(colour) * columns + x] |= static_cast<uint8_t>(1 << row);
                inBand[colour] = true;
            }
        }
        int order[16];
        int layers = 0;
        for (int colour = 0; colour < 16; ++colour)
            if (inBand[colour]) order[layers++] = colour;
        // The layers chosen from the top down, each the colour that costs least to paint under
        // those already above it: thin lines and letters lie on top, and the large areas under
        // them go in long runs.
        std::fill(free.begin(), free.end(), 0);
        for (int layer = layers - 1; layer > 0; --layer) {
            int best = layer;
            size_t bestBytes = SIZE_MAX;
            for (int candidate = 0; candidate <= layer; ++candidate) {
                const uint8_t* mine = bitsOf(order[candidate]);
                int first, end;
                extent(mine, width, first, end);
                size_t bytes = encodeLayer(mine, free.data(), 0, end, nullptr);
                if (bytes < bestBytes) best = candidate, bestBytes = bytes;
            }
            std::swap(order[best], order[layer]);
            const uint8_t* chosen = bitsOf(order[layer]);
            for (size_t x = 0; x < columns; ++x) free[x] |= chosen[x];
        }
        // Painted from the bottom up: what a layer may paint over is every pixel of the band
        // that neither it nor a layer under it paints. A layer that begins where the one before
        // it ended goes on in the same pass; any other starts a pass of its own from the left.
        const uint8_t band = static_cast<uint8_t>((1 << rows) - 1);
        std::fill(free.begin(), free.end(), band);
        int reached = width;
        for (int layer = 0; layer < layers; ++layer) {
            const uint8_t* mine = bitsOf(order[layer]);
            for (size_t x = 0; x < columns; ++x) free[x] &= static_cast<uint8_t>(~mine[x]);
            int first, end;
            extent(mine, width, first, end);
            int from = 0;
            if (first >= reached) {
                if (first > reached) appendRun(out, 0, first - reached);
                from = first;
            } else if (layer > 0) {
                out += '$';
            }
            out += registerOf[order[layer]];
            encodeLayer(mine, free.data(), from, end, &out);
            reached = end;
        }
        if (top + 6 < height) out += '-';
    }
    out += "\033\\";
    return out;
}
