// The chart screen as a person uses it: the sample sales chart reached through the menus, its
// command line and messages on row 24 of the shots, the redraws on alternating pages with the
// captions of the old drawing behind TAB, and pictures of three views against goldens.
#include <gtest/gtest.h>

#include <string>

#include "support/picture.h"
#include "support/run.h"

namespace {

// Each test plays one scripted key sequence through a complete headless run, then judges the shots
// that run left on disk. The constructor of ChartRun prepares a temporary directory, runs the
// program to its end and keeps the result, so the accessors afterwards only read files. Shots are
// taken between keys, so a script's order decides which screen state each shot name stands for.
// Text expectations compare whole 80-column rows, while drawings are compared by pixel, either
// against another shot of the same run or against a golden picture.
const std::string TO_CHART = "<Enter><Enter>sales<Enter>dat<Enter>";
const char* const FIRST_LINE = "1=Print  2=Rotate  3=Perspective  4=Save  5=Quit  S=Current "
                               "Drawing Statistics";
const char* const LATER_LINE = "1=Print  2=Rotate  3=Perspective  4=Save  5=Quit  S=stats "
                               "TAB=Previous Drawing";

// Shots hold full-width rows, so an expected text needs its trailing blanks to compare equal; a
// text longer than 80 characters would be cut.
std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

// One run on the sample chart: keys after the chart is up, then the program's own quit.
class ChartRun {
  public:
    explicit ChartRun(const std::string& keys, uint8_t printerPort = 0) {
        writeSetupFile(dir_, 0, printerPort);
        copyExample(dir_, "SALES.DAT");
        result_ = runKalvo(dir_, {"--headless", "--lpt1", "none", "--keys", TO_CHART + keys,
                                  "--final-shot", "final"});
    }
    // Scripts that end with 5 quit from the command line and are expected to give 0.
    int status() const { return result_.status; }
    std::string row24(const std::string& shot) const {
        std::vector<std::string> lines = readShotText(dir_.file(shot + ".txt"));
        // Row 24 is the last of 25 rows. A shot that does not have exactly 25 lines yields a text
        // naming it, so the comparison fails readably instead of indexing past the end.
        return lines.size() == 25 ? lines[24] : "(no shot " + shot + ")";
    }
    std::vector<std::string> text(const std::string& shot) const {
        return readShotText(dir_.file(shot + ".txt"));
    }
    Picture picture(const std::string& shot) const { return readShotPng(dir_.file(shot + ".png")); }

  private:
    // The directory has to live as long as the object, because the shots are read from it only
    // when a test asks for them.
    TempDir dir_;
    RunResult result_;
};

// The drawing area alone (pixel rows 0 to 334), without the command line.
int drawingDifferences(const Picture& a, const Picture& b) {
    int differences = 0;
    // The last text row starts at pixel row 24 * 14 = 336, so stopping at 334 lets two shots with
    // different messages still count as the same drawing.
    for (int y = 0; y < 335; ++y)
        for (int x = 0; x < 640; ++x) differences += a.at(x, y) != b.at(x, y);
    return differences;
}

TEST(ChartScreenScenario, TabDoesNothingBeforeTheFirstRedrawAndLeadsBackAfterIt) {
    // The x pressed while the old drawing is up must be ignored: if it led back to the current
    // drawing, the next TAB would show the old one again and "back" would differ from "redrawn".
    ChartRun run("<shot first><Tab><shot tab>3<Enter><shot redrawn><Tab><shot old>x<Tab>"
                 "<shot back>5");
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.row24("first"), padded(FIRST_LINE));
    EXPECT_EQ(run.row24("tab"), padded(FIRST_LINE));
    EXPECT_EQ(run.picture("tab").pixels, run.picture("first").pixels);
    EXPECT_EQ(run.row24("redrawn"), padded(LATER_LINE));
    EXPECT_EQ(run.row24("old"),
              padded("Previous: h-angle=30; v-angle=18; pers#=0.  TAB=Returns you to Current "
                     "Drawing."));
    EXPECT_EQ(drawingDifferences(run.picture("old"), run.picture("first")), 0);
    EXPECT_EQ(run.picture("back").pixels, run.picture("redrawn").pixels);
}

// Perspective 5, vertical 40, horizontal 60: each redraw goes to the other page, and TAB shows
// the drawing it replaced, untouched, with the view it was drawn with.
TEST(ChartScreenScenario, ThreeRedrawsKeepEachOldDrawingBehindTab) {
    // The perspective digit acts without Enter, whereas the angles are confirmed with it: 35 is
    // perspective 5, 2240 is rotate, vertically, 40. Every look at an old drawing is closed by a
    // second TAB before the next command.
    ChartRun run("<shot d0>35<shot d1><Tab><shot old1><Tab>2240<Enter><shot d2><Tab><shot old2>"
                 "<Tab>2160<Enter><shot d3><Tab><shot old3><Tab>5");
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.row24("old1"),
              padded("Previous: h-angle=30; v-angle=18; pers#=0.  TAB=Returns you to Current "
                     "Drawing."));
    // The caption describes the replaced view, so after the change to vertical 40 it still says
    // 18; 40 first appears behind the third redraw.
    EXPECT_EQ(run.row24("old2"),
              padded("Old Version: ha=30. va=18. pers#=5.   TAB=Returns you to Current Drawing."));
    EXPECT_EQ(run.row24("old3"),
              padded("Old Version: ha=30. va=40. pers#=5.   TAB=Returns you to Current Drawing."));
    const char* const drawings[] = {"d0", "d1", "d2", "d3"};
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(std::string("redraw ") + std::to_string(i));
        EXPECT_EQ(run.row24(drawings[i]), padded(LATER_LINE));
        EXPECT_EQ(drawingDifferences(run.picture("old" + std::to_string(i)),
                                     run.picture(drawings[i - 1])),
                  0);
        // Without this check, redraws that changed nothing would also pass the comparison above.
        EXPECT_GT(drawingDifferences(run.picture(drawings[i]), run.picture(drawings[i - 1])), 1000);
    }
}

TEST(ChartScreenScenario, AnglePromptsAndEntryRules) {
    // After two digits the prompt still waits, and x ends the entry. The out-of-range 95 and the
    // empty Enter both bring back a blank prompt with 45 kept, and 7, Backspace, 3 enters 3.
    ChartRun run("21<shot h30>4<shot h4>5<shot h45>xs<shot s45>x"
                 "2195<Enter><shot again><Enter><shot again2>7<Bksp>3<Enter>s<shot s3>x"
                 "21<shot h3>4<Enter>s<shot s4>x22<shot v18><Esc>5");
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.row24("h30"),
              padded("Current horizontal-view-angle = 30.  Enter new angle (0 to 90): __."));
    // The colon stands at column 62, counted from 0, so these five columns hold the entry field
    // with its surrounding punctuation.
    EXPECT_EQ(textColumns(run.row24("h4"), 62, 5), ": 4_.");
    EXPECT_EQ(textColumns(run.row24("h45"), 62, 5), ": 45.");
    EXPECT_EQ(run.row24("s45"),
              padded("Horiz-angle=45;  Vert-angle=18;  Perspective-number=0.   Press Any Key..."));
    EXPECT_EQ(run.row24("again"),
              padded("Current horizontal-view-angle = 45.  Enter new angle (0 to 90): __."));
    EXPECT_EQ(run.row24("again2"), run.row24("again"));
    EXPECT_EQ(run.row24("s3"),
              padded("Horiz-angle=3;  Vert-angle=18;  Perspective-number=0.   Press Any Key..."));
    // The prompt pads a one-digit angle to two places, which keeps the entry field in its column;
    // the statistics line does not pad.
    EXPECT_EQ(run.row24("h3"),
              padded("Current horizontal-view-angle = 3 .  Enter new angle (0 to 90): __."));
    EXPECT_EQ(run.row24("s4"),
              padded("Horiz-angle=4;  Vert-angle=18;  Perspective-number=0.   Press Any Key..."));
    EXPECT_EQ(run.row24("v18"),
              padded("Current vertical-view-angle = 18.    Enter new angle (0 to 90): __."));
}

TEST(ChartScreenScenario, CancelledBothWaysRotationLeavesTheScreenAsItWas) {
    // Both Ways asks for the horizontal angle first. Here 60 is already entered when Esc cancels
    // the vertical prompt, and the second statistics line must still show 30.
    ChartRun run("<shot before>s<shot stats>x2<shot menu>360<Enter><shot vertical><Esc>"
                 "<shot after>s<shot stats2>x<Tab><shot tab>5");
    EXPECT_EQ(run.status(), 0);
    const std::string stats =
        padded("Horiz-angle=30;  Vert-angle=18;  Perspective-number=0.   Press Any Key...");
    EXPECT_EQ(run.row24("stats"), stats);
    EXPECT_EQ(run.row24("menu"),
              padded("Rotate:  1=Horizontally  2=Vertically  3=Both Ways  4=Cancel"));
    EXPECT_EQ(run.row24("vertical"),
              padded("Current vertical-view-angle = 18.    Enter new angle (0 to 90): __."));
    EXPECT_EQ(run.row24("stats2"), stats);
    EXPECT_EQ(run.picture("after").pixels, run.picture("before").pixels);
    // TAB still does nothing here, which shows that the cancelled rotation did not count as a
    // redraw.
    EXPECT_EQ(run.picture("tab").pixels, run.picture("before").pixels);
}

TEST(ChartScreenScenario, PrintWithoutPrinterAndSaveOnlyTellAndQuitEndsInTextMode) {
    // Printer port 3 in the setup file is what brings up the no-printer message; each x answers a
    // "Press Any Key" message.
    ChartRun run("1<shot print>x4<shot save>x<shot line>5", 3);
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.row24("print"),
              padded("Your Setup File says you have no printer.  Press Any Key..."));
    EXPECT_EQ(run.row24("save"),
              padded("\"Save Drawing\" not supported in KALVO Version 1.0.  Press Any Key..."));
    EXPECT_EQ(run.row24("line"), padded(FIRST_LINE));
    for (const std::string& line : run.text("final")) EXPECT_EQ(line, std::string(80, ' '));
    Picture final = run.picture("final");
    // The count covers the full 640 by 350 picture, so a single pixel left over from the chart
    // fails it.
    EXPECT_EQ(final.count(0), 640 * 350);
}

struct View {
    const char* keys;
    const char* golden;
};

// The sample chart turned flat (horizontal 0), seen from straight above (vertical 90), and wide
// angle (perspective 9) at 60/40.
TEST(ChartScreenScenario, ViewsMatchTheirGoldenPictures) {
    // In the last entry, 39 sets perspective 9, 23 chooses Both Ways, and 60 and 40 answer the
    // horizontal and vertical prompts in turn.
    const View views[] = {
        {"210<Enter>", "view_sales_h0"},
        {"2290<Enter>", "view_sales_v90"},
        {"392360<Enter>40<Enter>", "view_sales_p9_h60_v40"},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.golden);
        // A fresh run for each view starts from 30/18/0 again, so an angle the keys leave alone
        // has its initial value and not the previous view's.
        ChartRun run(std::string(view.keys) + "<shot view>5");
        EXPECT_EQ(run.status(), 0);
        expectMatchesGolden(run.picture("view"), view.golden);
    }
}

} // namespace
