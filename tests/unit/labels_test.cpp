// Lettering in the model: the four orientations, the advance and its direction, what each glyph
// costs in the vertex list, and the axis titles' fitting and panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "lettering/strokefont.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/machine.h"
#include "support/fixture.h"
#include "support/vertices.h"
#include "textscreen/screen.h"

namespace {

const double s = static_cast<float>(8.0 / 11.0);

struct Range {
    float min = 1e9f, max = -1e9f;
    void take(float v) {
        min = std::min(min, v);
        max = std::max(max, v);
    }
};

class LabelTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        allocateVertexList();
        startVertexList();
        setColor(7);
    }

    static std::vector<Vertex> letter(const char* text, int16_t orientation, float x = 0.0f,
                                      float y = 0.0f, float z = 0.0f) {
        int first = vertexList.count;
        float position[3] = {x, y, z};
        drawLabel(text, position, orientation, 2);
        return verticesFrom(first);
    }

    // The extent along one axis of the vertices of slots [first, last).
    static Range along(const std::vector<Vertex>& list, size_t first, size_t last, int axis) {
        Range range;
        for (size_t i = first; i < last; ++i)
            range.take(axis == 0 ? list[i].x : axis == 1 ? list[i].y : list[i].z);
        return range;
    }
};

TEST_F(LabelTest, UprightXReadsForwardFromTheOrigin) {
    std::vector<Vertex> list = letter("ABA", LABEL_UPRIGHT_X);
    // A takes 7 slots, B 13 (10 strokes, 3 breaks).
    ASSERT_EQ(list.size(), 7u + 13u + 7u);
    Range a = along(list, 0, 7, 0), b = along(list, 7, 20, 0), last = along(list, 20, 27, 0);
    EXPECT_FLOAT_EQ(a.min, 0.0f);
    EXPECT_FLOAT_EQ(a.max, 8 * s);
    EXPECT_FLOAT_EQ(b.min, 11 * s);
    EXPECT_FLOAT_EQ(b.max, 19 * s);
    EXPECT_FLOAT_EQ(last.min, 22 * s); // the origin after AB
    EXPECT_FLOAT_EQ(along(list, 0, 27, 1).max, 10 * s);
    for (const Vertex& v : list) {
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.code, CODE_LINE);
    }
    EXPECT_EQ(list[0].pen, PEN_UP);
    EXPECT_EQ(list[1].pen, 7);
}

TEST_F(LabelTest, UprightZReadsBackwardToTheOrigin) {
    std::vector<Vertex> list = letter("AB", LABEL_UPRIGHT_Z, 4.0f, 0.0f, 0.0f);
    ASSERT_EQ(list.size(), 13u + 7u);
    Range b = along(list, 0, 13, 2), a = along(list, 13, 20, 2);
    EXPECT_FLOAT_EQ(b.min, -11 * s);
    EXPECT_FLOAT_EQ(b.max, -3 * s);
    EXPECT_FLOAT_EQ(a.min, -22 * s);
    EXPECT_FLOAT_EQ(a.max, -14 * s);
    for (const Vertex& v : list) EXPECT_EQ(v.x, 4.0f);
}

TEST_F(LabelTest, FlatOrientationsLieInTheFloorPlane) {
    std::vector<Vertex> flatX = letter("A", LABEL_FLAT_X, 0.0f, -18.0f, 900.0f);
    EXPECT_FLOAT_EQ(along(flatX, 0, 7, 0).max, 8 * s);
    EXPECT_FLOAT_EQ(along(flatX, 0, 7, 2).min, 900.0f);
    EXPECT_FLOAT_EQ(along(flatX, 0, 7, 2).max, 900 + 10 * s);
    for (const Vertex& v : flatX) EXPECT_EQ(v.y, -18.0f);

    // Glyph up is -x: the baseline 11*s*s beyond the origin, the capitals' top 10*s nearer.
    std::vector<Vertex> flatZ = letter("A", LABEL_FLAT_Z, 50.0f, -18.0f, 900.0f);
    EXPECT_FLOAT_EQ(along(flatZ, 0, 7, 0).max, 50 + 11 * s * s);
    EXPECT_FLOAT_EQ(along(flatZ, 0, 7, 0).min, 50 + (11 * s - 10) * s);
    EXPECT_FLOAT_EQ(along(flatZ, 0, 7, 2).min, 900 - 11 * s);
    EXPECT_FLOAT_EQ(along(flatZ, 0, 7, 2).max, 900 - 3 * s);
    for (const Vertex& v : flatZ) EXPECT_EQ(v.y, -18.0f);
}

TEST_F(LabelTest, SlotsPerGlyphFollowTheChainBreaks) {
    EXPECT_EQ(letter("O", LABEL_UPRIGHT_X).size(), 9u);
    EXPECT_EQ(letter("A", LABEL_UPRIGHT_X).size(), 7u);
    // The dot is a zero-length stroke: still a pen-up and one vertex at the same point.
    std::vector<Vertex> mark = letter("!", LABEL_UPRIGHT_X);
    ASSERT_EQ(mark.size(), 4u);
    EXPECT_EQ(mark[2], (Vertex{mark[3].x, mark[3].y, mark[3].z, CODE_LINE, PEN_UP}));
}

TEST_F(LabelTest, NothingDrawnForSpacesControlsAndUnknownOrientations) {
    EXPECT_TRUE(letter("", LABEL_UPRIGHT_X).empty());
    EXPECT_TRUE(letter("  \t\x7f\x80", LABEL_FLAT_Z).empty());
    EXPECT_TRUE(letter("AB", 4).empty());
    EXPECT_TRUE(letter("AB", -1).empty());
    // A space moves the origin 10 units; the letter spacing is not added to it.
    std::vector<Vertex> spaced = letter(" \tA", LABEL_UPRIGHT_X);
    EXPECT_FLOAT_EQ(along(spaced, 0, spaced.size(), 0).min, 10 * s);
}

TEST_F(LabelTest, LowerCaseGivesTheCapitalsVertices) {
    for (int16_t orientation = 0; orientation < 4; ++orientation) {
        std::vector<Vertex> lower = letter("sales q1 {x}", orientation, 3.0f, 4.0f, 5.0f);
        std::vector<Vertex> upper = letter("SALES Q1 {X}", orientation, 3.0f, 4.0f, 5.0f);
        EXPECT_EQ(lower, upper) << orientation;
    }
}

class AxisTitleTest : public LabelTest {
  protected:
    // Sizes of a chart of rows by columns, titles as given; returns the vertices of the titles.
    static std::vector<Vertex> titles(int rows, int columns, const char* columnTitle,
                                      const char* rowTitle) {
        std::strcpy(chartData.columnAxisTitle, columnTitle);
        std::strcpy(chartData.rowAxisTitle, rowTitle);
        int first = vertexList.count;
        drawAxisTitles(25.0f * rows, 25.0f * columns);
        return verticesFrom(first);
    }

    // Four corners of a panel from slot at: the first a pen-up vertex, all coded as a panel.
    static void expectPanel(const std::vector<Vertex>& list, size_t at,
                            const float (&corners)[4][3]) {
        ASSERT_GE(list.size(), at + 4);
        for (size_t k = 0; k < 4; ++k) {
            const float* p = corners[k];
            Vertex expected{p[0], p[1], p[2], CODE_PANEL, k == 0 ? PEN_UP : int16_t{7}};
            EXPECT_EQ(list[at + k], expected) << k;
        }
    }
};

TEST_F(AxisTitleTest, EmptyTitlesGiveBarePanelsOfTheMargin) {
    std::vector<Vertex> list = titles(3, 3, "", "");
    ASSERT_EQ(list.size(), 8u);
    expectPanel(list, 0,
                {{75, -15, 959.5f}, {75, -3, 959.5f}, {75, -3, 965.5f}, {75, -15, 965.5f}});
    expectPanel(list, 4,
                {{34.5f, -15, 925}, {34.5f, -3, 925}, {40.5f, -3, 925}, {40.5f, -15, 925}});
}

TEST_F(AxisTitleTest, OneColumnKeepsTheGlyphThatReachesTheLimit) {
    const double a = 9 * s + 2;
    // "A" fits the 15.0 limit of one column: the panel measures it and its margin.
    std::vector<Vertex> list = titles(3, 1, "A", "");
    EXPECT_STREQ(chartData.columnAxisTitle, "A");
    EXPECT_NEAR(list[2].z - list[1].z, 6 + a, 1e-4);
    EXPECT_NEAR(list[1].z, 1000 - (25 + 6 + a) / 2, 1e-4);
    // The text ends a gap before the panel's far end, its baseline 2 above the title base.
    Range textZ = along(list, 4, 11, 2);
    EXPECT_NEAR(textZ.max, list[2].z - 2 - 3 * s, 1e-4);
    EXPECT_FLOAT_EQ(along(list, 4, 11, 1).min, -13.0f);

    // "AB" reaches the limit at B and keeps both; "ABC" loses the C.
    startVertexList();
    list = titles(3, 1, "AB", "");
    EXPECT_STREQ(chartData.columnAxisTitle, "AB");
    EXPECT_NEAR(list[2].z - list[1].z, 6 + 2 * a, 1e-4);
    startVertexList();
    titles(3, 1, "ABC", "");
    EXPECT_STREQ(chartData.columnAxisTitle, "AB");
}

TEST_F(AxisTitleTest, CutRowTitlePanelLeavesOutItsLastGlyph) {
    const double a = 9 * s + 2;
    std::vector<Vertex> list = titles(1, 3, "", "ABC");
    EXPECT_STREQ(chartData.rowAxisTitle, "AB");
    Vertex left = list[5], right = list[6];
    EXPECT_NEAR(right.x - left.x, 6 + a, 1e-4);
    EXPECT_NEAR(left.x, (25 - (6 + a)) / 2, 1e-4);
    // The text starts 5 units right of the panel's left edge.
    EXPECT_NEAR(along(list, 8, list.size(), 0).min, left.x + 5, 1e-4);
    for (size_t i = 8; i < list.size(); ++i) EXPECT_EQ(list[i].z, 925.0f);
}

TEST_F(AxisTitleTest, TitlesThatFitStayWhole) {
    titles(10, 10, "Regions of the Sales", "Quarter 1986");
    EXPECT_STREQ(chartData.columnAxisTitle, "Regions of the Sales");
    EXPECT_STREQ(chartData.rowAxisTitle, "Quarter 1986");
    EXPECT_EQ(letterScale, static_cast<float>(8.0 / 11.0));
}

} // namespace
