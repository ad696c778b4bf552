// The text screen and keyboard layer over the virtual PC: key codes, the flush of type-ahead,
// frames, the centred message line, mode refusals and the cursor shape per mode.
#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "support/fixture.h"
#include "textscreen/screen.h"

namespace {

using ScreenTest = ProgramTest;

// Each extended key is queued as two bytes, yet one getKey call must take both. The empty queue at
// the end shows that no second byte is left to be read as a key of its own.
TEST_F(ScreenTest, ExtendedKeysGiveOneCodeAbove256) {
    pcPushExtendedKey(SCAN_UP);
    pcPushExtendedKey(SCAN_DOWN);
    pcPushKey('a');
    EXPECT_EQ(getKey(), KEY_UP);
    EXPECT_EQ(getKey(), KEY_DOWN);
    EXPECT_EQ(getKey(), 'a');
    EXPECT_EQ(pcKeysQueued(), 0u);
}

TEST_F(ScreenTest, FlushTakesBothBytesOfAnExtendedKey) {
    // Nothing waiting: it returns at once.
    flushKeys();
    pcPushKey('x');
    // The extended key is last on purpose: a flush that dropped one byte of it would leave the
    // other, and getKey below would return that instead of 'y'.
    pcPushExtendedKey(SCAN_DOWN);
    flushKeys();
    EXPECT_EQ(pcKeysQueued(), 0u);
    pcPushKey('y');
    EXPECT_EQ(getKey(), 'y');
}

TEST_F(ScreenTest, DrawBoxRefusesFlatFramesAndDrawsNothing) {
    // The arguments are page, top, left, bottom, right. A right column equal to the left or before
    // it gives -1; equal rows, as 5 and 5 below, give -2.
    EXPECT_EQ(drawBox(0, 2, 10, 8, 10), -1);
    EXPECT_EQ(drawBox(0, 2, 10, 8, 9), -1);
    EXPECT_EQ(drawBox(0, 5, 10, 5, 20), -2);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(pcCellChar(0, row, column), ' ') << row << "," << column;
}

TEST_F(ScreenTest, DrawBoxFramesWithTheCurrentSet) {
    // Two rows apart: the horizontal lines and corners only.
    EXPECT_EQ(drawBox(0, 3, 10, 4, 14), 0);
    EXPECT_EQ(pcCellChar(0, 3, 10), 0xC9);
    EXPECT_EQ(pcCellChar(0, 3, 11), 0xCD);
    EXPECT_EQ(pcCellChar(0, 3, 13), 0xCD);
    EXPECT_EQ(pcCellChar(0, 3, 14), 0xBB);
    EXPECT_EQ(pcCellChar(0, 3, 15), ' ');
    EXPECT_EQ(pcCellChar(0, 4, 10), 0xC8);
    EXPECT_EQ(pcCellChar(0, 4, 14), 0xBC);

    // A single-line frame on a page that is not displayed.
    setBoxStyle(1);
    drawBox(2, 10, 0, 13, 79);
    // The style outlasts the call that sets it, so it is put back before the checks; boxChars[0]
    // at the end confirms the double-line corner has returned.
    setBoxStyle(2);
    EXPECT_EQ(pcCellChar(2, 10, 0), 0xDA);
    EXPECT_EQ(pcCellChar(2, 10, 79), 0xBF);
    EXPECT_EQ(pcCellChar(2, 13, 0), 0xC0);
    EXPECT_EQ(pcCellChar(2, 13, 79), 0xD9);
    EXPECT_EQ(pcCellChar(2, 11, 0), 0xB3);
    EXPECT_EQ(pcCellChar(2, 12, 79), 0xB3);
    // The inside is not touched.
    EXPECT_EQ(pcCellChar(2, 11, 1), ' ');
    EXPECT_EQ(pcCellChar(2, 13, 40), 0xC4);
    EXPECT_EQ(pcCellChar(0, 10, 0), ' ');
    EXPECT_EQ(boxChars[0], 0xC9);
}

TEST_F(ScreenTest, ShowCentredBlanksTheRowKeepingAttributes) {
    repeatCharAttr(7, 0, 'x', 80, 0x47);
    // The text has 16 characters, so it starts at column (80 - 16) / 2 = 32 and ends at 47. The
    // row is filled with 'x' first so that blanked cells can be told from untouched ones.
    showCentred(7, "Press Any Key...");
    EXPECT_EQ(pcCellChar(0, 7, 31), ' ');
    EXPECT_EQ(pcCellChar(0, 7, 32), 'P');
    EXPECT_EQ(pcCellChar(0, 7, 47), '.');
    EXPECT_EQ(pcCellChar(0, 7, 48), ' ');
    // Column 79 is not touched.
    EXPECT_EQ(pcCellChar(0, 7, 79), 'x');
    for (int column = 0; column < 80; ++column) EXPECT_EQ(pcCellAttr(0, 7, column), 0x47);

    // A text of the full width starts at column 0 and does reach column 79, which the blanking
    // leaves alone.
    const std::string full(80, '#');
    showCentred(9, full.c_str());
    EXPECT_EQ(pcCellChar(0, 9, 0), '#');
    EXPECT_EQ(pcCellChar(0, 9, 79), '#');
}

TEST_F(ScreenTest, SetVideoModeRefusesOtherModes) {
    // The marker shows whether a mode set took place: a refused mode must leave it on the screen,
    // while the accepted mode 7 clears it.
    writeText(0, 5, 5, "kept");
    for (int16_t mode : {0, 1, 4, 6, 13, 14, 17, 19}) {
        EXPECT_EQ(setVideoMode(mode), -1) << mode;
        EXPECT_EQ(getVideoMode(), 3);
    }
    EXPECT_EQ(pcCellChar(0, 5, 5), 'k');
    EXPECT_EQ(setVideoMode(7), 0);
    EXPECT_EQ(getVideoMode(), 7);
    EXPECT_EQ(pcCellChar(0, 5, 5), ' ');
}

TEST_F(ScreenTest, CursorOnSetsTheShapeOfTheTextModes) {
    struct Case {
        int16_t mode;
        uint8_t start, end;
    };
    for (Case c : {Case{2, 6, 7}, Case{3, 11, 12}, Case{7, 11, 12}}) {
        // The mode comes first because cursorOn chooses the shape by the mode in force.
        setVideoMode(c.mode);
        cursorOff();
        EXPECT_TRUE(pcCursorHidden());
        cursorOn();
        uint8_t start, end;
        pcCursorShape(&start, &end);
        EXPECT_EQ(start, c.start) << c.mode;
        EXPECT_EQ(end, c.end) << c.mode;
        EXPECT_FALSE(pcCursorHidden());
    }
    setVideoMode(16);
    cursorOff();
    cursorOn();
    uint8_t start, end;
    pcCursorShape(&start, &end);
    EXPECT_EQ(start, 0x26);
    EXPECT_EQ(end, 0x07);
}

TEST_F(ScreenTest, ClearScreenLeavesGreyBlanksEverywhere) {
    // Both character and attribute differ from the expected result, so a clear that changed just
    // one of them would fail.
    for (int16_t row = 0; row < 25; ++row) repeatCharAttr(row, 0, 'z', 80, 0x1E);
    clearScreen(0x07);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(pcCellChar(0, row, column), ' ');
            ASSERT_EQ(pcCellAttr(0, row, column), 0x07);
        }
}

TEST_F(ScreenTest, WritesLeaveTheCursorAfterTheLastCell) {
    writeTextAttrOn(1, 4, 10, "abc", 0x70);
    int row, column;
    pcCursorPosition(1, &row, &column);
    EXPECT_EQ(row, 4);
    // Three characters from column 10 fill 10 to 12, which leaves the cursor at 13; likewise five
    // from column 2 leave it at 7.
    EXPECT_EQ(column, 13);
    EXPECT_EQ(pcCellAttr(1, 4, 12), 0x70);
    EXPECT_EQ(pcCellChar(0, 4, 10), ' ');
    repeatChar(1, 6, 2, '-', 5);
    pcCursorPosition(1, &row, &column);
    EXPECT_EQ(column, 7);
}

} // namespace
