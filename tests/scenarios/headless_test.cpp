// The headless front-end end to end: keys typed only when the program waits, shots of the screen
// the person would be looking at, the end of the script, the final shot, and the machine's
// switches refused before the program runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/picture.h"
#include "support/run.h"

namespace {

// The colour of the blank cell (row, column) of a shot: its top-left pixel, once every pixel of
// the cell is seen to have it.
int blankCellColour(const Picture& picture, int row, int column) {
    int colour = picture.at(column * 8, row * 14);
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 8; x++)
            if (picture.at(column * 8 + x, row * 14 + y) != colour) return -1;
    return colour;
}

// The main menu's items are on rows 11-14 from column 28; each begins with a blank cell, red
// (the highlight's background) on the chosen one.
int highlightedMenuRow(const Picture& picture) {
    int found = -1;
    for (int row = 11; row <= 14; row++) {
        int colour = blankCellColour(picture, row, 28);
        if (colour == 4)
            found = found == -1 ? row : -2;
        else if (colour != 0)
            return -3;
    }
    return found;
}

TEST(Headless, ShotsShowTheScreenBeforeEachKeyAndNoKeyIsLost) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    RunResult run = runKalvo(
        dir, {"--headless", "--keys", "<shot first><Down><shot second><Down><Down><shot fourth>"});
    EXPECT_EQ(run.status, 3) << run.stderrText;

    std::vector<std::string> text = readShotText(dir.file("first.txt"));
    EXPECT_EQ(textColumns(text[0], 0, 18), "KALVO  Version 1.0");
    EXPECT_EQ(textColumns(text[2], 21, 37), " Three Dimensional Bar Chart Program ");
    EXPECT_EQ(textColumns(text[11], 28, 26), " Retrieve a File          ");
    EXPECT_EQ(textColumns(text[14], 28, 26), " Print Registration Form  ");

    Picture first = readShotPng(dir.file("first.png"));
    EXPECT_EQ(blankCellColour(first, 1, 0), 1) << "header in light grey on blue";
    EXPECT_EQ(highlightedMenuRow(first), 11);
    EXPECT_EQ(highlightedMenuRow(readShotPng(dir.file("second.png"))), 12);
    EXPECT_EQ(highlightedMenuRow(readShotPng(dir.file("fourth.png"))), 14);
}

TEST(Headless, FinalShotIsWrittenHoweverTheRunEnds) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    RunResult outOfKeys = runKalvo(dir, {"--headless", "--keys", "<Down>", "--final-shot", "end"});
    EXPECT_EQ(outOfKeys.status, 3) << outOfKeys.stderrText;
    EXPECT_EQ(highlightedMenuRow(readShotPng(dir.file("end.png"))), 12);

    // Escape in the main menu: the program's own exit, on a screen cleared to blanks.
    RunResult quit = runKalvo(dir, {"--headless", "--keys", "<Esc>", "--final-shot", "quit"});
    EXPECT_EQ(quit.status, 0) << quit.stderrText;
    Picture cleared = readShotPng(dir.file("quit.png"));
    EXPECT_EQ(cleared.count(0), 640 * 350);
    for (const std::string& line : readShotText(dir.file("quit.txt")))
        EXPECT_EQ(line, std::string(80, ' '));
}

TEST(Headless, StartModeChoosesTheScreenTheProgramFinds) {
    // Without kalvo.sys the set-up comes first, in the attributes that the start mode chose:
    // the header light grey on blue in mode 3, black on grey in mode 7.
    TempDir colour;
    EXPECT_EQ(runKalvo(colour, {"--headless", "--keys", "<shot setup>"}).status, 3);
    EXPECT_EQ(blankCellColour(readShotPng(colour.file("setup.png")), 1, 0), 1);

    TempDir mono;
    EXPECT_EQ(runKalvo(mono, {"--headless", "--start-mode", "7", "--keys", "<shot setup>"}).status,
              3);
    EXPECT_EQ(blankCellColour(readShotPng(mono.file("setup.png")), 1, 0), 7);
}

TEST(Headless, KeyFileIsTypedLikeKeys) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    // Its line ends only lay the script out: a CR typed would be Enter, choosing the set-up.
    writeFile(dir, "keys.txt", "<Down>\r\n<Down>\n<shot menu>\n");
    EXPECT_EQ(runKalvo(dir, {"--headless", "--keys-file", "keys.txt"}).status, 3);
    EXPECT_EQ(highlightedMenuRow(readShotPng(dir.file("menu.png"))), 13);
}

TEST(Headless, KeyFileMustBeARegularFileOfSensibleSize) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Sparse: one byte over the limit costs no disk.
    ASSERT_EQ(close(open(dir.file("big").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    ASSERT_EQ(truncate(dir.file("big").c_str(), 16 * 1024 * 1024 + 1), 0);
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"/dev/zero", "key file '/dev/zero' is not a regular file"},
        {".", "key file '.' is a directory"},
        {"fifo", "key file 'fifo' is not a regular file"}, // no writer: must not block
        {"big", "key file 'big' is larger than 16 MB"},
    };
    for (const Case& c : cases) {
        RunResult run = runKalvo(dir, {"--headless", "--keys-file", c.file});
        EXPECT_EQ(run.status, 2) << c.file;
        EXPECT_EQ(run.stderrText, "kalvo: " + std::string(c.reason) + "\nTry 'kalvo --help'.\n");
    }
    // At the limit the file is still a script: Escape ends the program in the main menu, before
    // the NUL keys after it.
    writeFile(dir, "big", "<Esc>");
    ASSERT_EQ(truncate(dir.file("big").c_str(), 16 * 1024 * 1024), 0);
    RunResult atLimit = runKalvo(dir, {"--headless", "--keys-file", "big"});
    EXPECT_EQ(atLimit.status, 0) << atLimit.stderrText;
}

TEST(Headless, RunningOutOfKeysIsSaidLastWithTheWaitingScreen) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    // A menu hides the cursor: its help row is shown; a field shows the cursor's row.
    const Case cases[] = {
        {"<Enter>", "screen row 24: \"[ESCAPE] takes you to previous menu.\""},
        {"<Enter><Enter>", "screen row 12: \"File Name:\""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        RunResult run = runKalvo(dir, {"--headless", "--keys", c.keys});
        EXPECT_EQ(run.status, 3) << c.keys;
        std::string last = "kalvo: the key script ran out while the program waited for a key (" +
                           std::string(c.shown) + ")\n";
        ASSERT_GE(run.stderrText.size(), last.size()) << c.keys;
        EXPECT_EQ(run.stderrText.substr(run.stderrText.size() - last.size()), last) << c.keys;
    }
}

TEST(Headless, ConsoleLinesAlsoReachStandardError) {
    // A setup file one byte short: the program reports it on the PC's console and ends.
    TempDir dir;
    writeFile(dir, "kalvo.sys", std::string(81, 'x'));
    RunResult run = runKalvo(dir, {"--headless", "--final-shot", "end"});
    EXPECT_NE(run.status, 3);
    int reported = 0;
    for (const std::string& line : readShotText(dir.file("end.txt"))) {
        size_t begin = line.find_first_not_of(' ');
        if (begin == std::string::npos) continue;
        std::string shown = line.substr(begin, line.find_last_not_of(' ') + 1 - begin);
        EXPECT_NE(run.stderrText.find(shown), std::string::npos) << shown;
        reported++;
    }
    EXPECT_GT(reported, 0);
}

TEST(Headless, PrinterSwitchAttachesTheNamedPort) {
    // Set-up says LPT2; the registration form goes to the file given for LPT2.
    TempDir dir;
    writeSetupFile(dir, 0, 1);
    RunResult run = runKalvo(dir, {"--headless", "--lpt1", "none", "--lpt2", "file:form.prn",
                                   "--keys", "<Down><Down><Down><Enter><Enter>"});
    EXPECT_EQ(run.status, 3) << run.stderrText;
    std::string printed = readFile(dir.file("form.prn"));
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed.find("REGISTRATION  FORM"), std::string::npos);
    EXPECT_EQ(printed.back(), '\f');
}

TEST(Headless, BadSwitchesStopTheMachineBeforeTheProgramRuns) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"stray"},
        {"--headless", "--window"},
        {"--start-mode", "4"},
        {"--start-mode"},
        {"--start-page", "8"},
        {"--start-mode", "16", "--start-page", "2"},
        {"--keys", "<Esc>"},
        {"--headless", "--keys", "<Nope>"},
        {"--headless", "--keys", "<Enter"},
        {"--headless", "--keys-file", "missing.txt"},
        {"--headless", "--lpt1", "carrier-pigeon:x"},
        {"--headless", "--version=2"},
        {"--graphics", "ascii"},
        {"--graphics"},
    };
    for (const auto& args : cases) {
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        RunResult run = runKalvo(dir, args);
        std::string first = args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(run.status, 2) << first;
        EXPECT_EQ(run.stderrText.rfind("kalvo: ", 0), 0u) << first << ": " << run.stderrText;
        size_t lineEnd = run.stderrText.find('\n');
        EXPECT_EQ(run.stderrText.substr(lineEnd + 1), "Try 'kalvo --help'.\n") << first;
        EXPECT_EQ(run.stdoutText, "") << first;
    }
}

TEST(Headless, VersionAndHelpAnswerWithoutRunningTheProgram) {
    TempDir dir;
    RunResult version = runKalvo(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.stdoutText, "kalvo 1.0.0\n");
    EXPECT_EQ(version.stderrText, "");

    RunResult help = runKalvo(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.stdoutText.find("--headless"), std::string::npos);
}

} // namespace
