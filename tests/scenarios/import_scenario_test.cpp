// The spreadsheet import run as the real binary: tables exported every common way become data
// files that the checker passes without a word and the batch chart draws; the changes are
// warnings on standard error, a table no chart can show is one error line and no file, and the
// import takes only its own switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/picture.h"
#include "support/run.h"

namespace {

// The last line of a text that ends with a line end.
std::string lastLine(const std::string& text) {
    // The guard is needed because size() - 2 is unsigned and would wrap round to a huge position
    // for an empty or one-character text. Such a text is given back as it is.
    if (text.size() < 2) return text;
    // The search begins one character before the final line end, so that line end is not the one
    // found. For "a\nb\n", of size 4, it starts at index 2, finds the '\n' at index 1, and the
    // result is "b\n", line end included.
    size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// Builds a tab-separated table with CRLF line ends: one header row and fifteen rows of values, the
// most a chart takes according to the refusal of sixteen rows below. The accented town names give
// the import letters to replace.
std::string fifteenRows() {
    std::string table = "Ville\tLundi\tMardi\r\n";
    // The name split over two literals has to stay split: a hex escape takes in every hex digit
    // that follows, so an 'a' directly after \xA9 would become part of the escape.
    const char* towns[] = {"Besan\xC3\xA7on",
                           "Orl\xC3\xA9"
                           "ans",
                           "N\xC3\xAEmes",
                           "Caen",
                           "Dijon",
                           "Lyon",
                           "Metz",
                           "Nancy",
                           "Nice",
                           "Pau",
                           "Reims",
                           "Rouen",
                           "S\xC3\xA8te",
                           "Tours",
                           "Vichy"};
    int value = 3;
    for (const char* town : towns) {
        // The first column has a decimal comma and the second is whole. The first town gets "3,5"
        // and "6"; the fifteenth, with value 3 + 14 * 7 = 101, gets "101,5" and "202".
        table += std::string(town) + "\t" + std::to_string(value) + ",5\t" +
                 std::to_string(value * 2) + "\r\n";
        value += 7;
    }
    return table;
}

// Each export is imported, then checked and charted as the data file it became; the data file
// on standard output is the one --dat writes.
TEST(ImportScenario, EveryKindOfExportChartsAndPassesTheCheck) {
    struct Export {
        const char* name;
        std::string bytes;
        const char* warning; // one of the warnings the import gives, or ""
    };
    const Export exports[] = {
        {"commas.csv",
         "\xEF\xBB\xBFRegion,East,\"West, Coast\",North\r\nQ1,10,20.5,30\r\nQ2,15,,35\r\n"
         "\"Q3 \"\"late\"\"\",12,22,32\r\n",
         "commas.csv:3:7: warning: the cell of row 'Q2' in column 'West, Coast' is empty: read as "
         "0"},
        {"semicolons.csv",
         "Abteilung;1985;1986\nForschung;1.234,5;2.000\nVertrieb;980,25;1.500,75\n", ""},
        {"tabs.tsv", fifteenRows(),
         "tabs.tsv:2:6: warning: '\xC3\xA7' (U+00E7, c with cedilla) in label "
         "'Besan\xC3\xA7on' is written 'c': the lettering has no accented letters"},
        {"latin1.csv", "Ort,K\xF6ln,M\xFCnchen\nJahr,5,7\n",
         "latin1.csv:1:6: warning: byte 0xF6 is not UTF-8: the file is read as Latin-1, one "
         "letter a byte"},
    };
    for (const Export& table : exports) {
        TempDir dir;
        writeFile(dir, table.name, table.bytes);
        RunResult run = runKalvo(dir, {"--import", table.name, "--dat", "OUT.DAT"});
        // Everything after this reads OUT.DAT, so a failed import ends the whole test here and the
        // remaining exports are not tried.
        ASSERT_EQ(run.status, 0) << table.name << "\n" << run.stderrText;
        EXPECT_EQ(run.stdoutText, "") << table.name;
        if (table.warning[0] != '\0') {
            // An empty warning only skips this search; it does not demand a silent import. The
            // added line end makes the expected text run to the end of its line, so a longer
            // message would not match.
            EXPECT_NE(run.stderrText.find(std::string(table.warning) + "\n"), std::string::npos)
                << table.name << "\n"
                << run.stderrText;
        }

        // Without --dat the data file goes to standard output, and the warnings must be the same
        // as before, so they do not depend on where the data goes.
        RunResult piped = runKalvo(dir, {"--import", table.name});
        EXPECT_EQ(piped.status, 0) << table.name;
        EXPECT_EQ(piped.stdoutText, readFile(dir.file("OUT.DAT"))) << table.name;
        EXPECT_EQ(piped.stderrText, run.stderrText) << table.name;

        RunResult checked = runKalvo(dir, {"--check", "OUT.DAT"});
        EXPECT_EQ(checked.status, 0) << table.name;
        EXPECT_EQ(checked.stdoutText.find(": warning:"), std::string::npos) << table.name << "\n"
                                                                            << checked.stdoutText;
        // rfind with position 0 can only match at the very start, so this tests how the output
        // begins.
        EXPECT_EQ(checked.stdoutText.rfind("OUT.DAT: would chart ", 0), 0u) << checked.stdoutText;

        RunResult rendered = runKalvo(dir, {"--render", "OUT.DAT", "--png", "chart.png"});
        ASSERT_EQ(rendered.status, 0) << table.name << "\n" << rendered.stderrText;
        Picture chart = readShotPng(dir.file("chart.png"));
        // The bars' fronts are red (colour 4): the values reached the chart.
        EXPECT_GT(chart.count(4), 50) << table.name;
    }
}

TEST(ImportScenario, ATableNoChartCanShowIsOneErrorLineAndNoFile) {
    std::string sixteen = "t,a\n";
    for (int row = 1; row <= 16; ++row) sixteen += "r" + std::to_string(row) + ",1\n";
    struct Refused {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const Refused tables[] = {
        {"negative.csv", "t,a,b\nr,4,-2\n",
         "negative.csv:2:5: error: value '-2' is negative: a chart's bars stand on its floor, at "
         "0\n"},
        {"rows.csv", sixteen,
         "rows.csv:17:1: error: the table has 16 rows of values: a chart has at most 15\n"},
        {"words.csv", "t,a\nr,x\n", "words.csv:2:3: error: value 'x' is not a number\n"},
    };
    for (const Refused& table : tables) {
        TempDir dir;
        writeFile(dir, table.name, table.bytes);
        RunResult run = runKalvo(dir, {"--import", table.name, "--dat", "OUT.DAT"});
        EXPECT_EQ(run.status, 55) << table.name;
        EXPECT_EQ(run.stdoutText, "") << table.name;
        // Only the last line is compared, so warnings printed before the error do not matter here.
        // lastLine keeps the line end, which is why each expected error ends with one.
        EXPECT_EQ(lastLine(run.stderrText), table.error) << table.name;
        EXPECT_FALSE(fileExists(dir.file("OUT.DAT"))) << table.name;
    }
    TempDir dir;
    RunResult missing = runKalvo(dir, {"--import", "none.csv"});
    EXPECT_EQ(missing.status, 55);
    EXPECT_EQ(missing.stderrText, "kalvo: table 'none.csv': not found\n");
    // "-" is standard input, here empty.
    RunResult empty = runKalvo(dir, {"--import", "-"});
    EXPECT_EQ(empty.status, 55);
    EXPECT_EQ(empty.stderrText, "-:1:1: error: the first row has no tab, semicolon or comma "
                                "between cells: no column of values to chart\n");
}

TEST(ImportScenario, TakesOnlyItsOwnSwitches) {
    TempDir dir;
    writeFile(dir, "t.csv", "t,a\nr,1\n");
    // The table itself is valid, so status 2 has to come from the switches: import mixed with
    // another mode, given twice or without its file, and its own switches used without it.
    const std::vector<std::vector<std::string>> commands = {
        {"--import", "t.csv", "--png", "a.png"},
        {"--import", "t.csv", "--check", "t.csv"},
        {"--import", "t.csv", "--import", "t.csv"},
        {"--title", "Sales"},
        {"--render", "t.csv", "--png", "a.png", "--dat", "a.dat"},
        {"--import", "t.csv", "--headless"},
        {"--import"},
    };
    for (const auto& args : commands) {
        RunResult run = runKalvo(dir, args);
        EXPECT_EQ(run.status, 2) << args[0] << " ... " << args.back();
        EXPECT_EQ(run.stdoutText, "");
        EXPECT_NE(run.stderrText.find("Try 'kalvo --help'."), std::string::npos) << run.stderrText;
    }
    // All the refused commands ran in this one directory, so these two checks cover each of them:
    // none got as far as writing its output.
    EXPECT_FALSE(fileExists(dir.file("a.png")));
    EXPECT_FALSE(fileExists(dir.file("a.dat")));
    RunResult titled = runKalvo(dir, {"--import", "t.csv", "--title", "Sales"});
    EXPECT_EQ(titled.status, 0) << titled.stderrText;
    EXPECT_EQ(titled.stdoutText.rfind("Sales\r\n", 0), 0u) << titled.stdoutText;
}

} // namespace
