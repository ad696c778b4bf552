// The start-up: the video start-up with its attribute sets in each start state of the machine, the
// start-up lines on page 0, the normal way out of the text phase, and the chart phase's
// calculation with its full-list and out-of-memory screens; and the start values that put every
// module of the program back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "print/printout.h"
#include "print/rasterize.h"
#include "shell/chartscreen.h"
#include "shell/mainmenu.h"
#include "shell/rotate.h"
#include "shell/startup.h"
#include "support/fixture.h"
#include "support/samples.h"
#include "textscreen/attributes.h"
#include "textscreen/hardware.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/redraw.h"
#include "view/render.h"

namespace {

struct StartCase {
    uint8_t startMode;
    uint8_t startPage;
    // The mode afterwards, and whether the start-up lines written before it survive.
    int16_t mode;
    bool linesStay;
    int16_t message, normal, highlight;
};

class InitVideoTest : public ProgramTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(InitVideoTest, TakesTheModeAndAnAttributeSet) {
    const StartCase& c = GetParam();
    start({c.startMode, c.startPage});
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

class QuitProgramTest : public ProgramTest {};

TEST_F(QuitProgramTest, ClearsTheScreenAndEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            start({7, 0});
            repeatCharAttrOn(0, 0, 0, 'K', 80, 0x70);
            repeatCharAttrOn(0, 24, 0, 'K', 80, 0x17);
            std::atexit(reportScreen);
            quitProgram();
        },
        ::testing::ExitedWithCode(0), "\\[cleared in mode 7\\]");
}

// A row of page 0 without the blanks around its text.
std::string rowTextAlone(int row) {
    std::string text = rowText(0, row);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

class ChartPhaseTest : public ProgramTest {
  protected:
    // A table of rows by columns, every value 10, with the given scale line and the given text
    // before and after every scale number.
    static void table(int rows, int columns, const char* scale, const char* around) {
        fillChartTable(rows, columns, scale, around, around);
    }

    // The view turned to the start angles, 30 and 18 degrees, once.
    static void expectStartView() {
        EXPECT_STREQ(viewSettings.horizontalText, "30");
        EXPECT_STREQ(viewSettings.verticalText, "18");
        EXPECT_STREQ(viewSettings.previousHorizontalText, "30");
        const double degree = std::acos(-1.0) / 180.0;
        EXPECT_EQ(viewSettings.horizontalCos, static_cast<float>(std::cos(-30 * degree)));
        EXPECT_EQ(viewSettings.horizontalSin, static_cast<float>(std::sin(-30 * degree)));
        EXPECT_EQ(viewSettings.verticalSin, static_cast<float>(std::sin(18 * degree)));
        EXPECT_NE(viewSettings.horizontalCos, 0.0f);
    }
};

TEST_F(ChartPhaseTest, ChartThatFitsIsBuiltQuietlyAndTurnedToTheStartView) {
    table(3, 3, ">0-40/10", "$");
    pcPushKey('x');
    const uint64_t screenBefore = pcVideoChanges();
    buildFirstChart();
    EXPECT_EQ(pcKeysQueued(), 1u);
    EXPECT_EQ(pcVideoChanges(), screenBefore);
    EXPECT_GT(vertexList.count, 2);
    EXPECT_LT(vertexList.count, VERTEX_ADD_LIMIT);
    EXPECT_EQ(vertexList.z[1], 1037.5f); // centred
    expectStartView();
}

TEST_F(ChartPhaseTest, FullListShowsItsScreenOnceAfterTheBuild) {
    table(15, 15, ">0-100/1", "WWWWWWWWWWWWWWWWWWW");
    pcPushKey(' '); // one key only: a second wait would end the test program
    buildFirstChart();
    EXPECT_EQ(pcKeysQueued(), 0u);
    EXPECT_EQ(rowTextAlone(11), "ERROR:  Not Enough Memory");
    EXPECT_EQ(rowTextAlone(13), "Try Again with smaller input file");
    EXPECT_EQ(rowTextAlone(18), "Press Any Key...");
    EXPECT_EQ(rowText(0, 11), std::string(27, ' ') + "ERROR:  Not Enough Memory");
    // The build went on to its end: the list holds what fitted, centred, and the view is set.
    EXPECT_GE(vertexList.count, VERTEX_ADD_LIMIT);
    EXPECT_EQ(vertexList.code[vertexList.count], CODE_END);
    EXPECT_EQ(vertexList.z[1], 1000.0f + 375.0f / 2);
    expectStartView();

    // The next build shows it again.
    clearScreen(7);
    pcPushKey(' ');
    buildFirstChart();
    EXPECT_EQ(pcKeysQueued(), 0u);
    EXPECT_EQ(rowTextAlone(11), "ERROR:  Not Enough Memory");
}

// A front-end that reports the screen on standard error when the program waits, then hands over
// one key.
void reportScreenAndKey() {
    for (int row : {11, 17}) std::fprintf(stderr, "[%s]\n", rowTextAlone(row).c_str());
    pcPushKey(' ');
}
PcOpenResult openNothing(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
void doNothing() {}
const PcFrontend reporter = {
    .name = "reporter", .open = openNothing, .waitInput = reportScreenAndKey, .close = doNothing};

class VertexMemoryTest : public ProgramTest {};

TEST_F(VertexMemoryTest, NoMemoryScreenEndsWithStatus55) {
    pcSetFrontend(&reporter);
    EXPECT_EXIT(failVertexListMemory(), ::testing::ExitedWithCode(55),
                "\\[ERROR:  Not Enough RAM Memory\\.\\]\n\\[Press Any Key\\.\\.\\.\\]");
}

// Each module's state, disturbed, is put back by the start values, and the screen and the machine
// are left as they are (which lets the start-up give them before the video start-up).
class StartValuesTest : public ProgramTest {};

TEST_F(StartValuesTest, PutEveryModuleBackAndLeaveTheScreen) {
    const struct {
        const char* module;
        void (*disturb)();
        bool (*atStart)();
    } modules[] = {
        {"text screen",
         [] {
             currentPage = 1;
             setBoxStyle(1);
             std::strcpy(textBuffer, "typed");
             std::strcpy(shortBuffer, "dat");
         },
         [] {
             return currentPage == 0 && boxChars[0] == 0xC9 && textBuffer[0] == '\0' &&
                    shortBuffer[0] == '\0';
         }},
        {"attribute sets", [] { useMonochromeAttributes(); },
         [] { return messageAttr == 0x17 && normalAttr == 0x07 && highlightAttr == 0x47; }},
        {"hardware set-up",
         [] {
             hardwareConfig = {VIDEO_OTHER, PRINTER_NONE, 5};
         },
         [] {
             return hardwareConfig.videoConfig == VIDEO_EGA &&
                    hardwareConfig.printerPort == PRINTER_LPT1 && hardwareConfig.spareSetting == 0;
         }},
        {"data file",
         [] {
             chartData.rowCount = 3;
             std::strcpy(chartData.headingLine, "SALES");
         },
         [] { return chartData.rowCount == 0 && chartData.headingLine[0] == '\0'; }},
        {"chart build",
         [] {
             chartWidth = 75.0f;
             scaleSteps = 4;
         },
         [] { return chartWidth == 0.0f && scaleSteps == 0; }},
        {"labels", [] { titleBaseY = 3.0f; }, [] { return titleBaseY == -15.0f; }},
        {"vertex list", [] { vertexList.count = 9; }, [] { return vertexList.count == 0; }},
        {"view", [] { viewSettings.perspectiveNumber = 4; },
         [] { return viewSettings.perspectiveNumber == 0; }},
        {"screen drawing", [] { screenScale = 2.0f; }, [] { return screenScale == 0.0f; }},
        {"chart screen",
         [] {
             hasPreviousDrawing = 1;
             currentOnPageOne = 1;
         },
         [] { return hasPreviousDrawing == 0 && currentOnPageOne == 0; }},
        {"rotation", [] { rotateBothWays = 1; }, [] { return rotateBothWays == 0; }},
        {"print",
         [] {
             printScale = 3.0f;
             printerTimeoutMs = 5;
         },
         [] { return printScale == 0.0f && printerTimeoutMs == 30000; }},
        {"main menu", [] { std::strcpy(currentFileName, "SALES.DAT"); },
         [] { return currentFileName[0] == '\0'; }},
        {"start-up", [] { videoMode = 7; }, [] { return videoMode == 0; }},
    };
    for (const auto& m : modules) m.disturb();
    repeatCharAttrOn(0, 5, 5, 'k', 1, 0x1E);
    giveStartValues();
    for (const auto& m : modules) EXPECT_TRUE(m.atStart()) << m.module;
    EXPECT_EQ(pcCellChar(0, 5, 5), 'k');
    EXPECT_EQ(pcCellAttr(0, 5, 5), 0x1E);
    EXPECT_EQ(pcVideoMode(), 3);
}

} // namespace
