// The pictures' compressor: one deflate block with the fixed codes (RFC 1951, 3.2.6) inside a
// zlib stream (RFC 1950), every repeat either a run of the byte before (distance 1) or the bytes
// of the row above (distance of one row), found greedily and never reaching past the row in hand.
// The check sum is zlib's Adler-32.
#include "frontends/common/rowdeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <zlib.h>

namespace {

constexpr size_t MIN_MATCH = 3;
constexpr size_t MAX_MATCH = 258;
constexpr size_t WINDOW = 32768;

constexpr uint32_t reversedBits(uint32_t code, int count) {
    uint32_t out = 0;
    for (int i = 0; i < count; i++) out |= ((code >> i) & 1u) << (count - 1 - i);
    return out;
}

// A code as it is written: its bits in the order they go out (first bit lowest), and how many.
struct Code {
    uint32_t bits = 0;
    int count = 0;
};

// The fixed literal/length code of symbol s, 0 to 287.
constexpr Code fixedCode(int s) {
    if (s < 144) return {reversedBits(0x30 + s, 8), 8};
    if (s < 256) return {reversedBits(0x190 + s - 144, 9), 9};
    if (s < 280) return {reversedBits(s - 256, 7), 7};
    return {reversedBits(0xC0 + s - 280, 8), 8};
}

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Every literal's code, and every match length's code with its extra bits after it.
struct Codes {
    std::array<Code, 256> literal{};
    std::array<Code, MAX_MATCH + 1> length{};
    Code endOfBlock{};
};
constexpr Codes makeCodes() {
    Codes codes;
    for (int s = 0; s < 256; s++) codes.literal[s] = fixedCode(s);
    for (int i = 0; i < 29; i++) {
        int last = i + 1 < 29 ? LENGTH_BASE[i + 1] - 1 : LENGTH_BASE[i];
        // 258 has a code of its own (285), not 284's largest extra value.
        if (i == 27) last = 257;
        for (int length = LENGTH_BASE[i]; length <= last; length++) {
            Code symbol = fixedCode(257 + i);
            uint32_t extra = static_cast<uint32_t>(length - LENGTH_BASE[i]);
            codes.length[length] = {symbol.bits | extra << symbol.count,
                                    symbol.count + LENGTH_EXTRA[i]};
        }
    }
    codes.endOfBlock = fixedCode(256);
    return codes;
}
constexpr Codes CODES = makeCodes();

// A distance's code with its extra bits (every distance code is 5 bits in the fixed block).
Code distanceCode(size_t distance) {
    int i = 29;
    while (DISTANCE_BASE[i] > distance) i--;
    uint32_t extra = static_cast<uint32_t>(distance - DISTANCE_BASE[i]);
    return {reversedBits(static_cast<uint32_t>(i), 5) | extra << 5, 5 + DISTANCE_EXTRA[i]};
}

// How many bytes from a are the same as those from b, up to limit; a and b may overlap (b a
// byte before a: the length of a run).
size_t sameBytes(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 8 <= limit; n += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) return n + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

} // namespace

RowDeflater::RowDeflater(size_t rowBytes)
    : rowBytes_(std::max<size_t>(rowBytes, 1)), rows_(2 * rowBytes_) {
    if (rowBytes_ <= WINDOW) {
        Code above = distanceCode(rowBytes_);
        rowAboveBits_ = above.bits;
        rowAboveCount_ = above.count;
    }
}

void RowDeflater::flushWord(std::vector<uint8_t>& out) {
    uint8_t bytes[4] = {static_cast<uint8_t>(bitBuffer_), static_cast<uint8_t>(bitBuffer_ >> 8),
                        static_cast<uint8_t>(bitBuffer_ >> 16),
                        static_cast<uint8_t>(bitBuffer_ >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
    bitBuffer_ >>= 32;
    bitCount_ -= 32;
}

void RowDeflater::putMatch(size_t length, uint32_t distanceBits, int distanceCount,
                           std::vector<uint8_t>& out) {
    put(CODES.length[length].bits, CODES.length[length].count, out);
    put(distanceBits, distanceCount, out);
}

void RowDeflater::addRow(const uint8_t* row, std::vector<uint8_t>& out) {
    const size_t n = rowBytes_;
    if (rowsDone_ == 0) {
        // The zlib header (deflate, a 32 KB window, the fastest level), then the one block's
        // header: the last block, fixed codes.
        out.insert(out.end(), {0x78, 0x01});
        put(0x3, 3, out);
    }
    const bool above = rowsDone_ > 0 && rowAboveCount_ > 0;
    // A row the same as the one above (blank paper, the inside of a bar) is the row above again
    // from end to end, and its check sum that row's.
    if (above && std::memcmp(row, rows_.data(), n) == 0) {
        for (size_t j = 0; j < n;) {
            size_t length = std::min(MAX_MATCH, n - j);
            if (length >= MIN_MATCH) {
                putMatch(length, rowAboveBits_, rowAboveCount_, out);
                j += length;
            } else {
                put(CODES.literal[row[j]].bits, CODES.literal[row[j]].count, out);
                j++;
            }
        }
        adler_ = adler32_combine(adler_, rowAdler_, static_cast<z_off_t>(n));
        rowsDone_++;
        return;
    }
    uint8_t* current = rows_.data() + n;
    std::memcpy(current, row, n);
    rowAdler_ = adler32(1, current, static_cast<uInt>(n));
    adler_ = adler32_combine(adler_, rowAdler_, static_cast<z_off_t>(n));

    for (size_t j = 0; j < n;) {
        size_t limit = std::min(MAX_MATCH, n - j);
        size_t run = rowsDone_ > 0 || j > 0 ? sameBytes(current + j, current + j - 1, limit) : 0;
        size_t again = above ? sameBytes(current + j, current + j - n, limit) : 0;
        if (run >= MIN_MATCH && run >= again) {
            // Distance 1: code 0, no extra bits.
            putMatch(run, 0, 5, out);
            j += run;
        } else if (again >= MIN_MATCH) {
            putMatch(again, rowAboveBits_, rowAboveCount_, out);
            j += again;
        } else {
            put(CODES.literal[current[j]].bits, CODES.literal[current[j]].count, out);
            j++;
        }
    }
    std::memcpy(rows_.data(), current, n);
    rowsDone_++;
}

void RowDeflater::finish(std::vector<uint8_t>& out) {
    if (rowsDone_ == 0) {
        out.insert(out.end(), {0x78, 0x01});
        put(0x3, 3, out);
    }
    put(CODES.endOfBlock.bits, CODES.endOfBlock.count, out);
    for (; bitCount_ > 0; bitCount_ -= 8) {
        out.push_back(static_cast<uint8_t>(bitBuffer_));
        bitBuffer_ >>= 8;
    }
    bitCount_ = 0;
    uint32_t adler = static_cast<uint32_t>(adler_);
    out.insert(out.end(), {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                           static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)});
}
