// The data file reader: the bytes of a plain ASCII table of titles, labels, values, a side letter
// and a scale line become ChartData, or a refusal with its code and its message. It reads bytes
// only; opening the file, showing a refusal and ending the program are its caller's.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_ROWS = 15;
constexpr int MAX_COLUMNS = 15;
constexpr int16_t SIDE_LEFT = 0;
constexpr int16_t SIDE_RIGHT = 1;
constexpr int16_t SIDE_BOTH = 2;
// The program's status after a refused data file.
constexpr int DATA_FILE_EXIT_STATUS = 55;
// The longest data file that the reader's callers read (a chart needs a few kilobytes); a longer
// one is refused as unreadable ("File too large") instead of being held in memory.
constexpr size_t DATA_FILE_MAX_BYTES = 16u * 1024 * 1024;

// What the reader refused; the code is the number that the refusal's message shows ("ERRORn"),
// except for the negative value's message, which shows none.
enum DataFileCode : int16_t {
    DATA_FILE_ACCEPTED = 0,
    DATA_ERROR_ENDS_EARLY = 1,         // before the heading, title, row title or spare line
    DATA_ERROR_CLOSING_LINES = 2,      // fewer than two closing lines
    DATA_ERROR_DATA_ROWS_END = 3,      // the file ends inside or before the data rows
    DATA_ERROR_COLUMNS = 4,            // more than 15 column labels
    DATA_ERROR_ROWS = 5,               // more than 15 data rows
    DATA_ERROR_NO_COLUMN_LABELS = 6,   // a title line without a field separator
    DATA_ERROR_NO_VALUES = 7,          // a data row without a field separator
    DATA_ERROR_LABEL_LENGTH = 8,       // a label longer than 19 characters
    DATA_ERROR_AXIS_TITLE_LENGTH = 9,  // an axis title longer than 49 characters
    DATA_ERROR_AFFIX_LENGTH = 10,      // a prefix or suffix longer than 19 characters
    DATA_ERROR_SCALE_LINE_LENGTH = 11, // a scale line longer than 23 characters
    DATA_ERROR_SCALE_LINE_FORMAT = 12, // not >min-max/step, or a number too long for its text
    DATA_ERROR_SCALE_VALUES = 13,      // a scale the chart cannot draw
    DATA_ERROR_NUMBER_TOO_LARGE = 14,  // beyond single precision
    DATA_ERROR_UNREADABLE = 15,        // the caller could not open or read the file
    DATA_ERROR_NOT_TEXT = 16,          // a NUL byte
    DATA_ERROR_TITLE_LINE_LENGTH = 17, // a title line longer than 400 characters
    DATA_ERROR_NEGATIVE_VALUE = 18,    // a value beginning with "-" or "("
    DATA_ERROR_NO_SIDE_LINE = 1554,    // the file ends before the side line
    DATA_ERROR_SIDE_LETTER = 1717,     // a side line that is not L, R or B
};

// A place in the data file: a line and a column in it, both counted from 1. Lines end with LF
// (or CR LF); a column counts bytes, a tab as one. {0, 0} is no place in the file.
struct DataFilePlace {
    int32_t line;
    int32_t column;
};

// A refusal: its code, the message that the program shows for it, and where the reader refused:
// the byte, field or line that causes it, or the end of the last line for a file that ends too
// early; {0, 0} for a file that could not be read.
struct DataFileRefusal {
    int16_t code;
    char message[200];
    DataFilePlace place;
};

// What the reader reads but a user likely did not mean; the program reads it all the same.
enum DataFileNoteKind : int16_t {
    DATA_NOTE_NOT_A_NUMBER,   // a value field that is not a number text ("$10" is read as 0)
    DATA_NOTE_VALUES_MISSING, // a data row with fewer values than columns (the rest are 0)
    DATA_NOTE_FIELDS_IGNORED, // a data row with more values than columns
    DATA_NOTE_SINGLE_SPACE,   // one space between what look like two fields
    DATA_NOTE_TAB,            // a tab, which separates no fields
};

struct DataFileNote {
    int16_t kind;
    DataFilePlace place;
    char text[200];
};

constexpr int DATA_FILE_MAX_NOTES = 64;

// What a reading found besides the chart: the notes in the order met (the first
// DATA_FILE_MAX_NOTES; moreNotes counts the rest), and where each text and value of ChartData
// was read ({0, 0} for one the file does not give, as a missing value).
struct DataFileFindings {
    DataFileNote notes[DATA_FILE_MAX_NOTES];
    int16_t noteCount;
    int32_t moreNotes;
    DataFilePlace columnAxisTitleAt;
    DataFilePlace columnLabelsAt[MAX_COLUMNS];
    DataFilePlace rowAxisTitleAt;
    DataFilePlace rowLabelsAt[MAX_ROWS];
    DataFilePlace valuesAt[MAX_ROWS][MAX_COLUMNS];
    DataFilePlace valuePrefixAt;
    DataFilePlace scaleLineAt;
    DataFilePlace valueSuffixAt;
    // For a file refused because it ends too early (ERROR1, 2, 3 and 1554): what the reader
    // expected where it ended; "" otherwise.
    char endExpected[200];
};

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
// Reads the bytes of a data file into chartData, with the DOS text conventions (a line ends with
// CR LF or LF, Ctrl-Z ends the file). Returns DATA_FILE_ACCEPTED, or the refusal's code with the
// refusal filled and chartData left empty. Besides the format errors it refuses more than 15 rows
// or columns, a title line or data row without a field separator, a label, title, prefix, suffix
// or scale line longer than its field, a number beyond single precision, a NUL byte, and a scale
// line that parseScaleLine cannot read or whose scale the chart cannot draw (min < max, step > 0,
// at most 1000 steps up to the maximum). So a chartData that it accepts is safe to build from.
// The checks run in the order the file is read, and the first refusal is the one reported, with
// its place. With findings, the reading is the same and the findings are filled besides (cleared
// first); without, nothing is looked for beyond what the program needs.
int16_t parseDataFile(const uint8_t* bytes, size_t size, DataFileRefusal& refusal,
                      DataFileFindings* findings = nullptr);
// The refusal of a file that its caller could not open or read: ERROR15, quoting name (by its
// first 32 characters, control characters as "?") and giving reason, the system's words; no place.
void unreadableDataFile(const char* name, const char* reason, DataFileRefusal& refusal);
// Removes leading and trailing spaces (0x20 only) in place.
void trimSpaces(char* text);
// Fills scaleMin, scaleMax, scaleStep, their texts and scaleDecimals from scaleLine. Never writes
// past a field: on a line that parseDataFile would refuse, a missing number is 0 and a text is cut.
void parseScaleLine();
