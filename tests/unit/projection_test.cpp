// The view settings and the projection: angle texts and their history, the perspective offset,
// the turn and the division of single vertices, the bounds, and views at the far end of the
// user's range on a real chart.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "support/fixture.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/render.h"

namespace {

class ProjectionTest : public ProgramTest {
  protected:
    void SetUp() override {
        start({16, 0});
        allocateVertexList();
        startVertexList();
        setColor(7);
    }

    // The view the chart build leaves: both angles set once from the start values.
    static void setView(int16_t horizontal, int16_t vertical) {
        setHorizontalAngle(horizontal);
        setVerticalAngle(vertical);
    }

    // One line from the pivot's point (vertex 1) to (x, y, z), stored in slot 2.
    static void addPoint(double x, double y, double z) {
        moveTo(0.0, 0.0, 1000.0);
        addVertex(CODE_LINE, x, y, z);
    }
};

TEST_F(ProjectionTest, StartValues) {
    EXPECT_STREQ(viewSettings.horizontalText, "30");
    EXPECT_STREQ(viewSettings.verticalText, "18");
    EXPECT_STREQ(viewSettings.previousHorizontalText, "");
    EXPECT_STREQ(viewSettings.savedHorizontalText, "");
    EXPECT_STREQ(viewSettings.previousVerticalText, "");
    EXPECT_EQ(viewSettings.perspectiveNumber, 0);
    EXPECT_EQ(viewSettings.perspectiveOffset, 0.0f);
    EXPECT_EQ(viewSettings.startHorizontalAngle, 30.0f);
    EXPECT_EQ(viewSettings.startVerticalAngle, 18.0f);
}

TEST_F(ProjectionTest, HorizontalAngleValuesAndTexts) {
    setHorizontalAngle(0);
    EXPECT_EQ(viewSettings.horizontalSin, 0.0f);
    EXPECT_EQ(viewSettings.horizontalCos, 1.0f);

    setHorizontalAngle(90);
    EXPECT_EQ(viewSettings.horizontalSin, -1.0f);
    EXPECT_NEAR(viewSettings.horizontalCos, 0.0f, 1e-7);

    // The texts as the chart build leaves them ("30", "30", ""), then a rotation to 45.
    initViewSettings();
    setHorizontalAngle(30);
    EXPECT_STREQ(viewSettings.horizontalText, "30");
    EXPECT_STREQ(viewSettings.previousHorizontalText, "30");
    EXPECT_STREQ(viewSettings.savedHorizontalText, "");
    setHorizontalAngle(45);
    EXPECT_STREQ(viewSettings.horizontalText, "45");
    EXPECT_STREQ(viewSettings.previousHorizontalText, "30");
    EXPECT_STREQ(viewSettings.savedHorizontalText, "30");
    EXPECT_EQ(viewSettings.horizontalSin, static_cast<float>(std::sin(-45 * 3.1415926535 / 180)));
}

// Every angle, those of the commands from the table and any other computed: bit for bit what the
// library gives in double for minus the angle and for the angle, rounded to single precision.
TEST_F(ProjectionTest, AngleSinesAndCosinesAreTheLibrarys) {
    auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    for (int degrees = -120; degrees <= 450; ++degrees) {
        setView(static_cast<int16_t>(degrees), static_cast<int16_t>(degrees));
        double turn = -static_cast<double>(degrees) * 3.1415926535 / 180.0;
        double tilt = static_cast<double>(degrees) * 3.1415926535 / 180.0;
        ASSERT_EQ(bits(viewSettings.horizontalSin), bits(static_cast<float>(std::sin(turn))))
            << degrees;
        ASSERT_EQ(bits(viewSettings.horizontalCos), bits(static_cast<float>(std::cos(turn))))
            << degrees;
        ASSERT_EQ(bits(viewSettings.verticalSin), bits(static_cast<float>(std::sin(tilt))))
            << degrees;
        ASSERT_EQ(bits(viewSettings.verticalCos), bits(static_cast<float>(std::cos(tilt))))
            << degrees;
    }
}

TEST_F(ProjectionTest, VerticalAngleKeepsOnePreviousText) {
    setVerticalAngle(5);
    EXPECT_STREQ(viewSettings.verticalText, "5");
    EXPECT_STREQ(viewSettings.previousVerticalText, "18");
    EXPECT_EQ(viewSettings.verticalSin, static_cast<float>(std::sin(5 * 3.1415926535 / 180)));
    EXPECT_STREQ(viewSettings.horizontalText, "30");
}

TEST_F(ProjectionTest, AngleTextsAreDecimalAndCutToThreeCharacters) {
    const std::pair<int16_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {90, "90"}, {100, "100"}, {1234, "123"}, {-5, "-5"}, {-32768, "-32"},
    };
    for (auto [degrees, text] : cases) {
        setVerticalAngle(degrees);
        EXPECT_STREQ(viewSettings.verticalText, text) << degrees;
        setHorizontalAngle(degrees);
        EXPECT_STREQ(viewSettings.horizontalText, text) << degrees;
    }
}

TEST_F(ProjectionTest, PerspectiveNumberMovesTheEyePlane) {
    chartDepth = 100.0f;
    setHorizontalAngle(30);
    setView(45, 5);
    setPerspectiveNumber(9);
    EXPECT_EQ(viewSettings.perspectiveOffset, 810.0f);
    EXPECT_EQ(viewSettings.perspectiveNumber, 9);
    EXPECT_EQ(viewSettings.previousPerspectiveNumber, 0);
    EXPECT_STREQ(viewSettings.previousHorizontalText, "45");
    EXPECT_STREQ(viewSettings.previousVerticalText, "5");
    EXPECT_STREQ(viewSettings.savedHorizontalText, "30");

    chartDepth = 375.0f;
    setPerspectiveNumber(0);
    EXPECT_EQ(viewSettings.perspectiveOffset, 0.0f);
    EXPECT_EQ(viewSettings.previousPerspectiveNumber, 9);
}

TEST_F(ProjectionTest, StraightViewDividesByDepth) {
    setView(0, 0);
    addPoint(500.0, 250.0, 1000.0);
    projectVertexList();
    EXPECT_EQ(vertexList.screenX[2], 0.5f);
    EXPECT_EQ(vertexList.screenY[2], 0.25f);
    // Vertex 1 at (0, 0, 1000) projects to the origin and takes part in the bounds.
    EXPECT_EQ(projectionBounds.minX, 0.0f);
    EXPECT_EQ(projectionBounds.maxX, 0.5f);
    EXPECT_EQ(projectionBounds.minY, 0.0f);
    EXPECT_EQ(projectionBounds.maxY, 0.25f);
}

TEST_F(ProjectionTest, TurnsAboutThePivotBeforeDividing) {
    // Horizontal 90: x1 = cx + (z - cz), z1 = cz - (x - cx); the positive-x side comes nearer.
    setView(90, 0);
    addPoint(10.0, 5.0, 1020.0);
    projectVertexList();
    EXPECT_FLOAT_EQ(vertexList.screenX[2], 20.0f / 990.0f);
    EXPECT_FLOAT_EQ(vertexList.screenY[2], 5.0f / 990.0f);

    // Vertical 90: the higher vertex comes nearer, by its height.
    setView(0, 90);
    projectVertexList();
    EXPECT_FLOAT_EQ(vertexList.screenX[2], 10.0f / 995.0f);
    EXPECT_NEAR(vertexList.screenY[2], 20.0f / 995.0f, 1e-7);
}

TEST_F(ProjectionTest, EmptyListLeavesTheStartBounds) {
    vertexList.code[1] = CODE_END;
    setView(30, 18);
    projectVertexList();
    EXPECT_EQ(projectionBounds.minX, 29000.0f);
    EXPECT_EQ(projectionBounds.minY, 29000.0f);
    EXPECT_EQ(projectionBounds.maxX, -29000.0f);
    EXPECT_EQ(projectionBounds.maxY, -29000.0f);
}

// In front of the eye plane every depth is divided as it stands, below 1 too; at or behind it, and
// for a depth that is not a number, the guard divides by 1.
TEST_F(ProjectionTest, DepthsInFrontOfTheEyePlaneDivideAndOthersTakeTheGuard) {
    viewSettings.perspectiveOffset = 810.0f;
    struct Case {
        float z;
        float expectedX;
    } cases[] = {{910.0f, 0.05f}, {811.0f, 5.0f}, {810.75f, 5.0f / 0.75f},
                 {810.5f, 10.0f}, {810.0f, 5.0f}, {809.5f, 5.0f},
                 {-1e30f, 5.0f},  {NAN, 5.0f},    {INFINITY, 0.0f}};
    for (const Case& c : cases) {
        float sx = 0.0f, sy = 0.0f;
        projectPoint(5.0f, -3.0f, c.z, &sx, &sy);
        EXPECT_FLOAT_EQ(sx, c.expectedX) << "z " << c.z;
        EXPECT_FLOAT_EQ(sy, -0.6f * c.expectedX) << "z " << c.z;
    }
}

// Fifteen rows in one column: the narrowest depth gives the largest perspective offset, and turned
// by 90 degrees the chart's far rows lie behind the eye plane.
static void fillWideChart() {
    std::strcpy(chartData.columnAxisTitle, "Regions of the far north");
    std::strcpy(chartData.columnLabels[0], "North");
    chartData.columnCount = 1;
    std::strcpy(chartData.rowAxisTitle, "Quarters of the years");
    chartData.rowCount = 15;
    for (int r = 0; r < 15; ++r) {
        std::snprintf(chartData.rowLabels[r], sizeof chartData.rowLabels[r], "Quarter %d", r);
        chartData.values[r][0] = static_cast<float>(r * 7 % 40);
    }
    chartData.labelSide = SIDE_BOTH;
    std::strcpy(chartData.valuePrefix, "$");
    std::strcpy(chartData.scaleLine, ">0-40/10");
    std::strcpy(chartData.valueSuffix, "K");
}

TEST_F(ProjectionTest, ExtremeViewsStayFiniteAndOnTheDrawingArea) {
    fillWideChart();
    buildChart();
    ASSERT_GT(vertexList.count, 100);
    struct View {
        int16_t horizontal, vertical, perspective;
    } views[] = {{90, 90, 9}, {90, 0, 9}, {0, 90, 9}, {0, 0, 9}, {45, 45, 9}, {90, 90, 0}};
    for (const View& v : views) {
        setView(v.horizontal, v.vertical);
        setPerspectiveNumber(v.perspective);
        projectVertexList();
        const ProjectionBounds& b = projectionBounds;
        ASSERT_TRUE(std::isfinite(b.minX) && std::isfinite(b.maxX) && std::isfinite(b.minY) &&
                    std::isfinite(b.maxY));
        ASSERT_LE(b.minX, b.maxX);
        ASSERT_LE(b.minY, b.maxY);

        biosSetVideoMode(16);
        drawVertexList();
        int painted = 0;
        for (int row = 0; row < PC_PIXEL_HEIGHT; ++row)
            for (int x = 0; x < PC_PIXEL_WIDTH; ++x)
                if (pcPixel(0, x, row) != 0) {
                    ++painted;
                    EXPECT_LE(row, 334) << "view " << v.horizontal << "/" << v.vertical;
                }
        EXPECT_GT(painted, 0) << "view " << v.horizontal << "/" << v.vertical;
    }
}

// Every vertex of a real chart, in views all over the user's range, against the projection worked
// out here in double: each stored quantity (the offsets from the pivot, the turned point, the
// tilted point, the quotients) rounded to float once, from its whole formula.
TEST_F(ProjectionTest, EveryVertexIsTurnedAndDividedWithOneRoundingPerQuantity) {
    fillWideChart();
    buildChart();
    struct View {
        int16_t horizontal, vertical, perspective;
    } views[] = {{45, 45, 5}, {30, 18, 0}, {60, 40, 9}, {12, 5, 3}, {90, 90, 9}, {75, 80, 7}};
    for (const View& v : views) {
        setView(v.horizontal, v.vertical);
        setPerspectiveNumber(v.perspective);
        projectVertexList();
        const double hs = viewSettings.horizontalSin, hc = viewSettings.horizontalCos;
        const double vs = viewSettings.verticalSin, vc = viewSettings.verticalCos;
        const double cx = vertexList.pivot[0], cy = vertexList.pivot[1], cz = vertexList.pivot[2];
        int compared = 0, differing = 0;
        for (int i = 1; i < VERTEX_CAPACITY && vertexList.code[i] != CODE_END; ++i) {
            float dx = static_cast<float>(vertexList.x[i] - cx);
            float dy = static_cast<float>(vertexList.y[i] - cy);
            float dz = static_cast<float>(vertexList.z[i] - cz);
            // Turned about the vertical axis through the pivot, then tilted about the horizontal.
            float turnedX = static_cast<float>(cx + hc * dx - hs * dz);
            float turnedZ = static_cast<float>(cz + hs * dx + hc * dz);
            float fromPivot = static_cast<float>(turnedZ - cz);
            float tiltedY = static_cast<float>(cy + vs * fromPivot + vc * dy);
            float tiltedZ = static_cast<float>(cz + vc * fromPivot - vs * dy);
            double depth = tiltedZ - static_cast<double>(viewSettings.perspectiveOffset);
            if (!(depth > 0.0)) depth = EYE_PLANE_GUARD_DEPTH;
            float screenX = static_cast<float>(turnedX / depth);
            float screenY = static_cast<float>(tiltedY / depth);
            ++compared;
            if (vertexList.screenX[i] == screenX && vertexList.screenY[i] == screenY) continue;
            if (differing++ == 0)
                ADD_FAILURE() << "view " << v.horizontal << "/" << v.vertical << "/"
                              << v.perspective << ", vertex " << i << ": (" << vertexList.screenX[i]
                              << ", " << vertexList.screenY[i] << "), not (" << screenX << ", "
                              << screenY << ")";
        }
        EXPECT_GT(compared, 100);
        EXPECT_EQ(differing, 0) << "view " << v.horizontal << "/" << v.vertical << "/"
                                << v.perspective << ": vertices differing of " << compared;
    }
}

} // namespace
