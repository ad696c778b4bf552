// The print page image: where a pixel lives in the bitmap, ink and paper by colour, lines and face
// fills with the screen's stepping, the stipple of colour-4 faces, panels as paper, and the fit of
// the projection to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "model/vertexlist.h"
#include "pc/machine.h"
#include "print/rasterize.h"
#include "support/fixture.h"
#include "view/projection.h"
#include "view/render.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class RasterizeTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        printBitmap = static_cast<uint8_t*>(std::calloc(PRINT_BITMAP_BYTES, 1));
        printBitmapReady = 1;
    }
    void TearDown() override {
        ProgramTest::TearDown();
        printStartValues();
        vertexList = VertexList{};
    }

    static bool inked(int x, int y) {
        int row = 959 - y, bit = 1727 - x;
        return (printBitmap[row * 216 + bit / 8] & (0x80 >> (bit % 8))) != 0;
    }
    static Pixels allInk() {
        Pixels result;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 1728; ++x)
                if (inked(x, y)) result.insert({x, y});
        return result;
    }
    static Pixels square(int from, int to) {
        Pixels result;
        for (int x = from; x <= to; ++x)
            for (int y = from; y <= to; ++y) result.insert({x, y});
        return result;
    }
    static void setQuad(PixelPoint a, PixelPoint b, PixelPoint c, PixelPoint d) {
        quadCorners[0] = a;
        quadCorners[1] = b;
        quadCorners[2] = c;
        quadCorners[3] = d;
    }
    static void setSquareQuad(int16_t low, int16_t high) {
        setQuad({low, low}, {high, low}, {high, high}, {low, high});
    }

    // A vertex list of our own: projected points, codes and pens set directly.
    float screenX[VERTEX_CAPACITY] = {}, screenY[VERTEX_CAPACITY] = {};
    int16_t code[VERTEX_CAPACITY] = {}, pen[VERTEX_CAPACITY] = {};
    int used = 1;
    void useOwnList() {
        vertexList.screenX = screenX;
        vertexList.screenY = screenY;
        vertexList.code = code;
        vertexList.pen = pen;
        code[1] = CODE_END;
    }
    void add(int16_t c, int16_t p, float x, float y) {
        screenX[used] = x;
        screenY[used] = y;
        code[used] = c;
        pen[used] = p;
        ++used;
        code[used] = CODE_END;
        pen[used] = PEN_UP;
    }
};

TEST_F(RasterizeTest, PlotStoresPixelsTurnedAndDropsThoseOutside) {
    EXPECT_EQ(printPlot(1727, 959, 7), 0);
    EXPECT_EQ(printBitmap[0], 0x80); // bit 0 of row 0
    EXPECT_EQ(printPlot(0, 0, 7), 0);
    EXPECT_EQ(printBitmap[PRINT_BITMAP_BYTES - 1], 0x01); // last bit of row 959
    EXPECT_EQ(allInk().size(), 2u);

    for (auto [x, y] : {std::pair{1728, 0}, {0, 960}, {-1, 0}, {0, -1}})
        EXPECT_EQ(printPlot(static_cast<int16_t>(x), static_cast<int16_t>(y), 7), -2)
            << x << "," << y;
    EXPECT_EQ(allInk().size(), 2u);
}

TEST_F(RasterizeTest, PaperColoursClearAndEveryOtherColourInks) {
    for (int16_t colour : {0, 1, 4, 12}) {
        printPlot(5, 5, colour);
        EXPECT_FALSE(inked(5, 5)) << "blank stays blank, colour " << colour;
        printPlot(5, 5, 15);
        ASSERT_TRUE(inked(5, 5));
        printPlot(5, 5, colour);
        EXPECT_FALSE(inked(5, 5)) << "ink is cleared, colour " << colour;
    }
    for (int16_t colour : {2, 3, 5, 7, 8, 13, 15, 255}) {
        printPlot(6, 6, colour);
        EXPECT_TRUE(inked(6, 6)) << colour;
        printPlot(6, 6, 0);
    }
}

TEST_F(RasterizeTest, LinesInkInSevenAndEraseInTwelveAndFour) {
    printLine({0, 0}, {10, 1}, 7);
    Pixels path = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
                   {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 1}};
    EXPECT_EQ(allInk(), path);

    for (int16_t colour : {12, 4}) {
        printLine({0, 0}, {10, 1}, 7);
        printPlot(5, 1, 7); // beside the path: untouched
        printLine({0, 0}, {10, 1}, colour);
        EXPECT_EQ(allInk(), (Pixels{{5, 1}})) << colour;
        printPlot(5, 1, 0);
    }
}

TEST_F(RasterizeTest, FaceFillsItsInsideSolidAndLeavesTheOutline) {
    setSquareQuad(0, 10);
    printFillQuad(7);
    EXPECT_EQ(allInk(), square(1, 9));

    // Over ink, colour 12 clears the inside and leaves the outline inked.
    for (int x = 0; x <= 10; ++x)
        for (int y = 0; y <= 10; ++y)
            printPlot(static_cast<int16_t>(x), static_cast<int16_t>(y), 7);
    printFillQuad(12);
    Pixels outline = square(0, 10);
    for (const auto& p : square(1, 9)) outline.erase(p);
    EXPECT_EQ(allInk(), outline);
}

TEST_F(RasterizeTest, ColourFourFaceIsTheStipple) {
    setSquareQuad(0, 10);
    printFillQuad(4);
    EXPECT_EQ(allInk(), (Pixels{{7, 6}, {3, 3}, {3, 9}}));

    // Over ink: the rest of the inside becomes paper, the first pixel of every span included.
    for (int x = 0; x <= 10; ++x)
        for (int y = 0; y <= 10; ++y)
            printPlot(static_cast<int16_t>(x), static_cast<int16_t>(y), 7);
    printStippleQuad();
    Pixels expected = square(0, 10);
    for (const auto& p : square(1, 9)) expected.erase(p);
    expected.insert({{7, 6}, {3, 3}, {3, 9}});
    EXPECT_EQ(allInk(), expected);
}

TEST_F(RasterizeTest, StippleColumnCountsFromTheSpanStart) {
    // A span drawn right to left (outline one apart) tests the column of the pass, not the point:
    // from x 8 to x 7 on row 6, the moving pass reaches x 7 as column 9, which is not inked.
    printStippleSpan({8, 6}, {7, 6});
    EXPECT_TRUE(allInk().empty());
    // From 6 to 5 the moving pass is column 7: x 5 is inked.
    printStippleSpan({6, 6}, {5, 6});
    EXPECT_EQ(allInk(), (Pixels{{5, 6}}));
}

// A face's rows are painted as whole runs of bits: the page is the same as when every row is the
// line (or, in colour 4, the stipple's row) from one pixel inside the outline's left to one inside
// its right, pixel by pixel. Faces of every shape and colour, over ink and off the page's edges.
TEST_F(RasterizeTest, FaceRowsPaintTheSamePixelsAsTheirLines) {
    std::srand(11);
    auto coordinate = [](int limit) {
        return static_cast<int16_t>(std::rand() % (limit + 80) - 40);
    };
    std::vector<uint8_t> byRows(PRINT_BITMAP_BYTES);
    for (int face = 0; face < 400; ++face) {
        // Wide, narrow (a span one pixel or none wide, drawn right to left) and off-page faces.
        int16_t x = coordinate(1727), y = coordinate(959);
        int16_t w = static_cast<int16_t>(face % 4 == 0 ? std::rand() % 3 : std::rand() % 300);
        int16_t h = static_cast<int16_t>(std::rand() % 120);
        setQuad({x, y}, {static_cast<int16_t>(x + w), static_cast<int16_t>(y + h / 3)},
                {static_cast<int16_t>(x + w + h / 4), static_cast<int16_t>(y + h)},
                {static_cast<int16_t>(x - h / 5), static_cast<int16_t>(y + h / 2)});
        const int16_t colours[] = {7, 12, 4, 0, 15, 1};
        int16_t colour = colours[face % 6];
        // Ink under the face, so that paper shows.
        for (int k = 0; k < 2000; ++k)
            printPlot(coordinate(1727), static_cast<int16_t>(y + std::rand() % 130), 7);
        std::copy(printBitmap, printBitmap + PRINT_BITMAP_BYTES, byRows.begin());
        printFillQuad(colour);
        std::vector<uint8_t> filled(printBitmap, printBitmap + PRINT_BITMAP_BYTES);

        std::copy(byRows.begin(), byRows.end(), printBitmap);
        int16_t yMin;
        int rows = traceQuadOutline(&yMin);
        for (int k = 1; k <= rows - 2; ++k) {
            PixelPoint from{static_cast<int16_t>(spanLeft[k] + 1), static_cast<int16_t>(yMin + k)};
            PixelPoint to{static_cast<int16_t>(spanRight[k] - 1), static_cast<int16_t>(yMin + k)};
            if (colour == 4)
                printStippleSpan(from, to);
            else
                printLine(from, to, colour);
        }
        ASSERT_TRUE(std::equal(filled.begin(), filled.end(), printBitmap))
            << "face " << face << " at " << x << "," << y << ", colour " << colour;
    }
}

TEST_F(RasterizeTest, MappingPutsTheCentreWhereTheFigureSays) {
    useOwnList();
    add(CODE_LINE, 0, 0.0f, 0.0f);
    add(CODE_LINE, 7, 0.0f, 0.0f);
    projectionBounds = ProjectionBounds{-0.5f, 0.5f, -0.25f, 0.25f};
    rasterizeForPrint();
    EXPECT_EQ(printScale, 959.0f);
    EXPECT_EQ(allInk(), (Pixels{{863, 239}}));
    EXPECT_EQ(printBitmap[720 * 216 + 108], 0x80);

    // As wide as high: the height limits.
    projectionBounds = ProjectionBounds{0.0f, 2.0f, 0.0f, 2.0f};
    rasterizeForPrint();
    EXPECT_EQ(printScale, 959.0f / 2.0f);
}

// The list filled up inside a face (two corners stored, then the end marker); the slots past the
// marker were never projected and hold a face and a line of an earlier content. The page gets the
// line before the marker and nothing else.
TEST_F(RasterizeTest, NothingAtOrPastTheEndMarkerIsPainted) {
    useOwnList();
    projectionBounds = ProjectionBounds{0.0f, 100.0f, 0.0f, 959.0f}; // Y one to one
    add(CODE_LINE, 7, 0.0f, 50.0f);
    add(CODE_LINE, 7, 0.0f, 60.0f);
    add(CODE_FACE, PEN_UP, 50.0f, 100.0f);
    add(CODE_FACE, 7, 90.0f, 100.0f);
    const int end = used;
    ASSERT_EQ(code[end], CODE_END);
    const float stale[][2] = {{0, 0},    {20, 500}, {60, 500}, {60, 600},
                              {20, 600}, {5, 800},  {95, 800}};
    for (int k = 0; k < 7; ++k) {
        screenX[end + 1 + k] = stale[k][0];
        screenY[end + 1 + k] = stale[k][1];
        code[end + 1 + k] = k >= 1 && k <= 4 ? CODE_FACE : CODE_LINE;
        pen[end + 1 + k] = 7;
    }
    rasterizeForPrint();
    Pixels line;
    for (int y = 50; y <= 60; ++y) line.insert({0, y});
    EXPECT_EQ(allInk(), line);
}

TEST_F(RasterizeTest, WalkPaintsPanelsAsPaperOverInk) {
    useOwnList();
    // Taller than wide, so that Y maps one to one: an ink face, then a panel inside it.
    projectionBounds = ProjectionBounds{0.0f, 100.0f, 0.0f, 959.0f};
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 100.0f}})
        add(CODE_FACE, 7, x, y);
    for (auto [x, y] : {std::pair{20.0f, 20.0f}, {60.0f, 20.0f}, {60.0f, 60.0f}, {20.0f, 60.0f}})
        add(CODE_PANEL, 7, x, y);
    rasterizeForPrint();
    // The panel's corners as the walk mapped them are left in quadCorners.
    int left = quadCorners[0].x, right = quadCorners[1].x;
    int bottom = quadCorners[0].y, top = quadCorners[2].y;
    ASSERT_EQ(bottom, 20);
    ASSERT_EQ(top, 60);
    ASSERT_GT(right - left, 60);
    for (int y = bottom; y <= top; ++y) {
        for (int x = left; x <= right; ++x) {
            bool edge = y == bottom || y == top || x == left || x == right;
            ASSERT_EQ(inked(x, y), edge) << x << "," << y;
        }
    }
    EXPECT_TRUE(inked(left - 1, 40));
    EXPECT_TRUE(inked(right + 1, 40));
}

} // namespace
