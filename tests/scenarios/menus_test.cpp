// The text-phase menus as a person meets them, run headless with a setup file in place: the main
// menu and its four ways, the retrieve menu, the file-name dialog and its fields, the not-found
// question, the two notices, the registration form on the printer, and the way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenarios/shell_scenario.h"

namespace {

using namespace shell_scenario;

// Each test gets a new fixture object and so its own temporary directory. The setup file has to be
// there before the program starts, or the program would open with the set-up instead of the main
// menu. rows() and picture() read shots by name, so the run that takes them must come first.
class MenusTest : public ::testing::Test {
  protected:
    void SetUp() override { writeSetupFile(dir, 0, 0); }
    RunResult run(const std::string& keys, std::vector<std::string> extra = {}) {
        return kalvo(dir, keys, extra);
    }
    std::vector<std::string> rows(const std::string& shot) { return shotRows(dir, shot); }
    Picture picture(const std::string& shot) { return readShotPng(dir.file(shot + ".png")); }
    TempDir dir;
};

TEST_F(MenusTest, MainMenuInColourAndEscapeToDos) {
    RunResult result = run("<shot menu><Esc>", {"--final-shot", "end"});
    EXPECT_EQ(result.status, 0);
    expectMainMenu(rows("menu"));

    // The set holds the colours found within one cell: a single colour means a blank cell, two
    // mean a character on its background. Cell (0, 0) has the first letter of the title, while
    // column 30 lies beyond its 18 characters.
    Picture menu = picture("menu");
    // Header and help lines light grey on blue, blanks included; the highlight on red.
    EXPECT_EQ(cellColours(menu, 1, 40), (std::set<int>{1}));
    EXPECT_EQ(cellColours(menu, 0, 30), (std::set<int>{1}));
    EXPECT_EQ(cellColours(menu, 0, 0), (std::set<int>{1, 7}));
    EXPECT_EQ(cellColours(menu, 2, 3), (std::set<int>{1, 7}));
    for (int r : {21, 22, 23}) EXPECT_EQ(cellColours(menu, r, 0), (std::set<int>{1})) << r;
    // An item is 26 cells wide, from column 28 to 53, and the highlight covers its leading and
    // trailing blanks as well. Column 54 is the first cell outside it and must stay black.
    EXPECT_EQ(cellColours(menu, 11, 28), (std::set<int>{4}));
    EXPECT_EQ(cellColours(menu, 11, 29), (std::set<int>{4, 7}));
    EXPECT_EQ(cellColours(menu, 11, 53), (std::set<int>{4}));
    EXPECT_EQ(cellColours(menu, 11, 54), (std::set<int>{0}));
    EXPECT_EQ(cellColours(menu, 12, 28), (std::set<int>{0}));
    EXPECT_EQ(cellColours(menu, 12, 29), (std::set<int>{0, 7}));
    EXPECT_EQ(cellColours(menu, 24, 0), (std::set<int>{0}));

    // Escape: the screen blank in light grey on black.
    for (const std::string& r : rows("end")) EXPECT_EQ(r, "");
    // 80 columns of 8 pixels by 25 rows of 14 make 640 by 350, so every pixel has to be colour 0.
    EXPECT_EQ(picture("end").count(0), 640 * 350);
}

TEST_F(MenusTest, LettersAndArrowsMoveTheHighlightRound) {
    // A letter moves to the next item that begins with it and goes round past the end: from item
    // 0, 'c' gives 1, then 2, then 1 again. No item begins with 'z', so the highlight stays. Up
    // then gives 0 and wraps to 3, and Down wraps back to 0.
    run("c<shot c1>c<shot c2>c<shot c3>z<shot z><Up><shot up1><Up><shot up2><Down><shot down>"
        "<Esc>");
    const std::set<int> red = {4};
    EXPECT_EQ(highlightedItem(picture("c1"), 11, 28, 4, red), 1);
    EXPECT_EQ(highlightedItem(picture("c2"), 11, 28, 4, red), 2);
    EXPECT_EQ(highlightedItem(picture("c3"), 11, 28, 4, red), 1);
    EXPECT_EQ(highlightedItem(picture("z"), 11, 28, 4, red), 1);
    EXPECT_EQ(highlightedItem(picture("up1"), 11, 28, 4, red), 0);
    EXPECT_EQ(highlightedItem(picture("up2"), 11, 28, 4, red), 3);
    EXPECT_EQ(highlightedItem(picture("down"), 11, 28, 4, red), 0);
}

TEST_F(MenusTest, HardwareSetUpFromTheMenuComesBackToIt) {
    // The first two keys open the set-up from the second menu item. There Enter keeps the first
    // video choice, and Down with Enter takes the second printer choice, which is stored as 1
    // because choices count from 0.
    RunResult result = run("<Down><Enter><shot setup><Enter><Down><Enter><shot back><Esc>");
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> setup = rows("setup");
    expectHeader(setup, " Set-Up ");
    EXPECT_EQ(setup[9], at(19, "Select your current video configuration:"));
    expectMainMenu(rows("back"));
    // The new printer choice is in the file; the colours stay.
    EXPECT_EQ(static_cast<uint8_t>(readFile(dir.file("kalvo.sys"))[80]), 1);
    EXPECT_EQ(cellColours(picture("back"), 1, 40), (std::set<int>{1}));
}

TEST_F(MenusTest, SoftwareDefaultsNoticeThenBackToTheMenu) {
    // An arrow at the notice: its second byte is thrown away by the menu, not taken as 'P'.
    run("<Down><Down><Enter><shot notice><Down><shot back><Esc>");
    std::vector<std::string> notice = rows("notice");
    // Every row is checked, the top ones too, because this notice stands on an otherwise empty
    // screen without the usual header.
    for (int r = 0; r < 25; ++r) {
        if (r == 5)
            EXPECT_EQ(notice[r], centred("\"Change Software Defaults\""));
        else if (r == 6)
            EXPECT_EQ(notice[r], centred("not supported in Version 1.0"));
        else if (r == 16)
            EXPECT_EQ(notice[r], centred("Press Any Key..."));
        else
            EXPECT_EQ(notice[r], "") << r;
    }
    expectMainMenu(rows("back"));
    // The Down arrow's second byte is 0x50, the letter 'P'. Had the menu read it as a key, the
    // highlight would be on item 3, the registration form, instead of item 0.
    EXPECT_EQ(highlightedItem(picture("back"), 11, 28, 4, {4}), 0);
}

TEST_F(MenusTest, RetrieveMenuAndEscapeBack) {
    run("<Enter><shot retrieve><Esc><shot main><Esc>");
    std::vector<std::string> retrieve = rows("retrieve");
    expectHeader(retrieve, " Retrieve Menu ");
    for (int r : {3, 4, 5, 6, 8, 11, 12, 13, 24}) EXPECT_EQ(retrieve[r], "") << r;
    EXPECT_EQ(retrieve[7], at(34, "Make Choice:"));
    EXPECT_EQ(retrieve[9], at(29, " Retrieve a Data File"));
    EXPECT_EQ(retrieve[10], at(29, " Retrieve a Drawing"));
    // The box is 80 columns wide: 78 line characters between two corners, which is why the side
    // lines in the rows below stand at columns 0 and 79.
    EXPECT_EQ(retrieve[14], "┌" + repeat("─", 78) + "┐");
    EXPECT_EQ(retrieve[15], row({{0, "│"}, {5, "Definitions:"}, {79, "│"}}));
    EXPECT_EQ(retrieve[16],
              row({{0, "│"},
                   {12, "A \"Data File\" is an ASCII text file of numbers and labels"},
                   {79, "│"}}));
    EXPECT_EQ(retrieve[17],
              row({{0, "│"}, {20, "that are used to construct a 3-D Bar Chart."}, {79, "│"}}));
    EXPECT_EQ(retrieve[18],
              row({{0, "│"},
                   {12, "A \"Drawing\" file is a file containing a 3-D Bar Chart that"},
                   {79, "│"}}));
    EXPECT_EQ(retrieve[19],
              row({{0, "│"}, {20, "was previously created with this program."}, {79, "│"}}));
    EXPECT_EQ(retrieve[20], "└" + repeat("─", 78) + "┘");
    expectMenuHelp(retrieve, "[ESCAPE] takes you to previous menu.");
    EXPECT_EQ(highlightedItem(picture("retrieve"), 9, 29, 2, {4}), 0);
    expectMainMenu(rows("main"));
}

TEST_F(MenusTest, RetrieveADrawingIsNotSupported) {
    // Any key, here 'x', leaves the notice for the main menu, not for the retrieve menu it was
    // opened from.
    run("<Enter><Down><Enter><shot drawing>x<shot main><Esc>");
    std::vector<std::string> drawing = rows("drawing");
    expectHeader(drawing, " Retrieve Menu ");
    for (int r = 3; r < 25; ++r) {
        if (r == 11)
            EXPECT_EQ(drawing[r], centred("\"Retrieve a Drawing\""));
        else if (r == 13)
            EXPECT_EQ(drawing[r], centred("not supported in KALVO Version 1.0"));
        else if (r == 18)
            EXPECT_EQ(drawing[r], centred("Press Any Key..."));
        else
            EXPECT_EQ(drawing[r], "") << r;
    }
    expectMainMenu(rows("main"));
}

TEST_F(MenusTest, FileNameDialogAndEscapeFromTheNameField) {
    run("<Enter><Enter><shot dialog><Esc><shot retrieve><Esc>");
    std::vector<std::string> dialog = rows("dialog");
    expectHeader(dialog, " Retrieve Menu ");
    EXPECT_EQ(dialog[9], at(27, "Enter name of file to be retrieved:"));
    EXPECT_EQ(dialog[11], at(33, "File Name:"));
    EXPECT_EQ(dialog[13], at(28, "File Extension: ."));
    for (int r : {3, 8, 10, 12, 14, 20, 24}) EXPECT_EQ(dialog[r], "") << r;
    EXPECT_EQ(dialog[21], at(20, "[RETURN] enters what you typed in field."));
    EXPECT_EQ(dialog[22], centred("Use [BACKSPACE] to correct typing errors."));
    EXPECT_EQ(dialog[23], centred("[ESCAPE] takes you to previous screen."));
    // Both fields black on light grey.
    Picture fields = picture("dialog");
    // The label ends at column 42 and column 43 is a gap, so the name field is the eight cells
    // from 44 to 51. The dot of the extension label is at column 44, still on black, and the
    // extension field is the three cells from 45 to 47.
    EXPECT_EQ(cellColours(fields, 11, 43), (std::set<int>{0}));
    EXPECT_EQ(cellColours(fields, 11, 44), (std::set<int>{7}));
    EXPECT_EQ(cellColours(fields, 11, 51), (std::set<int>{7}));
    EXPECT_EQ(cellColours(fields, 11, 52), (std::set<int>{0}));
    EXPECT_EQ(cellColours(fields, 13, 44), (std::set<int>{0, 7}));
    EXPECT_EQ(cellColours(fields, 13, 47), (std::set<int>{7}));
    EXPECT_EQ(cellColours(fields, 13, 48), (std::set<int>{0}));
    EXPECT_EQ(rows("retrieve")[7], at(34, "Make Choice:"));
}

TEST_F(MenusTest, EmptyNameAndEscapeInTheExtensionField) {
    // Enter on an empty name stays in the name field. After a name it moves on to the extension,
    // where Escape has another meaning: it empties both fields and goes back to the name. Only a
    // further Escape from there leaves the dialog, and the help line on row 23 follows the change.
    run("<Enter><Enter><Enter><shot again>report<Enter><shot extension>da<Esc><shot cleared><Esc>"
        "<shot retrieve><Esc>");
    std::vector<std::string> again = rows("again");
    EXPECT_EQ(again[11], at(33, "File Name:"));
    EXPECT_EQ(again[23], centred("[ESCAPE] takes you to previous screen."));
    std::vector<std::string> extension = rows("extension");
    EXPECT_EQ(extension[11], at(33, "File Name: report"));
    EXPECT_EQ(extension[23], centred("[ESCAPE] clears input fields."));
    std::vector<std::string> cleared = rows("cleared");
    EXPECT_EQ(cleared[11], at(33, "File Name:"));
    EXPECT_EQ(cleared[13], at(28, "File Extension: ."));
    EXPECT_EQ(cleared[23], centred("[ESCAPE] takes you to previous screen."));
    // The text alone could not tell an erased field from a missing one. The first extension cell,
    // where the 'd' stood, has to be plain light grey again.
    EXPECT_EQ(cellColours(picture("cleared"), 13, 45), (std::set<int>{7}));
    EXPECT_EQ(rows("retrieve")[7], at(34, "Make Choice:"));
}

TEST_F(MenusTest, NotFoundShowsTheNameAsTypedAndYesTriesAgain) {
    // No Enter follows "Dat", because the third letter fills the extension field and ends it. The
    // three Escapes at the end go from the dialog to the retrieve menu, to the main menu and out
    // of the program.
    run("<Enter><Enter>NoSuch<Enter>Dat<shot notfound><Enter><shot dialog><Esc><Esc><Esc>");
    std::vector<std::string> notFound = rows("notfound");
    expectHeader(notFound, " Retrieve Menu ");
    EXPECT_EQ(notFound[8], centred("Error:  File \"NoSuch.Dat\"  Not Found."));
    EXPECT_EQ(notFound[14], at(20, "Would you like to try another file-name ?"));
    EXPECT_EQ(notFound[16], at(37, " Yes"));
    EXPECT_EQ(notFound[17], at(37, " No"));
    for (int r : {3, 9, 11, 13, 15, 18, 20}) EXPECT_EQ(notFound[r], "") << r;
    expectMenuHelp(notFound, "[ESCAPE] takes you to previous menu.");
    EXPECT_EQ(highlightedItem(picture("notfound"), 16, 37, 2, {4}), 0);

    std::vector<std::string> dialog = rows("dialog");
    EXPECT_EQ(dialog[9], at(27, "Enter name of file to be retrieved:"));
    EXPECT_EQ(dialog[11], at(33, "File Name:"));
    EXPECT_EQ(dialog[13], at(28, "File Extension: ."));
}

TEST_F(MenusTest, NotFoundNoAndEscapeLeadToTheMainMenu) {
    // Both answers must lead straight to the main menu: the single Escape after the shot then ends
    // the program with status 0. With an empty extension the message shows the name without a dot.
    for (const char* answer : {"<Down><Enter>", "<Esc>"}) {
        RunResult result = run(std::string("<Enter><Enter>nosuch<Enter><Enter><shot notfound>") +
                               answer + "<shot main><Esc>");
        EXPECT_EQ(result.status, 0) << answer;
        EXPECT_EQ(rows("notfound")[8], centred("Error:  File \"nosuch\"  Not Found.")) << answer;
        expectMainMenu(rows("main"));
    }
}

TEST_F(MenusTest, FullFieldsEndByThemselvesAndDotsGoOnlyInTheName) {
    // The eighth letter ends the name, so "xyz" goes into the extension, and its third letter
    // starts the search without Enter. In "a.b" the dot is kept as part of the name. In the
    // extension the dots of ".d.a.t" are dropped and do not count towards the three letters,
    // leaving "dat". Each Enter between the attempts answers Yes.
    run("<Enter><Enter>abcdefghxyz<shot full><Enter>a.b<Enter><Enter><shot dotted><Enter>"
        "x<Enter>.d.a.t<shot nodot><Esc><Esc>");
    EXPECT_EQ(rows("full")[8], centred("Error:  File \"abcdefgh.xyz\"  Not Found."));
    EXPECT_EQ(rows("dotted")[8], centred("Error:  File \"a.b\"  Not Found."));
    EXPECT_EQ(rows("nodot")[8], centred("Error:  File \"x.dat\"  Not Found."));
}

TEST_F(MenusTest, ATypedNameIsFoundWithoutRegardToCase) {
    // An empty file is refused by the reader: proof that the name reached it.
    struct Case {
        const char* stored;
        const char* keys;
    };
    // The cases are a stored name in capitals typed in small letters, the reverse, and a mixed
    // name without an extension.
    for (Case c : {Case{"REPORT.DAT", "report<Enter>dat"}, Case{"lower.dat", "LOWER<Enter>DAT"},
                   Case{"Mixed", "mIXED<Enter><Enter>"}}) {
        // Each case has its own directory, so a file stored for an earlier case cannot be the one
        // that is found.
        TempDir own;
        writeSetupFile(own, 0, 0);
        writeFile(own, c.stored, "");
        RunResult result =
            kalvo(own, std::string("<Enter><Enter>") + c.keys + "x", {"--final-shot", "end"});
        // Status 55 is the program ending on the refused file. A name that was not found would
        // leave it waiting at the question, and the key script would run out with status 3.
        EXPECT_EQ(result.status, 55) << c.stored;
        std::vector<std::string> end = shotRows(own, "end");
        EXPECT_NE(std::find(end.begin(), end.end(), "ERROR1 -- Input File has Improper Format."),
                  end.end())
            << c.stored;
    }
}

TEST_F(MenusTest, AFileThatIsReadLeadsToTheChartScreen) {
    copyExample(dir, "SALES.DAT");
    // The script stops at the chart screen without leaving it, so the run ends by running out of
    // keys, which is status 3.
    RunResult result = run("<Enter><Enter>sales<Enter>dat<shot chart>");
    EXPECT_EQ(result.status, 3);
    // The chart screen: nothing of the text phase is left, the command line is on row 24.
    std::vector<std::string> chart = rows("chart");
    for (int r = 0; r < 24; ++r) EXPECT_EQ(chart[r], "") << r;
    EXPECT_NE(chart[24], "");
    // The text shot has nothing on rows 0 to 23, so the drawing itself can only be seen in the
    // pixels: more than 1000 of them must not be black.
    EXPECT_GT(640 * 350 - picture("chart").count(0), 1000);
}

// Adds a file that stands in for the printer on LPT1, the port chosen by the setup file that the
// base class writes. A test has to pass printer() with --lpt1 for the form to end up there.
class RegistrationFormTest : public MenusTest {
  protected:
    std::string printer() { return "file:" + dir.file("lpt1.prn"); }
};

TEST_F(RegistrationFormTest, EnterPrintsTheFormThenAFormFeed) {
    // Up wraps from the first item to the last, the registration form. At the prompt 'x' and Tab
    // are ignored, and only Enter prints.
    run("<Up><Enter><shot prompt>x<Tab><Enter><shot after><Esc>", {"--lpt1", printer()});
    std::vector<std::string> prompt = rows("prompt");
    expectHeader(prompt, " Three Dimensional Bar Chart Program ");
    for (int r = 3; r < 25; ++r) {
        if (r == 11)
            EXPECT_EQ(prompt[r], centred("Turn Printer On,"));
        else if (r == 12)
            EXPECT_EQ(prompt[r], centred("Then Press ENTER to Print"));
        else if (r == 13)
            EXPECT_EQ(prompt[r], centred("(or ESCAPE to Cancel)"));
        else
            EXPECT_EQ(prompt[r], "") << r;
    }
    expectMainMenu(rows("after"));

    std::string form = readFile(dir.file("lpt1.prn"));
    // The test has to stop on an empty form, because back() on an empty string is undefined.
    ASSERT_FALSE(form.empty());
    EXPECT_EQ(form.back(), '\f');
    EXPECT_EQ(form.substr(0, 8), "\r\n\r\n\r\n\r\n");
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts the form at each CRLF and leaves start just after the last one. For "A\r\n\f" the line
    // is "A" and start ends at 3, which is size 4 minus 1: the position of the form feed.
    for (size_t end; (end = form.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(form.substr(start, end - start));
    // Nothing but the form feed after the last line end.
    EXPECT_EQ(start, form.size() - 1);
    // This has to be an assertion that stops the test, since lines[47] below is read without a
    // check of its own.
    ASSERT_EQ(lines.size(), 48u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 62u) << line;
    EXPECT_EQ(lines[47], "Comments:");
    // The text must lie within a single line of the form; one broken over two lines would not be
    // found.
    auto has = [&](const char* text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("REGISTRATION  FORM"));
    EXPECT_TRUE(has("KALVO  Version 1.0"));
    for (const char* label :
         {"Name:", "Company and Title:", "Address:", "Telephone:", "Type of Computer:",
          "Where did you obtain KALVO?", "Signature:", "Date:", "Example Road"})
        EXPECT_TRUE(has(label)) << label;
}

TEST_F(RegistrationFormTest, EscapePrintsNothing) {
    RunResult result = run("<Up><Enter><Esc><shot after><Esc>", {"--lpt1", printer()});
    EXPECT_EQ(result.status, 0);
    expectMainMenu(rows("after"));
    // Opening the port may or may not create the file, so both a missing and an empty one count as
    // nothing printed. The file is read only once it is known to exist.
    EXPECT_TRUE(!fileExists(dir.file("lpt1.prn")) || readFile(dir.file("lpt1.prn")).empty());
}

TEST_F(RegistrationFormTest, NoPrinterOrAFailingOneIsToldAndNothingWaitsForIt) {
    struct Case {
        uint8_t port;
        std::string sink;
        const char* message;
    };
    // In the first case the port has a working file behind it, but the set-up chooses no printer,
    // so the message must come from the set-up alone. In the second the set-up names LPT1 and the
    // device behind it fails.
    for (const Case& c : {Case{3, printer(), "No Printer in Set-Up"},
                          Case{0, "file:full", "Printer Is Not Responding"}}) {
        std::string reason;
        // The device node is made in the test's own directory, where the relative name in
        // "file:full" leads. Making one may not be possible on every system, and then the test is
        // skipped with the reason.
        if (c.sink == "file:full" && !fileExists(dir.file("full")) &&
            !makeCharDevice(dir.file("full"), FULL_DEVICE_MAJOR, FULL_DEVICE_MINOR, reason)) {
            GTEST_SKIP() << reason; // the device is the last case
        }
        // Replaces the setup file from SetUp with one for this case's port, so it has to come
        // before the run.
        writeSetupFile(dir, 0, c.port);
        RunResult result =
            run("<Up><Enter><Enter><shot told>x<shot after><Esc>", {"--lpt1", c.sink});
        // Status 0 shows that the final Escape was reached in the main menu, so the failed print
        // neither ended the program nor took keys meant for later.
        EXPECT_EQ(result.status, 0) << c.message;
        std::vector<std::string> told = rows("told");
        EXPECT_EQ(told[11], centred(c.message));
        EXPECT_EQ(told[13], centred("Registration Form Not Printed"));
        EXPECT_EQ(told[18], centred("Press Any Key..."));
        expectMainMenu(rows("after"));
    }
    // Only the first case was given this file, so anything in it would mean that the form was
    // printed although the set-up has no printer.
    EXPECT_FALSE(fileExists(dir.file("lpt1.prn")) && !readFile(dir.file("lpt1.prn")).empty());
}

} // namespace
