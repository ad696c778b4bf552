// The first drawing of a chart, from the main menu through file retrieval to the chart screen, run
// on the real binary headless and compared pixel for pixel with committed pictures: the sample
// file, a decimal scale, a single bar, and a table with a prefix but no suffix.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/picture.h"
#include "support/run.h"

namespace {

struct FirstPicture {
    const char* file; // in examples/
    const char* keys; // the name and extension as typed in the retrieval fields
    const char* golden;
};

void PrintTo(const FirstPicture& c, std::ostream* os) {
    *os << c.file;
}

class FirstPictureTest : public ::testing::TestWithParam<FirstPicture> {};

TEST_P(FirstPictureTest, MatchesTheCommittedPicture) {
    const FirstPicture& c = GetParam();
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    copyExample(dir, c.file);
    // Retrieve a File, Retrieve a Data File, the name and the extension; the shot is taken at the
    // chart screen's first key wait, and the script then runs out.
    std::string keys = std::string("<Enter><Enter>") + c.keys + "<shot chart>";
    RunResult run = runKalvo(dir, {"--headless", "--keys", keys});
    EXPECT_EQ(run.status, 3) << run.stderrText;

    Picture chart = readShotPng(dir.file("chart.png"));
    ASSERT_EQ(chart.width, 640);
    // The drawing stops at pixel row 334; row 335 lies between it and the command line's cells.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(chart.at(x, 335), 0) << "column " << x;
    expectMatchesGolden(chart, c.golden);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FirstPictureTest,
    ::testing::Values(FirstPicture{"SALES.DAT", "SALES<Enter>DAT", "first_picture_sales"},
                      FirstPicture{"DECIMAL.DAT", "DECIMAL<Enter>DAT", "first_picture_decimal"},
                      FirstPicture{"SINGLE.DAT", "SINGLE<Enter>DAT", "first_picture_single"},
                      FirstPicture{"BUDGET.DAT", "BUDGET<Enter>DAT", "first_picture_budget"},
                      FirstPicture{"GRID14.DAT", "GRID14<Enter>DAT", "first_picture_grid14"}),
    [](const ::testing::TestParamInfo<FirstPicture>& info) {
        return std::string(info.param.golden).substr(sizeof "first_picture_" - 1);
    });

} // namespace
