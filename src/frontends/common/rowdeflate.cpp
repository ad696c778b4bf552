// The pictures' compressor: one deflate block with the fixed codes (RFC 1951, 3.2.6) inside a
// zlib stream (RFC 1950), every repeat either a run of the byte before (distance 1) or the bytes
// of the row above (distance of one row), found greedily and never reaching past the row in hand.
// The check sum is Adler-32 (RFC 1950), summed a row at a time.
#include "frontends/common/rowdeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t MIN_MATCH = 3;
constexpr size_t MAX_MATCH = 258;
constexpr size_t WINDOW = 32768;
constexpr uint32_t ADLER_MODULUS = 65521;
// The most bytes whose Adler-32 sums can be taken in 32 bits before they are reduced.
constexpr size_t ADLER_RUN = 5552;

constexpr uint32_t reversedBits(uint32_t code, int count) {
    uint32_t out = 0;
    for (int i = 0; i < count; i++) out |= ((code >> i) & 1u) << (count - 1 - i);
    return out;
}

// A code as it is written: its bits in the order they go out (first bit lowest), and how many.
struct Code {
    uint32_t bits = 0;
    unsigned count = 0;
};

// The fixed literal/length code of symbol s, 0 to 287.
constexpr Code fixedCode(unsigned s) {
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
    for (unsigned s = 0; s < 256; s++) codes.literal[s] = fixedCode(s);
    for (unsigned i = 0; i < 29; i++) {
        unsigned last = i + 1 < 29 ? LENGTH_BASE[i + 1] - 1u : LENGTH_BASE[i];
        // 258 has a code of its own (285), not 284's largest extra value.
        if (i == 27) last = 257;
        for (unsigned length = LENGTH_BASE[i]; length <= last; length++) {
            Code symbol = fixedCode(257 + i);
            uint32_t extra = length - LENGTH_BASE[i];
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
    unsigned i = 29;
    while (DISTANCE_BASE[i] > distance) i--;
    uint32_t extra = static_cast<uint32_t>(distance - DISTANCE_BASE[i]);
    return {reversedBits(i, 5) | extra << 5, 5u + DISTANCE_EXTRA[i]};
}

// A match's length code, its extra bits and then its distance's code: at most 31 bits.
Code matchCode(size_t length, Code distance) {
    Code code = CODES.length[length];
    return {code.bits | distance.bits << code.count, code.count + distance.count};
}

// Eight bytes as a number, the first the lowest.
uint64_t loadLittle(const uint8_t* p) {
    uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, p, 8);
    } else {
        for (int i = 0; i < 8; i++) value |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return value;
}

void storeLittle(uint8_t* p, uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, 8);
    } else {
        for (int i = 0; i < 8; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// How many bytes from a are the same as those from b, up to limit; a and b may overlap (b a
// byte before a: the length of a run). Reads up to 7 bytes past limit from both.
size_t sameBytes(const uint8_t* a, const uint8_t* b, size_t limit) {
    for (size_t n = 0; n < limit; n += 8) {
        uint64_t differ = loadLittle(a + n) ^ loadLittle(b + n);
        if (differ != 0)
            return std::min(limit, n + static_cast<size_t>(std::countr_zero(differ)) / 8);
    }
    return limit;
}

// The stream's bits on their way out: each code's completed bytes are stored at once, eight at a
// time whatever their count (so 8 bytes past the last complete one must be free), and at most 7
// bits wait for the next code.
struct BitWriter {
    uint64_t buffer;
    unsigned count;
    uint8_t* out;

    void put(uint32_t bits, unsigned bitCount) {
        buffer |= static_cast<uint64_t>(bits) << count;
        count += bitCount;
        storeLittle(out, buffer);
        out += count / 8;
        buffer >>= count & ~7u;
        count &= 7;
    }
    void put(Code code) { put(code.bits, code.count); }
};

// What a row of n bytes adds to an Adler-32's sums: the sum of its bytes and the sum of each
// byte times its distance from the row's end (the first counts n times), both reduced.
void rowSums(const uint8_t* p, size_t n, uint32_t& sum, uint32_t& weightedSum) {
    uint64_t a = 0;
    uint64_t b = 0;
    while (n > 0) {
        const size_t k = std::min(n, ADLER_RUN);
        uint32_t s = 0;
        uint32_t w = 0;
        size_t i = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time: their sum, and their sum weighted 16 down to 1 in each block,
        // with the sums of the blocks before added once for every block after them (weight 16).
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
        const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
        __m128i sums = zero;
        __m128i sumsBefore = zero;
        __m128i weighted = zero;
        for (; i + 16 <= k; i += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
        }
        uint32_t lanes[3][4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        s = lanes[0][0] + lanes[0][2];
        w = 16 * (lanes[1][0] + lanes[1][2]) + lanes[2][0] + lanes[2][1] + lanes[2][2] +
            lanes[2][3];
#endif
        for (; i < k; i++) {
            s += p[i];
            w += s;
        }
        b = (b + k * a + w) % ADLER_MODULUS;
        a = (a + s) % ADLER_MODULUS;
        p += k;
        n -= k;
    }
    sum = static_cast<uint32_t>(a);
    weightedSum = static_cast<uint32_t>(b);
}

} // namespace

RowDeflater::RowDeflater(size_t rowBytes)
    : rowBytes_(std::max<size_t>(rowBytes, 1)), rows_(2 * rowBytes_ + 8) {
    if (rowBytes_ <= WINDOW) {
        Code above = distanceCode(rowBytes_);
        rowAboveBits_ = above.bits;
        rowAboveCount_ = above.count;
        Code longest = matchCode(MAX_MATCH, above);
        longestAboveBits_ = longest.bits;
        longestAboveCount_ = longest.count;
    }
    // The zlib header (deflate, a 32 KB window, the fastest level), then the one block's header:
    // the last block, fixed codes.
    bitBuffer_ = 0x78 | 0x01 << 8 | 0x3 << 16;
    bitCount_ = 19;
}

uint8_t* RowDeflater::addRow(uint8_t* out) {
    const size_t n = rowBytes_;
    uint8_t* above = rows_.data();
    uint8_t* current = above + n;
    BitWriter bits{bitBuffer_, bitCount_, out};
    const Code rowAbove{rowAboveBits_, rowAboveCount_};
    const bool hasAbove = rowsDone_ > 0 && rowAboveCount_ > 0;
    // A row the same as the one above (blank paper, the inside of a bar) is the row above again
    // from end to end, and adds to the check sum what that row did.
    const bool again = hasAbove && std::memcmp(current, above, n) == 0;
    if (again) {
        size_t j = 0;
        for (; n - j >= MAX_MATCH; j += MAX_MATCH) bits.put(longestAboveBits_, longestAboveCount_);
        if (n - j >= MIN_MATCH)
            bits.put(matchCode(n - j, rowAbove));
        else
            for (; j < n; j++) bits.put(CODES.literal[current[j]]);
    } else {
        rowSums(current, n, rowSum_, rowWeightedSum_);
        size_t j = 0;
        // The first byte of all has no byte before it to repeat.
        if (rowsDone_ == 0) bits.put(CODES.literal[current[j++]]);
        // Without a row above, no byte of it counts as the same.
        const uint64_t noAbove = hasAbove ? 0 : ~uint64_t{0};
        while (j < n) {
            // Where neither repeat reaches three bytes, the byte is a literal.
            const uint64_t here = loadLittle(current + j);
            const uint64_t runDiffers = (here ^ loadLittle(current + j - 1)) & 0xFFFFFF;
            const uint64_t aboveDiffers = ((here ^ loadLittle(above + j)) | noAbove) & 0xFFFFFF;
            const size_t limit = std::min(MAX_MATCH, n - j);
            if ((runDiffers != 0 && aboveDiffers != 0) || limit < MIN_MATCH) {
                bits.put(CODES.literal[current[j]]);
                j++;
                continue;
            }
            // The longer repeat, the run on a tie; the row above need not be looked at when the
            // run reaches the limit.
            size_t run = runDiffers == 0 ? sameBytes(current + j, current + j - 1, limit) : 0;
            size_t same =
                aboveDiffers == 0 && run < limit ? sameBytes(current + j, above + j, limit) : 0;
            if (run >= same) {
                // Distance 1: code 0, no extra bits.
                bits.put(matchCode(run, {0, 5}));
                j += run;
            } else {
                bits.put(matchCode(same, rowAbove));
                j += same;
            }
        }
        std::memcpy(above, current, n);
    }
    const uint64_t b =
        adlerB_ + static_cast<uint64_t>(n % ADLER_MODULUS) * adlerA_ + rowWeightedSum_;
    adlerB_ = static_cast<uint32_t>(b % ADLER_MODULUS);
    adlerA_ = (adlerA_ + rowSum_) % ADLER_MODULUS;
    rowsDone_++;
    bitBuffer_ = bits.buffer;
    bitCount_ = bits.count;
    return bits.out;
}

uint8_t* RowDeflater::finish(uint8_t* out) {
    BitWriter bits{bitBuffer_, bitCount_, out};
    bits.put(CODES.endOfBlock);
    // The last bits padded to a whole byte, then the check sum, high byte first.
    if (bits.count > 0) bits.put(0, 8 - bits.count);
    uint32_t adler = adlerB_ << 16 | adlerA_;
    uint8_t* end = bits.out;
    for (int shift = 24; shift >= 0; shift -= 8) *end++ = static_cast<uint8_t>(adler >> shift);
    return end;
}
