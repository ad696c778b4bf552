// The built-in stroke font: 68 glyphs (capitals, digits and the printable punctuation), each a
// record of 16-bit stroke words on a small integer grid, with one advance width per glyph, and the
// mapping from characters to glyphs. The font is constant data.
#include "lettering/strokefont.h"

#include <array>

static constexpr int GLYPH_RECORD_WORDS = 429;

// The records back to back in glyph-index order: a count word N (the record's length, N itself
// included), then N - 1 stroke words in drawing order. A stroke word holds start x, start y code,
// end x and end y code in its four nibbles, from the highest.
// clang-format off
static constexpr uint16_t glyphRecords[GLYPH_RECORD_WORDS] = {
    3, 0x2A24, 0x2020, // 0 exclamation mark
    3, 0x2A27, 0x4A47, // 1 double quote
    5, 0x2822, 0x5852, 0x0676, 0x0474, // 2 number sign
    13, 0x0312, 0x1252, 0x5263, 0x6364, 0x6455, 0x5515, 0x1506, 0x0607, 0x0718, 0x1858, 0x5867, 0x3A30, // 3 dollar sign
    10, 0x0A1A, 0x1A19, 0x1909, 0x090A, 0x7A00, 0x6171, 0x7170, 0x7060, 0x6061, // 4 percent sign
    12, 0x8008, 0x0809, 0x091A, 0x1A3A, 0x3A49, 0x4948, 0x4804, 0x0401, 0x0110, 0x1030, 0x3074, // 5 ampersand
    6, 0x1909, 0x090A, 0x0A1A, 0x1A18, 0x1807, // 6 apostrophe
    4, 0x3A07, 0x0703, 0x0330, // 7 left parenthesis
    4, 0x0A37, 0x3733, 0x3310, // 8 right parenthesis
    4, 0x1753, 0x1357, 0x0565, // 9 asterisk
    3, 0x0565, 0x3832, // 10 plus sign
    6, 0x1000, 0x0001, 0x0111, 0x111F, 0x1F0E, // 11 comma
    2, 0x0565, // 12 hyphen-minus
    5, 0x0001, 0x0111, 0x1110, 0x1000, // 13 full stop
    2, 0x7A00, // 14 slash
    9, 0x1A5A, 0x5A69, 0x6961, 0x6150, 0x5010, 0x1001, 0x0109, 0x091A, // 15 0
    4, 0x082A, 0x2A20, 0x0040, // 16 1
    7, 0x091A, 0x1A5A, 0x5A69, 0x6966, 0x6600, 0x0060, // 17 2
    12, 0x091A, 0x1A5A, 0x5A69, 0x6966, 0x6655, 0x5564, 0x6461, 0x6150, 0x5010, 0x1001, 0x5525, // 18 3
    4, 0x505A, 0x5A04, 0x0474, // 19 4
    9, 0x6A0A, 0x0A06, 0x0656, 0x5665, 0x6561, 0x6150, 0x5010, 0x1001, // 20 5
    11, 0x5A2A, 0x2A08, 0x0801, 0x0110, 0x1050, 0x5061, 0x6164, 0x6455, 0x5515, 0x1504, // 21 6
    4, 0x0A6A, 0x6A25, 0x2520, // 22 7
    16, 0x1506, 0x0609, 0x091A, 0x1A5A, 0x5A69, 0x6966, 0x6655, 0x5515, 0x1504, 0x0401, 0x0110, 0x1050, 0x5061, 0x6164, 0x6455, // 23 8
    11, 0x6655, 0x5515, 0x1506, 0x0609, 0x091A, 0x1A5A, 0x5A69, 0x6961, 0x6150, 0x5010, // 24 9
    9, 0x0203, 0x0313, 0x1312, 0x1202, 0x0708, 0x0818, 0x1817, 0x1707, // 25 colon
    10, 0x0708, 0x0818, 0x1817, 0x1707, 0x1303, 0x0304, 0x0414, 0x1412, 0x1201, // 26 semicolon
    3, 0x5A05, 0x0550, // 27 less-than sign
    3, 0x0646, 0x0444, // 28 equals sign
    3, 0x0A55, 0x5500, // 29 greater-than sign
    9, 0x0809, 0x091A, 0x1A5A, 0x5A69, 0x6967, 0x6735, 0x3533, 0x3030, // 30 question mark
    13, 0x4144, 0x4435, 0x3515, 0x1504, 0x0402, 0x0211, 0x1151, 0x5162, 0x6266, 0x6648, 0x4828, 0x2817, // 31 commercial at
    6, 0x0006, 0x064A, 0x4A86, 0x8680, 0x0484, // 32 A
    11, 0x1A10, 0x0A7A, 0x7A89, 0x8986, 0x8675, 0x7515, 0x7584, 0x8481, 0x8170, 0x7000, // 33 B
    8, 0x897A, 0x7A1A, 0x1A09, 0x0901, 0x0110, 0x1070, 0x7081, // 34 C
    7, 0x1A10, 0x0A6A, 0x6A88, 0x8882, 0x8260, 0x6000, // 35 D
    5, 0x8A0A, 0x0A00, 0x0080, 0x0565, // 36 E
    4, 0x8A0A, 0x0A00, 0x0565, // 37 F
    10, 0x897A, 0x7A1A, 0x1A09, 0x0901, 0x0110, 0x1070, 0x7081, 0x8184, 0x8444, // 38 G
    4, 0x0A00, 0x8A80, 0x0585, // 39 H
    4, 0x0A4A, 0x0040, 0x2A20, // 40 I
    7, 0x4A8A, 0x6A61, 0x6150, 0x5010, 0x1001, 0x0103, // 41 J
    4, 0x0A00, 0x046A, 0x2680, // 42 K
    3, 0x0A00, 0x0080, // 43 L
    5, 0x000A, 0x0A55, 0x55AA, 0xAAA0, // 44 M
    4, 0x000A, 0x0AA0, 0xA0AA, // 45 N
    9, 0x0208, 0x082A, 0x2A8A, 0x8AA8, 0xA8A2, 0xA280, 0x8020, 0x2002, // 46 O
    7, 0x000A, 0x0A7A, 0x7A89, 0x8986, 0x8675, 0x7505, // 47 P
    10, 0x0208, 0x082A, 0x2A8A, 0x8AA8, 0xA8A2, 0xA280, 0x8020, 0x2002, 0x64CE, // 48 Q
    8, 0x000A, 0x0A7A, 0x7A89, 0x8986, 0x8675, 0x7505, 0x3580, // 49 R
    12, 0x897A, 0x7A1A, 0x1A09, 0x0906, 0x0615, 0x1575, 0x7584, 0x8481, 0x8170, 0x7010, 0x1001, // 50 S
    3, 0x0A8A, 0x4A40, // 51 T
    6, 0x0A01, 0x0110, 0x1070, 0x7081, 0x818A, // 52 U
    5, 0x0A04, 0x0440, 0x4084, 0x848A, // 53 V
    8, 0x0A01, 0x0110, 0x1054, 0x5490, 0x90A1, 0xA1AA, 0x5455, // 54 W
    3, 0x0AA0, 0xAA00, // 55 X
    4, 0x0A46, 0x468A, 0x4640, // 56 Y
    4, 0x0AAA, 0xAA00, 0x00A0, // 57 Z
    4, 0x4A0A, 0x0A00, 0x0040, // 58 left square bracket
    2, 0x0A70, // 59 backslash
    4, 0x0A4A, 0x4A40, 0x4000, // 60 right square bracket
    3, 0x073A, 0x3A67, // 61 circumflex
    2, 0x0FAF, // 62 underscore
    6, 0x1708, 0x080A, 0x0A1A, 0x1A19, 0x1909, // 63 grave accent
    10, 0x0A2A, 0x2A39, 0x3936, 0x3645, 0x4534, 0x3431, 0x3120, 0x2000, 0x4555, // 64 left brace
    2, 0x0B0F, // 65 vertical bar
    10, 0x5A3A, 0x3A29, 0x2926, 0x2615, 0x1524, 0x2421, 0x2130, 0x3050, 0x1505, // 66 right brace
    6, 0x082A, 0x2A3A, 0x3A58, 0x5868, 0x688A, // 67 tilde
};

// Advance widths in grid units, in glyph-index order.
static constexpr int16_t glyphWidths[GLYPH_COUNT] = {
    5, 7, 8, 7, 8, 9, 2, 4, 4, 7, 7, 4, 7, 4, 8, 7, 5,
    7, 7, 8, 7, 6, 7, 7, 7, 5, 5, 6, 7, 6, 7, 7, 9, 9,
    9, 9, 9, 9, 9, 9, 5, 9, 9, 9, 11, 11, 11, 9, 12, 9, 9,
    9, 9, 9, 11, 11, 9, 11, 5, 8, 5, 7, 11, 3, 6, 1, 6, 9,
};
// clang-format on

// The index: where each record begins. Built from the records themselves, so that an error in a
// count word cannot go unnoticed: the walk must end exactly at the last word.
static constexpr std::array<int16_t, GLYPH_COUNT + 1> buildGlyphIndex() {
    std::array<int16_t, GLYPH_COUNT + 1> index{};
    int offset = 0;
    for (int glyph = 0; glyph < GLYPH_COUNT; ++glyph) {
        index[glyph] = static_cast<int16_t>(offset);
        offset += glyphRecords[offset];
    }
    index[GLYPH_COUNT] = static_cast<int16_t>(offset);
    return index;
}

static constexpr std::array<int16_t, GLYPH_COUNT + 1> glyphIndexTable = buildGlyphIndex();
static_assert(glyphIndexTable[GLYPH_COUNT] == GLYPH_RECORD_WORDS,
              "the glyph records must fill the table exactly");

void strokeFontStartValues() {}

int16_t glyphIndex(char character) {
    // Characters are signed 8-bit values: every code from 0x80 up is negative and has no glyph.
    int code = static_cast<signed char>(character);
    if (code == 0x20) return GLYPH_SPACE;
    if (code >= 0x21 && code <= 0x60) return static_cast<int16_t>(code - 0x21);
    // There are no lower-case glyphs: a to z fold to their capitals.
    if (code >= 0x61 && code <= 0x7A) return static_cast<int16_t>(code - 0x20 - 0x21);
    if (code >= 0x7B && code <= 0x7E) return static_cast<int16_t>(code - 0x3B);
    return GLYPH_NONE;
}

const uint16_t* glyphStrokes(int16_t glyph, int16_t* strokeCount) {
    if (glyph < 0 || glyph >= GLYPH_COUNT) {
        *strokeCount = 0;
        return nullptr;
    }
    int offset = glyphIndexTable[glyph];
    *strokeCount = static_cast<int16_t>(glyphRecords[offset] - 1);
    return &glyphRecords[offset + 1];
}

int16_t glyphWidth(int16_t glyph) {
    if (glyph < 0 || glyph >= GLYPH_COUNT) return 0;
    return glyphWidths[glyph];
}

// A y code of 0 to 13 is that value; 14 and 15 stand for -2 and -1 (descenders and the
// underscore). An x never goes below 0.
static int16_t yFromCode(int code) {
    if (code == 14) return -2;
    if (code == 15) return -1;
    return static_cast<int16_t>(code);
}

void decodeStroke(uint16_t word, StrokePoint* start, StrokePoint* end) {
    start->x = static_cast<int16_t>(word >> 12);
    start->y = yFromCode((word >> 8) & 15);
    end->x = static_cast<int16_t>((word >> 4) & 15);
    end->y = yFromCode(word & 15);
}
