// Charts at the edges of the drawing rules, drawn by the real binary with --render and compared
// pixel for pixel with committed pictures: a chart that fills the vertex list in the middle of a
// face, and wide-angle views whose nearest vertices lie close to the eye plane.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/picture.h"
#include "support/run.h"

namespace {

// Fifteen rows of fifteen bars with row labels of the longest kind and a six-letter prefix on both
// scales: the list fills after the first corners of a bar's face, so the chart ends with a face
// cut short.
std::string fullListFile() {
    std::string text = "FULL LIST\r\nTHE COLUMNS";
    char field[32];
    for (int c = 0; c < 15; ++c) {
        std::snprintf(field, sizeof field, "  COLUMN %02d", c + 1);
        text += field;
    }
    text += "\r\nTHE ROWS OF THE TABLE\r\n";
    for (int r = 0; r < 15; ++r) {
        std::snprintf(field, sizeof field, "ROW LABEL NUMBER %02d", r + 1);
        text += field;
        for (int c = 0; c < 15; ++c) text += "  " + std::to_string((r * 7 + c * 11) % 100);
        text += "\r\n";
    }
    return text + "\r\nspare\r\nBoth\r\nWWWWWW\r\n>0-100/20\r\nTHOUSANDS\r\n";
}

// One column of fifteen rows: the shallowest chart, so perspective 9 brings the eye plane nearest.
const char* const ONE_COLUMN_FILE = "ONE COLUMN\r\nRegions of the far north  North\r\n"
                                    "Quarters of the years\r\n"
                                    "Quarter 0  0\r\nQuarter 1  7\r\nQuarter 2  14\r\n"
                                    "Quarter 3  21\r\nQuarter 4  28\r\nQuarter 5  35\r\n"
                                    "Quarter 6  2\r\nQuarter 7  9\r\nQuarter 8  16\r\n"
                                    "Quarter 9  23\r\nQuarter 10  30\r\nQuarter 11  37\r\n"
                                    "Quarter 12  4\r\nQuarter 13  11\r\nQuarter 14  18\r\n"
                                    "\r\nspare\r\nBoth\r\n$\r\n>0-40/10\r\nK\r\n";

// The cut face is not drawn: no wedge from its two stored corners towards the middle of the
// chart, where the never-projected slots after the end marker would put its other corners.
TEST(DrawingRules, ChartThatFillsTheListInsideAFace) {
    TempDir dir;
    writeFile(dir, "FULL.DAT", fullListFile());
    RunResult run = runKalvo(dir, {"--render", "FULL.DAT", "--png", "full.png"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    expectMatchesGolden(readShotPng(dir.file("full.png")), "full_list_cut_face");
}

struct NearView {
    const char* file; // an example, or "ONE.DAT" for the one-column chart
    const char* view;
    const char* golden;
};

// The sample at 64, 5 and 9, whose nearest vertex stays far in front of the eye plane; the one
// column at 12, 5 and 9, where two vertices lie 0.76 in front of it and are divided by that depth
// (nothing lies at or behind it), which draws the rest of the chart smaller than a divisor of 1
// would.
TEST(DrawingRules, WideAngleViewsNearTheEyePlane) {
    const NearView views[] = {
        {"SALES.DAT", "64,5,9", "view_sales_h64_v5_p9"},
        {"ONE.DAT", "12,5,9", "view_one_column_h12_v5_p9"},
    };
    for (const NearView& v : views) {
        SCOPED_TRACE(v.golden);
        TempDir dir;
        if (std::string(v.file) == "ONE.DAT")
            writeFile(dir, v.file, ONE_COLUMN_FILE);
        else
            copyExample(dir, v.file);
        RunResult run = runKalvo(dir, {"--render", v.file, "--png", "view.png", "--view", v.view});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        expectMatchesGolden(readShotPng(dir.file("view.png")), v.golden);
    }
}

} // namespace
