// The screen renderer: the fit of the projection to the drawing area, the integer line stepping,
// the row-by-row face fill with its span rules, and the walk over codes and pens.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "model/vertexlist.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "support/fixture.h"
#include "support/vertices.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/render.h"

namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y up from row 334)

class RenderTest : public ProgramTest {
  protected:
    void SetUp() override { start({16, 0}); }

    // Every non-black pixel of page 0, in the renderer's coordinates.
    static Pixels painted() {
        Pixels result;
        for (int row = 0; row < PC_PIXEL_HEIGHT; ++row)
            for (int x = 0; x < PC_PIXEL_WIDTH; ++x)
                if (pcPixel(0, x, row) != 0) result.insert({x, 334 - row});
        return result;
    }

    static uint8_t pixelAt(int x, int y) { return pcPixel(0, x, 334 - y); }

    static void setQuad(PixelPoint a, PixelPoint b, PixelPoint c, PixelPoint d) {
        quadCorners[0] = a;
        quadCorners[1] = b;
        quadCorners[2] = c;
        quadCorners[3] = d;
    }
};

TEST_F(RenderTest, MappingFitsTheBoundsToTheDrawingArea) {
    projectionBounds = ProjectionBounds{-0.5f, 0.5f, -0.25f, 0.25f};
    setScreenMapping();
    EXPECT_NEAR(screenScale, 480.45f, 0.01f);
    struct Case {
        float x, y;
        int16_t column, row;
    } cases[] = {{0.5f, 0.25f, 639, 94}, {0.0f, 0.0f, 319, 214}, {-0.5f, -0.25f, 0, 334}};
    for (const Case& c : cases) {
        PixelPoint p = screenPoint(c.x, c.y);
        EXPECT_EQ(p.x, c.column) << c.x << "," << c.y;
        EXPECT_EQ(334 - p.y, c.row) << c.x << "," << c.y;
    }

    // Taller than wide: the height limits and the picture reaches row 0.
    projectionBounds = ProjectionBounds{0.0f, 0.1f, 0.0f, 1.0f};
    setScreenMapping();
    EXPECT_EQ(screenScale, 334.0f);
    EXPECT_EQ(screenPoint(0.1f, 1.0f).y, 334);
}

TEST_F(RenderTest, DegenerateMappingGivesDefinedPoints) {
    // A projection with no extent and one with an infinite value must map to some pixel.
    projectionBounds = ProjectionBounds{0.25f, 0.25f, 0.5f, 0.5f};
    setScreenMapping();
    PixelPoint p = screenPoint(0.25f, 0.5f);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    projectionBounds = ProjectionBounds{0.0f, 1.0f, 0.0f, 1.0f};
    setScreenMapping();
    EXPECT_EQ(screenPoint(1e30f, 0.0f).x, 32767);
    EXPECT_EQ(screenPoint(-1e30f, NAN).x, -32768);
    EXPECT_EQ(screenPoint(-1e30f, NAN).y, 0);
}

TEST_F(RenderTest, LinesStepTheMinorAxisLate) {
    struct Case {
        PixelPoint from, to;
        Pixels expected;
    } cases[] = {
        {{0, 0},
         {10, 1},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 1}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{3, 3}, {0, 0}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{20, 7}, {20, 7}, {{20, 7}}},
        {{5, 10}, {1, 12}, {{5, 10}, {4, 10}, {3, 11}, {2, 11}, {1, 12}}},
    };
    for (const Case& c : cases) {
        biosSetVideoMode(16);
        drawLine(c.from, c.to, 7);
        EXPECT_EQ(painted(), c.expected)
            << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

// The lines, edges and spans step with the points-only form of the stepping: it must visit the
// points moved to, and only those, in the same order, for every direction and slope.
TEST(LineStepping, PointsAreThoseMovedToInTheSameOrder) {
    using Points = std::vector<std::pair<int, int>>;
    auto check = [](int x1, int y1, int x2, int y2) {
        Points moved, points;
        stepLine(x1, y1, x2, y2, [&moved](int x, int y, bool didMove, int) {
            if (didMove) moved.emplace_back(x, y);
        });
        stepLinePoints(x1, y1, x2, y2, [&points](int x, int y) { points.emplace_back(x, y); });
        EXPECT_EQ(points, moved) << x1 << "," << y1 << " to " << x2 << "," << y2;
    };
    for (int dx = -17; dx <= 17; ++dx)
        for (int dy = -17; dy <= 17; ++dy) check(100, 50, 100 + dx, 50 + dy);
    check(0, 0, 1000, 3);
    check(5, 1000, 2, -7);
    check(-32768, -32768, 32767, 32767);
    check(32767, -32768, -32768, 30000);
}

TEST_F(RenderTest, PixelsGoToCurrentPageAndOffScreenOnesAreDropped) {
    currentPage = 1;
    plotPixel(639, 334, 14);
    plotPixel(0, 0, 3);
    plotPixel(-1, 5, 7);
    plotPixel(640, 5, 7);
    plotPixel(5, -1, 7);
    plotPixel(5, 335, 7);
    plotPixel(5, 349, 7);
    EXPECT_EQ(pcPixel(1, 639, 0), 14);
    EXPECT_EQ(pcPixel(1, 0, 334), 3);
    EXPECT_TRUE(painted().empty());
    int onPageOne = 0;
    for (int row = 0; row < PC_PIXEL_HEIGHT; ++row)
        for (int x = 0; x < PC_PIXEL_WIDTH; ++x) onPageOne += pcPixel(1, x, row) != 0;
    EXPECT_EQ(onPageOne, 2);
}

TEST_F(RenderTest, FaceFillsItsInsideAndLeavesItsOutline) {
    // The outline drawn first in colour 7 must keep its colour.
    PixelPoint a{0, 0}, b{10, 0}, c{10, 10}, d{0, 10};
    drawLine(a, b, 7);
    drawLine(b, c, 7);
    drawLine(c, d, 7);
    drawLine(d, a, 7);
    setQuad(a, b, c, d);
    fillQuad(12);
    int inside = 0, outline = 0;
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 10; ++x) {
            bool border = x == 0 || y == 0 || x == 10 || y == 10;
            if (border)
                outline += pixelAt(x, y) == 7;
            else
                inside += pixelAt(x, y) == 12;
        }
    EXPECT_EQ(inside, 81);
    EXPECT_EQ(outline, 40);
    EXPECT_EQ(painted().size(), 121u);
}

TEST_F(RenderTest, SpanRules) {
    struct Case {
        const char* name;
        PixelPoint corners[4];
        Pixels expected;
    } cases[] = {
        {"one row", {{0, 5}, {10, 5}, {10, 5}, {0, 5}}, {}},
        {"two rows", {{0, 5}, {10, 5}, {10, 6}, {0, 6}}, {}},
        // Left and right one apart: the span runs right to left over both outline pixels.
        {"one apart", {{5, 0}, {5, 2}, {6, 2}, {6, 0}}, {{5, 1}, {6, 1}}},
        // Equal: the outline point and one pixel on either side.
        {"equal", {{5, 0}, {5, 2}, {5, 2}, {5, 0}}, {{4, 1}, {5, 1}, {6, 1}}},
        {"equal at the left edge", {{0, 0}, {0, 2}, {0, 2}, {0, 0}}, {{0, 1}, {1, 1}}},
        {"diamond", {{5, 0}, {7, 2}, {5, 4}, {3, 2}}, {{5, 1}, {4, 2}, {5, 2}, {6, 2}, {5, 3}}},
        // A face held at the end of the 16-bit range: its span lies off the screen, it does not
        // wrap round to the other end.
        {"at the end of the range", {{32767, 0}, {32767, 2}, {32767, 2}, {32767, 0}}, {}},
    };
    for (const Case& c : cases) {
        biosSetVideoMode(16);
        setQuad(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        fillQuad(7);
        EXPECT_EQ(painted(), c.expected) << c.name;
    }
}

TEST_F(RenderTest, OversizedFacesAreSkippedAndTracingStaysInTheTables) {
    setQuad({0, -2000}, {10, -2000}, {10, 2000}, {0, 2000});
    fillQuad(7);
    EXPECT_TRUE(painted().empty());

    // Points whose index lies outside the tables are passed over.
    for (int k = 0; k < SPAN_TABLE_SIZE; ++k) {
        spanLeft[k] = SPAN_LEFT_START;
        spanRight[k] = SPAN_RIGHT_START;
    }
    traceEdge({3, -5}, {3, SPAN_TABLE_SIZE + 5}, 0);
    EXPECT_EQ(spanLeft[0], 3);
    EXPECT_EQ(spanRight[SPAN_TABLE_SIZE - 1], 3);

    // A face of the full table height is still filled.
    biosSetVideoMode(16);
    setQuad({0, 0}, {4, 0}, {4, SPAN_TABLE_SIZE - 1}, {0, SPAN_TABLE_SIZE - 1});
    fillQuad(7);
    EXPECT_EQ(pixelAt(2, 1), 7);
    EXPECT_EQ(pixelAt(2, 334), 7);
}

// A list whose projected values are set directly: with bounds x 0..400 and y 0..334 the height
// limits with a scale of 1, so a projected (x, y) lands on column trunc(x * 1.33), y.
class WalkTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        allocateVertexList();
        startVertexList();
        setColor(7);
    }

    static void finish() {
        for (int i = 0; i < vertexList.count; ++i) {
            vertexList.screenX[i] = vertexList.x[i];
            vertexList.screenY[i] = vertexList.y[i];
        }
        projectionBounds = ProjectionBounds{0.0f, 400.0f, 0.0f, 334.0f};
    }
};

TEST_F(WalkTest, PenUpVerticesBreakTheLine) {
    moveTo(0, 10, 0);
    addVertex(CODE_LINE, 0, 20, 0);
    moveTo(0, 30, 0);
    addVertex(CODE_LINE, 0, 40, 0);
    finish();
    // Vertex 1 (0, 0) to the pen-up vertex at (0, 10) draws nothing either.
    drawVertexList();
    Pixels expected;
    for (int y = 10; y <= 20; ++y) expected.insert({0, y});
    for (int y = 30; y <= 40; ++y) expected.insert({0, y});
    EXPECT_EQ(painted(), expected);
}

TEST_F(WalkTest, FacesAndPanelsTakeFourSlotsAndTheirColours) {
    struct Case {
        int16_t code;
        uint8_t colour;
    } cases[] = {{CODE_FACE, 12}, {CODE_PANEL, 1}};
    for (const Case& c : cases) {
        vertexListStartValues();
        allocateVertexList();
        startVertexList();
        biosSetVideoMode(16);
        setColor(12);
        moveTo(0, 0, 1);
        addVertex(c.code, 100, 0, 1);
        addVertex(c.code, 100, 10, 1);
        addVertex(c.code, 0, 10, 1);
        setColor(7);
        moveTo(0, 50, 1);
        addVertex(CODE_LINE, 0, 60, 1);
        finish();
        drawVertexList();
        Pixels expected;
        for (int y = 1; y <= 9; ++y)
            for (int x = 1; x <= 132; ++x) expected.insert({x, y});
        for (int y = 50; y <= 60; ++y) expected.insert({0, y});
        EXPECT_EQ(painted(), expected) << "code " << c.code;
        EXPECT_EQ(pixelAt(66, 5), c.colour) << "code " << c.code;
    }
}

// A list that filled up inside a face: the face's first two corners were stored, the end marker
// stands where its third would be. Past the marker lie slots the projection never reached, here
// holding a face and a line of an earlier content, as a list never holds them but a walk that
// read on would draw them.
TEST_F(WalkTest, NothingAtOrPastTheEndMarkerIsDrawn) {
    moveTo(0, 50, 1);
    addVertex(CODE_LINE, 0, 60, 1);
    setColor(12);
    moveTo(100, 100, 1);
    addVertex(CODE_FACE, 200, 100, 1);
    const int end = vertexList.count;
    const std::vector<Vertex> cutFace = {{100, 100, 1, CODE_FACE, PEN_UP},
                                         {200, 100, 1, CODE_FACE, 12}};
    ASSERT_EQ(verticesFrom(end - 2), cutFace);
    ASSERT_EQ(vertexList.code[end], CODE_END);
    finish();
    // The never-projected corners of the cut face would pull it towards the screen point of
    // (0, 0); further on, the stale face and line.
    const float stale[][2] = {{0, 0},     {250, 200}, {300, 200}, {300, 250},
                              {250, 250}, {10, 300},  {390, 300}};
    for (int k = 0; k < 7; ++k) {
        vertexList.screenX[end + 1 + k] = stale[k][0];
        vertexList.screenY[end + 1 + k] = stale[k][1];
        vertexList.code[end + 1 + k] = k >= 1 && k <= 4 ? CODE_FACE : CODE_LINE;
        vertexList.pen[end + 1 + k] = 14;
    }
    drawVertexList();
    Pixels expected;
    for (int y = 50; y <= 60; ++y) expected.insert({0, y});
    EXPECT_EQ(painted(), expected);
}

TEST_F(WalkTest, ProjectedExtremesTouchTheCornersOfTheDrawingArea) {
    setHorizontalAngle(0);
    setVerticalAngle(0);
    moveTo(-500, -250, 1000);
    addVertex(CODE_LINE, 500, 250, 1000);
    projectVertexList();
    drawVertexList();
    EXPECT_EQ(pcPixel(0, 0, 334), 7);
    EXPECT_EQ(pcPixel(0, 639, 94), 7);
    for (int row = 335; row < PC_PIXEL_HEIGHT; ++row)
        for (int x = 0; x < PC_PIXEL_WIDTH; ++x) ASSERT_EQ(pcPixel(0, x, row), 0);
}

} // namespace
