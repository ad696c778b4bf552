// The frame every front-end presents: it follows the displayed page, says which rows changed
// since it was last brought up to date, and carries the palette of the page's mode, mode 7's own;
// and a picture of it made smaller keeps every line, one made larger every pixel.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(BlockColourTest, ThinLinesSurviveAndTheColourThatCoversMostWins) {
    std::vector<uint8_t> pixels(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT, 0);
    // A 6x4 block holding one grey pixel on black shows grey.
    pixels[2 * PC_PIXEL_WIDTH + 3] = 7;
    EXPECT_EQ(blockColour(pixels.data(), PC_PIXEL_WIDTH, 0, 0, 6, 4), 7);
    // Red over most of the block and a grey line through it: the red covers more.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) pixels[y * PC_PIXEL_WIDTH + x] = x == 0 ? 7 : 4;
    EXPECT_EQ(blockColour(pixels.data(), PC_PIXEL_WIDTH, 0, 0, 6, 4), 4);
    // As much of two colours: the lower number.
    EXPECT_EQ(blockColour(pixels.data(), PC_PIXEL_WIDTH, 0, 0, 2, 1), 4);
    // An empty block stays black, and a block of no width still reads one pixel.
    EXPECT_EQ(blockColour(pixels.data(), PC_PIXEL_WIDTH, 10, 10, 16, 14), 0);
    EXPECT_EQ(blockColour(pixels.data(), PC_PIXEL_WIDTH, 0, 0, 0, 0), 7);
    // The stride is the picture's own: a 3-pixel-wide picture's second row.
    const uint8_t narrow[] = {0, 0, 0, 0, 9, 0};
    EXPECT_EQ(blockColour(narrow, 3, 0, 1, 3, 2), 9);
    EXPECT_EQ(blockColour(narrow, 3, 0, 0, 3, 1), 0);
}

// A graphics screen of thin things: one-pixel lines across, down and slanting in grey, and a
// line of the BIOS font's letters (strokes one pixel wide) in yellow, apart from the lines.
std::vector<uint8_t> thinDrawing() {
    biosSetVideoMode(16);
    for (int x = 0; x < PC_PIXEL_WIDTH; ++x) biosWritePixel(0, x, 41, 7);
    for (int y = 0; y < 200; ++y) biosWritePixel(0, 333, y, 7);
    for (int i = 0; i < 150; ++i) biosWritePixel(0, 401 + i, 50 + i, 7);
    const char* text = "Hercules RAM choice: illicit 1l|";
    biosSetCursorPosition(0, 18, 2);
    for (const char* c = text; *c != 0; ++c) {
        biosWriteCharAttr(0, static_cast<uint8_t>(*c), 14, 1);
        uint8_t row, column;
        biosGetCursorPosition(0, &row, &column);
        biosSetCursorPosition(0, row, static_cast<uint8_t>(column + 1));
    }
    Frame frame;
    frame.update();
    return std::vector<uint8_t>(frame.pixels(), frame.pixels() + PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
}

class ScaledPictureTest : public ProgramTest {};

// Made smaller on either axis or both, each pixel of the small picture is lit exactly where its
// block of the screen holds a line or a stroke, in that one's colour: nothing thin is dropped and
// nothing is made up. On an axis that keeps its size a block is one pixel wide.
TEST_F(ScaledPictureTest, ALineOrAStrokeOfOnePixelSurvivesEveryReduction) {
    std::vector<uint8_t> screen = thinDrawing();
    struct Size {
        int width, height;
    } sizes[] = {{320, 175}, {480, 262}, {320, 350}, {640, 175}, {397, 299}, {107, 33}};
    auto span = [](int i, int in, int out) {
        return std::make_pair(i * in / out, std::max((i + 1) * in / out, i * in / out + 1));
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        std::vector<uint8_t> small = scaleColourPicture(screen.data(), PC_PIXEL_WIDTH,
                                                        PC_PIXEL_HEIGHT, size.width, size.height);
        ASSERT_EQ(small.size(), static_cast<size_t>(size.width) * size.height);
        int wrong = 0, lit = 0;
        for (int y = 0; y < size.height; ++y) {
            auto [y0, y1] = span(y, PC_PIXEL_HEIGHT, size.height);
            for (int x = 0; x < size.width; ++x) {
                auto [x0, x1] = span(x, PC_PIXEL_WIDTH, size.width);
                uint8_t held = 0;
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx)
                        held = std::max(held, screen[sy * PC_PIXEL_WIDTH + sx]);
                uint8_t got = small[static_cast<size_t>(y) * size.width + x];
                wrong += got != held;
                lit += got != 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(lit, size.width / 2) << "the lines are in the picture";
    }
}

// Made larger (or kept) on an axis, the picture takes the source pixel under each pixel's centre,
// as every --size picture larger than the screen always has; an axis made smaller beside it is
// reduced just as it is alone.
TEST_F(ScaledPictureTest, AnAxisMadeLargerTakesTheNearestPixel) {
    std::vector<uint8_t> screen = thinDrawing();
    const int W = PC_PIXEL_WIDTH, H = PC_PIXEL_HEIGHT;
    EXPECT_EQ(scaleColourPicture(screen.data(), W, H, W, H), screen);
    struct Size {
        int width, height;
    } sizes[] = {{1280, 700}, {1000, 750}, {641, 351}, {640, 480}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        std::vector<uint8_t> large =
            scaleColourPicture(screen.data(), W, H, size.width, size.height);
        int wrong = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                wrong += large[static_cast<size_t>(y) * size.width + x] !=
                         screen[(2 * y + 1) * H / (2 * size.height) * W +
                                (2 * x + 1) * W / (2 * size.width)];
        EXPECT_EQ(wrong, 0);
    }
    // Half as wide and twice as high: each row of the half-width picture twice.
    std::vector<uint8_t> half = scaleColourPicture(screen.data(), W, H, W / 2, H);
    std::vector<uint8_t> tall = scaleColourPicture(screen.data(), W, H, W / 2, 2 * H);
    for (int y = 0; y < 2 * H; ++y)
        ASSERT_TRUE(std::equal(half.begin() + y / 2 * (W / 2), half.begin() + (y / 2 + 1) * (W / 2),
                               tall.begin() + y * (W / 2)))
            << "row " << y;
}

} // namespace
