// The tests' own small data: the sample data file as lines, to be changed one line at a time, and
// a chart table filled in directly, without a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// The sample file SALES.DAT: the rows are lines 4 to 6, the scale line 11.
extern const Lines SAMPLE;

// The lines joined, each followed by `end`.
std::string joined(const Lines& lines, const std::string& end = "\n");

// The sample with line `number` (1-based) replaced by `text`.
Lines sampleWith(size_t number, const std::string& text);

// chartData as a table of rows by columns, every value 10, the titles and labels of the sales
// example ("Q1".., "C0"..), both sides, the given scale line, prefix and suffix.
void fillChartTable(int rows, int columns, const char* scale, const char* prefix,
                    const char* suffix);
