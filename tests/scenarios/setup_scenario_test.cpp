// The first start without a setup file, the set-up's ways out, and setup files written by hand:
// their video configuration decides the mode and the attribute set of the menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenarios/shell_scenario.h"

namespace {

using namespace shell_scenario;

void expectVideoQuestion(const std::vector<std::string>& rows) {
    expectHeader(rows, " Set-Up ");
    EXPECT_EQ(rows[9], at(19, "Select your current video configuration:"));
    EXPECT_EQ(rows[11], at(28, " EGA System (see note)"));
    EXPECT_EQ(rows[12], at(28, " Hercules mono-graphics"));
    EXPECT_EQ(rows[13], at(28, " Other"));
    EXPECT_EQ(rows[17], "┌" + repeat("─", 78) + "┐");
    EXPECT_EQ(rows[18],
              row({{0, "│"},
                   {4, "Note:  An EGA system must have an Enhanced Graphics Adapter (EGA card)"},
                   {79, "│"}}));
    EXPECT_EQ(rows[19],
              row({{0, "│"},
                   {4, "    with 256-K video RAM, and an Enhanced Color Display (EGA monitor)."},
                   {79, "│"}}));
    EXPECT_EQ(rows[20], "└" + repeat("─", 78) + "┘");
    expectMenuHelp(rows, "[ESCAPE] exits Kalvo (sends you to DOS).");
}

TEST(SetupScenarioTest, FirstStartAsksTheSetUpThenShowsTheMenuInColour) {
    TempDir dir;
    RunResult result = runKalvo(dir, {"--headless", "--start-mode", "7", "--keys",
                                      "<shot video><Enter><shot printer><Enter><shot menu><Esc>"});
    EXPECT_EQ(result.status, 0);
    expectVideoQuestion(shotRows(dir, "video"));

    std::vector<std::string> printer = shotRows(dir, "printer");
    EXPECT_EQ(printer[6], at(19, "Kalvo can print only on Epson FX dot-matrix"));
    EXPECT_EQ(printer[7], at(19, "graphics printers (FX-80, FX-100, etc.)"));
    EXPECT_EQ(printer[8], at(19, "or compatible printers.  The printer must be"));
    EXPECT_EQ(printer[9], at(19, "connected to a parallel port (usually LPT1)."));
    EXPECT_EQ(printer[11], at(19, "Select current printer setup:"));
    EXPECT_EQ(printer[13], at(31, " Printer on LPT1"));
    EXPECT_EQ(printer[14], at(31, " Printer on LPT2"));
    EXPECT_EQ(printer[15], at(31, " Printer on LPT3"));
    EXPECT_EQ(printer[16], at(31, " No Printer"));
    for (int r : {17, 18, 19, 20}) EXPECT_EQ(printer[r], "") << r;
    expectMenuHelp(printer, "[ESCAPE] takes you to previous screen.");

    std::string file = readFile(dir.file("kalvo.sys"));
    ASSERT_EQ(file.size(), 82u);
    EXPECT_EQ(file.substr(79), std::string(3, '\0'));
    // Started on a monochrome screen, the EGA file sets mode 3 and the colour set at once.
    expectMainMenu(shotRows(dir, "menu"));
    EXPECT_EQ(cellColours(readShotPng(dir.file("menu.png")), 1, 40), (std::set<int>{1}));
}

TEST(SetupScenarioTest, HerculesOrOtherEndWithZeroAndWriteNothing) {
    for (const char* choice : {"<Down>", "<Up>"}) {
        TempDir dir;
        RunResult result = runKalvo(dir, {"--headless", "--final-shot", "end", "--keys",
                                          std::string(choice) + "<Enter><shot notice><Down>"});
        EXPECT_EQ(result.status, 0) << choice;
        EXPECT_FALSE(fileExists(dir.file("kalvo.sys")));
        std::vector<std::string> notice = shotRows(dir, "notice");
        for (int r = 0; r < 25; ++r) {
            if (r == 4)
                EXPECT_EQ(notice[r],
                          at(12, "KALVO Version 1.0 only works with EGA color graphics"));
            else if (r == 5)
                EXPECT_EQ(notice[r],
                          at(12, "systems.  Watch for KALVO upgrades that will support"));
            else if (r == 6)
                EXPECT_EQ(notice[r], at(12, "other video configurations."));
            else if (r == 22)
                EXPECT_EQ(notice[r], at(12, "Press Any Key . . ."));
            else
                EXPECT_EQ(notice[r], "") << r;
        }
        for (const std::string& r : shotRows(dir, "end")) EXPECT_EQ(r, "");
    }
}

TEST(SetupScenarioTest, EscapeAtThePrinterQuestionAsksTheVideoQuestionAgain) {
    TempDir dir;
    RunResult result = runKalvo(dir, {"--headless", "--keys", "<Enter><Esc><shot video><Esc>"});
    EXPECT_EQ(result.status, 0);
    expectVideoQuestion(shotRows(dir, "video"));
    EXPECT_FALSE(fileExists(dir.file("kalvo.sys")));
}

TEST(SetupScenarioTest, AShortSetupFileEndsTheProgramWithItsMessage) {
    TempDir dir;
    writeFile(dir, "kalvo.sys", std::string(81, 'n'));
    RunResult result = runKalvo(dir, {"--headless", "--final-shot", "end", "--keys", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.stderrText.find("error reading setup file"), std::string::npos);
    // On a cleared screen, at the cursor where the start-up lines left it.
    std::vector<std::string> end = shotRows(dir, "end");
    EXPECT_EQ(std::count(end.begin(), end.end(), ""), 24);
    EXPECT_EQ(std::count(end.begin(), end.end(), at(16, "error reading setup file")), 1);
}

struct HandMade {
    const char* startMode;
    uint8_t videoConfig;
    // The colours of a blank header cell, of the blank that starts the highlighted item and of
    // the one that starts another item.
    std::set<int> header;
    std::set<int> highlight;
    std::set<int> item;
};

void PrintTo(const HandMade& c, std::ostream* out) {
    *out << "videoConfig " << int(c.videoConfig) << " from mode " << c.startMode;
}

class HandMadeSetupTest : public ::testing::TestWithParam<HandMade> {};

TEST_P(HandMadeSetupTest, TheMenuTakesTheFilesVideoConfiguration) {
    const HandMade& c = GetParam();
    TempDir dir;
    writeSetupFile(dir, c.videoConfig, 0);
    RunResult result =
        runKalvo(dir, {"--headless", "--start-mode", c.startMode, "--keys", "<shot menu><Esc>"});
    EXPECT_EQ(result.status, 0);
    expectMainMenu(shotRows(dir, "menu"));
    Picture menu = readShotPng(dir.file("menu.png"));
    EXPECT_EQ(cellColours(menu, 1, 40), c.header);
    EXPECT_EQ(cellColours(menu, 22, 0), c.header);
    EXPECT_EQ(cellColours(menu, 11, 28), c.highlight);
    EXPECT_EQ(cellColours(menu, 12, 28), c.item);
}

INSTANTIATE_TEST_SUITE_P(
    VideoConfigs, HandMadeSetupTest,
    ::testing::Values(
        // Hercules: mode 7, the monochrome set of the set-up (plain header, reverse highlight).
        HandMade{"3", 1, {0}, {7}, {0}},
        // Other, started in mode 3: mode 3 again with the same monochrome set.
        HandMade{"3", 2, {0}, {7}, {0}},
        // An unknown value keeps what the start-up chose: reverse header on a monochrome screen,
        HandMade{"7", 9, {7}, {7}, {0}},
        // and the colour set on a colour one.
        HandMade{"3", 9, {1}, {4}, {0}}),
    [](const ::testing::TestParamInfo<HandMade>& info) {
        return "config" + std::to_string(info.param.videoConfig) + "_startMode" +
               info.param.startMode;
    });

} // namespace
