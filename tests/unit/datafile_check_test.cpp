// Tests of the data-file checker on bytes in memory: the findings that each kind of misreading
// gives, with its place and words; the place and message of each kind of refusal; and that asking
// for findings never changes what the reader reads or refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/check.h"
#include "datafile/datafile.h"
#include "support/samples.h"

namespace {

// The sample's row axis title is cut on its chart of three rows; that warning has a test of its
// own, and the other cases leave it out.
const std::string SAMPLE_TITLE_CUT = "3:1: warning: axis title 'Quarter 1986' is cut to fit its "
                                     "panel along 3 rows: the chart draws 'QUARTER'";

// Returns all findings as the checker gives them, the sample's title cut included. Cases that
// expect that warning, such as the scale line without its ">", call this directly; the others go
// through check().
DataFileCheck checkWithTitleCut(const std::string& bytes) {
    // The length is passed with the pointer, so a NUL inside the bytes reaches the checker as
    // content and does not end the file early.
    return checkDataFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Drops only a finding that equals SAMPLE_TITLE_CUT to the letter. The same title cut along
// another number of rows stays: the case with a row longer than 200 characters makes a fourth row,
// so its "along 4 rows" warning must be listed there. The summary is left alone and still counts
// the dropped warning.
DataFileCheck check(const std::string& bytes) {
    DataFileCheck found = checkWithTitleCut(bytes);
    // A reference, so that the erase below shortens the list inside the returned result and not a
    // copy of it.
    auto& findings = found.findings;
    findings.erase(std::remove(findings.begin(), findings.end(), SAMPLE_TITLE_CUT), findings.end());
    return found;
}

// Joins the findings in their order, each ended by a line end, so that one text comparison covers
// number, order, places and words, and a failure prints readable lines. An empty list gives an
// empty text.
std::string listed(const std::vector<std::string>& findings) {
    std::string text;
    for (const std::string& finding : findings) text += finding + "\n";
    return text;
}

// One file and what the checker must find in it, used by the warning cases and the refusal cases
// alike. The findings are listed in the order expected and without SAMPLE_TITLE_CUT, since check()
// has removed it. The bytes are a std::string because one case holds a NUL.
struct Case {
    const char* what;
    std::string bytes;
    Lines findings;
};

// Every kind of warning, where it points and what it says; the file is charted all the same.
TEST(DataFileCheckTest, WarningsPointAtWhatTheProgramReadsDifferently) {
    // A finding begins with line:column, both counted from 1, the column in bytes. In "Q1  $10
    // 1,000  20,5" the label fills columns 1-2, so the values start at 5, 10 and 17. A missing
    // value has no place of its own and is reported just past the row's last character: "Q2  15"
    // is 6 long, hence 5:7. A surplus one is reported where the first ignored field starts.
    // sampleWith takes the number of the line to replace, also counted from 1.
    const Case cases[] = {
        {"a clean file", joined(SAMPLE), {}},
        {"values that are not number texts",
         joined(sampleWith(4, "Q1  $10  1,000  20,5")),
         {"4:5: warning: value '$10' is not a number: read as 0",
          "4:10: warning: value '1,000' is not a number: read as 1",
          "4:17: warning: value '20,5' is not a number: read as 20"}},
        {"more values that are not number texts",
         joined(sampleWith(5, "  Q2  10abc  n/a  5-")),
         {"5:7: warning: value '10abc' is not a number: read as 10",
          "5:14: warning: value 'n/a' is not a number: read as 0",
          "5:19: warning: value '5-' is not a number: read as 5"}},
        {"number texts as the conversion reads them whole",
         joined(sampleWith(4, "Q1  +10  2.5e1  .5")),
         {}},
        {"a row with fewer values than columns",
         joined(sampleWith(5, "Q2  15")),
         {"5:7: warning: row 'Q2' has 1 value for 3 columns: the missing ones are read as 0"}},
        {"a row with more values than columns",
         joined(sampleWith(6, "Q3  12  22  32  42  52")),
         {"6:17: warning: row 'Q3' has 5 values for 3 columns: '42' and the fields after it "
          "are ignored"}},
        {"one space between two values",
         joined(sampleWith(4, "Q1  10 20  30")),
         {"4:7: warning: one space between '10' and '20' separates no fields (two spaces do): "
          "'10 20' is read as one value, 10",
          "4:14: warning: row 'Q1' has 2 values for 3 columns: the missing one is read as 0"}},
        {"one space between a label and its first value",
         joined(sampleWith(4, "Q1 10  20  30")),
         {"4:3: warning: one space between 'Q1' and '10' separates no fields (two spaces do): "
          "the row's label is 'Q1 10'",
          "4:14: warning: row 'Q1 10' has 2 values for 3 columns: the missing one is read as 0"}},
        {"single spaces in labels and titles that are words",
         joined(sampleWith(2, "Sales Regions  East Coast  West  North")),
         {"2:1: warning: axis title 'Sales Regions' is cut to fit its panel along 3 columns: the "
          "chart draws 'SALES R'"}},
        {"a tab meant as a separator in the title line",
         joined(sampleWith(2, "Regions\tEast  West  North")),
         {"2:1: warning: axis title 'Regions?East' is cut to fit its panel along 2 columns: the "
          "chart draws 'REGIO'",
          "2:8: warning: tab: fields are separated by two spaces, and a tab is read as part of "
          "the text",
          "4:15: warning: row 'Q1' has 3 values for 2 columns: '30' is ignored",
          "5:13: warning: row 'Q2' has 3 values for 2 columns: '35' is ignored",
          "6:13: warning: row 'Q3' has 3 values for 2 columns: '32' is ignored"}},
        {"a tab between values",
         joined(sampleWith(4, "Q1  10\t20  30")),
         {"4:5: warning: value '10?20' is not a number: read as 10",
          "4:7: warning: tab: fields are separated by two spaces, and a tab is read as part of "
          "the text",
          "4:14: warning: row 'Q1' has 2 values for 3 columns: the missing one is read as 0"}},
        {"characters without a glyph in a label, a title and the suffix",
         joined([] {
             Lines lines = sampleWith(2, "R\xC3\xA9gions  East  West  North");
             lines[4] = "Q2  15  25  35";
             // The DEL byte is the fourth of the label, hence 6:4. It is quoted as "?" and named
             // by its value; the "~" before it raises no finding.
             lines[5] = "Q3~\x7F  12  22  32";
             // Three bytes that make one character: E2 82 AC carries the bits 2, 02 and 2C, which
             // join to U+20AC. The finding must count it as one character of 3 bytes, not as three
             // findings.
             lines[11] = "\xE2\x82\xAC";
             return lines;
         }()),
         {"2:2: warning: 'R\xC3\xA9gions' holds '\xC3\xA9' (U+00E9, e with acute, 2 bytes in "
          "UTF-8), which the lettering cannot draw: the chart leaves it out",
          "6:4: warning: 'Q3~?' holds a character that the lettering cannot draw (byte 0x7F): "
          "the chart leaves it out",
          "12:1: warning: '\xE2\x82\xAC' holds '\xE2\x82\xAC' (U+20AC, 3 bytes in UTF-8), which "
          "the lettering cannot draw: the chart leaves it out"}},
        {"a Latin-1 byte that is no UTF-8, and a letter of Latin Extended-A",
         joined([] {
             // 0xFC cannot begin a UTF-8 sequence, so the finding gives the raw byte and no code
             // point, and the quoted label keeps the byte as it is.
             Lines lines = sampleWith(4, "Z\xFCrich  1  2  3");
             // The "d" is written as \x64 because a hex escape takes every hex digit that follows:
             // a plain "d" after \xB3 would become part of that escape. C5 81 decodes to 5 * 64 +
             // 1 = 0x141. The label holds three letters beyond ASCII, yet one finding is expected,
             // for the first.
             lines[4] = "\xC5\x81\xC3\xB3\x64\xC5\xBA  4  5  6";
             return lines;
         }()),
         {"4:2: warning: 'Z\xFCrich' holds a character that the lettering cannot draw (byte "
          "0xFC): the chart leaves it out",
          "5:1: warning: '\xC5\x81\xC3\xB3\x64\xC5\xBA' holds '\xC5\x81' (U+0141, L with stroke, 2 "
          "bytes in UTF-8), which the lettering cannot draw: the chart leaves it out"}},
        // Counted by hand: the minimum's text starts in column 2, the maximum's in column 6.
        {"characters without a glyph in the scale's numbers",
         joined(sampleWith(11, ">0\xC3\xA9-40\xC3\xA9/10")),
         {"11:3: warning: '0\xC3\xA9' holds '\xC3\xA9' (U+00E9, e with acute, 2 bytes in UTF-8), "
          "which the lettering cannot draw: the chart leaves it out",
          "11:8: warning: '40\xC3\xA9' holds '\xC3\xA9' (U+00E9, e with acute, 2 bytes in UTF-8), "
          "which the lettering cannot draw: the chart leaves it out"}},
        {"values above the scale's maximum",
         joined(sampleWith(5, "Q2  15  40  40.5")),
         {"5:13: warning: value 40.5 is above the scale's maximum, 40: its bar rises above the "
          "walls"}},
        {"a scale with more steps than the walls are tall",
         joined(sampleWith(11, "> 0 - 40 / 2.5")),
         {"11:1: warning: the scale has 16 steps: the walls are drawn 15 steps tall, with the "
          "grid lines closer together"}},
        {"a scale of as many steps as the walls are tall", joined(sampleWith(11, ">0-45/3")), {}},
        // 15.5 steps: the chart build rounds them to 16.
        {"a scale of half a step more than the walls are tall",
         joined(sampleWith(11, ">0-46.5/3")),
         {"11:1: warning: the scale has 16 steps: the walls are drawn 15 steps tall, with the "
          "grid lines closer together"}},
        {"CR LF line ends count as one",
         joined(sampleWith(5, "Q2  15  $25  35"), "\r\n"),
         {"5:9: warning: value '$25' is not a number: read as 0"}},
        // A data row is read 200 characters at a time: the rest of the line is the next row,
        // found at its own column of the same line.
        {"the rest of a row longer than 200 characters",
         joined(sampleWith(6, "Q3  12  22  32" + std::string(186, ' ') + "Q4  x  1  2")),
         {"3:1: warning: axis title 'Quarter 1986' is cut to fit its panel along 4 rows: the "
          "chart draws 'QUARTER 19'",
          "6:205: warning: value 'x' is not a number: read as 0"}},
    };
    for (const Case& c : cases) {
        DataFileCheck found = check(c.bytes);
        // Warnings alone leave the status at 0. The findings are printed with a failure, because
        // an unexpected refusal explains itself there.
        EXPECT_EQ(found.status, 0) << c.what << "\n" << listed(found.findings);
        // Both sides are joined the same way, so a missing, extra or misplaced finding fails the
        // case; the loop still goes on to the next one.
        EXPECT_EQ(listed(found.findings), listed(c.findings)) << c.what;
    }
}

// Each refusal is one error, at the line and column that cause it, with the program's message;
// what was found before it stays reported.
TEST(DataFileCheckTest, ARefusalIsAnErrorAtItsPlace) {
    // Where the file ends too early, the place is just past the last character of its last line,
    // with or without a line end: "SALES" gives 1:6, and the 14 characters of the last data row
    // give 6:15. Other refusals point at the offending text: with three columns to each label, the
    // sixteenth label starts at 1 + 16 * 3 = 49. For the negative value the place is the minus
    // sign in column 11, not the tab in column 10 before it. Warnings found earlier come first in
    // the list and the error last.
    const Case cases[] = {
        {"a file that ends after its last data row",
         joined(Lines(SAMPLE.begin(), SAMPLE.begin() + 6)),
         {"6:15: error: ERROR3 -- Input File has Improper Format. The file ends before the blank "
          "line that ends the data rows, then the units line, the side letter (L, R or B) and "
          "the closing lines."}},
        {"a file that ends before its title line, without a last line end",
         "SALES",
         {"1:6: error: ERROR1 -- Input File has Improper Format. The file ends before the title "
          "line (the column axis title and the column labels, two spaces between)."}},
        {"a negative value, after a warning",
         joined(sampleWith(5, "Q2  $15  \t-25  35")),
         {"5:5: warning: value '$15' is not a number: read as 0",
          "5:10: warning: tab: fields are separated by two spaces, and a tab is read as part of "
          "the text",
          "5:11: error: INPUT FILE ERROR:Negative #s not allowed in input for V 1.0."}},
        {"a side line that begins with a space",
         joined(sampleWith(9, " Both")),
         {"9:1: error: ERROR 1717 (' ') -- Input File Format (expecting L,R,B)."}},
        {"a label too long",
         joined(sampleWith(2, "Regions  East  Westerly Winds Of March  North")),
         {"2:16: error: ERROR8 ('Westerly Winds Of March') -- Label longer than 19 "
          "characters."}},
        {"a sixteenth column label",
         joined(sampleWith(2, "T  A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P")),
         {"2:49: error: ERROR4 -- Input File has more than 15 Columns."}},
        {"a data row without values",
         joined(sampleWith(5, "   Q2 15 25")),
         {"5:4: error: ERROR7 ('Q2 15 25') -- Data Row has no Values (expecting two spaces "
          "between fields)."}},
        {"a number of the scale line too large",
         joined(sampleWith(11, ">0-4e39/10")),
         {"11:4: error: ERROR14 ('4e39') -- Number too large."}},
        {"a scale line that is not >min-max/step",
         joined(sampleWith(11, ">0-40")),
         {"11:1: error: ERROR12 ('>0-40') -- Scale Line Format (expecting >min-max/step)."}},
        {"a NUL byte after a CR",
         "SALES\r" + std::string(1, '\0'),
         {"1:7: error: ERROR16 -- Input File is not a Text File (it holds a NUL character)."}},
        {"one closing line",
         joined(Lines(SAMPLE.begin(), SAMPLE.begin() + 10)),
         {"10:2: error: ERROR2 -- Input File has Improper Format. The file ends before the scale "
          "line >min-max/step after the prefix."}},
        {"no closing line",
         joined(Lines(SAMPLE.begin(), SAMPLE.begin() + 9)),
         {"9:5: error: ERROR2 -- Input File has Improper Format. The file ends before the closing "
          "lines: a prefix, the scale line >min-max/step and a suffix, at least one of the two."}},
        {"a scale line and no suffix",
         joined({"H", "R  A", "T", "X  1", "", "u", "B", ">0-1/1"}),
         {"8:7: error: ERROR2 -- Input File has Improper Format. The file ends before a suffix "
          "after the scale line, or a prefix before it."}},
        {"no side line",
         joined(Lines(SAMPLE.begin(), SAMPLE.begin() + 8)),
         {"8:6: error: ERROR1554 -- Input File has Improper Format. The file ends before the side "
          "letter (L, R or B), then the closing lines: a prefix, the scale line >min-max/step and "
          "a suffix, at least one of the two."}},
        {"no units line",
         joined(Lines(SAMPLE.begin(), SAMPLE.begin() + 7)),
         {"7:1: error: ERROR1 -- Input File has Improper Format. The file ends before the units "
          "line, then the side letter (L, R or B) and the closing lines: a prefix, the scale "
          "line >min-max/step and a suffix, at least one of the two."}},
        {"no data row",
         joined({"H", "R  A", "T", ""}),
         {"4:1: error: ERROR3 -- Input File has Improper Format. The file ends before the data "
          "rows (a row label and its values, two spaces between)."}},
        {"a label refused for its bytes, which fits by its letters",
         joined(sampleWith(2, "Regions  East  Z\xC3\xBCrich \xC3\x9C"
                              "berseestr.  North")),
         {"2:16: warning: 'Z\xC3\xBCrich \xC3\x9C"
          "berseestr.' is 18 letters long but 20 bytes: "
          "a letter beyond ASCII takes two bytes or more in UTF-8, and the field holds 19 bytes",
          "2:16: error: ERROR8 ('Z\xC3\xBCrich \xC3\x9C"
          "berseestr.') -- Label longer than 19 "
          "characters."}},
    };
    for (const Case& c : cases) {
        DataFileCheck found = check(c.bytes);
        // The status is the same for every refusal; which one it was shows only in the finding's
        // message.
        EXPECT_EQ(found.status, DATA_FILE_EXIT_STATUS) << c.what;
        EXPECT_EQ(listed(found.findings), listed(c.findings)) << c.what;
        // A refused file would chart nothing, so the summary must stay empty even where warnings
        // were found before the error.
        EXPECT_EQ(found.summary, "") << c.what;
    }
}

TEST(DataFileCheckTest, TheSummarySaysWhatWouldBeChartedAndCountsEveryWarning) {
    // The one warning counted is the sample's title cut: check() takes it out of the findings, but
    // the summary was written before that.
    EXPECT_EQ(check(joined(SAMPLE)).summary, "would chart 3 rows by 3 columns, scale 0 to 40 in "
                                             "steps of 10, prefix '$', suffix 'K' (1 warning)");
    // The numbers appear as the file writes them, "2.50" and not 2.5. All nine values of the
    // sample, 10 to 35, lie above 2.50, which with the title cut makes 10 warnings. The scale has
    // (2.50 - 0.5) / 0.25 = 8 steps, too few for a warning about the walls.
    EXPECT_EQ(check(joined(sampleWith(11, ">0.5-2.50/0.25"))).summary,
              "would chart 3 rows by 3 columns, scale 0.5 to 2.50 in steps of 0.25, prefix '$', "
              "suffix 'K' (10 warnings)");
    // Every part of the scale as read: a line without ">" loses its minimum's first digit.
    DataFileCheck unmarked = checkWithTitleCut(joined(sampleWith(11, "0-40/10")));
    // Dropping the "0" leaves "-40/10": nothing stands before the minus sign, so the minimum has
    // no text and counts as 0, while maximum and step are read as usual.
    EXPECT_EQ(unmarked.summary, "would chart 3 rows by 3 columns, scale (none, read as 0) to 40 in "
                                "steps of 10, prefix '$', suffix 'K' (2 warnings)");
    EXPECT_EQ(listed(unmarked.findings),
              SAMPLE_TITLE_CUT + "\n11:1: warning: the scale line '0-40/10' does not begin with "
                                 "'>': its first character is dropped all the same, and the scale "
                                 "is read from '-40/10'\n");
    Lines twoClosing(SAMPLE.begin(), SAMPLE.begin() + 9);
    twoClosing.insert(twoClosing.end(), {">0-40/10", "K"});
    EXPECT_EQ(check(joined(twoClosing)).summary,
              "would chart 3 rows by 3 columns, scale 0 to 40 "
              "in steps of 10, no prefix, suffix 'K' (1 warning)");
    // 15 rows of 15 values that are no numbers: more notes than the reader keeps.
    Lines lines = {"MANY", "T  A  B  C  D  E  F  G  H  I  J  K  L  M  N  O", "Rows"};
    std::string row = "R";
    // "$1" is no number text and is read as 0, so each value gives exactly one warning and none
    // lies above the maximum of 10.
    for (int column = 0; column < 15; ++column) row += "  $1";
    for (int r = 0; r < 15; ++r) lines.push_back(row);
    // The empty line ends the data rows; without it "spare" would be read as another row. After it
    // come the units line, the side letter, and two closing lines: scale and suffix.
    for (const char* line : {"", "spare", "L", ">0-10/1", "x"}) lines.push_back(line);
    DataFileCheck many = check(joined(lines));
    // The list stops at the limit, while the count in the summary goes on.
    EXPECT_EQ(many.findings.size(), static_cast<size_t>(DATA_FILE_MAX_NOTES));
    // 15 rows of 15 values give 225 warnings; 161 not shown means that 64 were kept. The short
    // titles fit their panels and add none.
    EXPECT_EQ(many.summary, "would chart 15 rows by 15 columns, scale 0 to 10 in steps of 1, no "
                            "prefix, suffix 'x' (225 warnings, 161 not shown)");
}

// The findings are looked for beside the program's own reading, never in its place: the same
// ChartData, the same code and message, for every case above and every example file.
TEST(DataFileCheckTest, FindingsNeverChangeTheReading) {
    // The first three are accepted with warnings, the last three refused: for a negative value,
    // for a missing closing line and for a NUL. Both outcomes must be the same with and without
    // findings.
    std::vector<std::string> files = {
        joined(sampleWith(4, "Q1 10  $20  1,5  9  9")),
        joined(sampleWith(2, "R\xC3\xA9gions\t  East  West")),
        joined(sampleWith(6, "Q3  12  22  32" + std::string(186, ' ') + "Q4  x  1  2")),
        joined(sampleWith(5, "Q2  $15  \t-25  35")),
        joined(Lines(SAMPLE.begin(), SAMPLE.begin() + 10)),
        "SALES\r" + std::string(1, '\0'),
    };
    // The directory may list its files in any order, which does not matter here: each file is
    // compared only with its own second reading.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KALVO_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".DAT") continue;
        // Opened as binary so that line ends and any Ctrl-Z reach the reader just as they are
        // stored.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.push_back(bytes.str());
    }
    for (const std::string& file : files) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        DataFileRefusal plain;
        // First reading, without the findings argument: this is the reference for the second one.
        int16_t plainCode = parseDataFile(bytes, file.size(), plain);
        // The reader fills the global chartData, so the first result has to be copied before the
        // second call overwrites it.
        ChartData plainData = chartData;
        DataFileFindings findings;
        // A fresh refusal for the second reading; reusing the first would let an old message pass
        // for a new one.
        DataFileRefusal checked;
        EXPECT_EQ(parseDataFile(bytes, file.size(), checked, &findings), plainCode);
        // Compares the whole structure, including unused cells and the bytes behind the end of
        // each text, so a stray write by the search for findings would show. A refused file leaves
        // the start values, and these are compared as well.
        EXPECT_EQ(std::memcmp(&plainData, &chartData, sizeof chartData), 0) << file;
        EXPECT_STREQ(checked.message, plain.message);
        // The place must agree too: looking for findings must not move the position that a refusal
        // reports.
        EXPECT_EQ(checked.place.line, plain.place.line);
        EXPECT_EQ(checked.place.column, plain.place.column);
    }
}

} // namespace
