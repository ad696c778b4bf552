// Hostile input and failing output in the whole program: data files of lines 100,000 characters
// long, of one Ctrl-Z, of binary bytes, each refused with its message and status 55 or charted;
// and a printer command that stops taking bytes in the middle of a print, which loses nothing of
// what it had already taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/shell_scenario.h"
#include "support/samples.h"

namespace {

using namespace shell_scenario;

// The sample with line `number` (1-based) replaced by `text`, LF line ends.
std::string sampleBytesWith(size_t number, const std::string& text) {
    return joined(sampleWith(number, text));
}

const std::string COMMAND_LINE =
    "1=Print  2=Rotate  3=Perspective  4=Save  5=Quit  S=Current Drawing Statistics";

struct HostileFile {
    const char* what;
    std::string bytes;
    // The refusal's first line, or "" when the file is charted.
    std::string message;
};

TEST(Faults, HostileDataFilesAreRefusedWithTheirMessageOrCharted) {
    const std::string longText(100000, 'x');
    std::string binary;
    for (int round = 0; round < 20; ++round)
        for (int byte = 1; byte < 256; ++byte)
            if (byte != 0x1A) binary += static_cast<char>(byte);
    const HostileFile files[] = {
        {"only a Ctrl-Z", "\x1a", "ERROR1 -- Input File has Improper Format."},
        {"one long line without a line end", longText, "ERROR1 -- Input File has Improper Format."},
        {"a long heading line", sampleBytesWith(1, longText), ""},
        {"a long title line", sampleBytesWith(2, "Regions  East  West  North  " + longText),
         "ERROR17 -- Title Line longer than 400 characters."},
        {"a long data row", sampleBytesWith(4, "Q1  10  20.5  30  " + longText),
         "ERROR7 ('" + longText.substr(0, 32) +
             "...') -- Data Row has no Values (expecting two spaces between fields)."},
        {"a data row with long trailing blanks",
         sampleBytesWith(4, "Q1  10  20.5  30" + std::string(100000, ' ')), ""},
        {"a long spare line", sampleBytesWith(8, longText), ""},
        {"a long scale line", sampleBytesWith(11, ">0-40/10" + longText),
         "ERROR11 ('>0-40/10" + longText.substr(0, 24) +
             "...') -- Scale Line longer than 23 characters."},
        // A picture's signature holds a Ctrl-Z, which ends a text file right after its first line.
        {"a picture", readFile(std::string(KALVO_SOURCE_DIR) + "/tests/golden/view_sales_h0.png"),
         "ERROR1 -- Input File has Improper Format."},
        {"a picture without its signature",
         readFile(std::string(KALVO_SOURCE_DIR) + "/tests/golden/view_sales_h0.png").substr(8),
         "ERROR16 -- Input File is not a Text File (it holds a NUL character)."},
        // The bytes 1 to 255 but Ctrl-Z over and over: the first line is a heading, the next has no
        // field separator, and its control characters are quoted as "?".
        {"binary bytes without a NUL", binary,
         "ERROR6 ('" + std::string(20, '?') +
             " !\"#$%&'()*+...') -- Title Line has no Column "
             "Labels (expecting two spaces between fields)."},
    };
    for (const HostileFile& file : files) {
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        writeFile(dir, "HOSTILE.DAT", file.bytes);
        RunResult run =
            kalvo(dir, "<Enter><Enter>hostile<Enter>dat<shot seen>x", {"--lpt1", "none"});
        std::vector<std::string> seen = shotRows(dir, "seen");
        if (file.message.empty()) {
            EXPECT_EQ(run.status, 3) << file.what << ": " << run.stderrText;
            EXPECT_EQ(seen[24], COMMAND_LINE) << file.what;
            continue;
        }
        EXPECT_EQ(run.status, 55) << file.what << ": " << run.stderrText;
        EXPECT_NE(run.stderrText.find("\n" + file.message), std::string::npos)
            << file.what << ": " << run.stderrText.substr(0, 300);
        // On a cleared screen, at the cursor: the message (a long one goes on to the next row),
        // a blank row, then the request for a key.
        const std::string start = file.message.substr(0, 40);
        size_t row = 0;
        while (row < 21 && seen[row].compare(0, start.size(), start) != 0) ++row;
        ASSERT_LT(row, 21u) << file.what;
        size_t after = row + (file.message.size() > 80 ? 3 : 2);
        EXPECT_EQ(seen[after], "Press Any Key...") << file.what;
    }
}

// 15 rows by 15 columns, a grid line at every unit and long texts around every scale number: far
// more than the display list holds.
std::string tableTooBigForTheList() {
    std::string bytes = "FULL LIST\nRegions";
    for (int c = 0; c < 15; ++c) bytes += "  C" + std::to_string(c);
    bytes += "\nQuarter 1986\n";
    for (int r = 0; r < 15; ++r) {
        bytes += "Row " + std::to_string(r + 1);
        for (int c = 0; c < 15; ++c) bytes += "  " + std::to_string((r * 7 + c * 11) % 100);
        bytes += "\n";
    }
    const std::string wide(19, 'W');
    return bytes + "\nunits\nBoth\n" + wide + "\n>0-100/1\n" + wide + "\n";
}

TEST(Faults, TableTooBigForTheListWarnsOnceThenChartsWhatFits) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    writeFile(dir, "FULL.DAT", tableTooBigForTheList());
    // One key for the warning; the chart screen's first wait then takes the second shot.
    RunResult run = kalvo(dir, "<Enter><Enter>full<Enter>dat<shot full> <shot chart>");
    EXPECT_EQ(run.status, 3) << run.stderrText;

    std::vector<std::string> full = shotRows(dir, "full");
    for (int row = 0; row < 25; ++row) {
        std::string expected = row == 11   ? centred("ERROR:  Not Enough Memory")
                               : row == 13 ? centred("Try Again with smaller input file")
                               : row == 18 ? centred("Press Any Key...")
                                           : "";
        EXPECT_EQ(full[row], expected) << row;
    }
    EXPECT_EQ(shotRows(dir, "chart")[24], COMMAND_LINE);
    expectMatchesGolden(readShotPng(dir.file("chart.png")), "full_list_chart");
}

TEST(Faults, PrinterCommandThatStopsMidPrintKeepsWhatItTook) {
    const std::string toChart = "<Enter><Enter>sales<Enter>dat<Enter>";
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    copyExample(dir, "SALES.DAT");
    RunResult whole = kalvo(dir, toChart + "15", {"--lpt1", "file:whole.prn"});
    ASSERT_EQ(whole.status, 0) << whole.stderrText;
    const std::string stream = readFile(dir.file("whole.prn"));
    ASSERT_EQ(stream.size(), 215361u);

    // The command takes the whole first print and stops in the middle of the second.
    const size_t taken = 300000;
    RunResult run = kalvo(dir, toChart + "1<shot first>1<shot failed>x<shot after>5",
                          {"--lpt1", "pipe:head -c " + std::to_string(taken) + " >taken.prn"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(shotRows(dir, "first")[24], COMMAND_LINE);
    EXPECT_EQ(shotRows(dir, "failed")[24],
              "Error:  Printer Reports an I/O Error.      Press Any Key to Continue...");
    EXPECT_EQ(shotRows(dir, "after")[24], COMMAND_LINE);
    const std::string received = readFile(dir.file("taken.prn"));
    EXPECT_EQ(received.size(), taken);
    EXPECT_TRUE(received == (stream + stream).substr(0, taken));
}

} // namespace
