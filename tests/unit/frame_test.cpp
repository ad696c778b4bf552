// The frame every front-end presents: it follows the displayed page, says which rows changed
// since it was last brought up to date, and carries the palette of the page's mode, mode 7's own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontends/common/frame.h"
#include "frontends/common/palette.h"
#include "pc/video.h"
#include "support/fixture.h"

namespace {

class FrameTest : public ProgramTest {};

// The frame's rows changed: [first, end), or {0, 0} for none.
std::pair<int, int> changedRows(Frame& frame) {
    if (!frame.update()) return {0, 0};
    return {frame.firstChangedRow(), frame.endChangedRow()};
}

TEST_F(FrameTest, OnlyTheRowsThatChangedAreReported) {
    biosSetVideoMode(16);
    Frame frame;
    EXPECT_EQ(changedRows(frame), std::make_pair(0, PC_PIXEL_HEIGHT)) << "a new frame is whole";
    EXPECT_EQ(changedRows(frame), std::make_pair(0, 0)) << "nothing drawn since";

    biosWritePixel(0, 5, 100, 4);
    biosWritePixel(0, 600, 120, 9);
    EXPECT_EQ(changedRows(frame), std::make_pair(100, 121));
    EXPECT_EQ(frame.row(100)[5], 4);
    EXPECT_EQ(frame.row(120)[600], 9);

    // Written with the colour it had: the adapter counts a change, the picture has none.
    biosWritePixel(0, 5, 100, 4);
    EXPECT_EQ(changedRows(frame), std::make_pair(0, 0));

    // The other page drawn unseen, then shown: every row that differs from the page shown before.
    biosWritePixel(1, 7, 3, 2);
    EXPECT_EQ(changedRows(frame), std::make_pair(0, 0));
    biosSelectPage(1);
    EXPECT_EQ(changedRows(frame), std::make_pair(3, 121));

    frame.forget();
    EXPECT_EQ(changedRows(frame), std::make_pair(0, PC_PIXEL_HEIGHT));
}

TEST_F(FrameTest, TextPagesAreDrawnWithoutTheCursorAsTheAdapterRendersThem) {
    biosSetVideoMode(3);
    biosSetCursorPosition(0, 2, 3);
    biosWriteCharAttr(0, 'A', 0x1E, 1);
    Frame frame;
    frame.update();
    std::vector<uint8_t> rendered(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
    pcRenderPage(0, rendered.data());
    EXPECT_EQ(std::memcmp(frame.pixels(), rendered.data(), rendered.size()), 0);
    EXPECT_EQ(frame.palette(), egaPalette);
    // The cell's rows, and only they, change when the character does.
    biosWriteCharAttr(0, 'B', 0x1E, 1);
    EXPECT_EQ(changedRows(frame).first / PC_CELL_HEIGHT, 2);
    EXPECT_EQ((frame.endChangedRow() - 1) / PC_CELL_HEIGHT, 2);
}

TEST_F(FrameTest, ModeSevenIsSeenInTheMonochromeMonitorsPalette) {
    biosSetVideoMode(7);
    biosWriteCharAttr(0, 'A', 0x0F, 1);
    Frame frame;
    frame.update();
    EXPECT_EQ(frame.palette(), monochromePalette);
    // Dark, normal and bright phosphor: the three numbers the adapter draws mode 7 in, none of
    // them an EGA colour.
    EXPECT_EQ(frame.colour(0), 0x001000u);
    EXPECT_EQ(frame.colour(7), 0x22BB22u);
    EXPECT_EQ(frame.colour(15), 0x66FF66u);
    for (uint8_t n : {0, 7, 15})
        for (uint32_t ega : egaPalette) EXPECT_NE(frame.colour(n), ega) << int(n);

    // Another mode with the same blank picture is another palette: every row is drawn again.
    biosSetVideoMode(3);
    frame.update();
    biosSetVideoMode(7);
    EXPECT_EQ(changedRows(frame), std::make_pair(0, PC_PIXEL_HEIGHT));
    EXPECT_EQ(frame.palette(), monochromePalette);
    biosSetVideoMode(3);
    EXPECT_EQ(changedRows(frame), std::make_pair(0, PC_PIXEL_HEIGHT));
    EXPECT_EQ(frame.palette(), egaPalette);
}

} // namespace
