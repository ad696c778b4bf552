// The chart screen: the redraw onto the other page with the captions of the old one, TAB to the
// previous drawing, the perspective prompt, the simple commands of the command loop and its ends.
#include <cstdlib>
#include <regex>

#include "chartscreen_fixture.h"

using namespace chartscreen_test;

namespace {

// The command row that the loop tests expect at each key while no older drawing exists; the S
// entry is spelled out and TAB is not offered. It also returns unchanged after a TAB, print or
// save that made no new drawing.
const char* const FIRST_LINE = "1=Print  2=Rotate  3=Perspective  4=Save  5=Quit  S=Current "
                               "Drawing Statistics";
// The command row once a redraw has left an older drawing on the other page. S is shortened to
// "stats" and TAB is added.
const char* const LATER_LINE = "1=Print  2=Rotate  3=Perspective  4=Save  5=Quit  S=stats "
                               "TAB=Previous Drawing";

// What the person saw at each key of a death test, as the typist writes it on standard error.
std::string looksPattern(const std::vector<Look>& expected) {
    // The looks are joined with nothing between them, so the match fails if the program waits for
    // a key once more in the middle of the run. The "[page:row]" form has to stay the same as the
    // one noteLook prints.
    std::string pattern;
    for (const Look& look : expected) {
        std::string text = "[" + std::to_string(look.page) + ":" + look.row24 + "]";
        // Captions hold characters that mean something in a regular expression, such as the dot
        // and the brackets, so each gets a backslash: "pers#=0." becomes "pers#=0\.". In the
        // replacement text, $& stands for the character matched.
        pattern += std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    }
    return pattern;
}

// Written on standard error when the program ends: the mode and whether the page on display is
// blank in attribute 7 everywhere, then its first rows.
void dumpScreenAtExit() {
    // The tests register this with atexit inside the death-test statement, so it runs only in the
    // child process and sees the screen as the program left it.
    int page = pcDisplayedPage();
    bool blank7 = true;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            blank7 = blank7 && pcCellChar(page, row, column) == ' ' &&
                     pcCellAttr(page, row, column) == 7;
    std::fprintf(stderr, "{mode %d, %s}", pcVideoMode(), blank7 ? "blank in 7" : "not blank");
    // A blank row prints as "{}", which lets a pattern tell on which row a message stands.
    for (int row = 0; row < 4; ++row) std::fprintf(stderr, "{%s}", rowText(page, row).c_str());
}

TEST_F(ChartScreenTest, PrepareRedrawBlanksTheOtherPageOnly) {
    // Page 1 is filled with colour 5 and given a line of text first, so that blanking has both
    // pixels and characters to remove.
    for (int y = 0; y < PC_PIXEL_HEIGHT; ++y)
        for (int x = 0; x < PC_PIXEL_WIDTH; ++x) biosWritePixel(1, x, y, 5);
    writeTextAttrOn(1, 3, 0, "old text", 4);
    PagePixels shown = pagePixels(0);

    prepareRedraw();

    EXPECT_EQ(paintedPixels(1), 0);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(rowText(1, row), "") << "row " << row;
    EXPECT_EQ(pcPixel(1, 639, 349), 0);
    EXPECT_EQ(rowText(0, COMMAND_ROW), "Please Wait...");
    EXPECT_EQ(pcCellAttr(0, 24, 0), 4);
    // Only the lines above the command row are compared, because "Please Wait..." has just been
    // written beneath them.
    for (int y = 0; y < 335; ++y)
        for (int x = 0; x < PC_PIXEL_WIDTH; ++x)
            ASSERT_EQ(pcPixel(0, x, y), shown[y * PC_PIXEL_WIDTH + x]) << x << "," << y;
    // Preparing does not switch pages: the old drawing stays on display while the new one is made.
    EXPECT_EQ(currentPage, 0);
    EXPECT_EQ(pcDisplayedPage(), 0);
}

// One step of a redraw sequence: the keys typed ahead, the command that consumes them, the page
// where the new drawing must appear and the caption that the replaced drawing must then carry.
struct Redraw {
    const char* keys;
    int16_t (*command)();
    int newPage;
    const char* oldCaption;
};

// Runs the steps on one screen without resetting it, so each step starts from the page and view
// that the step before it left.
void runRedraws(const std::vector<Redraw>& redraws) {
    for (size_t step = 0; step < redraws.size(); ++step) {
        const Redraw& redraw = redraws[step];
        SCOPED_TRACE("redraw " + std::to_string(step + 1) + ", keys " + redraw.keys);
        int oldPage = 1 - redraw.newPage;
        // With two pages, the old one is 1 minus the new one. A mismatch here ends the run, since
        // the later checks would compare the wrong pages.
        ASSERT_EQ(currentPage, oldPage);
        PagePixels old = pagePixels(oldPage);
        type(redraw.keys);

        // The redraw commands return 1 after drawing; leaving the perspective prompt with Escape
        // returns -1 instead.
        EXPECT_EQ(redraw.command(), 1);

        EXPECT_TRUE(script.empty());
        EXPECT_EQ(pcDisplayedPage(), redraw.newPage);
        EXPECT_EQ(currentPage, redraw.newPage);
        // After a redraw exactly one of the two flags is set, and it names the page of the current
        // drawing; before the first redraw both are 0.
        EXPECT_EQ(currentOnPageOne, redraw.newPage == 1 ? 1 : 0);
        EXPECT_EQ(previousOnPageOne, redraw.newPage == 1 ? 0 : 1);
        // The commands are called here without the command loop, so no command line has replaced
        // the waiting message yet.
        EXPECT_EQ(rowText(redraw.newPage, COMMAND_ROW), "Please Wait...");
        EXPECT_GT(paintedPixels(redraw.newPage), 1000);
        EXPECT_EQ(rowText(oldPage, COMMAND_ROW), redraw.oldCaption);
        EXPECT_EQ(pcCellAttr(oldPage, 24, 0), 4);
        // Differences are counted instead of asserted one by one, so a spoiled page gives one
        // failure with its size and not thousands.
        int changed = 0;
        for (int y = 0; y < 335; ++y)
            for (int x = 0; x < PC_PIXEL_WIDTH; ++x)
                changed += pcPixel(oldPage, x, y) != old[y * PC_PIXEL_WIDTH + x];
        EXPECT_EQ(changed, 0) << "the old drawing must stay as it was";
    }
}

// Each caption gives the view that was replaced, not the new one. The rotation to 60 captions the
// old page with ha=30 and pers#=5, and the vertical turn to 40 that follows captions its old page
// with ha=60 and va=18. In the keys, the leading 1 or 2 picks the horizontal or vertical angle.
TEST_F(ChartScreenTest, PerspectiveThenTwoRotationsLandOnPagesOneZeroOne) {
    runRedraws({
        {"5", changePerspective, 1,
         "Previous: h-angle=30; v-angle=18; pers#=0.  TAB=Returns you to Current Drawing."},
        {"160\r", rotateChart, 0,
         "Old Version: ha=30. va=18. pers#=5.   TAB=Returns you to Current Drawing."},
        {"240\r", rotateChart, 1,
         "Old Version: ha=60. va=18. pers#=5.   TAB=Returns you to Current Drawing."},
    });
}

// With the vertical turn first, the second caption must already show va=40 beside the untouched
// ha=30.
TEST_F(ChartScreenTest, VerticalThenHorizontalCaptionsTheViewReplaced) {
    runRedraws({
        {"240\r", rotateChart, 1,
         "Previous: h-angle=30; v-angle=18; pers#=0.  TAB=Returns you to Current Drawing."},
        {"160\r", rotateChart, 0,
         "Old Version: ha=30. va=40. pers#=0.   TAB=Returns you to Current Drawing."},
    });
}

TEST_F(ChartScreenTest, PerspectivePromptTakesEnterAsZeroAndIgnoresOtherKeys) {
    // A start value other than 0 shows that Enter really sets 0 and does not just keep the current
    // number.
    viewSettings.perspectiveNumber = 7;
    type("x\r");

    EXPECT_EQ(changePerspective(), 1);

    const std::string prompt =
        "Current Perspective # = 7 (0=distant; 9=wide angle).  Press New # (0-9).";
    // Two looks for two keys: the x was dropped and the same prompt waited again before Enter
    // ended it.
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].row24, prompt);
    EXPECT_EQ(looks[1].row24, prompt);
    EXPECT_EQ(viewSettings.perspectiveNumber, 0);
    EXPECT_EQ(viewSettings.previousPerspectiveNumber, 7);
    EXPECT_EQ(pcDisplayedPage(), 1);
}

TEST_F(ChartScreenTest, EscapeInThePerspectivePromptChangesNothing) {
    ViewSettings before = viewSettings;
    PagePixels page0 = pagePixels(0), page1 = pagePixels(1);
    type("\x1b");

    EXPECT_EQ(changePerspective(), -1);

    // The whole structure is compared, so the remembered previous values must be untouched as well
    // as the current ones.
    EXPECT_EQ(std::memcmp(&before, &viewSettings, sizeof before), 0);
    EXPECT_EQ(pagePixels(0), page0);
    EXPECT_EQ(pagePixels(1), page1);
    EXPECT_EQ(pcDisplayedPage(), 0);
    // A sum of 0 means that neither flag was set: the abandoned prompt has not made a previous
    // drawing for TAB to show.
    EXPECT_EQ(currentOnPageOne + previousOnPageOne, 0);
}

TEST_F(ChartScreenTest, TabShowsThePreviousDrawingUntilTabAgain) {
    type("5");
    ASSERT_EQ(changePerspective(), 1);
    // Drops the look noted at the perspective prompt, so that only the waits of
    // viewPreviousDrawing are counted.
    looks.clear();
    // Of the four keys only the last, TAB, leaves the old drawing; even Escape keeps page 0 on
    // display.
    type("x3\x1b\t");

    viewPreviousDrawing();

    ASSERT_EQ(looks.size(), 4u);
    for (const Look& look : looks) {
        EXPECT_EQ(look.page, 0);
        EXPECT_EQ(
            look.row24,
            "Previous: h-angle=30; v-angle=18; pers#=0.  TAB=Returns you to Current Drawing.");
    }
    EXPECT_EQ(pcDisplayedPage(), 1);
    EXPECT_EQ(currentPage, 1);
}

TEST_F(ChartScreenTest, StatisticsShowTheCurrentViewUntilAKey) {
    type("x");

    showStatistics();

    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].row24,
              "Horiz-angle=30;  Vert-angle=18;  Perspective-number=0.   Press Any Key...");
    // The key clears the row in attribute 7 as well as its text, across all 80 columns.
    EXPECT_EQ(rowText(0, COMMAND_ROW), "");
    for (int column = 0; column < 80; ++column) EXPECT_EQ(pcCellAttr(0, 24, column), 7);
}

// The command loop never returns: each of these runs ends with quit, and the looks on standard
// error tell what the person saw at every key.
using ChartScreenLoopTest = ChartScreenTest;

TEST_F(ChartScreenLoopTest, TabDoesNothingBeforeTheFirstRedraw) {
    echoLooks = true;
    // TAB is used up without a page change, so the same line waits on page 0 again; the 5 then
    // quits.
    type("\t5");
    EXPECT_EXIT(runChartScreen(), ::testing::ExitedWithCode(0),
                looksPattern({{0, FIRST_LINE}, {0, FIRST_LINE}}));
}

TEST_F(ChartScreenLoopTest, AfterARedrawTheLineOffersTabToTheOldDrawing) {
    echoLooks = true;
    // Five keys, five looks: 3 opens the prompt, the first 5 answers it, the two TABs go to page 0
    // and back, and the last 5 quits. The same key is a number in the prompt and a command in the
    // loop.
    type("35\t\t5");
    EXPECT_EXIT(
        runChartScreen(), ::testing::ExitedWithCode(0),
        looksPattern(
            {{0, FIRST_LINE},
             {0, "Current Perspective # = 0 (0=distant; 9=wide angle).  Press New # (0-9)."},
             {1, LATER_LINE},
             {0, "Previous: h-angle=30; v-angle=18; pers#=0.  TAB=Returns you to Current Drawing."},
             {1, LATER_LINE}}));
}

TEST_F(ChartScreenLoopTest, PrintWithoutAPrinterSaysSo) {
    echoLooks = true;
    // Set before the death test starts, so the child process runs with this setting. The x in the
    // keys only dismisses the message.
    hardwareConfig.printerPort = PRINTER_NONE;
    type("1x5");
    EXPECT_EXIT(runChartScreen(), ::testing::ExitedWithCode(0),
                looksPattern({{0, FIRST_LINE},
                              {0, "Your Setup File says you have no printer.  Press Any Key..."},
                              {0, FIRST_LINE}}));
}

// FIRST_LINE coming back on page 0 shows that the refused command neither switches pages nor
// counts as a redraw.
TEST_F(ChartScreenLoopTest, SaveIsNotSupported) {
    echoLooks = true;
    type("4x5");
    EXPECT_EXIT(
        runChartScreen(), ::testing::ExitedWithCode(0),
        looksPattern({{0, FIRST_LINE},
                      {0, "\"Save Drawing\" not supported in KALVO Version 1.0.  Press Any Key..."},
                      {0, FIRST_LINE}}));
}

// The braces are escaped by hand here because this pattern is passed straight to the matcher,
// without looksPattern.
TEST_F(ChartScreenLoopTest, QuitLeavesTextMode3ClearedInAttribute7) {
    type("5");
    EXPECT_EXIT(
        {
            std::atexit(dumpScreenAtExit);
            runChartScreen();
        },
        ::testing::ExitedWithCode(0), "\\{mode 3, blank in 7\\}");
}

// Both flags set is a state that no redraw leaves, and flipPages ends the program on it after one
// key. The dump shows an empty first row, the error on the second and the prompt on the third; the
// exit status is still 0.
TEST_F(ChartScreenTest, BothPageFlagsSetStopWithError509) {
    currentOnPageOne = 1;
    previousOnPageOne = 1;
    type("x");
    EXPECT_EXIT(
        {
            std::atexit(dumpScreenAtExit);
            flipPages();
        },
        ::testing::ExitedWithCode(0),
        "\\{mode 3, not blank\\}\\{\\}\\{error 509\\}\\{press any key\\. \\. \\.\\}");
}

} // namespace
