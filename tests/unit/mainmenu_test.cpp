// The main menu's results as the program's spine sees them, the header with and without a current
// file, and the registration form's printout from the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "datafile/datafile.h"
#include "pc/printer.h"
#include "shell/header.h"
#include "shell/regform.h"
#include "textscreen/widgets.h"
#include "unit/shell_fixture.h"

namespace {

using namespace shell_test;

// The menu draws straight into the text page, so video is set up once the shared fixture is in
// place and before a test calls any drawing code.
class MainMenuTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        initVideo();
    }
};

TEST_F(MainMenuTest, ReportsEachWayOutToTheSpine) {
    struct Case {
        std::vector<int16_t> keys;
        int16_t result;
    };
    // In the fourth case two Enters lead to the file name, x is typed as the name, the next Enter
    // ends it and another leaves the extension empty; Down and Enter then give up on the file that
    // was not found. In the last case the first Esc only steps back, so the run must go on to the
    // second one.
    for (const Case& c : {Case{{ESC}, MENU_QUIT}, Case{{DOWN, ENTER}, MENU_HARDWARE},
                          Case{{'c', 'c', ENTER}, MENU_SOFTWARE},
                          Case{{ENTER, ENTER, 'x', ENTER, ENTER, DOWN, ENTER}, MENU_GAVE_UP},
                          Case{{ENTER, ESC, ENTER, DOWN, ENTER, 'k', ESC}, MENU_QUIT}}) {
        script.assign(c.keys.begin(), c.keys.end());
        EXPECT_EQ(mainMenu(), c.result);
        // An early return with the right result would leave keys behind, so the empty script shows
        // that the menu took the whole path.
        EXPECT_TRUE(script.empty());
    }
}

TEST_F(MainMenuTest, AFileThatExistsIsReadAndBecomesTheCurrentFile) {
    // The file is made under a relative name, where the menu will look for it. Its three Q lines
    // are the three rows counted below.
    std::ofstream("SALES.DAT") << "SALES FIGURES\r\nRegions  East  West  North\r\nQuarter 1986\r\n"
                                  "Q1  10  20.5  30\r\nQ2  15  25  35\r\nQ3  12  22  32\r\n\r\n"
                                  "units\r\nBoth\r\n$\r\n>0-40/10\r\nK\r\n";
    // Name and extension are separate entries: Enter ends the name, while the third letter of the
    // extension needs no Enter after it.
    type("\r\rsales\rdat");
    EXPECT_EQ(mainMenu(), MENU_FILE_READ);
    EXPECT_STREQ(currentFileName, "SALES.DAT");
    EXPECT_EQ(chartData.rowCount, 3);

    drawHeader(" Set-Up ");
    // The 18 characters on the left, 36 blanks and 25 characters of file name end at column 78.
    // Column 79 is a blank that rowText does not show, so its character and attribute are checked
    // by themselves.
    EXPECT_EQ(rowText(0, 0),
              "KALVO  Version 1.0" + std::string(36, ' ') + "Current File: \"SALES.DAT\"");
    EXPECT_EQ(pcCellAttr(0, 0, 79), messageAttr);
    EXPECT_EQ(pcCellChar(0, 0, 79), ' ');
}

// The dialog's question is whether the name names anything: a symlink loop or a dangling link is
// not found, and the not-found screen shows the name as typed.
TEST_F(MainMenuTest, ANameThatCannotBeLookedUpIsNotFound) {
    std::filesystem::create_symlink("loop.dat", "loop.dat");
    std::filesystem::create_symlink("nowhere", "gone.dat");
    for (const char* name : {"loop", "gone"}) {
        type(std::string("\r\r") + name + "\rdat");
        press(DOWN);
        press(ENTER);
        EXPECT_EQ(mainMenu(), MENU_GAVE_UP) << name;
        const std::string message = std::string("Error:  File \"") + name + ".dat\"  Not Found.";
        // The message is centred with the odd blank on the right: for loop.dat it has 35
        // characters, so it starts at column (80 - 35) / 2 = 22.
        EXPECT_EQ(rowText(0, 8), std::string((80 - message.size()) / 2, ' ') + message);
        EXPECT_STREQ(currentFileName, "");
    }
}

TEST_F(MainMenuTest, HeaderBeforeAnyFileAndTheTitleScreen) {
    drawHeader(" Retrieve Menu ");
    // Without a file the right-hand text runs to the edge: 18 + 39 + 23 = 80 columns.
    EXPECT_EQ(rowText(0, 0),
              "KALVO  Version 1.0" + std::string(39, ' ') + "(c) 1987 Kalvo Graphics");
    EXPECT_EQ(cellsText(0, 2, 31, 17), "\xC4 Retrieve Menu \xC4");
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(pcCellAttr(0, row, column), 0x17) << row << "," << column;

    // The header's 0x17 cells are still on the page here, so the attribute check at the end also
    // proves that the title screen repaints them.
    showTitleScreen();
    EXPECT_TRUE(pcCursorHidden());
    // The box is 30 columns wide, a corner on each side of 28 line characters, and so starts at
    // column (80 - 30) / 2 = 25.
    EXPECT_EQ(cellsText(0, 1, 25, 30), "\xC9" + std::string(28, '\xCD') + "\xBB");
    EXPECT_EQ(cellsText(0, 3, 25, 30), "\xBA           KALVO            \xBA");
    EXPECT_EQ(cellsText(0, 5, 25, 30), "\xCC" + std::string(28, '\xCD') + "\xB9");
    EXPECT_EQ(cellsText(0, 6, 25, 30), "\xBA        Version 1.0         \xBA");
    EXPECT_EQ(cellsText(0, 7, 25, 30), "\xC8" + std::string(28, '\xCD') + "\xBC");
    EXPECT_EQ(rowText(0, 8), std::string(28, ' ') + " (c) 1987 Kalvo Graphics");
    EXPECT_EQ(rowText(0, 10), std::string(19, ' ') + "KALVO is a trademark of Kalvo Graphics Co.");
    EXPECT_EQ(rowText(0, 11), std::string(28, ' ') + "1200 Example Road, No. 5");
    EXPECT_EQ(rowText(0, 12), std::string(28, ' ') + "Anytown, ST 00000 U.S.A.");
    EXPECT_EQ(rowText(0, 17),
              "     Note: Calculations can be slow if a math coprocessor is not installed.");
    EXPECT_EQ(rowText(0, 21), std::string(31, ' ') + "-- Please Wait --");
    EXPECT_EQ(rowText(0, 22), std::string(28, ' ') + "Performing Calculations");
    for (int row : {0, 9, 13, 16, 18, 20, 23, 24}) EXPECT_EQ(rowText(0, row), "") << row;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(pcCellAttr(0, row, column), 0x07) << row << "," << column;
}

TEST_F(MainMenuTest, TheFormIsPrintedAndTheHeaderIsNotDrawnAgain) {
    std::string error;
    pcAttachPrinter(0, pcMakePrinterSink("file:" + (dir / "lpt1.prn").string(), 0, error));
    hardwareConfig.printerPort = PRINTER_LPT1;
    int waits = 0;
    std::string headerAfter;
    // Counts the waits for a key, and holds references to this test's locals, so it must not be
    // called once the test has returned.
    onWait = [&] {
        ++waits;
        // Marked at the printer prompt; the menu that follows must leave the mark.
        if (waits == 3) writeText(0, 1, 40, "mark");
        if (waits == 5) headerAfter = rowText(0, 1);
    };
    for (int16_t key : std::vector<int16_t>{UP, ENTER, 'y', ENTER, ESC}) press(key);
    EXPECT_EQ(mainMenu(), MENU_QUIT);
    EXPECT_EQ(headerAfter, std::string(40, ' ') + "mark");
    // The job is finished before the file is opened, so that the end of the form is there to be
    // read.
    pcFinishPrinters();
    std::ifstream in(dir / "lpt1.prn", std::ios::binary);
    std::string form((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With fewer than 12 bytes the subtraction below would wrap round and substr would throw. The
    // 12 are nine for the word and colon, two for CR LF and one for the form feed.
    ASSERT_GT(form.size(), 12u);
    EXPECT_EQ(form.substr(form.size() - 12), "Comments:\r\n\f");
}

TEST_F(MainMenuTest, APortWithNothingAttachedIsToldInsteadOfWaitedFor) {
    hardwareConfig.printerPort = PRINTER_LPT2;
    std::string told;
    onWait = [&] {
        // One key left means that Enter has been taken and k is being waited for, the moment when
        // the message is on the screen.
        if (script.size() == 1) told = screenText();
    };
    press(ENTER);
    press('k');
    EXPECT_EQ(printRegistrationForm(), -2);
    EXPECT_NE(told.find("\n                           Printer Is Not Responding\n"),
              std::string::npos);
}

} // namespace
