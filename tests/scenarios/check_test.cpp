// The data-file checker run as the real binary: it agrees with the batch chart on which files the
// program charts and which it refuses (and with the same words for a refusal or a file that
// cannot be read), prints its findings in the compilers' form on standard output, and takes no
// other switch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

const std::string SALES_WITH_SLIPS = "SALES FIGURES\n"
                                     "Regions  East  West  North\n"
                                     "Quarter 1986\n"
                                     "Q1  $10  20.5  30\n"
                                     "Q2  15  25\n"
                                     "Q3  12  22  32\n"
                                     "\n"
                                     "units\n"
                                     "Both\n"
                                     "$\n"
                                     ">0-40/10\n"
                                     "K\n";

// Whatever a file is, --check says 0 exactly when --render charts it and 55 exactly when
// --render refuses it; a refusal's message is the one --render gives, and a file that is missing
// or cannot be read gets --render's very line on standard error.
TEST(CheckScenario, AgreesWithTheBatchChartOnEveryKindOfFile) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    writeFile(dir, "SLIPS.DAT", SALES_WITH_SLIPS);
    writeFile(dir, "SHORT.DAT", SALES_WITH_SLIPS.substr(0, SALES_WITH_SLIPS.find("\n\n")));
    writeFile(dir, "SIDE.DAT", "H\nT  A\nR\nX  1\n\ns\nQ\n>0-1/1\nx\n");
    ASSERT_EQ(mkdir(dir.file("FOLDER.DAT").c_str(), 0755), 0);
    struct Expected {
        const char* name;
        int status;
    };
    const Expected files[] = {{"sales.dat", 0}, {"SLIPS.DAT", 0},   {"SHORT.DAT", 55},
                              {"SIDE.DAT", 55}, {"FOLDER.DAT", 55}, {"MISSING.DAT", 55}};
    for (const Expected& file : files) {
        RunResult checked = runKalvo(dir, {"--check", file.name});
        RunResult rendered = runKalvo(dir, {"--render", file.name, "--png", "out.png"});
        EXPECT_EQ(checked.status, file.status) << file.name << "\n" << checked.stderrText;
        EXPECT_EQ(rendered.status, file.status) << file.name << "\n" << rendered.stderrText;
        if (file.status == 0) {
            EXPECT_EQ(checked.stderrText, "") << file.name;
            continue;
        }
        const std::string prefix = "kalvo: data file '" + std::string(file.name) + "'";
        ASSERT_EQ(rendered.stderrText.rfind(prefix, 0), 0u) << rendered.stderrText;
        if (checked.stdoutText.empty()) {
            // Nothing to read: the same line as the batch chart's.
            EXPECT_EQ(checked.stderrText, rendered.stderrText) << file.name;
        } else {
            // "kalvo: data file 'NAME': MESSAGE" there, "NAME:LINE:COLUMN: error: MESSAGE" here,
            // and for a file that ends early what it lacked after it.
            std::string message = rendered.stderrText.substr(prefix.size() + 2);
            message.pop_back();
            std::string last = checked.stdoutText.substr(
                checked.stdoutText.rfind('\n', checked.stdoutText.size() - 2) + 1);
            EXPECT_NE(last.find(": error: " + message), std::string::npos) << file.name << "\n"
                                                                           << checked.stdoutText;
            EXPECT_EQ(last.rfind(std::string(file.name) + ":", 0), 0u) << last;
        }
    }
}

TEST(CheckScenario, PrintsFindingsAndTheSummaryAsCompilersDo) {
    TempDir dir;
    writeFile(dir, "SLIPS.DAT", SALES_WITH_SLIPS);
    RunResult run = runKalvo(dir, {"--check", "SLIPS.DAT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stdoutText,
              "SLIPS.DAT:3:1: warning: axis title 'Quarter 1986' is cut to fit its panel along 3 "
              "rows: the chart draws 'QUARTER'\n"
              "SLIPS.DAT:4:5: warning: value '$10' is not a number: read as 0\n"
              "SLIPS.DAT:5:11: warning: row 'Q2' has 2 values for 3 columns: the missing one is "
              "read as 0\n"
              "SLIPS.DAT: would chart 3 rows by 3 columns, scale 0 to 40 in steps of 10, prefix "
              "'$', suffix 'K' (3 warnings)\n");
    EXPECT_EQ(run.stderrText, "");

    // Standard input, named so: the same findings from a pipe.
    RunResult piped = runKalvoFed(dir, {"--check", "-"}, SALES_WITH_SLIPS);
    EXPECT_EQ(piped.status, 0);
    std::string expected = run.stdoutText;
    for (size_t at; (at = expected.find("SLIPS.DAT")) != std::string::npos;)
        expected.replace(at, 9, "standard input");
    EXPECT_EQ(piped.stdoutText, expected);

    writeFile(dir, "SHORT.DAT", SALES_WITH_SLIPS.substr(0, SALES_WITH_SLIPS.find("\n\n")));
    RunResult refused = runKalvo(dir, {"--check", "SHORT.DAT"});
    EXPECT_EQ(refused.status, 55);
    EXPECT_EQ(refused.stdoutText,
              "SHORT.DAT:4:5: warning: value '$10' is not a number: read as 0\n"
              "SHORT.DAT:5:11: warning: row 'Q2' has 2 values for 3 columns: the missing one is "
              "read as 0\n"
              "SHORT.DAT:6:15: error: ERROR3 -- Input File has Improper Format. The file ends "
              "before the blank line that ends the data rows, then the units line, the side letter "
              "(L, R or B) and the closing lines.\n");
}

// Every shipped example is charted; what the checker says of each is what its chart shows: the
// axis titles that the panels cut, and every part of the scale.
TEST(CheckScenario, SaysOfEachExampleWhatItsChartCuts) {
    struct Example {
        const char* name;
        const char* output;
    };
    const Example examples[] = {
        {"BUDGET.DAT",
         "BUDGET.DAT:2:1: warning: axis title 'Budget Year' is cut to fit its panel along 4 "
         "columns: the chart draws 'BUDGET YEA'\n"
         "BUDGET.DAT: would chart 5 rows by 4 columns, scale 0 to 10 in steps of 2, prefix '$', "
         "no suffix (1 warning)\n"},
        {"DECIMAL.DAT",
         "DECIMAL.DAT:3:1: warning: axis title 'Weather Station' is cut to fit its panel along 4 "
         "rows: the chart draws 'WEATHER ST'\n"
         "DECIMAL.DAT: would chart 4 rows by 5 columns, scale 0 to 2.50 in steps of 0.5, no "
         "prefix, suffix 'in' (1 warning)\n"},
        {"GRID14.DAT",
         "GRID14.DAT: would chart 14 rows by 14 columns, scale 0 to 100 in steps of 20, no "
         "prefix, suffix 'K' (no warnings)\n"},
        {"SALES.DAT",
         "SALES.DAT:3:1: warning: axis title 'Quarter 1986' is cut to fit its panel along 3 rows: "
         "the chart draws 'QUARTER'\n"
         "SALES.DAT: would chart 3 rows by 3 columns, scale 0 to 40 in steps of 10, prefix '$', "
         "suffix 'K' (1 warning)\n"},
        {"SINGLE.DAT",
         "SINGLE.DAT:2:1: warning: axis title 'Year' is cut to fit its panel along 1 column: the "
         "chart draws 'YE'\n"
         "SINGLE.DAT:3:1: warning: axis title 'All Stores' is cut to fit its panel along 1 row: "
         "the chart draws 'AL'\n"
         "SINGLE.DAT: would chart 1 row by 1 column, scale 0 to 80 in steps of 20, prefix '$', "
         "suffix 'K' (2 warnings)\n"},
        {"SURVEY.DAT",
         "SURVEY.DAT: would chart 6 rows by 3 columns, scale 0 to 50 in steps of 10, prefix '#', "
         "suffix 'votes' (no warnings)\n"},
    };
    std::vector<std::string> shipped = exampleFiles();
    ASSERT_EQ(shipped.size(), std::size(examples)) << "an example without its expected findings";
    for (const Example& example : examples) {
        TempDir dir;
        copyExample(dir, example.name);
        RunResult run = runKalvo(dir, {"--check", example.name});
        EXPECT_EQ(run.status, 0) << example.name;
        EXPECT_EQ(run.stdoutText, example.output);
        EXPECT_EQ(run.stderrText, "");
    }
}

TEST(CheckScenario, TakesOneFileAndNoOtherSwitch) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    const std::vector<std::vector<std::string>> commands = {
        {"--check", "SALES.DAT", "--headless"},
        {"--render", "SALES.DAT", "--png", "a.png", "--check", "SALES.DAT"},
        {"--check", "SALES.DAT", "--check", "SALES.DAT"},
        {"--check"},
        {"--check="},
    };
    for (const auto& args : commands) {
        RunResult run = runKalvo(dir, args);
        EXPECT_EQ(run.status, 2) << args[0] << " ... " << args.back();
        EXPECT_EQ(run.stdoutText, "");
        EXPECT_NE(run.stderrText.find("Try 'kalvo --help'."), std::string::npos);
    }
    EXPECT_FALSE(fileExists(dir.file("a.png")));
}

} // namespace
