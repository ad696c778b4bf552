// The chart build: sizes and scale steps, the grid and its labels on the chosen sides, the floor
// with its separators and labels, the bars from their positions, the centring on the pivot, and
// charts at the edges (one cell, 15 by 15, scales it cannot divide, a full vertex list).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "lettering/strokefont.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "support/fixture.h"
#include "support/samples.h"
#include "support/vertices.h"
#include "view/projection.h"

namespace {

class ChartTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        allocateVertexList();
    }

    // A table of rows by columns with the given scale line, titles and labels as in the sales
    // example, every value 10.
    static void table(int rows, int columns, const char* scale, const char* prefix = "$",
                      const char* suffix = "K") {
        fillChartTable(rows, columns, scale, prefix, suffix);
    }

    // The sales example: 3 by 3, 0 to 40 in steps of 10, both sides.
    static void salesFigures() {
        table(3, 3, ">0-40/10");
        const char* columns[3] = {"East", "West", "North"};
        const float values[3][3] = {{10, 20.5f, 30}, {15, 25, 35}, {12, 22, 32}};
        for (int c = 0; c < 3; ++c) std::strcpy(chartData.columnLabels[c], columns[c]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) chartData.values[r][c] = values[r][c];
    }

    // The frame, floor, grid, labels and bars as built, before centring.
    static std::vector<Vertex> buildUncentred() {
        buildFrameAndScale();
        buildBars();
        return verticesFrom(0);
    }

    // The vertices that one label gives on its own (from a fresh list, so they start with a
    // pen-up vertex as they do inside the chart).
    static std::vector<Vertex> labelAlone(const char* text, float x, float y, float z,
                                          int16_t orientation) {
        startVertexList();
        setColor(7);
        float position[3] = {x, y, z};
        drawLabel(text, position, orientation, 2);
        return verticesFrom(2);
    }

    // Where a run of vertices appears in a list, or -1.
    static long find(const std::vector<Vertex>& list, const std::vector<Vertex>& part) {
        auto at = std::search(list.begin(), list.end(), part.begin(), part.end());
        return at == list.end() ? -1 : at - list.begin();
    }

    // The heights of the grid lines: polylines (0, y, front), (0, y, back), (width, y, back).
    static std::vector<float> gridHeights(const std::vector<Vertex>& list) {
        std::vector<float> heights;
        float front = 1000.0f - chartDepth;
        for (size_t i = 0; i + 2 < list.size(); ++i) {
            const Vertex &a = list[i], &b = list[i + 1], &c = list[i + 2];
            if (a.pen == PEN_UP && a.x == 0 && a.z == front && b.x == 0 && b.z == 1000 &&
                c.x == chartWidth && c.z == 1000 && a.y == b.y && b.y == c.y && a.y > 0)
                heights.push_back(a.y);
        }
        return heights;
    }

    static int barCount(const std::vector<Vertex>& list) {
        // Only the fronts of bars are drawn in colour 4, three vertices each.
        return static_cast<int>(std::count_if(list.begin(), list.end(),
                                              [](const Vertex& v) { return v.pen == 4; })) /
               3;
    }

    static std::vector<Vertex> topFace(float x0, float xl, float h, float z0, float zk) {
        return {{x0, h, z0, CODE_FACE, PEN_UP},
                {xl, h, z0, CODE_FACE, 12},
                {xl, h, zk, CODE_FACE, 12},
                {x0, h, zk, CODE_FACE, 12}};
    }
};

TEST_F(ChartTest, SalesFiguresSizesGridAndBar) {
    salesFigures();
    std::vector<Vertex> list = buildUncentred();
    EXPECT_EQ(chartWidth, 75.0f);
    EXPECT_EQ(chartDepth, 75.0f);
    EXPECT_EQ(scaleSteps, 4);
    EXPECT_EQ(chartHeight, 100.0f);
    EXPECT_EQ(gridHeights(list), (std::vector<float>{25, 50, 75}));
    // Row 1, column 2 (35): x 31 to 44, z 931 to 944, 87.5 high.
    EXPECT_GE(find(list, topFace(44, 31, 87.5f, 931, 944)), 0);
    EXPECT_EQ(barCount(list), 9);
    EXPECT_EQ(list.back().code, CODE_LINE);
    EXPECT_EQ(vertexList.code[vertexList.count], CODE_END);
}

TEST_F(ChartTest, ScaleLabelsRightThenLeftAtEachHeightBottomThenTop) {
    salesFigures();
    std::vector<Vertex> list = buildUncentred();
    struct Expected {
        const char* text;
        float y;
    };
    const Expected labels[] = {
        {"$ 10 K", 21}, {"$ 20 K", 46}, {"$ 30 K", 71}, {"$ 0 K", -4}, {"$ 40 K", 96}};
    long last = -1;
    for (const Expected& label : labels) {
        long right = find(list, labelAlone(label.text, 78, label.y, 1000, LABEL_UPRIGHT_X));
        long left = find(list, labelAlone(label.text, 0, label.y, 922, LABEL_UPRIGHT_Z));
        EXPECT_GT(right, last) << label.text;
        EXPECT_GT(left, right) << label.text;
        last = left;
    }
}

TEST_F(ChartTest, FloorSeparatorsAndLabels) {
    salesFigures();
    std::vector<Vertex> list = buildUncentred();
    std::vector<Vertex> separator = {
        {0, 0, 975, CODE_LINE, PEN_UP}, {75, 0, 975, CODE_LINE, 7}, {75, -18, 975, CODE_LINE, 7}};
    EXPECT_GE(find(list, separator), 0);
    EXPECT_GE(find(list, labelAlone("East", 78, -18, 983.5f, LABEL_FLAT_X)), 0);
    EXPECT_GE(find(list, labelAlone("North", 78, -18, 933.5f, LABEL_FLAT_X)), 0);
    EXPECT_GE(find(list, labelAlone("Q1", 10.5f, -18, 922, LABEL_FLAT_Z)), 0);
    EXPECT_GE(find(list, labelAlone("Q3", 60.5f, -18, 922, LABEL_FLAT_Z)), 0);
}

TEST_F(ChartTest, ScaleStepsHeightsAndGridEnds) {
    struct Case {
        const char* scale;
        int steps;
        float height;
        size_t lines;
        float lastLine;
    };
    const Case cases[] = {
        {">0-100/10", 10, 160, 9, 144}, {">0-100/1", 15, 240, 99, 237.6f},
        {">0-40/10", 4, 100, 3, 75},    {">0-45/10", 5, 100, 4, 100 * 40 / 45.0f},
        {">0-2.50/0.5", 5, 100, 4, 80},
    };
    for (const Case& c : cases) {
        SetUp();
        table(2, 2, c.scale, "", "");
        std::vector<Vertex> list = buildUncentred();
        std::vector<float> heights = gridHeights(list);
        EXPECT_EQ(scaleSteps, c.steps) << c.scale;
        EXPECT_EQ(chartHeight, c.height) << c.scale;
        ASSERT_EQ(heights.size(), c.lines) << c.scale;
        EXPECT_NEAR(heights.back(), c.lastLine, 1e-3) << c.scale;
    }
}

TEST_F(ChartTest, NumberTextRoundsHalfAwayAndEmptyAffixesLeaveNoBlanks) {
    // 0.25 and 0.75 with one decimal: exact halves, rounded up; no whole part when it is 0.
    table(1, 1, ">0-1.0/0.25", "", "");
    std::vector<Vertex> list = buildUncentred();
    const char* texts[] = {".3", ".5", ".8"};
    for (int k = 0; k < 3; ++k) {
        float y = 25.0f * (k + 1) - 4;
        EXPECT_GE(find(list, labelAlone(texts[k], 28, y, 1000, LABEL_UPRIGHT_X)), 0) << texts[k];
    }
    EXPECT_GE(find(list, labelAlone("1.0", 28, 96, 1000, LABEL_UPRIGHT_X)), 0);

    SetUp();
    table(1, 1, ">0-2.50/0.5", "", "%");
    list = buildUncentred();
    EXPECT_GE(find(list, labelAlone(".50 %", 28, 16, 1000, LABEL_UPRIGHT_X)), 0);
    EXPECT_GE(find(list, labelAlone("2.00 %", 28, 76, 1000, LABEL_UPRIGHT_X)), 0);

    // Whole numbers of 16 and 17 digits, within and beyond the integers that a double holds
    // exactly: all the digits of the single-precision value of the one grid line.
    const std::pair<const char*, const char*> large[] = {
        {">0-8e15/4e15", "3999999947964416"},
        {">0-2e16/1e16", "10000000272564224"},
    };
    for (auto [scale, text] : large) {
        SetUp();
        table(1, 1, scale, "", "");
        list = buildUncentred();
        EXPECT_GE(find(list, labelAlone(text, 28, 46, 1000, LABEL_UPRIGHT_X)), 0) << scale;
    }
}

TEST_F(ChartTest, LongAffixesAreLetteredWhole) {
    table(1, 1, ">0-40/10", "Thousands of Dollar", "Units Sold per Year");
    std::vector<Vertex> list = buildUncentred();
    EXPECT_GE(find(list, labelAlone("Thousands of Dollar 30 Units Sold per Year", 28, 71, 1000,
                                    LABEL_UPRIGHT_X)),
              0);
}

TEST_F(ChartTest, LabelSideChoosesTheSides) {
    table(1, 1, ">0-40/10");
    chartData.labelSide = SIDE_LEFT;
    std::vector<Vertex> list = buildUncentred();
    EXPECT_LT(find(list, labelAlone("$ 10 K", 28, 21, 1000, LABEL_UPRIGHT_X)), 0);
    EXPECT_GE(find(list, labelAlone("$ 10 K", 0, 21, 972, LABEL_UPRIGHT_Z)), 0);
    SetUp();
    table(1, 1, ">0-40/10");
    chartData.labelSide = SIDE_RIGHT;
    list = buildUncentred();
    EXPECT_GE(find(list, labelAlone("$ 10 K", 28, 21, 1000, LABEL_UPRIGHT_X)), 0);
    EXPECT_LT(find(list, labelAlone("$ 10 K", 0, 21, 972, LABEL_UPRIGHT_Z)), 0);
}

TEST_F(ChartTest, OneRowOneColumnHasOneBarAndNoSeparators) {
    table(1, 1, ">0-40/10");
    chartData.values[0][0] = 0.0f;
    std::vector<Vertex> list = buildUncentred();
    EXPECT_EQ(barCount(list), 1);
    EXPECT_GE(find(list, topFace(19, 6, 0, 981, 994)), 0);
    // A flat bar takes 24 slots, the last stroke starting on the last stored vertex.
    int before = vertexList.count;
    buildBars();
    EXPECT_EQ(vertexList.count - before, 24);
    for (const Vertex& v : list) {
        if (v.pen != PEN_UP || v.y != 0) continue;
        EXPECT_FALSE(v.x == 0 && v.z > 975 && v.z < 1000) << "column separator at " << v.z;
        EXPECT_FALSE(v.z == 1000 && v.x > 0 && v.x < 25) << "row separator at " << v.x;
    }
}

TEST_F(ChartTest, FifteenRowsAndColumnsShowEveryBar) {
    table(15, 15, ">0-40/10");
    chartData.values[14][14] = 20.0f;
    std::vector<Vertex> list = buildUncentred();
    EXPECT_EQ(barCount(list), 225);
    EXPECT_GE(find(list, topFace(369, 356, 50, 631, 644)), 0);
    EXPECT_LE(vertexList.count, VERTEX_ADD_LIMIT);
}

TEST_F(ChartTest, ScalesWithoutStepOrRangeGiveAFlatChartWithoutGrid) {
    for (const char* scale : {">0-40/0", ">0-0/10", ">40-40/10", ">0-40/-5"}) {
        SetUp();
        table(2, 2, scale);
        std::vector<Vertex> list = buildUncentred();
        EXPECT_EQ(scaleSteps, 0) << scale;
        EXPECT_EQ(chartHeight, 100.0f) << scale;
        EXPECT_TRUE(gridHeights(list).empty()) << scale;
        EXPECT_GE(find(list, topFace(19, 6, 0, 956, 969)), 0) << scale;
        for (const Vertex& v : list) ASSERT_TRUE(v.y == v.y && v.x == v.x && v.z == v.z);
    }
}

TEST_F(ChartTest, NonZeroMinimumStandsOnTheFloor) {
    table(1, 2, ">20-40/5");
    chartData.values[0][0] = 30.0f;
    chartData.values[0][1] = 10.0f;
    std::vector<Vertex> list = buildUncentred();
    EXPECT_EQ(scaleSteps, 4);
    EXPECT_EQ(gridHeights(list), (std::vector<float>{25, 50, 75}));
    EXPECT_GE(find(list, labelAlone("$ 25 K", 28, 21, 1000, LABEL_UPRIGHT_X)), 0);
    EXPECT_GE(find(list, labelAlone("$ 20 K", 28, -4, 1000, LABEL_UPRIGHT_X)), 0);
    EXPECT_GE(find(list, topFace(19, 6, 50, 981, 994)), 0); // 30 halfway up
    EXPECT_GE(find(list, topFace(19, 6, 0, 956, 969)), 0);  // below the minimum: flat
}

TEST_F(ChartTest, BuildCentresOnThePivotAndLeavesTheView) {
    salesFigures();
    EXPECT_EQ(buildChart(), 0);
    EXPECT_EQ(vertexList.x[0], 0.0f);
    EXPECT_EQ(vertexList.z[0], 1000.0f);
    // Vertex 1, the back wall's lower left corner, moves by half the chart's sizes.
    EXPECT_EQ(vertexList.x[1], -37.5f);
    EXPECT_EQ(vertexList.y[1], -50.0f);
    EXPECT_EQ(vertexList.z[1], 1037.5f);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (int i = 1; i <= 11; ++i) { // the two walls and the floor's edges
        minX = std::min(minX, vertexList.x[i]);
        maxX = std::max(maxX, vertexList.x[i]);
        minZ = std::min(minZ, vertexList.z[i]);
        maxZ = std::max(maxZ, vertexList.z[i]);
    }
    EXPECT_EQ(minX, -37.5f);
    EXPECT_EQ(maxX, 37.5f);
    EXPECT_EQ(minZ, 962.5f);
    EXPECT_EQ(maxZ, 1037.5f);
    EXPECT_EQ(vertexList.y[2], 50.0f);
    EXPECT_EQ(vertexList.code[vertexList.count], CODE_END);
    // The chart phase turns the view to the start angles, not the build.
    EXPECT_EQ(viewSettings.horizontalCos, 0.0f);
    EXPECT_EQ(viewSettings.verticalCos, 0.0f);
}

TEST_F(ChartTest, FullListIsReportedAndTheBuildFinishes) {
    table(15, 15, ">0-100/1", "WWWWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWWWWW");
    pcPushKey(' '); // stays queued: the build shows nothing and waits for nothing
    EXPECT_EQ(buildChart(), ADD_VERTEX_REFUSED);
    EXPECT_EQ(pcKeysQueued(), 1u);
    EXPECT_GE(vertexList.count, VERTEX_ADD_LIMIT);
    EXPECT_LE(vertexList.count, VERTEX_ADD_LIMIT + 2);
    EXPECT_EQ(vertexList.code[vertexList.count], CODE_END);
    EXPECT_EQ(vertexList.z[1], 1000.0f + 375.0f / 2); // centred all the same
}

} // namespace
