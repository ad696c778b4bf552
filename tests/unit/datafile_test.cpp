// Tests of the data file reader: the SALES FIGURES sample and its variants, the DOS text
// conventions, the split rule and the value conversion, the field capacities, the scale line,
// the example files, and every refusal with its code and message, read from memory; then the
// shell's side: files opened by name, the unreadable ones refused, and the refusal screen with its
// key wait and exit status 55.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile/datafile.h"
#include "pc/console.h"
#include "pc/files.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/mainmenu.h"
#include "support/fixture.h"
#include "support/run.h"
#include "support/samples.h"
#include "textscreen/screen.h"

namespace fs = std::filesystem;

namespace {

// The first `count` lines of the sample.
Lines sampleUpTo(size_t count) {
    return Lines(SAMPLE.begin(), SAMPLE.begin() + count);
}

// The sample's lines 1-3, then the given rows, then its lines 7-12.
Lines sampleWithRows(const Lines& rows, const std::string& titleLine = SAMPLE[1]) {
    Lines lines = {SAMPLE[0], titleLine, SAMPLE[2]};
    lines.insert(lines.end(), rows.begin(), rows.end());
    lines.insert(lines.end(), SAMPLE.begin() + 6, SAMPLE.end());
    return lines;
}

// Every field of ChartData that the reader fills, as one text, for comparing two reads.
std::string describe(const ChartData& d) {
    std::ostringstream out;
    out << d.headingLine << "|" << d.columnAxisTitle << "|" << d.columnCount << ":";
    for (int c = 0; c < d.columnCount; ++c) out << d.columnLabels[c] << ",";
    out << "|" << d.rowAxisTitle << "|" << d.rowCount << "\n";
    for (int r = 0; r < d.rowCount; ++r) {
        out << d.rowLabels[r] << ":";
        for (int c = 0; c < d.columnCount; ++c) out << " " << d.values[r][c];
        out << "\n";
    }
    out << d.spareLine << "|" << d.labelSide << "|" << d.valuePrefix << "|" << d.scaleLine << "|"
        << d.valueSuffix;
    return out.str();
}

// A pattern matching text exactly; a line end may have come through the console as CR LF.
std::string regexLiteral(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (c == '\n') {
            pattern += "\r?\n";
            continue;
        }
        if (std::strchr(".[]{}()\\*+?^$|", c) != nullptr) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

void copyConsoleToStderr(const char* bytes, size_t length) {
    std::fwrite(bytes, 1, length, stderr);
}

// The front-end of the refusal-screen test: when the reader waits for its key, reports what the
// screen shows on standard error and gives the key.
void reportRefusalScreen() {
    bool clean = true;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            bool text = row == 1 || row == 3;
            if (pcCellAttr(0, row, column) != 7) clean = false;
            if (!text && pcCellChar(0, row, column) != ' ') clean = false;
        }
    }
    std::fprintf(stderr, "[%s|%s|%s]", rowText(0, 1).c_str(), rowText(0, 3).c_str(),
                 clean ? "clean" : "dirty");
    pcPushKey(' ');
}

PcOpenResult openNothing(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
void doNothing() {}
const PcFrontend REPORTING_FRONTEND = {
    .name = "report", .open = openNothing, .waitInput = reportRefusalScreen, .close = doNothing};

// Runs the reader on bytes in memory.
int16_t parseBytes(const std::string& bytes, DataFileRefusal& refusal) {
    return parseDataFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), refusal);
}

class DataFileTest : public ProgramTest {
  protected:
    static void readBytes(const std::string& bytes) {
        DataFileRefusal refusal;
        ASSERT_EQ(parseBytes(bytes, refusal), DATA_FILE_ACCEPTED) << refusal.message;
    }
    static void readLines(const Lines& lines) { readBytes(joined(lines)); }
};

// The shell's side of reading: files by their DOS names, in a temporary folder that is the current
// directory.
class DataFileOpeningTest : public DataFileTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        char pattern[] = "/tmp/kalvo-datafile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        previousDirectory = fs::current_path();
        fs::current_path(directory);
    }
    void TearDown() override {
        ProgramTest::TearDown();
        fs::current_path(previousDirectory);
        fs::remove_all(directory);
    }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    fs::path directory;
    fs::path previousDirectory;
};

TEST_F(DataFileTest, SampleFileGivesEveryField) {
    readLines(SAMPLE);
    const ChartData& d = chartData;
    EXPECT_STREQ(d.headingLine, "SALES FIGURES");
    EXPECT_STREQ(d.columnAxisTitle, "Regions");
    ASSERT_EQ(d.columnCount, 3);
    EXPECT_STREQ(d.columnLabels[0], "East");
    EXPECT_STREQ(d.columnLabels[1], "West");
    EXPECT_STREQ(d.columnLabels[2], "North");
    EXPECT_STREQ(d.rowAxisTitle, "Quarter 1986");
    ASSERT_EQ(d.rowCount, 3);
    EXPECT_STREQ(d.rowLabels[0], "Q1");
    EXPECT_STREQ(d.rowLabels[2], "Q3");
    const float expected[3][3] = {{10, 20.5f, 30}, {15, 25, 35}, {12, 22, 32}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(d.values[r][c], expected[r][c]) << r << "," << c;
    }
    EXPECT_STREQ(d.spareLine, "units");
    EXPECT_EQ(d.labelSide, SIDE_BOTH);
    EXPECT_STREQ(d.valuePrefix, "$");
    EXPECT_STREQ(d.scaleLine, ">0-40/10");
    EXPECT_STREQ(d.valueSuffix, "K");
    parseScaleLine();
    EXPECT_EQ(d.scaleMin, 0.0f);
    EXPECT_EQ(d.scaleMax, 40.0f);
    EXPECT_EQ(d.scaleStep, 10.0f);
    EXPECT_EQ(d.scaleDecimals, 0);
}

TEST_F(DataFileOpeningTest, NameIsUpperCasedInPlaceAndKept) {
    writeFile("SALES.DAT", joined(SAMPLE));
    char name[] = "sales.Dat";
    ASSERT_EQ(readDataFile(name), 0);
    EXPECT_STREQ(name, "SALES.DAT");
    EXPECT_STREQ(currentFileName, "SALES.DAT");
}

TEST_F(DataFileTest, ClosingLinesAreAssignedByCountAndMarker) {
    struct Case {
        Lines closing;
        const char *prefix, *scaleLine, *suffix;
    };
    const Case cases[] = {
        {{">0-40/10", "K"}, "", ">0-40/10", "K"},
        {{"$", ">0-40/10"}, "$", ">0-40/10", ""},
        // With three lines the middle one is the scale line, whatever either begins with; lines
        // after the third are never read.
        {{">$", "=0-40/10", "K", "extra", "-5"}, ">$", "=0-40/10", "K"},
        {{"  $  ", "", "   >0-40/10", "K  "}, "$", ">0-40/10", "K"},
    };
    for (const Case& c : cases) {
        Lines lines = sampleUpTo(9);
        lines.insert(lines.end(), c.closing.begin(), c.closing.end());
        readLines(lines);
        EXPECT_STREQ(chartData.valuePrefix, c.prefix) << c.scaleLine;
        EXPECT_STREQ(chartData.scaleLine, c.scaleLine);
        EXPECT_STREQ(chartData.valueSuffix, c.suffix) << c.scaleLine;
        parseScaleLine();
        EXPECT_EQ(chartData.scaleMax, 40.0f) << c.scaleLine;
        EXPECT_EQ(chartData.scaleStep, 10.0f) << c.scaleLine;
    }
}

TEST_F(DataFileTest, DosTextConventions) {
    readLines(SAMPLE);
    const std::string expected = describe(chartData);
    Lines ended = sampleUpTo(11);
    // Without Ctrl-Z the line after it would be a third closing line and the scale line "K".
    const std::string encodings[] = {
        joined(SAMPLE, "\r\n"),
        joined(SAMPLE, "\r\n") + "\x1a",
        joined(ended, "\r\n") + "K\x1a" + "extra\r\n",
        joined(ended) + "K\x1a\n\nextra\n",
        joined(ended) + "K",
        joined(ended, "\r\n") + "K\r",
        joined(SAMPLE, "\r\n").replace(0, 0, "\r\n   \r\n"),
    };
    for (const std::string& bytes : encodings) {
        readBytes(bytes);
        EXPECT_EQ(describe(chartData), expected) << testing::PrintToString(bytes);
    }
}

TEST_F(DataFileTest, FieldsAreCutAtTwoOrMoreSpaces) {
    readLines(sampleWithRows({"  North Shore   10    20  30   ", "Q 2  15  25  35  99  -1"},
                             "  Sales Regions  East Coast  West     North   "));
    EXPECT_STREQ(chartData.columnAxisTitle, "Sales Regions");
    ASSERT_EQ(chartData.columnCount, 3);
    EXPECT_STREQ(chartData.columnLabels[0], "East Coast");
    EXPECT_STREQ(chartData.columnLabels[1], "West");
    EXPECT_STREQ(chartData.columnLabels[2], "North");
    ASSERT_EQ(chartData.rowCount, 2);
    EXPECT_STREQ(chartData.rowLabels[0], "North Shore");
    EXPECT_STREQ(chartData.rowLabels[1], "Q 2");
    EXPECT_EQ(chartData.values[0][1], 20.0f);
    EXPECT_EQ(chartData.values[0][2], 30.0f);
    // The fourth and fifth value fields of the second row are ignored, negative or not.
    EXPECT_EQ(chartData.values[1][2], 35.0f);
    EXPECT_EQ(chartData.values[1][3], 0.0f);
}

TEST_F(DataFileTest, ValuesAreConvertedLikeAtof) {
    readLines(
        sampleWithRows({"A  +10  10-  1.5e1", "B  .5  abc  \t7", "C  12", "D  0x10  2e  1,5"}));
    const float expected[4][3] = {{10, 10, 15}, {0.5f, 0, 7}, {12, 0, 0}, {0, 2, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(chartData.values[r][c], expected[r][c]) << r << c;
    }
}

TEST_F(DataFileTest, ShortAndLongNumbersAreRoundedAsTheLibraryRoundsThem) {
    // Up to 15 digits without an exponent, the most digits of that kind, and texts beyond it;
    // halves and near halves of the single-precision steps among them.
    const char* texts[] = {"0.1",
                           "2.675",
                           "16777217",
                           "16777217.000001",
                           "123456789012345",
                           "0.000000000000001",
                           "+99999999.9999999",
                           "1234567890123456",
                           "0.30000001192092896",
                           "4.5e-7",
                           "007.50"};
    Lines rows;
    for (const char* text : texts) rows.push_back(std::string("R  ") + text);
    readLines(sampleWithRows(rows));
    for (int r = 0; r < static_cast<int>(std::size(texts)); ++r)
        EXPECT_EQ(chartData.values[r][0], static_cast<float>(std::strtod(texts[r], nullptr)))
            << texts[r];
}

TEST_F(DataFileTest, MissingValuesAreZeroNotTakenFromAnEarlierRow) {
    readLines(sampleWithRows({"Q1  10  20  30", "Q2  15", "Q3  12  22"}));
    EXPECT_EQ(chartData.values[1][0], 15.0f);
    EXPECT_EQ(chartData.values[1][1], 0.0f);
    EXPECT_EQ(chartData.values[1][2], 0.0f);
    EXPECT_EQ(chartData.values[2][1], 22.0f);
    EXPECT_EQ(chartData.values[2][2], 0.0f);
}

TEST_F(DataFileTest, DataRowIsReadInPiecesOf200Characters) {
    // A row longer than 200 characters goes on as the next row.
    std::string longRow = "Q1  10  20" + std::string(188, ' ') + "30" + "  Q2  15  25  35";
    ASSERT_EQ(longRow.size(), 216u);
    readLines(sampleWithRows({longRow}));
    ASSERT_EQ(chartData.rowCount, 2);
    EXPECT_EQ(chartData.values[0][2], 30.0f);
    EXPECT_STREQ(chartData.rowLabels[1], "Q2");
    EXPECT_EQ(chartData.values[1][2], 35.0f);

    // Exactly 200 characters, or 200 and then only spaces, is one row: its line end is no blank
    // line that would end the data rows.
    std::string row200 = "Q1  10  20" + std::string(188, ' ') + "30";
    ASSERT_EQ(row200.size(), 200u);
    for (const std::string& row : {row200, row200 + std::string(30, ' ')}) {
        readLines(sampleWithRows({row, "Q2  15  25  35"}));
        EXPECT_EQ(chartData.rowCount, 2);
        EXPECT_STREQ(chartData.spareLine, "units");
    }
}

TEST_F(DataFileTest, SideLineTakesItsFirstCharacter) {
    struct Case {
        const char* line;
        int16_t side;
    };
    const Case cases[] = {{"L", SIDE_LEFT},  {"l", SIDE_LEFT},          {"Right", SIDE_RIGHT},
                          {"r", SIDE_RIGHT}, {"B  ignored", SIDE_BOTH}, {"b", SIDE_BOTH}};
    for (const Case& c : cases) {
        readLines(sampleWith(9, c.line));
        EXPECT_EQ(chartData.labelSide, c.side) << c.line;
    }
    // Empty lines before the side line are skipped.
    Lines lines = SAMPLE;
    lines.insert(lines.begin() + 8, {"", ""});
    readLines(lines);
    EXPECT_EQ(chartData.labelSide, SIDE_BOTH);
}

TEST_F(DataFileTest, EveryFieldTakesItsFullCapacity) {
    const std::string title(49, 'T');
    std::string titleLine = title;
    std::string row = "values";
    for (int c = 0; c < MAX_COLUMNS; ++c) {
        titleLine += "  Column " + std::string(12, 'a' + c);
        row += "  " + std::to_string(c + 1);
    }
    ASSERT_GT(titleLine.size(), 200u);
    Lines rows;
    for (int r = 0; r < MAX_ROWS; ++r) rows.push_back(std::string(19, 'A' + r) + row.substr(6));
    Lines lines = sampleWithRows(rows, titleLine);
    lines[0] = std::string(60, 'H');
    // Leading spaces do not count against a line, however many there are.
    lines[2] = std::string(395, ' ') + title;
    lines[lines.size() - 5] = std::string(70, 'S');
    lines[lines.size() - 3] = std::string(19, 'P');
    lines[lines.size() - 2] = ">0-" + std::string(9, '1') + "/" + std::string(10, '1');
    lines[lines.size() - 1] = std::string(19, 'X');
    ASSERT_EQ(lines[lines.size() - 2].size(), 23u);
    readLines(lines);
    ASSERT_EQ(chartData.columnCount, 15);
    ASSERT_EQ(chartData.rowCount, 15);
    EXPECT_STREQ(chartData.columnAxisTitle, title.c_str());
    EXPECT_STREQ(chartData.rowAxisTitle, title.c_str());
    EXPECT_STREQ(chartData.columnLabels[14], ("Column " + std::string(12, 'o')).c_str());
    EXPECT_STREQ(chartData.rowLabels[14], std::string(19, 'O').c_str());
    EXPECT_EQ(chartData.values[14][14], 15.0f);
    EXPECT_STREQ(chartData.valuePrefix, std::string(19, 'P').c_str());
    EXPECT_STREQ(chartData.valueSuffix, std::string(19, 'X').c_str());
    // Nothing shows the heading and spare lines: longer ones keep their first 49 characters.
    EXPECT_STREQ(chartData.headingLine, std::string(49, 'H').c_str());
    EXPECT_STREQ(chartData.spareLine, std::string(49, 'S').c_str());
}

TEST_F(DataFileTest, ParseScaleLine) {
    struct Case {
        const char* line;
        float minimum, maximum, step;
        const char *minText, *maxText;
        int16_t decimals;
    };
    const Case cases[] = {
        {">0-40/10", 0, 40, 10, "0", "40", 0},
        {">0-2.50/0.5", 0, 2.5f, 0.5f, "0", "2.50", 2},
        {">  5 -  100 /  20", 5, 100, 20, "5", "100", 0},
        {">0.0-1.5/.25", 0, 1.5f, 0.25f, "0.0", "1.5", 1},
        {"90-45/5", 0, 45, 5, "0", "45", 0},
        {">-", 0, 0, 0, "", "", 0},
        {">40/10", 40, 0, 0, "40/10", "", 0},
        {">01234567890123-1/1", 1234567890123.0f, 1, 1, "012345678", "1", 0},
    };
    for (const Case& c : cases) {
        dataFileStartValues();
        std::strcpy(chartData.scaleLine, c.line);
        parseScaleLine();
        EXPECT_EQ(chartData.scaleMin, c.minimum) << c.line;
        EXPECT_EQ(chartData.scaleMax, c.maximum) << c.line;
        EXPECT_EQ(chartData.scaleStep, c.step) << c.line;
        EXPECT_STREQ(chartData.scaleMinText, c.minText) << c.line;
        EXPECT_STREQ(chartData.scaleMaxText, c.maxText) << c.line;
        EXPECT_EQ(chartData.scaleDecimals, c.decimals) << c.line;
    }
}

// The refusal says "at most 1000 steps": a maximum of exactly 1000 steps is a scale, one step
// more is not, with whole and with fractional steps.
TEST_F(DataFileTest, AScaleOfAtMost1000StepsIsAccepted) {
    const std::pair<const char*, int16_t> cases[] = {
        {">0-1000/1", DATA_FILE_ACCEPTED},   {">0-1001/1", DATA_ERROR_SCALE_VALUES},
        {">0-250/0.25", DATA_FILE_ACCEPTED}, {">0-250.25/0.25", DATA_ERROR_SCALE_VALUES},
        {">0-10000/10", DATA_FILE_ACCEPTED}, {">0-10010/10", DATA_ERROR_SCALE_VALUES},
        {">500-1000/1", DATA_FILE_ACCEPTED},
    };
    for (const auto& [line, code] : cases) {
        DataFileRefusal refusal;
        EXPECT_EQ(parseBytes(joined(sampleWith(11, line)), refusal), code)
            << line << ": " << refusal.message;
    }
}

TEST_F(DataFileTest, TrimSpaces) {
    const char* cases[][2] = {{"  a b  ", "a b"}, {"    ", ""}, {"", ""}, {"\ta\t", "\ta\t"}};
    for (auto& c : cases) {
        char text[16];
        std::strcpy(text, c[0]);
        trimSpaces(text);
        EXPECT_STREQ(text, c[1]);
    }
}

TEST_F(DataFileTest, ExampleFilesAreCharts) {
    const fs::path examples = fs::path(KALVO_SOURCE_DIR) / "examples";
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".DAT") continue;
        std::string name = entry.path().string();
        ASSERT_EQ(readDataFile(name.data()), 0) << name;
        ++files;
    }
    EXPECT_GE(files, 6);

    const std::string sales = (examples / "SALES.DAT").string();
    std::string name = sales;
    readDataFile(name.data());
    std::string fromExample = describe(chartData);
    readLines(SAMPLE);
    EXPECT_EQ(fromExample, describe(chartData));

    name = (examples / "GRID14.DAT").string();
    readDataFile(name.data());
    EXPECT_EQ(chartData.rowCount, 14);
    EXPECT_EQ(chartData.columnCount, 14);
    EXPECT_EQ(std::strlen(chartData.rowLabels[7]), 19u);
    name = (examples / "DECIMAL.DAT").string();
    readDataFile(name.data());
    parseScaleLine();
    EXPECT_EQ(chartData.scaleDecimals, 2);
    name = (examples / "SINGLE.DAT").string();
    readDataFile(name.data());
    EXPECT_EQ(chartData.rowCount, 1);
    EXPECT_EQ(chartData.columnCount, 1);
}

// Every refusal, read from memory: its code and its exact message; nothing of the file is kept,
// and the next file is read afresh.
TEST_F(DataFileTest, EveryRefusalHasItsCodeAndMessage) {
    const std::string improper = " -- Input File has Improper Format.";
    const std::string negative = "INPUT FILE ERROR:Negative #s not allowed in input for V 1.0.";
    const std::string label20(20, 'L');
    std::string sixteenColumns = "Regions";
    for (int c = 0; c < 16; ++c) sixteenColumns += "  C" + std::to_string(c);
    Lines sixteenRows;
    for (int r = 0; r < 16; ++r) sixteenRows.push_back("R" + std::to_string(r) + "  1  2  3");
    Lines oneClosingLine = sampleUpTo(10);
    struct Case {
        std::string bytes;
        int16_t code;
        std::string message;
    };
    const Case cases[] = {
        {"", DATA_ERROR_ENDS_EARLY, "ERROR1" + improper},
        {"\r\n  \r\n", DATA_ERROR_ENDS_EARLY, "ERROR1" + improper},
        {joined(sampleUpTo(2)), DATA_ERROR_ENDS_EARLY, "ERROR1" + improper},
        {joined(sampleUpTo(7)) + "\n  \n", DATA_ERROR_ENDS_EARLY, "ERROR1" + improper},
        {joined(sampleUpTo(3)) + "\n\n", DATA_ERROR_DATA_ROWS_END, "ERROR3" + improper},
        {joined(sampleUpTo(6)), DATA_ERROR_DATA_ROWS_END, "ERROR3" + improper},
        {joined(sampleUpTo(5)) + "Q3  12  22  32", DATA_ERROR_DATA_ROWS_END, "ERROR3" + improper},
        {joined(sampleWith(5, "Q2  -15  25  35")), DATA_ERROR_NEGATIVE_VALUE, negative},
        {joined(sampleWith(5, "Q2  15  (25)  35")), DATA_ERROR_NEGATIVE_VALUE, negative},
        {joined(sampleWith(6, "Q3  12  22  \t-32")), DATA_ERROR_NEGATIVE_VALUE, negative},
        {joined(sampleUpTo(8)) + "\n\n", DATA_ERROR_NO_SIDE_LINE, "ERROR1554" + improper},
        {joined(sampleWith(9, " Both")), DATA_ERROR_SIDE_LETTER,
         "ERROR 1717 (' ') -- Input File Format (expecting L,R,B)."},
        {joined(sampleWith(9, "Xyz")), DATA_ERROR_SIDE_LETTER,
         "ERROR 1717 ('X') -- Input File Format (expecting L,R,B)."},
        // An escape sequence on the side line is not sent on to the console or terminal.
        {joined(sampleWith(9, "\x1b[2J")), DATA_ERROR_SIDE_LETTER,
         "ERROR 1717 ('?') -- Input File Format (expecting L,R,B)."},
        {joined(oneClosingLine) + "\n \n", DATA_ERROR_CLOSING_LINES, "ERROR2" + improper},
        {joined(sampleUpTo(9)), DATA_ERROR_CLOSING_LINES, "ERROR2" + improper},
        {joined(sampleWith(2, sixteenColumns)), DATA_ERROR_COLUMNS,
         "ERROR4 -- Input File has more than 15 Columns."},
        {joined(sampleWithRows(sixteenRows)), DATA_ERROR_ROWS,
         "ERROR5 -- Input File has more than 15 Rows."},
        {joined(sampleWith(2, "Regions East West North")), DATA_ERROR_NO_COLUMN_LABELS,
         "ERROR6 ('Regions East West North') -- Title Line has no Column Labels (expecting two "
         "spaces between fields)."},
        // Control characters of a binary file are quoted as "?", so that the console does not
        // act on them and write the message over itself.
        {joined(sampleWith(2, "Regions\r East\b West\a")), DATA_ERROR_NO_COLUMN_LABELS,
         "ERROR6 ('Regions? East? West?') -- Title Line has no Column Labels (expecting two "
         "spaces between fields)."},
        {joined(sampleWith(5, "Q2 15 25 35")), DATA_ERROR_NO_VALUES,
         "ERROR7 ('Q2 15 25 35') -- Data Row has no Values (expecting two spaces between "
         "fields)."},
        {joined(sampleWith(2, "Regions  East  " + label20)), DATA_ERROR_LABEL_LENGTH,
         "ERROR8 ('" + label20 + "') -- Label longer than 19 characters."},
        {joined(sampleWith(6, label20 + "  1  2  3")), DATA_ERROR_LABEL_LENGTH,
         "ERROR8 ('" + label20 + "') -- Label longer than 19 characters."},
        {joined(sampleWith(3, std::string(40, 'A') + " " + std::string(9, 'B'))),
         DATA_ERROR_AXIS_TITLE_LENGTH,
         "ERROR9 ('" + std::string(32, 'A') + "...') -- Axis Title longer than 49 characters."},
        {joined(sampleWith(3, "A" + std::string(400, ' ') + "B")), DATA_ERROR_AXIS_TITLE_LENGTH,
         "ERROR9 ('A...') -- Axis Title longer than 49 characters."},
        {joined(sampleWith(2, std::string(50, 'R') + "  East")), DATA_ERROR_AXIS_TITLE_LENGTH,
         "ERROR9 ('" + std::string(32, 'R') + "...') -- Axis Title longer than 49 characters."},
        {joined(sampleWith(12, label20)), DATA_ERROR_AFFIX_LENGTH,
         "ERROR10 ('" + label20 + "') -- Prefix or Suffix longer than 19 characters."},
        {joined(sampleWith(11, ">0-40/10" + std::string(16, '0'))), DATA_ERROR_SCALE_LINE_LENGTH,
         "ERROR11 ('>0-40/100000000000000000') -- Scale Line longer than 23 characters."},
        {joined(sampleWith(11, ">0-40")), DATA_ERROR_SCALE_LINE_FORMAT,
         "ERROR12 ('>0-40') -- Scale Line Format (expecting >min-max/step)."},
        {joined(sampleWith(11, ">40/10")), DATA_ERROR_SCALE_LINE_FORMAT,
         "ERROR12 ('>40/10') -- Scale Line Format (expecting >min-max/step)."},
        {joined(sampleWith(11, ">0-1234567890/1")), DATA_ERROR_SCALE_LINE_FORMAT,
         "ERROR12 ('>0-1234567890/1') -- Scale Line Format (expecting >min-max/step)."},
        {joined(sampleWith(11, ">0-40/0")), DATA_ERROR_SCALE_VALUES,
         "ERROR13 ('>0-40/0') -- Scale Values (expecting min < max, step > 0, at most 1000 "
         "steps)."},
        {joined(sampleWith(11, ">40-40/10")), DATA_ERROR_SCALE_VALUES,
         "ERROR13 ('>40-40/10') -- Scale Values (expecting min < max, step > 0, at most 1000 "
         "steps)."},
        {joined(sampleWith(11, ">0-40/-10")), DATA_ERROR_SCALE_VALUES,
         "ERROR13 ('>0-40/-10') -- Scale Values (expecting min < max, step > 0, at most 1000 "
         "steps)."},
        {joined(sampleWith(11, ">0-10001/10")), DATA_ERROR_SCALE_VALUES,
         "ERROR13 ('>0-10001/10') -- Scale Values (expecting min < max, step > 0, at most 1000 "
         "steps)."},
        {joined(sampleWith(5, "Q2  15  1e39  35")), DATA_ERROR_NUMBER_TOO_LARGE,
         "ERROR14 ('1e39') -- Number too large."},
        {joined(sampleWith(11, ">0-4e38/1e37")), DATA_ERROR_NUMBER_TOO_LARGE,
         "ERROR14 ('4e38') -- Number too large."},
        {joined(sampleWith(4, std::string("Q1  10  2\0", 10) + "0.5  30")), DATA_ERROR_NOT_TEXT,
         "ERROR16 -- Input File is not a Text File (it holds a NUL character)."},
        // Where it may end the closing lines, a NUL is still refused.
        {joined(sampleUpTo(11)) + std::string("\0", 1), DATA_ERROR_NOT_TEXT,
         "ERROR16 -- Input File is not a Text File (it holds a NUL character)."},
        {joined(sampleWith(2, "Regions  East  West  North" + std::string(380, ' ') + "X")),
         DATA_ERROR_TITLE_LINE_LENGTH, "ERROR17 -- Title Line longer than 400 characters."},
    };
    readLines(SAMPLE);
    const std::string sample = describe(chartData);
    for (const Case& c : cases) {
        DataFileRefusal refusal;
        EXPECT_EQ(parseBytes(c.bytes, refusal), c.code) << c.message;
        EXPECT_EQ(refusal.code, c.code) << c.message;
        EXPECT_EQ(std::string(refusal.message), c.message);
        EXPECT_EQ(describe(chartData), describe(ChartData{})) << c.message;
        readLines(SAMPLE);
        EXPECT_EQ(describe(chartData), sample) << c.message;
    }
}

// The refusal of a file that cannot be opened or read quotes the name it is given as every
// refusal quotes a text: the batch run gives the name as the user typed it, of any length.
TEST_F(DataFileTest, AnUnreadableFileIsQuotedByItsName) {
    const std::pair<std::string, std::string> cases[] = {
        {"charts/q1.dat",
         "ERROR15 ('charts/q1.dat') -- Input File cannot be Read (Is a directory)."},
        {std::string(40, 'n'), "ERROR15 ('" + std::string(32, 'n') +
                                   "...') -- Input File cannot be Read (Is a directory)."},
        {"a\rb", "ERROR15 ('a?b') -- Input File cannot be Read (Is a directory)."},
    };
    for (const auto& [name, message] : cases) {
        DataFileRefusal refusal;
        unreadableDataFile(name.c_str(), "Is a directory", refusal);
        EXPECT_EQ(refusal.code, DATA_ERROR_UNREADABLE);
        EXPECT_EQ(std::string(refusal.message), message);
    }
}

// What cannot be read as a data file: a directory, a read error (the process's own memory read
// from its start fails, whoever runs the test), a named pipe without a writer and a device that
// waits for input (neither may keep the program waiting).
TEST_F(DataFileOpeningTest, AFileThatCannotBeReadIsRefusedWithTheReason) {
    fs::create_directory("SALES.DAT");
    fs::create_symlink("/proc/self/mem", "MEM.DAT");
    ASSERT_EQ(mkfifo("PIPE.DAT", 0644), 0);
    fs::create_symlink("/dev/tty", "TTY.DAT");
    const std::string cannot = "') -- Input File cannot be Read (";
    const std::pair<const char*, std::string> cases[] = {
        {"sales.dat", "ERROR15 ('SALES.DAT" + cannot + "Is a directory)."},
        {"mem.dat", "ERROR15 ('MEM.DAT" + cannot + "Input/output error)."},
        {"pipe.dat", "ERROR15 ('PIPE.DAT" + cannot + "Not a regular file)."},
        {"tty.dat", "ERROR15 ('TTY.DAT" + cannot + "Not a regular file)."},
    };
    for (const auto& [typed, message] : cases) {
        DosReadFile file = dosOpenForReading(typed);
        EXPECT_TRUE(file.found) << typed;
        std::string quoted = typed;
        for (char& c : quoted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        DataFileRefusal refusal;
        EXPECT_EQ(loadDataFile(file, quoted.c_str(), refusal), DATA_ERROR_UNREADABLE) << typed;
        EXPECT_EQ(std::string(refusal.message), message);
        EXPECT_EQ(file.fd, -1) << typed;
    }
}

// A file without read permission is refused with the system's reason, and the same file with its
// permissions is read. Root reads any file: run as root, the cases run in a child that has become
// nobody, and tell their outcome by their exit status and standard error.
TEST_F(DataFileOpeningTest, AFileWithoutReadPermissionIsRefusedWithTheReason) {
    std::string reason;
    if (!canDropRootPrivileges(reason)) GTEST_SKIP() << reason;
    writeFile("LOCKED.DAT", joined(SAMPLE));
    auto loadAsAUser = [] {
        if (!dropRootPrivileges()) _exit(99);
        DosReadFile file = dosOpenForReading("locked.dat");
        if (!file.found) _exit(98);
        DataFileRefusal refusal;
        int16_t code = loadDataFile(file, "LOCKED.DAT", refusal);
        std::fprintf(stderr, "%s", code == DATA_FILE_ACCEPTED ? "accepted" : refusal.message);
        _exit(code);
    };
    EXPECT_EXIT(loadAsAUser(), ::testing::ExitedWithCode(DATA_FILE_ACCEPTED), "^accepted$");
    fs::permissions("LOCKED.DAT", fs::perms::none);
    EXPECT_EXIT(loadAsAUser(), ::testing::ExitedWithCode(DATA_ERROR_UNREADABLE),
                "^ERROR15 \\('LOCKED.DAT'\\) -- Input File cannot be Read \\(Permission "
                "denied\\)\\.$");
}

TEST_F(DataFileOpeningTest, AFileThatIsReadGivesTheSameChartAsItsBytes) {
    writeFile("SALES.DAT", joined(SAMPLE, "\r\n"));
    DosReadFile file = dosOpenForReading("sales.dat");
    ASSERT_GE(file.fd, 0) << file.reason;
    DataFileRefusal refusal;
    ASSERT_EQ(loadDataFile(file, "SALES.DAT", refusal), DATA_FILE_ACCEPTED) << refusal.message;
    EXPECT_EQ(file.fd, -1);
    const std::string read = describe(chartData);
    readLines(SAMPLE);
    EXPECT_EQ(read, describe(chartData));
}

using DataFileOpeningDeathTest = DataFileOpeningTest;

// The shell's refusal, end to end: on a cleared screen the message, a blank line and the request
// for a key; the key is waited for, and the program ends with status 55.
TEST_F(DataFileOpeningDeathTest, RefusalShowsItsMessageAndEndsWith55) {
    writeFile("BAD.DAT", joined(sampleWith(9, "Xyz")));
    fs::create_directory("DIR.DAT");
    const std::pair<const char*, std::string> cases[] = {
        {"bad.dat", "ERROR 1717 ('X') -- Input File Format (expecting L,R,B)."},
        {"dir.dat", "ERROR15 ('DIR.DAT') -- Input File cannot be Read (Is a directory)."},
    };
    for (const auto& [typed, message] : cases) {
        EXPECT_EXIT(
            {
                pcSetConsoleCopy(copyConsoleToStderr);
                pcPushKey(' ');
                char name[20];
                std::snprintf(name, sizeof name, "%s", typed);
                readDataFile(name);
            },
            testing::ExitedWithCode(DATA_FILE_EXIT_STATUS),
            "^" + regexLiteral("\n" + message + "\n\nPress Any Key...\n") + "$")
            << typed;
    }
}

TEST_F(DataFileOpeningDeathTest, RefusalClearsTheScreenAndWaitsForAKey) {
    writeFile("BAD.DAT", joined(sampleUpTo(6)));
    EXPECT_EXIT(
        {
            for (int16_t row = 0; row < 25; ++row) repeatCharAttr(row, 0, 'x', 80, 0x1F);
            setCursor(0, 0, 0);
            pcSetFrontend(&REPORTING_FRONTEND);
            char name[] = "bad.dat";
            readDataFile(name);
        },
        testing::ExitedWithCode(DATA_FILE_EXIT_STATUS),
        regexLiteral("[ERROR3 -- Input File has Improper Format.|Press Any Key...|clean]"));
}

} // namespace
