// The data file reader: the ASCII table that a user prepares with any editor becomes ChartData.
// The bytes are read with the DOS text conventions on every host (a line ends with CR LF or LF,
// Ctrl-Z ends the file). Every format error, every text too long for its field and every scale
// the chart cannot draw is refused with its code, its message and its place: no text that the
// chart shows is ever cut. The reader stops at the first refusal, as the program ends there.
#include "datafile/datafile.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The bytes being read, and the next one to read.
static const uint8_t* inputBytes;
static size_t inputSize;
static size_t inputPosition;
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
// The first refusal met; once there is one, every later read gives END_OF_FILE.
static bool refused;
static DataFileRefusal refusalFound;

// Where the reader is: the line of the next byte and the offset at which that line begins; the
// offset of the byte readByte gave last and of the byte read ahead; the place of the character
// nextChar gave last, of the character handed back, of the last line end and of the file's end.
static int32_t readLine;
static size_t lineStartOffset;
static size_t byteOffset;
static size_t peekedOffset;
static DataFilePlace charPlace;
static DataFilePlace pushedPlace;
static DataFilePlace lastLineEnd;
static DataFilePlace endPlace;
// The place of lineBuffer[0] once the reader has cut the line's leading spaces, and of each
// closing line.
static DataFilePlace linePlace;
static DataFilePlace closingPlaces[3];
static DataFilePlace scaleLinePlace;
// The findings asked for, or nullptr (the program's reading): nothing is looked for then.
static DataFileFindings* findingsRecord;

static const char MESSAGE_NEGATIVE[] =
    "INPUT FILE ERROR:Negative #s not allowed in input for V 1.0.";

void dataFileStartValues() {
    std::memset(&chartData, 0, sizeof chartData);
    inputBytes = nullptr;
    inputSize = 0;
    inputPosition = 0;
    peekedByte = NO_CHARACTER;
    pushedCharacter = NO_CHARACTER;
    fileEnded = false;
    lineBuffer[0] = '\0';
    lineTooLong = false;
    refused = false;
    refusalFound = {};
    readLine = 1;
    lineStartOffset = 0;
    byteOffset = 0;
    peekedOffset = 0;
    charPlace = {1, 1};
    pushedPlace = {};
    lastLineEnd = {};
    endPlace = {};
    linePlace = {};
    for (DataFilePlace& place : closingPlaces) place = {};
    scaleLinePlace = {};
    findingsRecord = nullptr;
}

void trimSpaces(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    text[length] = '\0';
    size_t start = 0;
    while (text[start] == ' ') ++start;
    if (start > 0) std::memmove(text, text + start, length - start + 1);
}

// Keeps the first refusal, the one the reader reports. Returns false, for `return refuse(...)`.
static bool refuse(DataFileCode code, const char* message, DataFilePlace place) {
    if (!refused) {
        refused = true;
        refusalFound.code = code;
        std::snprintf(refusalFound.message, sizeof refusalFound.message, "%s", message);
        refusalFound.place = place;
    }
    return false;
}

// The place of a byte of the line being read.
static DataFilePlace placeOfByte(size_t offset) {
    return {readLine, static_cast<int32_t>(offset - lineStartOffset + 1)};
}

// Where a file that ends too early is refused: the end of its last line (a file that ends with a
// line end has no place after it that an editor shows).
static DataFilePlace endOfFilePlace() {
    if (endPlace.column == 1 && lastLineEnd.line > 0 && lastLineEnd.line == endPlace.line - 1)
        return lastLineEnd;
    return endPlace;
}

// The place of a character of lineBuffer.
static DataFilePlace placeInLine(const char* text) {
    return {linePlace.line, linePlace.column + static_cast<int32_t>(text - lineBuffer)};
}

static DataFilePlace movedBy(DataFilePlace place, size_t columns) {
    return {place.line, place.column + static_cast<int32_t>(columns)};
}

// A note for the findings; nothing without them.
[[gnu::format(printf, 3, 4)]] static void note(DataFileNoteKind kind, DataFilePlace place,
                                               const char* format, ...) {
    if (findingsRecord == nullptr) return;
    if (findingsRecord->noteCount == DATA_FILE_MAX_NOTES) {
        ++findingsRecord->moreNotes;
        return;
    }
    DataFileNote& found = findingsRecord->notes[findingsRecord->noteCount++];
    found.kind = kind;
    found.place = place;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(found.text, sizeof found.text, format, arguments);
    va_end(arguments);
}

// For the findings: what the file lacked where it ended too early; nothing without them.
static void expectAtEnd(const char* what) {
    // A refusal met while the line was read (a NUL byte) is no early end.
    if (findingsRecord == nullptr || refused) return;
    std::snprintf(findingsRecord->endExpected, sizeof findingsRecord->endExpected, "%s", what);
}

// The closing lines, for a file that ends before them.
static const char CLOSING_LINES[] = "the closing lines: a prefix, the scale line >min-max/step and "
                                    "a suffix, at least one of the two";

// Copies at most capacity characters of text into a field of capacity + 1 bytes.
static void copyCut(char* field, const char* text, size_t capacity) {
    size_t length = std::strlen(text);
    if (length > capacity) length = capacity;
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// Room for a quoted text: its kept characters, "..." and the NUL.
static constexpr size_t QUOTE_SIZE = QUOTED_TEXT_SIZE + 4;

// A text as a message quotes it: its first QUOTED_TEXT_SIZE characters and "..." when there are
// more (or it went on beyond what was read), each control character as "?".
static void quoteText(char* quoted, const char* text, bool goesOn) {
    bool cut = goesOn || std::strlen(text) > static_cast<size_t>(QUOTED_TEXT_SIZE);
    copyCut(quoted, text, QUOTED_TEXT_SIZE);
    for (char* c = quoted; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20) *c = '?';
    }
    if (cut) std::strcat(quoted, "...");
}

// A refusal that quotes the offending text: "ERRORn ('text') -- what", in the form of the side
// line's message. A long text, or one that went on beyond the line buffer, is quoted by its start
// and "...". Control characters are quoted as "?": the console would act on a carriage return or
// a backspace of a binary file and write the rest of the message over its start.
static void formatQuoting(char* message, size_t size, const char* code, const char* text,
                          const char* what, bool goesOn) {
    char quoted[QUOTE_SIZE];
    quoteText(quoted, text, goesOn);
    int length = std::snprintf(message, size, "%s ('%s') -- %s", code, quoted, what);
    // A message longer than its buffer ends in "..." rather than stopping mid-word unmarked.
    if (length >= 0 && static_cast<size_t>(length) >= size && size > 4)
        std::memcpy(message + size - 4, "...", 4);
}

static bool refuseQuoting(DataFileCode code, const char* text, const char* what,
                          DataFilePlace place, bool goesOn = false) {
    char number[16];
    std::snprintf(number, sizeof number, "ERROR%d", static_cast<int>(code));
    char message[sizeof refusalFound.message];
    formatQuoting(message, sizeof message, number, text, what, goesOn);
    return refuse(code, message, place);
}

void unreadableDataFile(const char* name, const char* reason, DataFileRefusal& refusal) {
    char what[sizeof refusal.message];
    std::snprintf(what, sizeof what, "Input File cannot be Read (%s).", reason);
    refusal.code = DATA_ERROR_UNREADABLE;
    formatQuoting(refusal.message, sizeof refusal.message, "ERROR15", name, what, false);
    refusal.place = {};
}

// The white space that the text-to-number conversion skips before a number.
static bool isConversionSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number of at most this many digits is a whole number below 2^53 once its point is left out,
// exact in double, as is the power of ten that its decimals divide it by.
static constexpr int MAX_EXACT_DIGITS = 15;
static constexpr double POWERS_OF_TEN[MAX_EXACT_DIGITS + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value of a number text without an exponent and of at most MAX_EXACT_DIGITS digits: its
// digits as a whole number, divided by the power of ten of its decimals. Both are exact, so the
// one rounding of the division gives the double nearest to the text, as the library's conversion
// does.
static double shortNumberValue(const char* text, const char* end) {
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    uint64_t whole = 0;
    int decimals = 0;
    bool inFraction = false;
    for (; text < end; ++text) {
        if (*text == '.') {
            inFraction = true;
            continue;
        }
        whole = whole * 10 + static_cast<uint64_t>(*text - '0');
        if (inFraction) ++decimals;
    }
    double value = static_cast<double>(whole) / POWERS_OF_TEN[decimals];
    return negative ? -value : value;
}

// The conversion of the standard library's atof, limited to what it read in those days: white
// space, an optional sign, digits with an optional fraction, an optional exponent; reading stops
// at the first character that does not fit, and a text that does not begin like a number gives 0.
// (No hexadecimal numbers, no "inf" or "nan".) Too large a number gives an infinity. numberEnd,
// when given, gets where the number text ends (text itself when nothing was read as a number).
static double convertNumber(const char* text, const char** numberEnd = nullptr) {
    if (numberEnd != nullptr) *numberEnd = text;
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
    const char* digitsEnd = end;
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (isDigit(*exponent)) {
            while (isDigit(*exponent)) ++exponent;
            end = exponent;
        }
    }
    if (numberEnd != nullptr) *numberEnd = end;
    if (end == digitsEnd && digits <= MAX_EXACT_DIGITS) return shortNumberValue(start, end);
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

// One raw byte of the file, or END_OF_FILE. A NUL byte cannot be part of a text: it is refused,
// and the reading ends there.
static int readByte() {
    if (peekedByte != NO_CHARACTER) {
        int c = peekedByte;
        peekedByte = NO_CHARACTER;
        byteOffset = peekedOffset;
        return c;
    }
    byteOffset = inputPosition;
    if (refused || inputPosition == inputSize) return END_OF_FILE;
    int c = inputBytes[inputPosition++];
    if (c == 0) {
        refuse(DATA_ERROR_NOT_TEXT,
               "ERROR16 -- Input File is not a Text File (it holds a NUL character).",
               placeOfByte(byteOffset));
        return END_OF_FILE;
    }
    return c;
}

// The next character as DOS text mode delivers it: CR LF becomes LF, a Ctrl-Z ends the file. A CR
// at the very end of the file is taken as its line end; any other CR is an ordinary character.
static int nextChar() {
    // Most characters are a plain byte of the file, with nothing handed back or read ahead: they
    // are taken here at once, with their place (and a line end's new line).
    if (pushedCharacter == NO_CHARACTER && peekedByte == NO_CHARACTER && !fileEnded && !refused &&
        inputPosition < inputSize) {
        int c = inputBytes[inputPosition];
        if (c != 0 && c != '\r' && c != CTRL_Z) {
            byteOffset = inputPosition++;
            charPlace = placeOfByte(byteOffset);
            if (c == '\n') {
                lastLineEnd = charPlace;
                ++readLine;
                lineStartOffset = inputPosition;
            }
            return c;
        }
    }
    if (pushedCharacter != NO_CHARACTER) {
        int c = pushedCharacter;
        pushedCharacter = NO_CHARACTER;
        charPlace = pushedPlace;
        return c;
    }
    if (fileEnded) return END_OF_FILE;
    int c = readByte();
    DataFilePlace place = placeOfByte(byteOffset);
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
            peekedOffset = byteOffset;
        }
    }
    charPlace = place;
    if (c == '\n') {
        lastLineEnd = place;
        ++readLine;
        lineStartOffset = inputPosition;
    } else if (c == END_OF_FILE) {
        fileEnded = true;
        endPlace = place;
    }
    return c;
}

// Reads one whole line (not a data row) into lineBuffer, without its line end, keeping the first
// LONG_LINE_SIZE characters (leading spaces are dropped unless keepLeading); lineTooLong tells
// whether characters other than spaces lay beyond. Returns false when the file ended before the
// line began, or a refusal came while it was read.
static bool readTextLine(bool keepLeading) {
    int length = 0;
    lineTooLong = false;
    int c = nextChar();
    linePlace = charPlace;
    if (c == END_OF_FILE) {
        lineBuffer[0] = '\0';
        return false;
    }
    while (c != '\n' && c != END_OF_FILE) {
        bool leadingSpace = length == 0 && c == ' ' && !keepLeading;
        if (!leadingSpace && length < LONG_LINE_SIZE) {
            if (length == 0) linePlace = charPlace;
            lineBuffer[length++] = static_cast<char>(c);
        } else if (c != ' ') {
            lineTooLong = true;
        }
        c = nextChar();
    }
    lineBuffer[length] = '\0';
    return !refused;
}

// Reads lines until one is not blank and leaves it trimmed in lineBuffer. Returns false when the
// file ended first or a refusal came.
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
// of exactly 200 characters are read as a blank line that would end the data rows. Returns false
// on a refusal.
static bool readDataRow() {
    int length = 0;
    for (;;) {
        int c = nextChar();
        if (length == 0) linePlace = charPlace;
        if (c == END_OF_FILE) {
            expectAtEnd(length == 0 && findingsRecord != nullptr &&
                                findingsRecord->rowLabelsAt[0].line == 0
                            ? "the data rows (a row label and its values, two spaces between)"
                            : "the blank line that ends the data rows, then the units line, the "
                              "side letter (L, R or B) and the closing lines");
            return refuse(DATA_ERROR_DATA_ROWS_END, "ERROR3 -- Input File has Improper Format.",
                          endOfFilePlace());
        }
        if (c == '\n') break;
        lineBuffer[length++] = static_cast<char>(c);
        if (length == LINE_BUFFER_SIZE) {
            c = nextChar();
            while (c == ' ') c = nextChar();
            if (c != '\n' && c != END_OF_FILE) {
                pushedCharacter = c;
                pushedPlace = charPlace;
            }
            break;
        }
    }
    lineBuffer[length] = '\0';
    return !refused;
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
static bool storeText(char* field, size_t capacity, const char* text, bool tooLong,
                      DataFileCode code, const char* what, DataFilePlace place) {
    if (tooLong || std::strlen(text) > capacity)
        return refuseQuoting(code, text, what, place, tooLong);
    std::memcpy(field, text, std::strlen(text) + 1);
    return true;
}

// A label of the title line or a data row, a field of lineBuffer.
static bool storeLabel(char* field, const char* text) {
    return storeText(field, sizeof chartData.columnLabels[0] - 1, text, false,
                     DATA_ERROR_LABEL_LENGTH, "Label longer than 19 characters.",
                     placeInLine(text));
}

static bool storeAxisTitle(char* field, const char* text, bool tooLong) {
    return storeText(field, sizeof chartData.columnAxisTitle - 1, text, tooLong,
                     DATA_ERROR_AXIS_TITLE_LENGTH, "Axis Title longer than 49 characters.",
                     placeInLine(text));
}

// For the findings: the first tab of a line, which a user may have meant as a field separator.
static void noteTab(const char* text, DataFilePlace place) {
    if (findingsRecord == nullptr) return;
    const char* tab = std::strchr(text, '\t');
    if (tab != nullptr) {
        note(DATA_NOTE_TAB, movedBy(place, static_cast<size_t>(tab - text)),
             "tab: fields are separated by two spaces, and a tab is read as part of the text");
    }
}

// The heading, row title and spare lines: the next line that is not blank.
// what names the line for a file that ends before it.
static bool readLineOfHead(const char* what) {
    if (readNonBlankLine()) return true;
    expectAtEnd(what);
    return refuse(DATA_ERROR_ENDS_EARLY, "ERROR1 -- Input File has Improper Format.",
                  endOfFilePlace());
}

// Fields are kept up to one beyond the most that the chart takes, for the place of the first
// one too many.
static constexpr int KEPT_FIELDS = 2 + MAX_COLUMNS;

static bool readTitleLine() {
    if (!readLineOfHead("the title line (the column axis title and the column labels, two spaces "
                        "between)"))
        return false;
    if (lineTooLong)
        return refuse(DATA_ERROR_TITLE_LINE_LENGTH,
                      "ERROR17 -- Title Line longer than 400 characters.", linePlace);
    noteTab(lineBuffer, linePlace);
    char* fields[KEPT_FIELDS] = {};
    int count = splitFields(lineBuffer, fields, KEPT_FIELDS);
    if (count == 1) {
        return refuseQuoting(
            DATA_ERROR_NO_COLUMN_LABELS, fields[0],
            "Title Line has no Column Labels (expecting two spaces between fields).", linePlace);
    }
    if (count - 1 > MAX_COLUMNS)
        return refuse(DATA_ERROR_COLUMNS, "ERROR4 -- Input File has more than 15 Columns.",
                      placeInLine(fields[1 + MAX_COLUMNS]));
    if (!storeAxisTitle(chartData.columnAxisTitle, fields[0], false)) return false;
    for (int column = 0; column < count - 1; ++column) {
        if (!storeLabel(chartData.columnLabels[column], fields[1 + column])) return false;
    }
    chartData.columnCount = static_cast<int16_t>(count - 1);
    if (findingsRecord != nullptr) {
        findingsRecord->columnAxisTitleAt = placeInLine(fields[0]);
        for (int column = 0; column < count - 1; ++column)
            findingsRecord->columnLabelsAt[column] = placeInLine(fields[1 + column]);
    }
    return true;
}

// A value field: refused when its first character after the white space that the conversion
// skips is "-" or "(" (the accounting form of a negative number), so that a tab before a minus
// sign does not let a negative value in.
static bool convertValue(const char* field, float& stored) {
    const char* first = field;
    while (isConversionSpace(*first)) ++first;
    if (*first == '-' || *first == '(')
        return refuse(DATA_ERROR_NEGATIVE_VALUE, MESSAGE_NEGATIVE, placeInLine(first));
    double value = convertNumber(field);
    if (!fitsFloat(value))
        return refuseQuoting(DATA_ERROR_NUMBER_TOO_LARGE, field, "Number too large.",
                             placeInLine(field));
    stored = storeFloat(value);
    return true;
}

// ---- Findings in the data rows ----

// Whether a text is a number from its start to its end, as the conversion reads it (with the
// white space that it skips around it).
static bool isNumberText(const char* text) {
    const char* end = text;
    convertNumber(text, &end);
    if (end == text) return false;
    while (isConversionSpace(*end)) ++end;
    return *end == '\0';
}

// Whether a text begins as a number does: a sign, then a digit or a point and a digit.
static bool beginsLikeNumber(const char* text) {
    if (*text == '+' || *text == '-') ++text;
    if (*text == '.') ++text;
    return isDigit(*text);
}

// A value as it was stored: the whole number, or the shortest text that reads back as it.
static void formatValue(char* text, size_t size, float value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15f) {
        std::snprintf(text, size, "%.0f", static_cast<double>(value));
        return;
    }
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, size, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) return;
    }
}

// The word of a text that begins at start: up to its next space.
static void copyWord(char* word, const char* start) {
    size_t length = std::strcspn(start, " ");
    if (length > static_cast<size_t>(LONG_LINE_SIZE)) length = LONG_LINE_SIZE;
    std::memcpy(word, start, length);
    word[length] = '\0';
}

static void noteSingleSpace(const char* text, const char* space, const char* outcome) {
    char before[LONG_LINE_SIZE + 1];
    copyCut(before, text, static_cast<size_t>(space - text));
    char after[LONG_LINE_SIZE + 1];
    copyWord(after, space + 1);
    char quotedBefore[QUOTE_SIZE], quotedAfter[QUOTE_SIZE];
    quoteText(quotedBefore, before, false);
    quoteText(quotedAfter, after, false);
    note(DATA_NOTE_SINGLE_SPACE, placeInLine(space),
         "one space between '%s' and '%s' separates no fields (two spaces do): %s", quotedBefore,
         quotedAfter, outcome);
}

// A value field that is not a number text is read as far as it is one: "$10" as 0, "1,000" as 1.
// A number, one space and a number is most likely two values with too narrow a gap.
static void noteValueText(const char* field, float value) {
    if (findingsRecord == nullptr || isNumberText(field)) return;
    char read[48];
    formatValue(read, sizeof read, value);
    char quoted[QUOTE_SIZE];
    quoteText(quoted, field, false);
    const char* space = std::strchr(field, ' ');
    if (space != nullptr) {
        char before[LONG_LINE_SIZE + 1];
        copyCut(before, field, static_cast<size_t>(space - field));
        if (isNumberText(before) && beginsLikeNumber(space + 1)) {
            char outcome[120];
            std::snprintf(outcome, sizeof outcome, "'%s' is read as one value, %s", quoted, read);
            noteSingleSpace(field, space, outcome);
            return;
        }
    }
    note(DATA_NOTE_NOT_A_NUMBER, placeInLine(field), "value '%s' is not a number: read as %s",
         quoted, read);
}

// Where a stored row was read, and a row whose number of values is not the number of columns.
// A row that lacks values and whose label ends in a single space and a number most likely has
// its first value written too close to its label.
static void noteRowShape(int row, char* const* fields, int count, size_t rowLength) {
    if (findingsRecord == nullptr) return;
    int columns = chartData.columnCount;
    int values = count - 1;
    findingsRecord->rowLabelsAt[row] = placeInLine(fields[0]);
    for (int column = 0; column < columns && column < values; ++column)
        findingsRecord->valuesAt[row][column] = placeInLine(fields[1 + column]);
    char label[QUOTE_SIZE];
    quoteText(label, fields[0], false);
    if (values < columns) {
        const char* space = std::strrchr(fields[0], ' ');
        if (space != nullptr && isNumberText(space + 1)) {
            char outcome[120];
            std::snprintf(outcome, sizeof outcome, "the row's label is '%s'", label);
            noteSingleSpace(fields[0], space, outcome);
        }
        note(DATA_NOTE_VALUES_MISSING, movedBy(linePlace, rowLength),
             "row '%s' has %d value%s for %d columns: the missing %s read as 0", label, values,
             values == 1 ? "" : "s", columns, columns - values == 1 ? "one is" : "ones are");
    } else if (values > columns) {
        char first[QUOTE_SIZE];
        quoteText(first, fields[1 + columns], false);
        note(DATA_NOTE_FIELDS_IGNORED, placeInLine(fields[1 + columns]),
             "row '%s' has %d values for %d column%s: '%s'%s ignored", label, values, columns,
             columns == 1 ? "" : "s", first,
             values - columns == 1 ? " is" : " and the fields after it are");
    }
}

// The data rows, up to the blank line that closes them. A row with fewer value fields than there
// are columns gets 0 for each value it lacks; further fields are ignored.
static bool readDataRows() {
    int row = 0;
    for (;;) {
        if (!readDataRow()) return false;
        size_t leading = std::strspn(lineBuffer, " ");
        trimSpaces(lineBuffer);
        linePlace = movedBy(linePlace, leading);
        if (lineBuffer[0] == '\0') {
            if (row > 0) break;
            continue;
        }
        if (row == MAX_ROWS)
            return refuse(DATA_ERROR_ROWS, "ERROR5 -- Input File has more than 15 Rows.",
                          linePlace);
        noteTab(lineBuffer, linePlace);
        size_t rowLength = std::strlen(lineBuffer);
        char* fields[KEPT_FIELDS] = {};
        int count = splitFields(lineBuffer, fields, KEPT_FIELDS);
        if (count == 1) {
            return refuseQuoting(DATA_ERROR_NO_VALUES, fields[0],
                                 "Data Row has no Values (expecting two spaces between fields).",
                                 linePlace);
        }
        if (!storeLabel(chartData.rowLabels[row], fields[0])) return false;
        for (int column = 0; column < chartData.columnCount; ++column) {
            float value = 0.0f;
            if (1 + column < count) {
                if (!convertValue(fields[1 + column], value)) return false;
                noteValueText(fields[1 + column], value);
            }
            chartData.values[row][column] = value;
        }
        noteRowShape(row, fields, count, rowLength);
        ++row;
    }
    chartData.rowCount = static_cast<int16_t>(row);
    return true;
}

static bool readSideLine() {
    do {
        if (!readTextLine(true)) {
            char what[sizeof findingsRecord->endExpected];
            std::snprintf(what, sizeof what, "the side letter (L, R or B), then %s", CLOSING_LINES);
            expectAtEnd(what);
            return refuse(DATA_ERROR_NO_SIDE_LINE, "ERROR1554 -- Input File has Improper Format.",
                          endOfFilePlace());
        }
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
    default: {
        // The letter is quoted as every other text is: a control character as "?".
        char letter[2] = {lineBuffer[0], '\0'};
        char quoted[QUOTE_SIZE];
        quoteText(quoted, letter, false);
        char message[sizeof refusalFound.message];
        std::snprintf(message, sizeof message,
                      "ERROR 1717 ('%s') -- Input File Format (expecting L,R,B).", quoted);
        return refuse(DATA_ERROR_SIDE_LETTER, message, linePlace);
    }
    }
    return true;
}

// Two or three closing lines: prefix, scale line, suffix; of two, the first is the scale line
// when it begins with ">", else the prefix. Lines after the third are not read.
static bool readClosingLines() {
    int found = 0;
    while (found < 3 && readNonBlankLine()) {
        std::memcpy(closingLines[found], lineBuffer, sizeof lineBuffer);
        closingTooLong[found] = lineTooLong;
        closingPlaces[found] = linePlace;
        noteTab(lineBuffer, linePlace);
        ++found;
    }
    if (refused) return false;
    if (found < 2) {
        if (found == 0)
            expectAtEnd(CLOSING_LINES);
        else if (closingLines[0][0] == '>')
            expectAtEnd("a suffix after the scale line, or a prefix before it");
        else
            expectAtEnd("the scale line >min-max/step after the prefix");
        return refuse(DATA_ERROR_CLOSING_LINES, "ERROR2 -- Input File has Improper Format.",
                      endOfFilePlace());
    }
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
    if (findingsRecord != nullptr) {
        if (prefix >= 0) findingsRecord->valuePrefixAt = closingPlaces[prefix];
        findingsRecord->scaleLineAt = closingPlaces[scale];
        if (suffix >= 0) findingsRecord->valueSuffixAt = closingPlaces[suffix];
    }
    scaleLinePlace = closingPlaces[scale];
    const char* affixWhat = "Prefix or Suffix longer than 19 characters.";
    if (prefix >= 0 && !storeText(chartData.valuePrefix, sizeof chartData.valuePrefix - 1,
                                  closingLines[prefix], closingTooLong[prefix],
                                  DATA_ERROR_AFFIX_LENGTH, affixWhat, closingPlaces[prefix])) {
        return false;
    }
    if (!storeText(chartData.scaleLine, sizeof chartData.scaleLine - 1, closingLines[scale],
                   closingTooLong[scale], DATA_ERROR_SCALE_LINE_LENGTH,
                   "Scale Line longer than 23 characters.", closingPlaces[scale])) {
        return false;
    }
    return suffix < 0 || storeText(chartData.valueSuffix, sizeof chartData.valueSuffix - 1,
                                   closingLines[suffix], closingTooLong[suffix],
                                   DATA_ERROR_AFFIX_LENGTH, affixWhat, closingPlaces[suffix]);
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
static bool checkScaleLine() {
    char work[sizeof chartData.scaleLine];
    copyCut(work, chartData.scaleLine, sizeof work - 1);
    char *minPart, *maxPart, *stepPart;
    const char* scaleText = chartData.scaleLine;
    if (!splitScaleLine(work, &minPart, &maxPart, &stepPart) ||
        std::strlen(minPart) > sizeof chartData.scaleMinText - 1 ||
        std::strlen(maxPart) > sizeof chartData.scaleMaxText - 1) {
        return refuseQuoting(DATA_ERROR_SCALE_LINE_FORMAT, scaleText,
                             "Scale Line Format (expecting >min-max/step).", scaleLinePlace);
    }
    const char* numbers[3] = {minPart, maxPart, stepPart};
    for (const char* number : numbers) {
        if (!fitsFloat(convertNumber(number)))
            return refuseQuoting(DATA_ERROR_NUMBER_TOO_LARGE, number, "Number too large.",
                                 movedBy(scaleLinePlace, static_cast<size_t>(number - work)));
    }
    parseScaleLine();
    double minimum = chartData.scaleMin, maximum = chartData.scaleMax, step = chartData.scaleStep;
    if (!(minimum < maximum) || !(step > 0.0) || maximum / step > MAX_SCALE_STEPS) {
        return refuseQuoting(DATA_ERROR_SCALE_VALUES, scaleText,
                             "Scale Values (expecting min < max, step > 0, at most 1000 steps).",
                             scaleLinePlace);
    }
    return true;
}

// The file from its first line to its scale line, in the order the lines come.
static bool readChartData() {
    if (!readLineOfHead("the heading line")) return false;
    // Nothing shows the heading line: a longer one keeps its first 49 characters.
    copyCut(chartData.headingLine, lineBuffer, sizeof chartData.headingLine - 1);
    if (!readTitleLine() || !readLineOfHead("the row axis title line")) return false;
    noteTab(lineBuffer, linePlace);
    if (!storeAxisTitle(chartData.rowAxisTitle, lineBuffer, lineTooLong)) return false;
    if (findingsRecord != nullptr) findingsRecord->rowAxisTitleAt = linePlace;
    char afterRows[sizeof findingsRecord->endExpected];
    std::snprintf(afterRows, sizeof afterRows,
                  "the units line, then the side letter (L, R or B) and %s", CLOSING_LINES);
    if (!readDataRows() || !readLineOfHead(afterRows)) return false;
    // Nothing shows the spare line either.
    copyCut(chartData.spareLine, lineBuffer, sizeof chartData.spareLine - 1);
    return readSideLine() && readClosingLines() && checkScaleLine();
}

int16_t parseDataFile(const uint8_t* bytes, size_t size, DataFileRefusal& refusal,
                      DataFileFindings* findings) {
    dataFileStartValues();
    if (findings != nullptr) std::memset(findings, 0, sizeof *findings);
    findingsRecord = findings;
    inputBytes = bytes;
    inputSize = size;
    bool accepted = readChartData();
    inputBytes = nullptr;
    inputSize = 0;
    findingsRecord = nullptr;
    if (accepted) {
        refusal = {};
        return DATA_FILE_ACCEPTED;
    }
    refusal = refusalFound;
    // Nothing of a refused file is kept.
    dataFileStartValues();
    return refusal.code;
}
