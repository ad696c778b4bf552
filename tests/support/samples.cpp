// The tests' sample data file and chart table.
#include "support/samples.h"

#include <cstdio>
#include <cstring>

#include "datafile/datafile.h"

// Holds the sample sales file as a list of lines, from which tests make file text with joined or
// changed copies with sampleWith; the list itself is const. For tests that need no file,
// fillChartTable writes straight into the shared chartData.
const Lines SAMPLE = {"SALES FIGURES",
                      "Regions  East  West  North",
                      "Quarter 1986",
                      "Q1  10  20.5  30",
                      "Q2  15  25  35",
                      "Q3  12  22  32",
                      "",
                      "units",
                      "Both",
                      "$",
                      ">0-40/10",
                      "K"};

std::string joined(const Lines& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

Lines sampleWith(size_t number, const std::string& text) {
    Lines lines = SAMPLE;
    // number must lie from 1 to 12, as the index is not checked; 11 replaces ">0-40/10".
    lines[number - 1] = text;
    return lines;
}

void fillChartTable(int rows, int columns, const char* scale, const char* prefix,
                    const char* suffix) {
    std::strcpy(chartData.columnAxisTitle, "Regions");
    std::strcpy(chartData.rowAxisTitle, "Quarter 1986");
    chartData.rowCount = static_cast<int16_t>(rows);
    chartData.columnCount = static_cast<int16_t>(columns);
    for (int r = 0; r < rows; ++r) {
        // Rows are numbered from 1 but columns from 0: a 2 by 2 table gets Q1, Q2 and C0, C1.
        std::snprintf(chartData.rowLabels[r], 20, "Q%d", r + 1);
        for (int c = 0; c < columns; ++c) chartData.values[r][c] = 10.0f;
    }
    for (int c = 0; c < columns; ++c) std::snprintf(chartData.columnLabels[c], 20, "C%d", c);
    chartData.labelSide = SIDE_BOTH;
    std::strcpy(chartData.valuePrefix, prefix);
    std::strcpy(chartData.scaleLine, scale);
    std::strcpy(chartData.valueSuffix, suffix);
}
