// The terminal's picture of the chart screen: the largest size that keeps the monitor's shape in
// the terminal, the rows a text page keeps on fewer lines, the colours a terminal is given, and
// the look that keeps every colour apart on terminals of few colours or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frontends/terminal/charset.h"
#include "frontends/terminal/terminal.h"
#include "pc/video.h"

namespace {

TEST(TerminalPictureTest, LayoutFitsTheTerminalWithTheMonitorsShape) {
    struct Case {
        int columns, lines;
    } cases[] = {{80, 25}, {120, 40}, {200, 50}, {300, 120}, {81, 100}};
    for (const Case& terminal : cases) {
        TerminalPictureLayout layout = terminalPictureLayout(terminal.columns, terminal.lines);
        SCOPED_TRACE(testing::Message() << terminal.columns << "x" << terminal.lines);
        EXPECT_EQ(layout.halfRows % 2, 0);
        EXPECT_GE(layout.left, 0);
        EXPECT_GE(layout.top, 0);
        EXPECT_LE(layout.left + layout.columns, terminal.columns);
        // One line under the picture is kept for the command line.
        EXPECT_LE(layout.top + layout.halfRows / 2 + 1, terminal.lines);
        // 4 wide by 3 * 336 / 350 high, with square half-block cells, within a cell's rounding.
        double shape = static_cast<double>(layout.columns) / layout.halfRows;
        EXPECT_NEAR(shape, 4.0 / (3.0 * 336 / 350), 2.0 / layout.halfRows);
        // Either the width or the height is used up.
        EXPECT_TRUE(layout.columns >= terminal.columns - 2 ||
                    layout.halfRows >= 2 * (terminal.lines - 1) - 2);
    }
    TerminalPictureLayout pane = terminalPictureLayout(120, 40);
    EXPECT_EQ(pane.halfRows, 78);
    EXPECT_EQ(pane.columns, 108);
}

// On 24 lines one row is left out: the blank last row, else the lowest blank row, never the
// cursor's; the other rows keep their order.
TEST(TerminalTextRowsTest, TwentyFourLinesLeaveOutARowThatCarriesNothing) {
    struct Case {
        std::vector<int> blankRows;
        int cursorRow;
        int lines;
        int leftOut; // -1: every row shown
    } cases[] = {
        {{24}, -1, 25, -1},       // room for all
        {{1, 3, 24}, -1, 24, 24}, // the blank last row
        {{1, 3, 24}, 24, 24, 3},  // the cursor on it: the lowest blank row above
        {{1, 3}, -1, 24, 3},      // row 24 carries text
        {{1, 3}, 3, 24, 1},       // not the cursor's row
        {{}, 5, 24, 0},           // nothing blank: the first row
        {{}, 0, 24, 24},          // nothing blank, the cursor on the first row
    };
    for (const Case& c : cases) {
        std::array<bool, PC_TEXT_ROWS> blank{};
        for (int row : c.blankRows) blank[row] = true;
        std::vector<int> rows = terminalShownRows(blank, c.cursorRow, c.lines);
        std::vector<int> expected;
        for (int row = 0; row < PC_TEXT_ROWS; ++row)
            if (row != c.leftOut) expected.push_back(row);
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursorRow << " left out " << c.leftOut);
        EXPECT_EQ(rows, expected);
    }
}

// Without Unicode: lines, corners, arrows and blocks from the line-drawing set, the rest of the
// code page as the nearest ASCII, and ASCII as itself.
TEST(TerminalCharsetTest, CodePageFallsBackToLineDrawingAndAscii) {
    struct Case {
        uint8_t cp437;
        bool lineDrawing;
        char ch;
    } cases[] = {
        {0xC4, true, 'q'},  {0xCD, true, 'q'},  {0xB3, true, 'x'},  {0xBA, true, 'x'},
        {0xDA, true, 'l'},  {0xBB, true, 'k'},  {0xC0, true, 'm'},  {0xD9, true, 'j'},
        {0xC3, true, 't'},  {0xB4, true, 'u'},  {0xC2, true, 'w'},  {0xC1, true, 'v'},
        {0xC5, true, 'n'},  {0xDB, true, '0'},  {0xDF, true, '0'},  {0xB1, true, 'a'},
        {0x18, true, '-'},  {0x19, true, '.'},  {0x1A, true, '+'},  {0x1B, true, ','},
        {0x82, false, 'e'}, {0x8E, false, 'A'}, {0x99, false, 'O'}, {0xE1, false, 'B'},
        {0x01, false, 'o'}, {0x00, false, ' '}, {0xFF, false, ' '}, {'K', false, 'K'},
        {' ', false, ' '},  {'~', false, '~'},
    };
    for (const Case& c : cases) {
        TerminalGlyph glyph = terminalNarrowGlyph(c.cp437);
        SCOPED_TRACE(testing::Message() << "byte " << int(c.cp437));
        EXPECT_EQ(glyph.lineDrawing, c.lineDrawing);
        EXPECT_EQ(glyph.ch, c.ch);
    }
    // Every byte gets a printable stand-in.
    for (int ch = 0; ch < 256; ++ch) {
        TerminalGlyph glyph = terminalNarrowGlyph(static_cast<uint8_t>(ch));
        EXPECT_TRUE(glyph.ch >= 0x20 && glyph.ch < 0x7F) << ch;
    }
}

// The EGA's 0xAA and 0x55 levels land on the nearest cube and grey entries, and the sixteen
// colours stay sixteen different entries, so that a bar's light and dark faces stay apart.
TEST(TerminalColourTest, EgaColoursTakeTheNearestOfThe256) {
    EXPECT_EQ(terminalNearest256(0x000000), 16);
    EXPECT_EQ(terminalNearest256(0x0000AA), 16 + 3);              // blue at the cube's 175
    EXPECT_EQ(terminalNearest256(0xAA5500), 16 + 36 * 3 + 6 * 1); // brown: 175, 95, 0
    EXPECT_EQ(terminalNearest256(0x5555FF), 16 + 36 * 1 + 6 * 1 + 5);
    EXPECT_EQ(terminalNearest256(0x555555), 232 + 8);  // the grey of 88
    EXPECT_EQ(terminalNearest256(0xAAAAAA), 232 + 16); // the grey of 168
    EXPECT_EQ(terminalNearest256(0xFFFFFF), 231);
    const uint32_t ega[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    std::set<int> entries;
    for (uint32_t colour : ega) entries.insert(terminalNearest256(colour));
    EXPECT_EQ(entries.size(), 16u);
}

// What a person sees of a cell: the colour of its upper and of its lower half as the terminal
// shows them (bold giving the bright colour where the kind says so), and the character where it
// is a pattern of two colours or the only thing a terminal without colour has to tell cells apart.
// A character drawn in its own background colour is not seen at all.
std::tuple<int, int, char32_t> seen(const TerminalKind& kind, const TerminalCellLook& look) {
    if (kind.colours == TerminalColours::NONE) return {-1, -1, look.character};
    int foreground = look.foreground;
    if (look.bold && kind.boldIsBright && kind.colours == TerminalColours::EIGHT) foreground += 8;
    int background = look.background;
    switch (look.character) {
    case U' ':
        return {background, background, U' '};
    case U'\u2580':
        return {foreground, background, U' '};
    case U'\u2584':
        return {background, foreground, U' '};
    case U'\u2588':
        return {foreground, foreground, U' '};
    default:
        if (foreground == background) return {background, background, U' '};
        return {foreground, background, look.character};
    }
}

std::string describe(const TerminalKind& kind) {
    static const char* const NAMES[] = {"no colour", "8 colours", "16 colours", "256 colours",
                                        "direct colour"};
    return std::string(NAMES[static_cast<int>(kind.colours)]) +
           (kind.boldIsBright ? ", bold bright" : ", no bold") +
           (kind.unicode ? ", UTF-8" : ", ASCII");
}

// On every kind of terminal and in either locale, no two EGA colours look alike, nor two cells
// whose halves differ where a cell shows two colours, as a person sees them; an ASCII locale gets
// only ASCII, and eight colours only the eight.
TEST(TerminalColourTest, NoTwoEgaColoursLookAlikeOnAnyTerminal) {
    for (TerminalColours colours :
         {TerminalColours::NONE, TerminalColours::EIGHT, TerminalColours::SIXTEEN,
          TerminalColours::PALETTE_256, TerminalColours::DIRECT}) {
        for (bool boldIsBright : {true, false}) {
            for (bool unicode : {true, false}) {
                TerminalKind kind{colours, boldIsBright, unicode};
                SCOPED_TRACE(describe(kind));
                bool halves = terminalCellHalves(kind);
                std::set<std::tuple<int, int, char32_t>> looks;
                int cells = 0;
                for (int upper = 0; upper < 16; ++upper) {
                    for (int lower = 0; lower < 16; ++lower) {
                        if (!halves && lower != upper) continue;
                        ++cells;
                        TerminalCellLook look = terminalCellLook(kind, upper, lower);
                        looks.insert(seen(kind, look));
                        SCOPED_TRACE(testing::Message() << upper << " over " << lower);
                        if (!unicode) {
                            EXPECT_LT(look.character, 0x7Fu);
                        }
                        EXPECT_GE(look.character, 0x20u);
                        int largest = colours == TerminalColours::NONE    ? -1
                                      : colours == TerminalColours::EIGHT ? 7
                                                                          : 15;
                        EXPECT_LE(look.foreground, largest);
                        EXPECT_LE(look.background, largest);
                        if (colours == TerminalColours::NONE) {
                            EXPECT_EQ(look.foreground, -1);
                        } else {
                            EXPECT_GE(std::min(look.foreground, look.background), 0);
                        }
                    }
                }
                EXPECT_EQ(static_cast<int>(looks.size()), cells);
                // Half blocks wherever the colours can be told apart by colour alone.
                EXPECT_EQ(halves, unicode && (colours >= TerminalColours::SIXTEEN ||
                                              (colours == TerminalColours::EIGHT && boldIsBright)));
            }
        }
    }
}

// The bars' faces on an eight-colour terminal: the light red top over the red front is the bold
// red upper half on red, and the other way up the lower half is the bold one.
TEST(TerminalColourTest, EightColoursDrawTheBrightHalfInBold) {
    TerminalKind xterm{TerminalColours::EIGHT, true, true};
    EXPECT_EQ(terminalCellLook(xterm, 12, 4), (TerminalCellLook{U'\u2580', 4, 4, true}));
    EXPECT_EQ(terminalCellLook(xterm, 4, 12), (TerminalCellLook{U'\u2584', 4, 4, true}));
    EXPECT_EQ(terminalCellLook(xterm, 7, 4), (TerminalCellLook{U'\u2580', 7, 4, false}));
}

} // namespace
