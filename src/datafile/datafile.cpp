// The data file reader: the ASCII table that a user prepares with any editor becomes ChartData.
// The file is read with the DOS text conventions on every host (a line ends with CR LF or LF,
// Ctrl-Z ends the file). Every format error, every text too long for its field and every scale
// the chart cannot draw is refused with a message on a cleared screen, a key wait and exit
// status 55: no text that the chart shows is ever cut.
#include "datafile/datafile.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pc/console.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "shell/mainmenu.h"
#include "shell/screen.h"

ChartData chartData;

// A data row is read up to its line end or this many characters; the rest of a longer line is
// read as the next line.
static constexpr int LINE_BUFFER_SIZE = 200;
// Every other line is read to its end; this much of it is kept. A title line with 15 labels of 19
// characters and their separators needs 364.
static constexpr int LONG_LINE_SIZE = 400;
// The longest piece of a refused text that its message quotes.
static constexpr int QUOTED_TEXT_SIZE = 32;
// The scale may have at most this many steps from 0 to its maximum: the chart build adds the step
// to a single-precision value until it reaches the maximum, and a finer step would never get
// there.
static constexpr double MAX_SCALE_STEPS = 1000.0;

static constexpr int END_OF_FILE = -1;
static constexpr int NO_CHARACTER = -2;
static constexpr int CTRL_Z = 0x1A;

static FILE* dataFile;
// One raw byte read ahead (after a CR), and one character of the line handed back (after the
// first 200 characters of a data row).
static int peekedByte = NO_CHARACTER;
static int pushedCharacter = NO_CHARACTER;
// A Ctrl-Z or the real end: every later read gives END_OF_FILE.
static bool fileEnded;
static char lineBuffer[LONG_LINE_SIZE + 1];
// Set by readTextLine when characters other than spaces lay beyond the kept part of the line.
static bool lineTooLong;
static char closingLines[3][LONG_LINE_SIZE + 1];
static bool closingTooLong[3];
static char messageBuffer[200];

static const char MESSAGE_NEGATIVE[] =
    "INPUT FILE ERROR:Negative #s not allowed in input for V 1.0.";

void dataFileStartValues() {
    std::memset(&chartData, 0, sizeof chartData);
    if (dataFile != nullptr) std::fclose(dataFile);
    dataFile = nullptr;
    peekedByte = NO_CHARACTER;
    pushedCharacter = NO_CHARACTER;
    fileEnded = false;
    lineBuffer[0] = '\0';
    lineTooLong = false;
}

void trimSpaces(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    text[length] = '\0';
    size_t start = 0;
    while (text[start] == ' ') ++start;
    if (start > 0) std::memmove(text, text + start, length - start + 1);
}

void failDataFile(const char* message) {
    if (dataFile != nullptr) std::fclose(dataFile);
    dataFile = nullptr;
    clearScreen(7);
    dosPrintf("\n%s\n\nPress Any Key...\n", message);
    getKey();
    pcExit(DATA_FILE_EXIT_STATUS);
}

// Copies at most capacity characters of text into a field of capacity + 1 bytes.
static void copyCut(char* field, const char* text, size_t capacity) {
    size_t length = std::strlen(text);
    if (length > capacity) length = capacity;
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// A refusal that quotes the offending text: "ERRORn ('text') -- what", in the form of the side
// line's message. A long text, or one that went on beyond the line buffer, is quoted by its start
// and "...". Control characters are quoted as "?": the console would act on a carriage return or
// a backspace of a binary file and write the rest of the message over its start.
[[noreturn]] static void failQuoting(const char* code, const char* text, const char* what,
                                     bool goesOn = false) {
    bool cut = goesOn || std::strlen(text) > static_cast<size_t>(QUOTED_TEXT_SIZE);
    char quoted[QUOTED_TEXT_SIZE + 1];
    copyCut(quoted, text, QUOTED_TEXT_SIZE);
    for (char* c = quoted; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20) *c = '?';
    }
    std::snprintf(messageBuffer, sizeof messageBuffer, "%s ('%s%s') -- %s", code, quoted,
                  cut ? "..." : "", what);
    failDataFile(messageBuffer);
}

[[noreturn]] static void failUnreadable(int error) {
    char what[100];
    std::snprintf(what, sizeof what, "Input File cannot be Read (%s).", std::strerror(error));
    failQuoting("ERROR15", currentFileName, what);
}

// The white space that the text-to-number conversion skips before a number.
static bool isConversionSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The conversion of the standard library's atof, limited to what it read in those days: white
// space, an optional sign, digits with an optional fraction, an optional exponent; reading stops
// at the first character that does not fit, and a text that does not begin like a number gives 0.
// (No hexadecimal numbers, no "inf" or "nan".) Too large a number gives an infinity.
static double convertNumber(const char* text) {
    const char* start = text;
    while (isConversionSpace(*start)) ++start;
    const char* end = start;
    if (*end == '+' || *end == '-') ++end;
    int digits = 0;
    while (isDigit(*end)) ++end, ++digits;
    if (*end == '.') {
        ++end;
        while (isDigit(*end)) ++end, ++digits;
    }
    if (digits == 0) return 0.0;
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (isDigit(*exponent)) {
            while (isDigit(*exponent)) ++exponent;
            end = exponent;
        }
    }
    char number[LONG_LINE_SIZE + 1];
    size_t length = static_cast<size_t>(end - start);
    if (length > sizeof number - 1) length = sizeof number - 1;
    std::memcpy(number, start, length);
    number[length] = '\0';
    return std::strtod(number, nullptr);
}

static bool fitsFloat(double value) {
    return std::fabs(value) <= static_cast<double>(FLT_MAX);
}

// Rounds to single precision; a number beyond its range becomes the largest float of its sign
// (the reader refuses such numbers before anything uses them).
static float storeFloat(double value) {
    if (!fitsFloat(value)) return value > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(value);
}

// One raw byte of the file, or END_OF_FILE. A NUL byte cannot be part of a text, and a read
// error is not the end of the file: both are refused.
static int readByte() {
    if (peekedByte != NO_CHARACTER) {
        int c = peekedByte;
        peekedByte = NO_CHARACTER;
        return c;
    }
    int c = std::getc(dataFile);
    if (c == EOF) {
        if (std::ferror(dataFile)) failUnreadable(errno);
        return END_OF_FILE;
    }
    if (c == 0)
        failDataFile("ERROR16 -- Input File is not a Text File (it holds a NUL character).");
    return c;
}

// The next character as DOS text mode delivers it: CR LF becomes LF, a Ctrl-Z ends the file. A CR
// at the very end of the file is taken as its line end; any other CR is an ordinary character.
static int nextChar() {
    if (pushedCharacter != NO_CHARACTER) {
        int c = pushedCharacter;
        pushedCharacter = NO_CHARACTER;
        return c;
    }
    if (fileEnded) return END_OF_FILE;
    int c = readByte();
    if (c == CTRL_Z) {
        c = END_OF_FILE;
    } else if (c == '\r') {
        int after = readByte();
        if (after == '\n') {
            c = '\n';
        } else if (after == END_OF_FILE || after == CTRL_Z) {
            c = END_OF_FILE;
        } else {
            peekedByte = after;
        }
    }
    if (c == END_OF_FILE) fileEnded = true;
    return c;
}

// Reads one whole line (not a data row) into lineBuffer, without its line end, keeping the first
// LONG_LINE_SIZE characters (leading spaces are dropped unless keepLeading); lineTooLong tells
// whether characters other than spaces lay beyond. Returns false when the file ended before the
// line began.
static bool readTextLine(bool keepLeading) {
    int length = 0;
    lineTooLong = false;
    int c = nextChar();
    if (c == END_OF_FILE) {
        lineBuffer[0] = '\0';
        return false;
    }
    while (c != '\n' && c != END_OF_FILE) {
        bool leadingSpace = length == 0 && c == ' ' && !keepLeading;
        if (!leadingSpace && length < LONG_LINE_SIZE) {
            lineBuffer[length++] = static_cast<char>(c);
        } else if (c != ' ') {
            lineTooLong = true;
        }
        c = nextChar();
    }
    lineBuffer[length] = '\0';
    return true;
}

// Reads lines until one is not blank and leaves it trimmed in lineBuffer. Returns false when the
// file ended first.
static bool readNonBlankLine() {
    while (readTextLine(false)) {
        trimSpaces(lineBuffer);
        if (lineBuffer[0] != '\0') return true;
    }
    return false;
}

// Reads one data row, character by character, up to its line end or LINE_BUFFER_SIZE characters;
// the file may not end inside it. When the buffer is full, spaces that follow and a line end
// after them still belong to this row, so that neither trailing spaces nor the line end of a row
// of exactly 200 characters are read as a blank line that would end the data rows.
static void readDataRow() {
    int length = 0;
    for (;;) {
        int c = nextChar();
        if (c == END_OF_FILE) failDataFile("ERROR3 -- Input File has Improper Format.");
        if (c == '\n') break;
        lineBuffer[length++] = static_cast<char>(c);
        if (length == LINE_BUFFER_SIZE) {
            c = nextChar();
            while (c == ' ') c = nextChar();
            if (c != '\n' && c != END_OF_FILE) pushedCharacter = c;
            break;
        }
    }
    lineBuffer[length] = '\0';
}

// The split rule: the first space followed by another space ends a field, and what follows, with
// its leading spaces removed, is split again; the last field runs to the end of the text. The
// text must be trimmed. Cuts text in place, keeps pointers to the first maxFields fields and
// returns the number of fields, all of them counted.
static int splitFields(char* text, char** fields, int maxFields) {
    int count = 0;
    char* rest = text;
    while (*rest != '\0') {
        if (count < maxFields) fields[count] = rest;
        ++count;
        char* separator = std::strstr(rest, "  ");
        if (separator == nullptr) break;
        *separator = '\0';
        rest = separator + 1;
        while (*rest == ' ') ++rest;
    }
    return count;
}

// Stores a text of the file in its field, or refuses it when it does not fit.
static void storeText(char* field, size_t capacity, const char* text, bool tooLong,
                      const char* code, const char* what) {
    if (tooLong || std::strlen(text) > capacity) failQuoting(code, text, what, tooLong);
    std::memcpy(field, text, std::strlen(text) + 1);
}

static void storeLabel(char* field, const char* text) {
    storeText(field, sizeof chartData.columnLabels[0] - 1, text, false, "ERROR8",
              "Label longer than 19 characters.");
}

static void storeAxisTitle(char* field, const char* text, bool tooLong) {
    storeText(field, sizeof chartData.columnAxisTitle - 1, text, tooLong, "ERROR9",
              "Axis Title longer than 49 characters.");
}

static void readTitleLine() {
    if (!readNonBlankLine()) failDataFile("ERROR1 -- Input File has Improper Format.");
    if (lineTooLong) failDataFile("ERROR17 -- Title Line longer than 400 characters.");
    char* fields[1 + MAX_COLUMNS] = {};
    int count = splitFields(lineBuffer, fields, 1 + MAX_COLUMNS);
    if (count == 1) {
        failQuoting("ERROR6", fields[0],
                    "Title Line has no Column Labels (expecting two spaces between fields).");
    }
    if (count - 1 > MAX_COLUMNS) failDataFile("ERROR4 -- Input File has more than 15 Columns.");
    storeAxisTitle(chartData.columnAxisTitle, fields[0], false);
    for (int column = 0; column < count - 1; ++column) {
        storeLabel(chartData.columnLabels[column], fields[1 + column]);
    }
    chartData.columnCount = static_cast<int16_t>(count - 1);
}

// A value field: refused when its first character after the white space that the conversion
// skips is "-" or "(" (the accounting form of a negative number), so that a tab before a minus
// sign does not let a negative value in.
static float convertValue(const char* field) {
    const char* first = field;
    while (isConversionSpace(*first)) ++first;
    if (*first == '-' || *first == '(') failDataFile(MESSAGE_NEGATIVE);
    double value = convertNumber(field);
    if (!fitsFloat(value)) failQuoting("ERROR14", field, "Number too large.");
    return storeFloat(value);
}

// The data rows, up to the blank line that closes them. A row with fewer value fields than there
// are columns gets 0 for each value it lacks; further fields are ignored.
static void readDataRows() {
    int row = 0;
    for (;;) {
        readDataRow();
        trimSpaces(lineBuffer);
        if (lineBuffer[0] == '\0') {
            if (row > 0) break;
            continue;
        }
        if (row == MAX_ROWS) failDataFile("ERROR5 -- Input File has more than 15 Rows.");
        char* fields[1 + MAX_COLUMNS] = {};
        int count = splitFields(lineBuffer, fields, 1 + MAX_COLUMNS);
        if (count == 1) {
            failQuoting("ERROR7", fields[0],
                        "Data Row has no Values (expecting two spaces between fields).");
        }
        storeLabel(chartData.rowLabels[row], fields[0]);
        for (int column = 0; column < chartData.columnCount; ++column) {
            chartData.values[row][column] =
                1 + column < count ? convertValue(fields[1 + column]) : 0.0f;
        }
        ++row;
    }
    chartData.rowCount = static_cast<int16_t>(row);
}

static void readSideLine() {
    do {
        if (!readTextLine(true)) failDataFile("ERROR1554 -- Input File has Improper Format.");
    } while (lineBuffer[0] == '\0');
    switch (lineBuffer[0]) {
    case 'L':
    case 'l':
        chartData.labelSide = SIDE_LEFT;
        break;
    case 'R':
    case 'r':
        chartData.labelSide = SIDE_RIGHT;
        break;
    case 'B':
    case 'b':
        chartData.labelSide = SIDE_BOTH;
        break;
    default:
        std::snprintf(messageBuffer, sizeof messageBuffer,
                      "ERROR 1717 ('%c') -- Input File Format (expecting L,R,B).", lineBuffer[0]);
        failDataFile(messageBuffer);
    }
}

// Two or three closing lines: prefix, scale line, suffix; of two, the first is the scale line
// when it begins with ">", else the prefix. Lines after the third are not read.
static void readClosingLines() {
    int found = 0;
    while (found < 3 && readNonBlankLine()) {
        std::memcpy(closingLines[found], lineBuffer, sizeof lineBuffer);
        closingTooLong[found] = lineTooLong;
        ++found;
    }
    if (found < 2) failDataFile("ERROR2 -- Input File has Improper Format.");
    int prefix = 0;
    int scale = 1;
    int suffix = 2;
    if (found == 2 && closingLines[0][0] == '>') {
        prefix = -1;
        scale = 0;
        suffix = 1;
    } else if (found == 2) {
        suffix = -1;
    }
    const char* affixWhat = "Prefix or Suffix longer than 19 characters.";
    if (prefix >= 0) {
        storeText(chartData.valuePrefix, sizeof chartData.valuePrefix - 1, closingLines[prefix],
                  closingTooLong[prefix], "ERROR10", affixWhat);
    }
    storeText(chartData.scaleLine, sizeof chartData.scaleLine - 1, closingLines[scale],
              closingTooLong[scale], "ERROR11", "Scale Line longer than 23 characters.");
    if (suffix >= 0) {
        storeText(chartData.valueSuffix, sizeof chartData.valueSuffix - 1, closingLines[suffix],
                  closingTooLong[suffix], "ERROR10", affixWhat);
    }
}

// The scale line: cut after its first character at the first "-" and the first "/" after it.
// Returns false when one of them is missing; the parts are trimmed.
static bool splitScaleLine(char* work, char** minPart, char** maxPart, char** stepPart) {
    if (work[0] != '\0') work[0] = ' ';
    char* end = work + std::strlen(work);
    *minPart = work;
    *maxPart = end;
    *stepPart = end;
    char* dash = std::strchr(work, '-');
    if (dash == nullptr) {
        trimSpaces(*minPart);
        return false;
    }
    *dash = '\0';
    *maxPart = dash + 1;
    char* slash = std::strchr(*maxPart, '/');
    if (slash != nullptr) {
        *slash = '\0';
        *stepPart = slash + 1;
    }
    trimSpaces(*minPart);
    trimSpaces(*maxPart);
    trimSpaces(*stepPart);
    return slash != nullptr;
}

void parseScaleLine() {
    char work[sizeof chartData.scaleLine];
    copyCut(work, chartData.scaleLine, sizeof work - 1);
    char *minPart, *maxPart, *stepPart;
    splitScaleLine(work, &minPart, &maxPart, &stepPart);
    copyCut(chartData.scaleMinText, minPart, sizeof chartData.scaleMinText - 1);
    copyCut(chartData.scaleMaxText, maxPart, sizeof chartData.scaleMaxText - 1);
    chartData.scaleMin = storeFloat(convertNumber(minPart));
    chartData.scaleMax = storeFloat(convertNumber(maxPart));
    const char* point = std::strchr(chartData.scaleMaxText, '.');
    chartData.scaleDecimals = static_cast<int16_t>(point == nullptr ? 0 : std::strlen(point + 1));
    chartData.scaleStep = storeFloat(convertNumber(stepPart));
}

// The chart build divides by the maximum, the step and the range of the scale, and steps up to
// the maximum: a scale it cannot draw is refused here, while the file is being read.
static void checkScaleLine() {
    char work[sizeof chartData.scaleLine];
    copyCut(work, chartData.scaleLine, sizeof work - 1);
    char *minPart, *maxPart, *stepPart;
    const char* scaleText = chartData.scaleLine;
    if (!splitScaleLine(work, &minPart, &maxPart, &stepPart) ||
        std::strlen(minPart) > sizeof chartData.scaleMinText - 1 ||
        std::strlen(maxPart) > sizeof chartData.scaleMaxText - 1) {
        failQuoting("ERROR12", scaleText, "Scale Line Format (expecting >min-max/step).");
    }
    const char* numbers[3] = {minPart, maxPart, stepPart};
    for (const char* number : numbers) {
        if (!fitsFloat(convertNumber(number))) failQuoting("ERROR14", number, "Number too large.");
    }
    parseScaleLine();
    double minimum = chartData.scaleMin, maximum = chartData.scaleMax, step = chartData.scaleStep;
    if (!(minimum < maximum) || !(step > 0.0) || maximum / step > MAX_SCALE_STEPS) {
        failQuoting("ERROR13", scaleText,
                    "Scale Values (expecting min < max, step > 0, at most 1000 steps).");
    }
}

// A named pipe or a device would keep the program waiting for ever on opening or reading it
// when nothing writes to it: only an ordinary file, or a directory (refused when it is read), is
// opened. A name that cannot be looked at is left to the open, which tells why.
static bool isOrdinaryFile(const char* name) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(dosHostName(name), error);
    return error || std::filesystem::is_regular_file(status) ||
           std::filesystem::is_directory(status);
}

int16_t readDataFile(char* name) {
    dataFileStartValues();
    bool ordinary = isOrdinaryFile(name);
    dataFile = ordinary ? dosOpenFile(name, "rb") : nullptr;
    int openError = errno;
    for (char* c = name; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    copyCut(currentFileName, name, sizeof currentFileName - 1);
    if (!ordinary) {
        failQuoting("ERROR15", currentFileName, "Input File cannot be Read (Not a regular file).");
    }
    if (dataFile == nullptr) failUnreadable(openError);

    if (!readNonBlankLine()) failDataFile("ERROR1 -- Input File has Improper Format.");
    // Nothing shows the heading line: a longer one keeps its first 49 characters.
    copyCut(chartData.headingLine, lineBuffer, sizeof chartData.headingLine - 1);
    readTitleLine();
    if (!readNonBlankLine()) failDataFile("ERROR1 -- Input File has Improper Format.");
    storeAxisTitle(chartData.rowAxisTitle, lineBuffer, lineTooLong);
    readDataRows();
    if (!readNonBlankLine()) failDataFile("ERROR1 -- Input File has Improper Format.");
    // Nothing shows the spare line either.
    copyCut(chartData.spareLine, lineBuffer, sizeof chartData.spareLine - 1);
    readSideLine();
    readClosingLines();
    checkScaleLine();

    std::fclose(dataFile);
    dataFile = nullptr;
    return 0;
}
