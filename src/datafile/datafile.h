// The data file reader: a plain ASCII table of titles, labels, values, a side letter and a scale
// line becomes ChartData. Every format error is fatal: a message, a key, and exit status 55.
#pragma once

#include <cstdint>

constexpr int MAX_ROWS = 15;
constexpr int MAX_COLUMNS = 15;
constexpr int16_t SIDE_LEFT = 0;
constexpr int16_t SIDE_RIGHT = 1;
constexpr int16_t SIDE_BOTH = 2;
constexpr int DATA_FILE_EXIT_STATUS = 55;

// Capacities are the longest text that fits; each buffer has one more byte for the NUL.
struct ChartData {
    char headingLine[50];
    char columnAxisTitle[50];
    char columnLabels[MAX_COLUMNS][20];
    int16_t columnCount;
    char rowAxisTitle[50];
    char rowLabels[MAX_ROWS][20];
    int16_t rowCount;
    float values[MAX_ROWS][MAX_COLUMNS]; // values[row][column]
    char spareLine[50];
    int16_t labelSide;
    char valuePrefix[20];
    char scaleLine[24];
    char valueSuffix[20];
    float scaleMin, scaleMax, scaleStep;
    char scaleMinText[10];
    char scaleMaxText[10];
    int16_t scaleDecimals;
};

extern ChartData chartData;

// Start values: an all-empty ChartData.
void dataFileStartValues();
// Reads the named file into chartData and stores the upper-cased name in currentFileName; name
// is upper-cased in place. Returns 0; on a format error it shows the message and ends the program
// with status 55. Besides the format errors it refuses a file that cannot be read (a named pipe
// or a device among them: they could keep it waiting for ever), more than 15 rows or columns, a
// title line or data row without a field separator, a label, title, prefix, suffix or scale line
// longer than its field, a number beyond single precision, and a scale line that parseScaleLine
// cannot read or whose scale the chart cannot draw (min < max, step > 0, at most 1000 steps up to
// the maximum). So a chartData that it returns is safe to build from.
int16_t readDataFile(char* name);
// Removes leading and trailing spaces (0x20 only) in place.
void trimSpaces(char* text);
// Fills scaleMin, scaleMax, scaleStep, their texts and scaleDecimals from scaleLine. Never writes
// past a field: on a line that readDataFile would refuse, a missing number is 0 and a text is cut.
void parseScaleLine();
// The reader's refusal: clears the screen, prints the message, waits for a key, exit status 55.
[[noreturn]] void failDataFile(const char* message);
