// The stroke font: the character mapping, every glyph's strokes inside the grid of its kind, the
// widths, and the decoding of stroke words with their negative y codes.
#include <gtest/gtest.h>

#include <string>

#include "lettering/strokefont.h"

namespace {

// Checks the stroke font by way of its lookup and decoding functions. A character becomes a glyph
// number through glyphIndex, glyphStrokes gives that glyph's packed words and their count, and
// decodeStroke opens each word into a start and an end point. glyphBox joins the last two steps
// and reduces a glyph to its extents, which the grid and cell tests compare with fixed limits. The
// tests share no state, so their order does not matter.
struct Box {
    int minX, maxX, minY, maxY;
};

// The smallest box around all strokes of a glyph.
Box glyphBox(int16_t glyph) {
    int16_t count = 0;
    const uint16_t* strokes = glyphStrokes(glyph, &count);
    // Inside out, so that the first point replaces all four limits. A glyph without strokes keeps
    // these values, which would pass the grid limits below; that is why the count is checked
    // separately.
    Box box{99, -99, 99, -99};
    for (int k = 0; k < count; ++k) {
        StrokePoint start, end;
        decodeStroke(strokes[k], &start, &end);
        for (const StrokePoint& p : {start, end}) {
            box.minX = std::min<int>(box.minX, p.x);
            box.maxX = std::max<int>(box.maxX, p.x);
            box.minY = std::min<int>(box.minY, p.y);
            box.maxY = std::max<int>(box.maxY, p.y);
        }
    }
    return box;
}

TEST(StrokeFont, CharacterMapping) {
    EXPECT_EQ(glyphIndex('!'), 0);
    EXPECT_EQ(glyphIndex('A'), 32);
    EXPECT_EQ(glyphIndex('`'), 63);
    EXPECT_EQ(glyphIndex('{'), 64);
    EXPECT_EQ(glyphIndex('~'), 67);
    EXPECT_EQ(glyphIndex(' '), GLYPH_SPACE);
    // Small letters share the capitals' glyphs and take no numbers of their own, so '{' at 64
    // follows '`' at 63 directly.
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_EQ(glyphIndex(c), glyphIndex(c - 'a' + 'A')) << c;
    // Codes from 0x80 up arrive as negative values where char is signed, and must still map to no
    // glyph.
    for (int code : {0x00, 0x09, 0x1F, 0x7F, 0x80, 0xC4, 0xFF})
        EXPECT_EQ(glyphIndex(static_cast<char>(code)), GLYPH_NONE) << code;
}

TEST(StrokeFont, WidthsAsListed) {
    // In glyph order. 'A', glyph 32, has 9, one more than its rightmost stroke at 8; Q, glyph 48,
    // has 12 although its tail reaches 12 too.
    const int widths[GLYPH_COUNT] = {5, 7, 8, 7,  8,  9, 2,  4, 4, 7, 7,  4,  7,  4, 8,  7, 5,
                                     7, 7, 8, 7,  6,  7, 7,  7, 5, 5, 6,  7,  6,  7, 7,  9, 9,
                                     9, 9, 9, 9,  9,  9, 5,  9, 9, 9, 11, 11, 11, 9, 12, 9, 9,
                                     9, 9, 9, 11, 11, 9, 11, 5, 8, 5, 7,  11, 3,  6, 1,  6, 9};
    for (int16_t glyph = 0; glyph < GLYPH_COUNT; ++glyph)
        EXPECT_EQ(glyphWidth(glyph), widths[glyph]) << glyph;
}

TEST(StrokeFont, RecordsHold361StrokesInsideTheGrid) {
    int total = 0;
    for (int16_t glyph = 0; glyph < GLYPH_COUNT; ++glyph) {
        int16_t count = 0;
        ASSERT_NE(glyphStrokes(glyph, &count), nullptr);
        EXPECT_GE(count, 1) << glyph;
        total += count;
        Box box = glyphBox(glyph);
        EXPECT_GE(box.minX, 0) << glyph;
        EXPECT_LE(box.maxX, 12) << glyph;
        EXPECT_GE(box.minY, -2) << glyph;
        EXPECT_LE(box.maxY, 11) << glyph;
    }
    // The sum notices a stroke lost or added inside a glyph whose box stays the same.
    EXPECT_EQ(total, 361);
}

TEST(StrokeFont, CapitalsAndDigitsFillTheirCells) {
    // Capitals stand 0-10 high and 0-8 wide, but I (4) and M N O W X Z (10); Q's tail goes below.
    for (char c = 'A'; c <= 'Z'; ++c) {
        Box box = glyphBox(glyphIndex(c));
        std::string wide = "MNOWXZ";
        int width = c == 'I' ? 4 : wide.find(c) != std::string::npos ? 10 : 8;
        if (c == 'Q') {
            EXPECT_EQ(box.maxX, 12);
            EXPECT_EQ(box.minY, -2);
            continue;
        }
        EXPECT_EQ(box.minX, 0) << c;
        EXPECT_EQ(box.maxX, width) << c;
        EXPECT_EQ(box.minY, 0) << c;
        EXPECT_EQ(box.maxY, 10) << c;
    }
    // Digits stand 0-10 high and 0-6 wide, but 1 (4) and 4 (7).
    for (char c = '0'; c <= '9'; ++c) {
        Box box = glyphBox(glyphIndex(c));
        int width = c == '1' ? 4 : c == '4' ? 7 : 6;
        EXPECT_EQ(box.minX, 0) << c;
        EXPECT_EQ(box.maxX, width) << c;
        EXPECT_EQ(box.minY, 0) << c;
        EXPECT_EQ(box.maxY, 10) << c;
    }
    Box bar = glyphBox(glyphIndex('|'));
    EXPECT_EQ(bar.minY, -1);
    EXPECT_EQ(bar.maxY, 11);
    EXPECT_EQ(glyphBox(glyphIndex('_')).minY, -1);
    EXPECT_EQ(glyphBox(glyphIndex(',')).minY, -2);
}

TEST(StrokeFont, DecodesTheLetterA) {
    int16_t count = 0;
    const uint16_t* strokes = glyphStrokes(glyphIndex('A'), &count);
    ASSERT_EQ(count, 5);
    // One stroke a row, as start x, start y, end x, end y, in the order the font stores them; the
    // last is the crossbar.
    const int expected[5][4] = {
        {0, 0, 0, 6}, {0, 6, 4, 10}, {4, 10, 8, 6}, {8, 6, 8, 0}, {0, 4, 8, 4}};
    for (int k = 0; k < 5; ++k) {
        StrokePoint start, end;
        decodeStroke(strokes[k], &start, &end);
        EXPECT_EQ(start.x, expected[k][0]);
        EXPECT_EQ(start.y, expected[k][1]);
        EXPECT_EQ(end.x, expected[k][2]);
        EXPECT_EQ(end.y, expected[k][3]);
    }
    StrokePoint start, end;
    // The last two hex digits are the end point: C is x 12, and E, 14, is y -2. Likewise F is y -1
    // in the underscore.
    decodeStroke(0x64CE, &start, &end); // the tail of Q
    EXPECT_EQ(end.x, 12);
    EXPECT_EQ(end.y, -2);
    decodeStroke(0x0FAF, &start, &end); // the underscore
    EXPECT_EQ(start.y, -1);
    EXPECT_EQ(end.x, 10);
}

TEST(StrokeFont, IndexOutsideTheSetHasNothing) {
    // Starts at 7 so that the zero expected below can only come from the call.
    int16_t count = 7;
    EXPECT_EQ(glyphStrokes(GLYPH_COUNT, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(glyphStrokes(GLYPH_SPACE, &count), nullptr);
    EXPECT_EQ(glyphWidth(GLYPH_NONE), 0);
}

} // namespace
