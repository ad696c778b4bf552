// Tests of the spreadsheet import on bytes in memory: exports of every common kind become the
// data file expected, which the program's reader takes and the checker passes without a word;
// each change to a text is a warning at its place; each table no chart can show is one error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/check.h"
#include "batch/import.h"
#include "datafile/datafile.h"
#include "support/fixture.h"
#include "support/samples.h"

namespace {

// Runs small tables through importTable and compares the status, the data file and the findings
// with what is written out in each test. Text goes in through imported(), linesOf() takes the
// resulting data file apart, and listed() turns lists of lines into one text for comparing. Where
// an import should succeed on UTF-8 text, its data file also goes to checkDataFileBytes, which
// must accept it without a finding, so the importer and the checker are held to the same rules.
// Where it should fail, the data file must be empty and the last finding must be the error.
class ImportTest : public ProgramTest {};

// The size goes along with the pointer, so NUL bytes inside the text reach the importer. The name
// t.csv turns up in the data file's line 'imported from t.csv', which the expected files repeat.
TableImport imported(const std::string& bytes, const std::string& title = "Quarter") {
    return importTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), title,
                       "t.csv");
}

// Compared as one text, two lists that differ are printed whole on failure. Each line gets its own
// line end, so an empty list gives an empty text while a list of one empty line does not.
std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The data file without its CR LF line ends, one line a string.
Lines linesOf(const std::string& dataFile) {
    Lines lines;
    size_t start = 0;
    // The search resumes two characters on, past the CR LF just found. Text after the last CR LF
    // is not added to the lines.
    for (size_t end; (end = dataFile.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(dataFile.substr(start, end - start));
    // After the loop, start stands just behind the last CR LF, so it equals the size only if
    // nothing follows. It is an EXPECT because a fatal ASSERT returns without a value, which a
    // function returning Lines cannot do.
    EXPECT_EQ(start, dataFile.size()) << "the data file does not end with CR LF";
    return lines;
}

// One table and its whole expected result: both lists are compared in full and in order, so an
// extra warning fails the test as a missing one does.
struct Export {
    const char* what;
    std::string bytes;
    Lines dataFile;
    Lines findings;
};

// Every kind of export gives its data file, and the program reads that file as the table: the
// checker passes it without a warning and its values are the table's.
TEST_F(ImportTest, ExportsOfEveryKindBecomeTheDataFileTheyHold) {
    // A short title: the row axis title's cut has a test of its own.
    const Lines tail = {"", "imported from t.csv", "Both"};
    // Puts the fixed lines between the part with titles, labels and rows and the part with the
    // scale. The head is taken by value, so it can be extended and returned. The closing pair
    // depends on the unit: a currency sign stands before the scale line, a suffix such as '%' or
    // 'units' after it.
    auto dataFile = [&tail](Lines head, Lines closing) {
        head.insert(head.end(), tail.begin(), tail.end());
        head.insert(head.end(), closing.begin(), closing.end());
        return head;
    };
    const Export exports[] = {
        {"commas, CR LF, a BOM, quoted cells with commas and doubled quotes inside",
         "\xEF\xBB\xBFRegion,East,\"West, North\"\r\nQ1,10,20.5\r\n\"Q2 \"\"b\"\"\",15,25\r\n",
         dataFile({"Q", "Regio  East  West, North", "Q", "Q1  10  20.5", "Q2 b  15  25"},
                  {">0-25/5", "units"}),
         {"1:1: warning: axis title 'Region' is cut to 'Regio', what the chart draws along 2 "
          "columns",
          "3:5: warning: the quotes in label 'Q2 \"b\"' are dropped: 'Q2 b'",
          "warning: the values carry no unit: the scale's numbers are followed by 'units' (the "
          "data file's last line)"}},
        {"semicolons and decimal commas with points grouping thousands, LF",
         "Dept;1985;1986\nResearch;1.234,5;12,5\nSales;3,25;\n",
         dataFile({"Q", "Dept  1985  1986", "Q", "Research  1234.5  12.5", "Sales  3.25  0"},
                  {">0-2000/500", "units"}),
         {"3:12: warning: the cell of row 'Sales' in column '1986' is empty: read as 0",
          "warning: the values carry no unit: the scale's numbers are followed by 'units' (the "
          "data file's last line)"}},
        {"tabs, commas grouping thousands, a currency sign and a blank row",
         "Store\tJan\tFeb\n\nNorth\t$1,234.5\t$800\nSouth\t$2,000\t-\n",
         dataFile({"Q", "Stor  Jan  Feb", "Q", "North  1234.5  800", "South  2000  0"},
                  {"$", ">0-2000/500"}),
         {"1:1: warning: axis title 'Store' is cut to 'Stor', what the chart draws along 2 columns",
          "4:14: warning: the cell of row 'South' in column 'Feb' holds only a dash: read as 0"}},
        {"percentages with spaces grouping thousands, a column the header leaves unnamed",
         "Poll;Yes;\nTown;12 500 %;7 %\n",
         dataFile({"Q", "Poll  Yes  Column 2", "Q", "Town  12500  7"}, {">0-20000/5000", "%"}),
         {"1:10: warning: the label of column 2 is empty: it is 'Column 2'"}},
        {"a comma file whose single marks with three digits are told by the others",
         "Item,A,B\nx,\"1,250\",0.5\n",
         dataFile({"Q", "Item  A  B", "Q", "x  1250  0.5"}, {">0-2000/500", "units"}),
         {"warning: the values carry no unit: the scale's numbers are followed by 'units' (the "
          "data file's last line)"}},
    };
    for (const Export& table : exports) {
        TableImport result = imported(table.bytes, "Q");
        // The findings are printed with the failure, since they say why an import was refused.
        ASSERT_EQ(result.status, 0) << table.what << "\n" << listed(result.findings);
        EXPECT_EQ(listed(linesOf(result.dataFile)), listed(table.dataFile)) << table.what;
        EXPECT_EQ(listed(result.findings), listed(table.findings)) << table.what;
        DataFileCheck checked = checkDataFileBytes(
            reinterpret_cast<const uint8_t*>(result.dataFile.data()), result.dataFile.size());
        EXPECT_EQ(checked.status, 0) << table.what;
        EXPECT_EQ(listed(checked.findings), "") << table.what;
    }
}

// Labels become what the lettering draws, each change a warning at the character or cell that
// needed it; axis titles are cut as the chart cuts them, so the checker finds nothing to say.
TEST_F(ImportTest, TextsAreMadeDrawableAndEachChangeIsSaid) {
    // The last label of the first line holds a tab, which does not split the cell in this comma
    // file: it becomes a space in 'Strasse A' and is shown as '?' in the warning.
    TableImport result = imported("Région du Nord,Zürich,“Łódź”,Straße\tA\n"
                                  "Westerly Winds Of March,1,2,3\n"
                                  "A  B\xE2\x82\xAC,4,5,6\n"
                                  "'Q1 '86',7,8,9\n",
                                  "Quarter 1986");
    ASSERT_EQ(result.status, 0) << listed(result.findings);
    Lines lines = linesOf(result.dataFile);
    // Guards the indexes up to 5 used below.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Region d  Zurich  Lodz  Strasse A");
    // Cut where the chart cuts the sample's 'Quarter 1986' along its three rows.
    EXPECT_EQ(lines[2], "Quarter");
    // The 19 characters kept are 'Westerly' (8), a space, 'Winds' (5), a space, 'Of' (2), a space
    // and 'M'.
    EXPECT_EQ(lines[3], "Westerly Winds Of M  1  2  3");
    EXPECT_EQ(lines[4], "A B  4  5  6");
    // Just the outer pair of quotes goes; the apostrophe before 86 is part of the label and stays.
    EXPECT_EQ(lines[5], "Q1 '86  7  8  9");
    // Columns count bytes, not letters: the two-byte e with acute pushes the u of 'Zürich' from 17
    // to 18. In the expected texts a hex escape takes in every hex digit after it, so the 'd' of
    // the quoted label is written \x64 and the literal is split before the 'e' of 'Straße'.
    EXPECT_EQ(listed(result.findings),
              listed({
                  "1:1: warning: axis title 'Region du Nord' is cut to 'Region d', what the chart "
                  "draws along 3 columns",
                  "1:2: warning: '\xC3\xA9' (U+00E9, e with acute) in the column axis title "
                  "'R\xC3\xA9gion du Nord' is written 'e': the lettering has no accented letters",
                  "1:18: warning: '\xC3\xBC' (U+00FC, u with diaeresis) in label 'Z\xC3\xBCrich' "
                  "is written 'u': the lettering has no accented letters",
                  "1:25: warning: the quotes in label "
                  "'\xE2\x80\x9C\xC5\x81\xC3\xB3\x64\xC5\xBA\xE2\x80\x9D' are dropped: 'Lodz'",
                  "1:28: warning: '\xC5\x81' (U+0141, L with stroke) in label "
                  "'\xE2\x80\x9C\xC5\x81\xC3\xB3\x64\xC5\xBA\xE2\x80\x9D' is written 'L': the "
                  "lettering has no accented letters",
                  "1:30: warning: '\xC3\xB3' (U+00F3, o with acute) in label "
                  "'\xE2\x80\x9C\xC5\x81\xC3\xB3\x64\xC5\xBA\xE2\x80\x9D' is written 'o': the "
                  "lettering has no accented letters",
                  "1:33: warning: '\xC5\xBA' (U+017A, z with acute) in label "
                  "'\xE2\x80\x9C\xC5\x81\xC3\xB3\x64\xC5\xBA\xE2\x80\x9D' is written 'z': the "
                  "lettering has no accented letters",
                  "1:43: warning: '\xC3\x9F' (U+00DF, sharp s) in label 'Stra\xC3\x9F"
                  "e?A' is written 'ss': the lettering has no accented letters",
                  "2:1: warning: label 'Westerly Winds Of March' is cut to 'Westerly Winds Of M': "
                  "it holds 19 characters",
                  "3:3: warning: the spaces in label 'A  B\xE2\x82\xAC' become one: two spaces "
                  "separate fields in a data file",
                  "3:5: warning: '\xE2\x82\xAC' (U+20AC) in label 'A  B\xE2\x82\xAC' is left out: "
                  "the lettering cannot draw it",
                  "4:1: warning: the quotes in label ''Q1 '86'' are dropped: 'Q1 '86'",
                  "warning: the values carry no unit: the scale's numbers are followed by 'units' "
                  "(the data file's last line)",
                  "warning: axis title 'Quarter 1986' is cut to 'Quarter', what the chart draws "
                  "along 3 rows",
              }));
    DataFileCheck checked = checkDataFileBytes(
        reinterpret_cast<const uint8_t*>(result.dataFile.data()), result.dataFile.size());
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(listed(checked.findings), "");
}

// The scale: 0 to the smallest of 1, 2, 2.5 and 5 times a power of ten at or above the largest
// value, in round steps, the maximum written with the step's decimals; values too large for the
// scale's nine characters are written in thousands, millions...
TEST_F(ImportTest, TheScaleIsRoundAndHoldsTheLargestValue) {
    // The values are the two cells of a table with a single row; firstRow is that row as the data
    // file holds it, after any change of unit.
    struct Case {
        std::string values;
        std::string scaleLine;
        std::string suffix;
        std::string firstRow;
    };
    // 10.01 is just past 10, so the maximum is 20, while 250 is itself a round maximum and stays.
    // The maximum for 0.07 is written 0.10 because its step, 0.02, has two decimals. A table of
    // zeros still gets a scale, up to 1.0. For 999999999 the maximum 1000000000 would take ten
    // characters, so the table is written in thousands and the 1 beside it becomes 0.001. For
    // 3500000000000 thousands would still need ten, so it goes to millions.
    const Case cases[] = {
        {"0,0", ">0-1.0/0.2", "units", "r  0  0"},
        {"1,0.5", ">0-1.0/0.2", "units", "r  1  0.5"},
        {"10.01,3", ">0-20/5", "units", "r  10.01  3"},
        {"40,2", ">0-50/10", "units", "r  40  2"},
        {"2.3,1", ">0-2.5/0.5", "units", "r  2.3  1"},
        {"0.07,0.01", ">0-0.10/0.02", "units", "r  0.07  0.01"},
        {"250,1", ">0-250/50", "units", "r  250  1"},
        {"999999999,1", ">0-1000000/200000", "thousand", "r  1000000  0.001"},
        {"3500000000000,0", ">0-5000000/1000000", "million", "r  3500000  0"},
    };
    for (const Case& c : cases) {
        TableImport result = imported("t,a,b\nr," + c.values + "\n");
        ASSERT_EQ(result.status, 0) << c.values << "\n" << listed(result.findings);
        Lines lines = linesOf(result.dataFile);
        // Three lines before the row, the row itself, three fixed lines, the scale line and the
        // suffix make nine; the indexes below rest on this.
        ASSERT_EQ(lines.size(), 9u) << c.values;
        EXPECT_EQ(lines[3], c.firstRow) << c.values;
        EXPECT_EQ(lines[7], c.scaleLine) << c.values;
        EXPECT_EQ(lines[8], c.suffix) << c.values;
        DataFileCheck checked = checkDataFileBytes(
            reinterpret_cast<const uint8_t*>(result.dataFile.data()), result.dataFile.size());
        EXPECT_EQ(checked.status, 0) << c.values;
        EXPECT_EQ(listed(checked.findings), "") << c.values;
    }
}

// What no chart can show is one error at its place, and no data file is made.
TEST_F(ImportTest, WhatNoChartCanShowIsRefusedAtItsPlace) {
    std::string sixteenRows = "t,a\n";
    for (int row = 1; row <= 16; ++row) sixteenRows += "r" + std::to_string(row) + ",1\n";
    // The error is placed at 'c16': 't' takes 1 character, ',c1' to ',c9' take 27, ',c10' to
    // ',c15' take 24 and the next comma 1, so the label begins at 54.
    std::string sixteenColumns = "t";
    for (int column = 1; column <= 16; ++column) sixteenColumns += ",c" + std::to_string(column);
    // Sixteen commas after 'r' give sixteen empty cells, as many as the header names. The table
    // holds no number either, but the column count is the error expected.
    sixteenColumns += "\nr" + std::string(16, ',') + "\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    };
    // The two texts with NUL bytes are built with an explicit length, 6 and 9, because a string
    // made from a plain literal would end at the first NUL. In the first table the semicolon
    // separates, so '-2,5' is one cell with a decimal comma.
    const Case cases[] = {
        {"a negative value", "t;a;b\nr;1;-2,5\n",
         "2:5: error: value '-2,5' is negative: a chart's bars stand on its floor, at 0"},
        {"a negative value in accounting form", "t,a\nr,($5)\n",
         "2:3: error: value '($5)' is negative: a chart's bars stand on its floor, at 0"},
        {"16 rows", sixteenRows,
         "17:1: error: the table has 16 rows of values: a chart has at most 15"},
        {"16 columns", sixteenColumns,
         "1:54: error: the table has 16 columns of values: a chart has at most 15"},
        {"no numbers", "t,a,b\nr,,\n", "1:1: error: the table holds no numbers: nothing to chart"},
        {"labels only", "t\nr\n",
         "1:1: error: the first row has no tab, semicolon or comma "
         "between cells: no column of values to chart"},
        {"no rows under the labels", "t,a,b\n",
         "1:1: error: the table has no rows of values under its first row: nothing to chart"},
        {"a text among the values", "t,a\nr,n/a\n", "2:3: error: value 'n/a' is not a number"},
        {"a quote never closed", "t,a\nr,\"1\n",
         "2:3: error: the quoted cell that begins here has "
         "no closing quote"},
        {"UTF-16", std::string("\xFF\xFEt\0,\0", 6),
         "1:1: error: the file is UTF-16 text: save the table as UTF-8 (or plain CSV) to import "
         "it"},
        {"a value beyond single precision", "t,a\nr,1e60\n",
         "2:3: error: value '1e60' is too large to chart"},
        {"a byte order mark alone", "\xEF\xBB\xBF",
         "1:1: error: the first row has no tab, semicolon or comma between cells: no column of "
         "values to chart"},
        {"a NUL byte", std::string("t,a\nr,1\0\n", 9),
         "2:4: error: the file holds a NUL byte: it is not a text table"},
    };
    for (const Case& c : cases) {
        TableImport result = imported(c.bytes);
        EXPECT_EQ(result.status, DATA_FILE_EXIT_STATUS) << c.what;
        EXPECT_EQ(result.dataFile, "") << c.what;
        // An ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(result.findings.empty()) << c.what;
        // Just the last finding is compared, so warnings may stand before the error.
        EXPECT_EQ(result.findings.back(), c.error) << c.what;
    }
}

// A file that is not UTF-8 is read as Latin-1, as older spreadsheets write it, and said once.
TEST_F(ImportTest, AFileThatIsNotUtf8IsReadAsLatin1) {
    // 0xFC and 0xE4 are u and a with diaeresis in Latin-1. Each is followed by a plain letter,
    // which is not valid UTF-8.
    TableImport result = imported("S,Z\xFCrich\nM\xE4rz,5\n", "Q");
    ASSERT_EQ(result.status, 0);
    Lines lines = linesOf(result.dataFile);
    // Once read as Latin-1, the letters lose their accents as they do in a UTF-8 file.
    EXPECT_EQ(lines[1], "S  Zurich");
    EXPECT_EQ(lines[3], "Marz  5");
    ASSERT_FALSE(result.findings.empty());
    EXPECT_EQ(
        result.findings[0],
        "1:4: warning: byte 0xFC is not UTF-8: the file is read as Latin-1, one letter a byte");
}

} // namespace
