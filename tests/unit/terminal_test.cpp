// The terminal's picture of the chart screen: the largest size that keeps the monitor's shape in
// the terminal, and the colour each half-block cell takes from the block it stands for.
#include <gtest/gtest.h>

#include <vector>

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

TEST(TerminalPictureTest, ThinLinesSurviveTheReduction) {
    std::vector<uint8_t> pixels(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT, 0);
    // A 6x4 block holding one grey pixel on black shows grey.
    pixels[2 * PC_PIXEL_WIDTH + 3] = 7;
    EXPECT_EQ(terminalBlockColour(pixels.data(), 0, 0, 6, 4), 7);
    // Red over most of the block and a grey line through it: the red covers more.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) pixels[y * PC_PIXEL_WIDTH + x] = x == 0 ? 7 : 4;
    EXPECT_EQ(terminalBlockColour(pixels.data(), 0, 0, 6, 4), 4);
    // An empty block stays black, and a block of no width still reads one pixel.
    EXPECT_EQ(terminalBlockColour(pixels.data(), 10, 10, 16, 14), 0);
    EXPECT_EQ(terminalBlockColour(pixels.data(), 0, 0, 0, 0), 7);
}

} // namespace
