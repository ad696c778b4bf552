// The start-up: the video start-up with its attribute sets in each start state of the machine, the
// start-up lines on page 0, and the normal way out of the text phase.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/video.h"
#include "shell/screen.h"
#include "shell/startup.h"

namespace {

struct StartCase {
    uint8_t startMode;
    uint8_t startPage;
    // The mode afterwards, and whether the start-up lines written before it survive.
    int16_t mode;
    bool linesStay;
    int16_t message, normal, highlight;
};

class InitVideoTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(InitVideoTest, TakesTheModeAndAnAttributeSet) {
    const StartCase& c = GetParam();
    pcReset({c.startMode, c.startPage});
    screenStartValues();
    currentPage = 5;
    showStartupLines();
    initVideo();

    EXPECT_EQ(pcDisplayedPage(), 0);
    EXPECT_EQ(currentPage, 0);
    EXPECT_EQ(videoMode, c.mode);
    EXPECT_EQ(pcVideoMode(), c.mode);
    EXPECT_EQ(messageAttr, c.message);
    EXPECT_EQ(normalAttr, c.normal);
    EXPECT_EQ(highlightAttr, c.highlight);

    if (c.linesStay) {
        for (int column = 0; column < 16; ++column) {
            EXPECT_EQ(pcCellChar(0, 0, column), ' ');
            EXPECT_EQ(pcCellChar(0, 2, column), ' ');
        }
        std::string row1;
        for (int column = 0; column < 16; ++column)
            row1 += static_cast<char>(pcCellChar(0, 1, column));
        EXPECT_EQ(row1, "Please Wait...  ");
    } else {
        EXPECT_EQ(pcCellChar(0, 1, 0), ' ');
        EXPECT_EQ(pcCellChar(0, 1, 7), ' ');
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartStates, InitVideoTest,
    ::testing::Values(
        StartCase{3, 0, 3, true, 0x17, 0x07, 0x47}, StartCase{7, 0, 7, true, 0x70, 0x07, 0x70},
        StartCase{15, 0, 15, true, 0x70, 0x07, 0x70}, StartCase{16, 0, 2, false, 0x17, 0x07, 0x47},
        // Shown page 1 at start: page 0, where the lines went, is shown instead.
        StartCase{3, 1, 3, true, 0x17, 0x07, 0x47}, StartCase{7, 1, 7, true, 0x70, 0x07, 0x70}));

bool screenClearedGrey() {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            if (pcCellChar(0, row, column) != ' ' || pcCellAttr(0, row, column) != 0x07)
                return false;
    return true;
}

void reportScreen() {
    std::fprintf(stderr, "[%s in mode %d]", screenClearedGrey() ? "cleared" : "not cleared",
                 pcVideoMode());
}

TEST(QuitProgramTest, ClearsTheScreenAndEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            pcReset({7, 0});
            screenStartValues();
            repeatCharAttrOn(0, 0, 0, 'K', 80, 0x70);
            repeatCharAttrOn(0, 24, 0, 'K', 80, 0x17);
            std::atexit(reportScreen);
            quitProgram();
        },
        ::testing::ExitedWithCode(0), "\\[cleared in mode 7\\]");
}

} // namespace
