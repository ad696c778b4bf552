// The display adapter: what a mode set leaves, where writes land on the pages, how runs wrap and
// clip, the graphics character cells, scrolling, teletype output and the rendered picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/font8x14.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace {

// Sets up a display state through the bios calls and reads it back as stored cells, single pixels
// or a whole rendered page. Writes of characters start at the cursor of the page they name, so a
// test places that page's cursor first, while scrolling and teletype output take the displayed
// page, which must be selected beforehand. Expected pictures are built from the same font table
// and in the same pixel order as the ones read back, so the two compare as plain vectors. A mode
// set wipes what was painted, so it has to come before the painting that a test looks at.
class VideoTest : public ::testing::Test {
  protected:
    // The adapter is shared state that outlives a test, so each one starts from the reset state.
    // Tests that set no mode rely on it being text mode 3.
    void SetUp() override { pcReset(); }
    // Moves only the named page's cursor; it neither writes nor changes the displayed page.
    static void at(uint8_t page, uint8_t row, uint8_t column) {
        biosSetCursorPosition(page, row, column);
    }
    // The 8x14 cell of a graphics page as rows of colour numbers.
    static std::vector<uint8_t> cellPixels(uint8_t page, int row, int column) {
        // Pixels are gathered row by row from the cell's top left corner. Row 2, column 10 starts
        // at x = 10 * 8 = 80 and y = 2 * 14 = 28.
        std::vector<uint8_t> out;
        for (int y = 0; y < PC_CELL_HEIGHT; ++y)
            for (int x = 0; x < PC_CELL_WIDTH; ++x)
                out.push_back(pcPixel(page, column * PC_CELL_WIDTH + x, row * PC_CELL_HEIGHT + y));
        return out;
    }
    // The picture a character should give: the highest bit of a font byte is the leftmost pixel,
    // so x = 0 tests 0x80 and x = 7 tests 0x01. The order is that of cellPixels.
    static std::vector<uint8_t> glyphPixels(uint8_t ch, uint8_t on, uint8_t off) {
        std::vector<uint8_t> out;
        for (int y = 0; y < PC_CELL_HEIGHT; ++y)
            for (int x = 0; x < PC_CELL_WIDTH; ++x)
                out.push_back((font8x14[ch][y] & (0x80 >> x)) ? on : off);
        return out;
    }
};

TEST_F(VideoTest, ModeSetClearsEveryPageAndShowsPageZero) {
    struct Case {
        uint8_t mode;
        int pages;
        uint8_t cursorStart, cursorEnd;
    };
    // Mode 7 differs from the other text modes in its cursor lines, 11 to 12 instead of 6 to 7,
    // and mode 16 has only two pages.
    for (Case c : {Case{3, 8, 6, 7}, Case{2, 8, 6, 7}, Case{7, 8, 11, 12}, Case{16, 2, 6, 7}}) {
        SCOPED_TRACE(c.mode);
        // Begins in graphics mode so that characters and pixels can both be left behind for the
        // mode set to clear.
        pcReset({16, 1});
        for (uint8_t page = 0; page < 2; ++page) {
            at(page, 3, 4);
            biosWriteCharAttr(page, 'X', 0x0E, 3);
            biosWritePixel(page, 0, 0, 9);
        }
        // The start value differs from what any case expects, so a mode set that left the shape
        // alone would fail here.
        biosSetCursorShape(0x26, 0x07);
        biosSetVideoMode(c.mode);
        EXPECT_EQ(pcVideoMode(), c.mode);
        EXPECT_EQ(pcPageCount(), c.pages);
        EXPECT_EQ(pcDisplayedPage(), 0);
        uint8_t start, end;
        pcCursorShape(&start, &end);
        EXPECT_EQ(start, c.cursorStart);
        EXPECT_EQ(end, c.cursorEnd);
        bool text = !pcGraphicsMode();
        for (uint8_t page = 0; page < c.pages; ++page) {
            int row, column;
            pcCursorPosition(page, &row, &column);
            // Row and column packed into one number: as columns stay below 100, row 5, column 5
            // reads 505, and 0 means the top left corner.
            EXPECT_EQ(row * 100 + column, 0);
            for (int r = 0; r < PC_TEXT_ROWS; ++r)
                for (int col = 0; col < PC_TEXT_COLUMNS; ++col) {
                    // An empty text cell is a space with attribute 0x07, while an empty graphics
                    // cell holds 0 for both.
                    ASSERT_EQ(pcCellChar(page, r, col), text ? ' ' : 0);
                    ASSERT_EQ(pcCellAttr(page, r, col), text ? 0x07 : 0);
                }
        }
        if (!text) {
            // The cell and the pixel painted before the mode set. The expected vector is all 0
            // because its elements are value-initialised.
            EXPECT_EQ(cellPixels(0, 3, 4), std::vector<uint8_t>(PC_CELL_WIDTH * PC_CELL_HEIGHT));
            EXPECT_EQ(pcPixel(1, 0, 0), 0);
        }
    }
}

// Each way of painting a graphics page, on its own, leaves nothing behind a later mode set, also
// when the run passes through a text mode in between.
TEST_F(VideoTest, EveryGraphicsWriteIsClearedByTheNextModeSet) {
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*paint)(uint8_t page);
    };
    const Case cases[] = {
        {"pixel", [](uint8_t page) { biosWritePixel(page, 639, 349, 9); }},
        {"character",
         [](uint8_t page) {
             // The last cell of the page, as 639, 349 is the last pixel: clearing only the front
             // part of a page would leave them.
             biosSetCursorPosition(page, 24, 79);
             biosWriteCharAttr(page, 0xDB, 0x0E, 1);
         }},
        {"scroll",
         [](uint8_t page) {
             // Scrolling takes no page number, so the page is displayed first. Zero lines blank
             // the window, which paints it in colour 0x0C.
             biosSelectPage(page);
             biosScrollUp(0, 0x0C, 10, 10, 12, 20);
         }},
    };
    for (const Case& c : cases) {
        for (uint8_t page = 0; page < 2; ++page) {
            // With 16 the second mode set follows a graphics one directly; with 3 it comes after
            // text mode.
            for (uint8_t between : {16, 3}) {
                SCOPED_TRACE(std::string(c.what) + " on page " + std::to_string(page) +
                             ", then mode " + std::to_string(between));
                // A fresh start for each combination, so that no other kind of write can have
                // marked the page for clearing.
                pcReset({16, 0});
                c.paint(page);
                std::vector<uint8_t> picture(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
                pcRenderPage(page, picture.data());
                // Guards the test itself: if painting had done nothing, the checks for an empty
                // page below would pass without proving anything.
                ASSERT_NE(std::count(picture.begin(), picture.end(), 0),
                          PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT)
                    << "nothing painted";
                biosSetVideoMode(between);
                biosSetVideoMode(16);
                for (uint8_t each = 0; each < 2; ++each) {
                    pcRenderPage(each, picture.data());
                    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0),
                              PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT)
                        << "page " << int(each);
                }
            }
        }
    }
}

TEST_F(VideoTest, OtherModesAndMissingPagesAreIgnored) {
    biosSetVideoMode(4);
    EXPECT_EQ(pcVideoMode(), 3);
    biosSetVideoMode(16);
    // Mode 16 has pages 0 and 1, so 2 is the first number out of range and the displayed page
    // stays.
    biosSelectPage(2);
    EXPECT_EQ(pcDisplayedPage(), 0);
    biosSelectPage(1);
    EXPECT_EQ(pcDisplayedPage(), 1);
}

TEST_F(VideoTest, WritesLandOnThePageNamedNotTheDisplayedOne) {
    biosSelectPage(0);
    at(5, 2, 10);
    // Page 0's cursor is put elsewhere, so a write that used the wrong page's cursor would miss
    // row 2, column 10.
    at(0, 7, 7);
    biosWriteCharAttr(5, 'A', 0x1E, 2);
    EXPECT_EQ(pcCellChar(5, 2, 10), 'A');
    EXPECT_EQ(pcCellChar(5, 2, 11), 'A');
    EXPECT_EQ(pcCellAttr(5, 2, 11), 0x1E);
    EXPECT_EQ(pcCellChar(5, 2, 12), ' ');
    EXPECT_EQ(pcCellChar(0, 2, 10), ' ');
    // The cursor does not move, and a character-only write keeps the attribute.
    biosWriteChar(5, 'b', 1);
    EXPECT_EQ(pcCellChar(5, 2, 10), 'b');
    EXPECT_EQ(pcCellAttr(5, 2, 10), 0x1E);

    biosSetVideoMode(16);
    at(1, 0, 0);
    biosWriteCharAttr(1, 0xDB, 0x04, 1);
    EXPECT_EQ(pcPixel(1, 0, 0), 4);
    EXPECT_EQ(pcPixel(0, 0, 0), 0);
    biosWritePixel(1, 639, 349, 12);
    // One past the last column, then one past the last row; both writes are dropped.
    biosWritePixel(1, 640, 0, 12);
    biosWritePixel(1, 0, 350, 12);
    EXPECT_EQ(pcPixel(1, 639, 349), 12);
    EXPECT_EQ(pcPixel(0, 639, 349), 0);
    // Bit 7 asks for exclusive-or with the low bits: 12 ^ 10 leaves colour 6.
    biosWritePixel(1, 639, 349, 0x80 | 0x0A);
    EXPECT_EQ(pcPixel(1, 639, 349), 12 ^ 10);
}

TEST_F(VideoTest, TextRunsWrapIntoTheNextRowsAndStopAtThePageEnd) {
    // Five characters from column 78 fill columns 78 and 79, then columns 0 to 2 of row 4.
    at(0, 3, 78);
    biosWriteCharAttr(0, '#', 0x4F, 5);
    EXPECT_EQ(pcCellChar(0, 3, 77), ' ');
    EXPECT_EQ(pcCellChar(0, 3, 79), '#');
    EXPECT_EQ(pcCellChar(0, 4, 2), '#');
    EXPECT_EQ(pcCellAttr(0, 4, 2), 0x4F);
    EXPECT_EQ(pcCellChar(0, 4, 3), ' ');

    // A run past the end of page 0 leaves page 1 alone.
    at(0, 24, 75);
    // Only 5 of the 200 characters fit before the page ends.
    biosWriteCharAttr(0, '*', 0x07, 200);
    EXPECT_EQ(pcCellChar(0, 24, 79), '*');
    for (int column = 0; column < PC_TEXT_COLUMNS; ++column)
        ASSERT_EQ(pcCellChar(1, 0, column), ' ');
}

TEST_F(VideoTest, GraphicsRunsStopAtTheRowEnd) {
    biosSetVideoMode(16);
    // Two of the four characters fit; unlike in text mode, the other two are dropped and do not
    // wrap.
    at(0, 5, 78);
    biosWriteCharAttr(0, 'M', 0x02, 4);
    EXPECT_EQ(pcCellChar(0, 5, 79), 'M');
    EXPECT_EQ(pcCellChar(0, 6, 0), 0);
    EXPECT_EQ(cellPixels(0, 6, 0), std::vector<uint8_t>(PC_CELL_WIDTH * PC_CELL_HEIGHT));
}

TEST_F(VideoTest, GraphicsCharactersPaintTheGlyphAndClearTheRestOfTheCell) {
    biosSetVideoMode(16);
    // Fills two neighbouring cells, x 80 to 95 and y 28 to 41, with colour 9. Without this ground,
    // glyphs that failed to clear their background would go unnoticed.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x) biosWritePixel(0, 80 + x, 28 + y, 9);
    at(0, 2, 10);
    biosWriteCharAttr(0, 'A', 0x0E, 1);
    EXPECT_EQ(cellPixels(0, 2, 10), glyphPixels('A', 14, 0));
    EXPECT_EQ(pcCellChar(0, 2, 10), 'A');
    EXPECT_EQ(pcCellAttr(0, 2, 10), 0x0E);

    // A character-only write takes the colour of the last character-and-attribute write.
    biosSetCursorPosition(0, 2, 11);
    biosWriteChar(0, 'g', 1);
    EXPECT_EQ(cellPixels(0, 2, 11), glyphPixels('g', 14, 0));

    // Bit 7: the glyph is exclusive-ored into what is there; the rest of the cell stays.
    at(0, 2, 10);
    biosWriteCharAttr(0, 'A', 0x80 | 0x06, 1);
    // The glyph's pixels go from 14 to 14 ^ 6 = 8. The ground was cleared to 0 by the first write
    // and stays 0.
    EXPECT_EQ(cellPixels(0, 2, 10), glyphPixels('A', 14 ^ 6, 0));
}

TEST_F(VideoTest, ScrollActsOnTheDisplayedPage) {
    at(1, 10, 0);
    biosWriteCharAttr(1, 'a', 0x1F, 1);
    at(1, 11, 0);
    biosWriteCharAttr(1, 'b', 0x2F, 1);
    at(0, 11, 0);
    // Sits at the same place as page 1's 'b', so a scroll of the wrong page would move it.
    biosWriteCharAttr(0, 'z', 0x07, 1);
    biosSelectPage(1);
    // The window's bounds are inclusive: rows 10 to 12 move up by one, 'b' lands in row 10, row 12
    // is blanked with 0x30, and row 13 is outside.
    biosScrollUp(1, 0x30, 10, 0, 12, 79);
    EXPECT_EQ(pcCellChar(1, 10, 0), 'b');
    EXPECT_EQ(pcCellAttr(1, 10, 0), 0x2F);
    EXPECT_EQ(pcCellChar(1, 12, 5), ' ');
    EXPECT_EQ(pcCellAttr(1, 12, 5), 0x30);
    EXPECT_EQ(pcCellAttr(1, 13, 5), 0x07);
    EXPECT_EQ(pcCellChar(0, 11, 0), 'z');

    // Lines 0 blanks the whole window, and only the window.
    biosScrollUp(0, 0x47, 0, 0, 24, 39);
    EXPECT_EQ(pcCellChar(1, 10, 0), ' ');
    EXPECT_EQ(pcCellAttr(1, 24, 39), 0x47);
    EXPECT_EQ(pcCellAttr(1, 24, 40), 0x07);
    EXPECT_EQ(pcCellChar(0, 11, 0), 'z');

    biosSetVideoMode(16);
    at(1, 0, 0);
    biosWriteCharAttr(1, 'Q', 0x05, 1);
    biosSelectPage(1);
    biosScrollUp(0, 0x03, 0, 0, 24, 79);
    // In graphics mode a blanked cell holds character 0, and its pixels take the fill attribute as
    // their colour, here 3.
    EXPECT_EQ(pcCellChar(1, 0, 0), 0);
    EXPECT_EQ(cellPixels(1, 0, 0), std::vector<uint8_t>(PC_CELL_WIDTH * PC_CELL_HEIGHT, 3));
}

TEST_F(VideoTest, TeletypeLineEndsBackspaceBellAndScrolling) {
    at(0, 5, 0);
    biosWriteCharAttr(0, ' ', 0x1E, 80);
    at(0, 5, 3);
    // 'a' and 'b' go to columns 3 and 4, the bell moves nothing, and the backspace steps back to
    // column 4 without erasing, so 'X' replaces 'b' and the cursor ends at column 5.
    for (uint8_t ch : {'a', 'b', '\a', '\b', 'X'}) biosTeletype(ch);
    EXPECT_EQ(pcCellChar(0, 5, 3), 'a');
    EXPECT_EQ(pcCellChar(0, 5, 4), 'X');
    EXPECT_EQ(pcCellAttr(0, 5, 4), 0x1E);
    int row, column;
    pcCursorPosition(0, &row, &column);
    EXPECT_EQ(row * 100 + column, 505);
    biosTeletype('\r');
    biosTeletype('\n');
    pcCursorPosition(0, &row, &column);
    EXPECT_EQ(row * 100 + column, 600);
    at(0, 6, 0);
    // A backspace in column 0 stays there and does not climb to the row above.
    biosTeletype('\b');
    pcCursorPosition(0, &row, &column);
    EXPECT_EQ(column, 0);

    // At the bottom a line feed scrolls the page; the new row takes the cursor cell's attribute.
    at(0, 24, 0);
    biosWriteCharAttr(0, ' ', 0x2A, 80);
    at(0, 0, 0);
    biosWriteCharAttr(0, 'T', 0x07, 1);
    at(0, 24, 0);
    // The line feed in row 24 moves everything up: 'T' leaves the page, 'X' goes from row 5 to 4,
    // and "end" to row 23. The cursor stays in row 24.
    for (uint8_t ch : {'e', 'n', 'd', '\r', '\n'}) biosTeletype(ch);
    EXPECT_EQ(pcCellChar(0, 0, 0), ' ');
    EXPECT_EQ(pcCellChar(0, 4, 4), 'X');
    EXPECT_EQ(pcCellAttr(0, 4, 4), 0x1E);
    EXPECT_EQ(pcCellChar(0, 23, 2), 'd');
    EXPECT_EQ(pcCellAttr(0, 23, 2), 0x2A);
    EXPECT_EQ(pcCellChar(0, 24, 0), ' ');
    EXPECT_EQ(pcCellAttr(0, 24, 0), 0x2A);
    pcCursorPosition(0, &row, &column);
    EXPECT_EQ(row * 100 + column, 2400);

    // Writing column 79 wraps to the next row.
    at(0, 10, 79);
    biosTeletype('w');
    pcCursorPosition(0, &row, &column);
    EXPECT_EQ(row * 100 + column, 1100);
}

TEST_F(VideoTest, TeletypeWritesOnTheDisplayedPage) {
    biosSelectPage(2);
    at(2, 1, 1);
    biosTeletype('p');
    EXPECT_EQ(pcCellChar(2, 1, 1), 'p');
    EXPECT_EQ(pcCellChar(0, 0, 0), ' ');
}

TEST_F(VideoTest, RenderedTextCellsUseTheFontAndTheAttribute) {
    struct Case {
        uint8_t mode, attr, fg, bg;
        bool underline;
    };
    for (Case c :
         {Case{3, 0x1E, 14, 1, false}, Case{3, 0xCA, 10, 4, false}, Case{7, 0x07, 7, 0, false},
          Case{7, 0x0F, 15, 0, false}, Case{7, 0x70, 0, 7, false}, Case{7, 0x01, 7, 0, true},
          Case{7, 0x00, 0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << std::hex << int(c.attr));
        pcReset({c.mode, 0});
        at(0, 1, 2);
        biosWriteCharAttr(0, 'K', c.attr, 1);
        // 0xFF is no colour number, so a pixel the renderer skipped would show up.
        std::vector<uint8_t> picture(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT, 0xFF);
        pcRenderPage(0, picture.data());
        std::vector<uint8_t> cell;
        for (int y = 0; y < PC_CELL_HEIGHT; ++y)
            for (int x = 0; x < PC_CELL_WIDTH; ++x)
                cell.push_back(picture[(PC_CELL_HEIGHT + y) * PC_PIXEL_WIDTH + 16 + x]);
        std::vector<uint8_t> expected = glyphPixels('K', c.fg, c.bg);
        // The underline takes the whole bottom line of the cell, over whatever the glyph has
        // there.
        if (c.underline)
            for (int x = 0; x < PC_CELL_WIDTH; ++x)
                expected[(PC_CELL_HEIGHT - 1) * PC_CELL_WIDTH + x] = c.fg;
        EXPECT_EQ(cell, expected);
        EXPECT_EQ(picture[0], 0);
    }
}

TEST_F(VideoTest, ChangesAreCounted) {
    // Only growth is asked for, since one call may count as more than one change.
    uint64_t before = pcVideoChanges();
    biosSetCursorPosition(0, 1, 1);
    EXPECT_GT(pcVideoChanges(), before);
    before = pcVideoChanges();
    biosTeletype('x');
    EXPECT_GT(pcVideoChanges(), before);
    before = pcVideoChanges();
    biosSelectPage(3);
    EXPECT_GT(pcVideoChanges(), before);
}

// Pixel writes are counted one by one, past the writes between two polls and across a reset; one
// off the page changes nothing and is not counted.
TEST_F(VideoTest, EveryPixelWrittenIsOneChange) {
    biosSetVideoMode(16);
    uint64_t before = pcVideoChanges();
    int written = 0;
    // Long enough for three full polling intervals and a part of a fourth, so writes not yet
    // polled must be in the count too.
    for (unsigned i = 0; i < 3 * PC_PIXEL_WRITES_PER_POLL + 7; ++i) {
        auto x = static_cast<uint16_t>(i % 700);
        biosWritePixel(0, x, static_cast<uint16_t>(i / 700 % 350), 5);
        // x runs to 699, so 60 of every 700 writes fall right of the page and must not count.
        if (x < PC_PIXEL_WIDTH) ++written;
        if (i % 1000 == 0) {
            EXPECT_EQ(pcVideoChanges() - before, static_cast<uint64_t>(written));
        }
    }
    EXPECT_EQ(pcVideoChanges() - before, static_cast<uint64_t>(written));
    before = pcVideoChanges();
    pcVideoReset(16, 0);
    // A reset may add changes but must not set the count back, or a reader comparing counts could
    // miss one.
    EXPECT_GE(pcVideoChanges(), before);
    before = pcVideoChanges();
    biosWritePixel(0, 1, 1, 5);
    biosWritePixel(0, 1, 400, 5);
    EXPECT_EQ(pcVideoChanges() - before, 1u);
}

// A run of writes is the service write for write: the same pixels (exclusive-or included), the
// page marked written by its first write, every pixel on the page one change, counted across the
// polls inside the run and given back when the run ends.
TEST_F(VideoTest, ARunOfWritesIsTheServiceWriteForWrite) {
    biosSetVideoMode(16);
    // Both loops draw from this one sequence. Rows reach 359, so some writes miss the page, and
    // every fifth is an exclusive-or: i = 5 gives x 35, y 1, colour 0x85.
    auto pixelOf = [](unsigned i, uint16_t* x, uint16_t* y, uint8_t* colour) {
        *x = static_cast<uint16_t>(i * 7 % 700);
        *y = static_cast<uint16_t>(i / 3 % 360);
        *colour = static_cast<uint8_t>(i % 5 == 0 ? 0x80 | (i % 16) : i % 16);
    };
    const unsigned writes = 3 * PC_PIXEL_WRITES_PER_POLL + 7;
    uint64_t before = pcVideoChanges();
    uint64_t onPage = 0;
    for (unsigned i = 0; i < writes; ++i) {
        uint16_t x, y;
        uint8_t colour;
        pixelOf(i, &x, &y, &colour);
        // Page 0 gets the sequence through the plain service and serves as the reference for page
        // 1.
        biosWritePixel(0, x, y, colour);
        onPage += x < PC_PIXEL_WIDTH && y < PC_PIXEL_HEIGHT;
    }
    EXPECT_EQ(pcVideoChanges() - before, onPage);
    before = pcVideoChanges();
    {
        // The inner block ends the run before the count is read.
        PcPixelRun run(1);
        for (unsigned i = 0; i < writes; ++i) {
            uint16_t x, y;
            uint8_t colour;
            pixelOf(i, &x, &y, &colour);
            run.write(x, y, colour);
        }
    }
    EXPECT_EQ(pcVideoChanges() - before, onPage);
    for (int y = 0; y < PC_PIXEL_HEIGHT; ++y)
        for (int x = 0; x < PC_PIXEL_WIDTH; ++x)
            ASSERT_EQ(pcPixel(1, x, y), pcPixel(0, x, y)) << x << "," << y;
    // Page 1 was written, so a mode set clears it.
    ASSERT_EQ(pcPixel(1, 7, 0), 1);
    biosSetVideoMode(16);
    EXPECT_EQ(pcPixel(1, 7, 0), 0);
}

} // namespace
