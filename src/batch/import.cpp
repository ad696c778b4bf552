// The spreadsheet import: a CSV or TSV table is split into cells as RFC 4180 reads them, its
// numbers are read in the notation the file uses, its texts are made into what the stroke font
// draws and the fields hold, and a data file is written that the program's own reader accepts,
// with a round scale from 0 to at or above the largest value.
#include "batch/import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "batch/check.h"
#include "batch/letters.h"
#include "datafile/datafile.h"
#include "frontends/common/cp437.h"
#include "lettering/labels.h"
#include "lettering/strokefont.h"
#include "model/chart.h"
#include "pc/files.h"
#include "pc/savedfiles.h"

namespace {

// The texts of a data file as its fields hold them (the reader refuses longer ones).
constexpr size_t LABEL_CAPACITY = sizeof ChartData::columnLabels[0] - 1;
constexpr size_t TITLE_CAPACITY = sizeof ChartData::columnAxisTitle - 1;
constexpr size_t SCALE_NUMBER_CAPACITY = sizeof ChartData::scaleMaxText - 1;
// A value's text in a data row: 15 of them with their separators and a label of 19 characters
// stay within the 200 characters that the reader takes of a row.
constexpr size_t VALUE_TEXT_CAPACITY = 10;
// The values are written in thousands, millions... when the scale's maximum would need more digits
// than its text holds.
constexpr const char* MAGNITUDE_WORDS[] = {"thousand", "million", "billion", "trillion"};
// What the scale's numbers are followed by when the table's values carry no unit: a data file has
// a prefix or a suffix (its closing lines are at least two).
constexpr const char* NO_UNIT_SUFFIX = "units";

struct Finding {
    size_t offset; // a byte of the file, or NO_PLACE
    bool error;
    std::string text;
};
constexpr size_t NO_PLACE = static_cast<size_t>(-1);

// A character of the table and the offset of its first byte in the file.
struct Char {
    uint32_t code;
    size_t offset;
};

struct Cell {
    std::vector<Char> text;
    size_t offset; // where the cell begins (its quote for a quoted cell)
};

using Record = std::vector<Cell>;

// Thrown to end the import at a refusal; the finding is the refusal's.
struct Refused {
    Finding finding;
};

[[noreturn]] void refuse(size_t offset, const std::string& text) {
    throw Refused{{offset, true, text}};
}

std::string utf8Of(const std::vector<Char>& text) {
    std::string out;
    for (const Char& c : text) appendUtf8(out, c.code);
    return out;
}

// A text as a finding quotes it: control characters as "?", those of the second set (U+0080 to
// U+009F, which a terminal may act on) too.
std::string quotedText(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        bool secondSet = c == 0xC2 && k + 1 < text.size() &&
                         static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                         static_cast<unsigned char>(text[k + 1]) < 0xA0;
        if (secondSet) ++k;
        out += c < 0x20 || c == 0x7F || secondSet ? '?' : text[k];
    }
    return out;
}

bool isBlank(uint32_t code) {
    return code == ' ' || code == '\t' || code == 0xA0 || code == 0x2009 || code == 0x202F;
}

class Importer {
  public:
    Importer(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    std::vector<Finding> findings;

    // The file's characters, its line starts, and its records split into cells.
    void read();
    std::vector<Record> records;

    std::string placeOf(size_t offset) const;

  private:
    const uint8_t* bytes_;
    size_t size_;
    std::vector<Char> chars_;
    std::vector<size_t> lineStarts_;

    void decode();
    uint32_t chooseSeparator() const;
    void split(uint32_t separator);
};

void Importer::read() {
    decode();
    split(chooseSeparator());
}

std::string Importer::placeOf(size_t offset) const {
    // The byte order mark, and the end of a file that holds nothing else, are the first line's
    // start.
    if (offset < lineStarts_[0]) offset = lineStarts_[0];
    auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    size_t line = static_cast<size_t>(after - lineStarts_.begin());
    size_t column = offset - lineStarts_[line - 1] + 1;
    return std::to_string(line) + ":" + std::to_string(column);
}

void Importer::decode() {
    size_t at = 0;
    if (size_ >= 2 &&
        ((bytes_[0] == 0xFF && bytes_[1] == 0xFE) || (bytes_[0] == 0xFE && bytes_[1] == 0xFF))) {
        lineStarts_ = {0};
        refuse(0, "the file is UTF-16 text: save the table as UTF-8 (or plain CSV) to import it");
    }
    // A byte order mark is no part of the first line, as an editor shows it.
    if (size_ >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) at = 3;
    lineStarts_ = {at};
    for (size_t k = at; k < size_; ++k) {
        bool lineEnd =
            bytes_[k] == '\n' || (bytes_[k] == '\r' && (k + 1 == size_ || bytes_[k + 1] != '\n'));
        if (lineEnd && k + 1 < size_) lineStarts_.push_back(k + 1);
    }
    size_t start = at;
    bool utf8 = true;
    size_t firstBad = 0;
    while (at < size_) {
        size_t offset = at;
        uint32_t code;
        if (bytes_[at] == 0) refuse(at, "the file holds a NUL byte: it is not a text table");
        if (!decodeUtf8(bytes_, size_, at, code)) {
            utf8 = false;
            firstBad = offset;
            break;
        }
        chars_.push_back({code, offset});
    }
    if (utf8) return;
    // Spreadsheets of an older set-up write their own code page: each byte is one letter.
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", bytes_[firstBad]);
    findings.push_back({firstBad, false,
                        std::string("byte ") + byte +
                            " is not UTF-8: the file is read as Latin-1, one letter a byte"});
    chars_.clear();
    for (size_t k = start; k < size_; ++k) chars_.push_back({bytes_[k], k});
}

// The separator is the one of tab, semicolon and comma that the first row holds most often
// outside quotes; a tie goes to the tab, then the semicolon (a comma may be a decimal comma).
uint32_t Importer::chooseSeparator() const {
    size_t tabs = 0, semicolons = 0, commas = 0;
    bool inQuotes = false;
    for (const Char& c : chars_) {
        if (c.code == '"') inQuotes = !inQuotes;
        if (inQuotes) continue;
        if (c.code == '\n' || c.code == '\r') break;
        tabs += c.code == '\t';
        semicolons += c.code == ';';
        commas += c.code == ',';
    }
    if (tabs == 0 && semicolons == 0 && commas == 0)
        refuse(chars_.empty() ? 0 : chars_[0].offset,
               "the first row has no tab, semicolon or comma between cells: no column of values "
               "to chart");
    if (tabs >= semicolons && tabs >= commas) return '\t';
    return semicolons >= commas ? ';' : ',';
}

// RFC 4180: a cell that begins with a quote runs to the quote that is not doubled, and holds
// separators and line ends; "" in it is one quote. Text after its closing quote is kept, as
// spreadsheets read it.
void Importer::split(uint32_t separator) {
    Record record;
    Cell cell{{}, chars_.empty() ? 0 : chars_[0].offset};
    bool inQuotes = false;
    bool cellStarted = false;
    size_t quoteAt = 0;
    auto endCell = [&](size_t nextOffset) {
        record.push_back(std::move(cell));
        cell = Cell{{}, nextOffset};
        cellStarted = false;
    };
    auto endRecord = [&](size_t nextOffset) {
        endCell(nextOffset);
        records.push_back(std::move(record));
        record.clear();
    };
    for (size_t k = 0; k < chars_.size(); ++k) {
        const Char& c = chars_[k];
        size_t next = k + 1 < chars_.size() ? chars_[k + 1].offset : size_;
        if (inQuotes) {
            if (c.code == '"') {
                if (k + 1 < chars_.size() && chars_[k + 1].code == '"') {
                    cell.text.push_back(c);
                    ++k;
                } else {
                    inQuotes = false;
                }
            } else {
                cell.text.push_back(c);
            }
            continue;
        }
        if (c.code == '"' && !cellStarted) {
            inQuotes = true;
            cellStarted = true;
            quoteAt = c.offset;
            cell.offset = c.offset;
            cell.text.clear();
        } else if (c.code == separator) {
            endCell(next);
        } else if (c.code == '\r' && k + 1 < chars_.size() && chars_[k + 1].code == '\n') {
            continue;
        } else if (c.code == '\n' || c.code == '\r') {
            endRecord(next);
        } else {
            if (!isBlank(c.code)) cellStarted = true;
            cell.text.push_back(c);
        }
    }
    if (inQuotes) refuse(quoteAt, "the quoted cell that begins here has no closing quote");
    if (!record.empty() || !cell.text.empty()) endRecord(size_);
    // Blank rows (an empty line, or only empty cells) are no rows of the table.
    auto blank = [](const Record& row) {
        for (const Cell& each : row)
            for (const Char& c : each.text)
                if (!isBlank(c.code) && c.code != '\n' && c.code != '\r') return false;
        return true;
    };
    records.erase(std::remove_if(records.begin(), records.end(), blank), records.end());
}

// ---- Texts the chart draws ----

std::vector<Char> trimmed(const std::vector<Char>& text) {
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first].code)) ++first;
    while (last > first && isBlank(text[last - 1].code)) --last;
    return {text.begin() + static_cast<long>(first), text.begin() + static_cast<long>(last)};
}

bool isQuote(uint32_t code) {
    return code == '"' || code == 0x201C || code == 0x201D || code == 0x201E || code == 0xAB ||
           code == 0xBB;
}

// A text made into one the stroke font draws and its field holds: accented letters as their base
// letters, quotes dropped, single quotation marks as apostrophes, dashes as hyphens, line breaks
// and tabs as spaces and every run of spaces as one (two would separate fields), what the font
// cannot draw left out, and the text cut to capacity. Each change is a warning at its place.
std::string drawable(const std::vector<Char>& cellText, size_t capacity, const char* what,
                     std::vector<Finding>& findings) {
    std::vector<Char> text = trimmed(cellText);
    std::string original = quotedText(utf8Of(text));
    std::string out;
    size_t quotesAt = NO_PLACE, spacesAt = NO_PLACE;
    for (size_t k = 0; k < text.size(); ++k) {
        const Char& c = text[k];
        uint32_t code = c.code;
        if (isQuote(code)) {
            if (quotesAt == NO_PLACE) quotesAt = c.offset;
            continue;
        }
        if (code == '\n' || code == '\r' || code == '\t' || code == 0xA0 || code == 0x2009 ||
            code == 0x202F)
            code = ' ';
        if (code == ' ') {
            if (!out.empty() && out.back() == ' ') {
                if (spacesAt == NO_PLACE) spacesAt = c.offset;
                continue;
            }
            out += ' ';
            continue;
        }
        if (code == 0x2018 || code == 0x2019 || code == 0x201A) {
            out += '\'';
            continue;
        }
        if (code == 0x2013 || code == 0x2014 || code == 0x2212) {
            out += '-';
            continue;
        }
        if (code < 0x80 && glyphIndex(static_cast<char>(code)) >= 0) {
            out += static_cast<char>(code);
            continue;
        }
        std::string shown;
        appendUtf8(shown, code);
        LatinLetter letter;
        if (latinLetter(code, letter)) {
            findings.push_back({c.offset, false,
                                "'" + quotedText(shown) + "' (" + codePointName(code) + ", " +
                                    letter.name + ") in " + what + " '" + original +
                                    "' is written '" + letter.base +
                                    "': the lettering has no accented letters"});
            out += letter.base;
            continue;
        }
        findings.push_back({c.offset, false,
                            "'" + quotedText(shown) + "' (" + codePointName(code) + ") in " + what +
                                " '" + original + "' is left out: the lettering cannot draw it"});
    }
    auto trimEnds = [](std::string& kept) {
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        while (!kept.empty() && kept.front() == ' ') kept.erase(0, 1);
    };
    trimEnds(out);
    // Single quotes around the whole text quote it, as the double ones do; an apostrophe inside
    // ("Q1 '86") stays. A cut may leave the text in quotes again.
    std::string beforeCut;
    for (;;) {
        while (out.size() >= 2 && out.front() == '\'' && out.back() == '\'') {
            out = out.substr(1, out.size() - 2);
            trimEnds(out);
            if (quotesAt == NO_PLACE) quotesAt = text[0].offset;
        }
        if (out.size() <= capacity) break;
        if (beforeCut.empty()) beforeCut = out;
        out.resize(capacity);
        trimEnds(out);
    }
    if (quotesAt != NO_PLACE)
        findings.push_back({quotesAt, false,
                            "the quotes in " + std::string(what) + " '" + original +
                                "' are dropped: '" + out + "'"});
    if (spacesAt != NO_PLACE)
        findings.push_back({spacesAt, false,
                            "the spaces in " + std::string(what) + " '" + original +
                                "' become one: two spaces separate fields in a data file"});
    if (!beforeCut.empty())
        findings.push_back({text[0].offset, false,
                            std::string(what) + " '" + beforeCut + "' is cut to '" + out +
                                "': it holds " + std::to_string(capacity) + " characters"});
    return out;
}

// ---- Numbers ----

// A value cell's text split into its unit and its number.
struct NumberText {
    std::string prefix; // "$", "EUR", "GBP" before the number, or ""
    std::string suffix; // "%", "EUR", "GBP" after it, or ""
    std::string body;   // the number's own characters, ASCII
    bool negative = false;
    bool foreign = false; // a character that belongs to no number
};

const char* currencyOf(uint32_t code) {
    switch (code) {
    case '$':
        return "$";
    case 0x20AC:
        return "EUR";
    case 0xA3:
        return "GBP";
    default:
        return nullptr;
    }
}

NumberText numberTextOf(const std::vector<Char>& cellText) {
    std::vector<Char> text = trimmed(cellText);
    NumberText number;
    size_t first = 0, last = text.size();
    auto negativeSign = [](uint32_t code) { return code == '-' || code == 0x2212 || code == '('; };
    // A sign and a currency come in either order: -$5, $-5, ($5).
    for (int pass = 0; pass < 2 && first < last; ++pass) {
        if (negativeSign(text[first].code)) number.negative = true;
        if (negativeSign(text[first].code) || text[first].code == '+') {
            ++first;
        } else if (const char* currency = currencyOf(text[first].code)) {
            number.prefix = currency;
            ++first;
        }
        while (first < last && isBlank(text[first].code)) ++first;
    }
    while (last > first) {
        uint32_t code = text[last - 1].code;
        if (code == ')' && number.negative) {
            --last;
        } else if (code == '%') {
            number.suffix = "%";
            --last;
        } else if (const char* currency = currencyOf(code)) {
            number.suffix = currency;
            --last;
        } else if (isBlank(code)) {
            --last;
        } else {
            break;
        }
    }
    for (size_t k = first; k < last; ++k) {
        uint32_t code = text[k].code;
        // Spaces group thousands in many locales.
        if (isBlank(code) || code == '\'') code = ' ';
        if ((code >= '0' && code <= '9') || code == '.' || code == ',' || code == ' ' ||
            code == 'e' || code == 'E' || code == '+' || code == '-')
            number.body += static_cast<char>(code);
        else
            number.foreign = true;
    }
    return number;
}

// The decimal mark that a number's text shows, or 0 when it could be either: the later of a
// point and a comma when it has both, a mark that comes twice groups thousands, and a single mark
// is a decimal one unless exactly three digits follow it ("1,234" reads either way).
char decimalMarkShown(const std::string& body) {
    size_t point = body.rfind('.'), comma = body.rfind(',');
    if (point != std::string::npos && comma != std::string::npos) return point > comma ? '.' : ',';
    if (point == std::string::npos && comma == std::string::npos) return 0;
    char mark = point != std::string::npos ? '.' : ',';
    size_t at = point != std::string::npos ? point : comma;
    if (body.find(mark) != at) return mark == '.' ? ',' : '.';
    size_t digits = 0;
    while (at + 1 + digits < body.size() && body[at + 1 + digits] >= '0' &&
           body[at + 1 + digits] <= '9')
        ++digits;
    return digits == 3 && at + 1 + digits == body.size() ? 0 : mark;
}

// Reads a number's body with the decimal mark given: the other mark and spaces may group the
// digits before the decimal mark; an exponent may follow. False when it is no number.
bool numberValue(const std::string& body, char decimalMark, double& value) {
    char grouping = decimalMark == '.' ? ',' : '.';
    std::string plain;
    bool digitBefore = false, afterMark = false, inExponent = false;
    for (size_t k = 0; k < body.size(); ++k) {
        char c = body[k];
        if (c >= '0' && c <= '9') {
            plain += c;
            digitBefore = true;
        } else if ((c == grouping || c == ' ') && !afterMark && !inExponent && digitBefore &&
                   k + 1 < body.size() && body[k + 1] >= '0' && body[k + 1] <= '9') {
            continue;
        } else if (c == decimalMark && !afterMark && !inExponent) {
            plain += '.';
            afterMark = true;
        } else if ((c == 'e' || c == 'E') && digitBefore && !inExponent) {
            plain += 'e';
            inExponent = true;
            if (k + 1 < body.size() && (body[k + 1] == '+' || body[k + 1] == '-'))
                plain += body[++k];
        } else {
            return false;
        }
    }
    if (!digitBefore) return false;
    char* end = nullptr;
    value = std::strtod(plain.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// The shortest text that reads back as value in single precision, within the room of a value in
// a data row (fewer digits when it needs more).
std::string valueText(float value) {
    char text[48];
    if (value == std::floor(value) && std::fabs(value) < 1e9f) {
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        return text;
    }
    int digits = 1;
    for (; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    while (std::strlen(text) > VALUE_TEXT_CAPACITY && digits > 1)
        std::snprintf(text, sizeof text, "%.*g", --digits, static_cast<double>(value));
    return text;
}

// A scale number as the scale line writes it: its decimals, without trailing zeros.
std::string scaleNumberText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, value);
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

struct Scale {
    std::string maximum, step;
};

// 0 to the smallest of 1, 2, 2.5 and 5 times a power of ten that is at or above the largest
// value as the reader will read it, in four or five round steps. The maximum is written with the
// step's decimals at least: the chart writes every scale number with the maximum's.
Scale roundScale(float largest) {
    if (largest <= 0.0f) return {"1.0", "0.2"};
    int power = static_cast<int>(std::floor(std::log10(static_cast<double>(largest)))) - 1;
    struct Choice {
        double times, step;
        int extraDecimals;
    };
    static constexpr Choice CHOICES[] = {{1, 0.2, 1}, {2, 0.5, 1}, {2.5, 0.5, 1}, {5, 1, 0}};
    for (;; ++power) {
        double unit = std::pow(10.0, power);
        for (const Choice& choice : CHOICES) {
            std::string step = scaleNumberText(choice.step * unit, -power + choice.extraDecimals);
            size_t point = step.find('.');
            int stepDecimals =
                point == std::string::npos ? 0 : static_cast<int>(step.size() - point - 1);
            int decimals = std::max(stepDecimals, -power + (choice.times == 2.5 ? 1 : 0));
            char maximum[64];
            std::snprintf(maximum, sizeof maximum, "%.*f", std::max(decimals, 0),
                          choice.times * unit);
            if (std::strtof(maximum, nullptr) < largest) continue;
            return {maximum, step};
        }
    }
}

// ---- The table ----

struct Table {
    std::string columnTitle;
    std::vector<std::string> columnLabels;
    std::vector<std::string> rowLabels;
    std::vector<std::vector<float>> values;
    std::string prefix, suffix;
    Scale scale;
};

void readValues(const std::vector<Record>& records, size_t columns, Table& table,
                std::vector<Finding>& findings) {
    // The decimal mark: what the cells show, else the one that goes with the separator.
    int points = 0, commas = 0;
    for (size_t row = 1; row < records.size(); ++row) {
        for (size_t column = 1; column < records[row].size(); ++column) {
            char mark = decimalMarkShown(numberTextOf(records[row][column].text).body);
            points += mark == '.';
            commas += mark == ',';
        }
    }
    char decimalMark = commas > points ? ',' : '.';
    bool anyNumber = false;
    double largest = 0.0;
    size_t largestAt = 0;
    std::string largestShown;
    std::vector<std::vector<double>> read(records.size() - 1, std::vector<double>(columns, 0.0));
    for (size_t row = 1; row < records.size(); ++row) {
        const Record& record = records[row];
        for (size_t column = 1; column <= columns; ++column) {
            size_t at = column < record.size() ? record[column].offset
                                               : record.back().offset + record.back().text.size();
            std::string where = "of row '" + table.rowLabels[row - 1] + "' in column '" +
                                table.columnLabels[column - 1] + "'";
            std::vector<Char> text;
            if (column < record.size()) text = trimmed(record[column].text);
            // A dash alone is how many spreadsheets show a zero or a missing number.
            bool dash = text.size() == 1 &&
                        (text[0].code == '-' || text[0].code == 0x2013 || text[0].code == 0x2014);
            if (text.empty() || dash) {
                findings.push_back({at, false,
                                    "the cell " + where +
                                        (dash ? " holds only a dash" : " is empty") +
                                        ": read as 0"});
                continue;
            }
            const Cell& cell = record[column];
            std::string shown = quotedText(utf8Of(text));
            NumberText number = numberTextOf(cell.text);
            if (number.negative)
                refuse(cell.offset, "value '" + shown +
                                        "' is negative: a chart's bars stand on its floor, at 0");
            double value = 0.0;
            if (number.foreign || !numberValue(number.body, decimalMark, value))
                refuse(cell.offset, "value '" + shown + "' is not a number");
            anyNumber = true;
            if (!number.prefix.empty() && table.prefix.empty() && table.suffix.empty())
                table.prefix = number.prefix;
            if (!number.suffix.empty() && table.suffix.empty() && table.prefix.empty())
                table.suffix = number.suffix;
            if (value > largest) {
                largest = value;
                largestAt = cell.offset;
                largestShown = shown;
            }
            read[row - 1][column - 1] = value;
        }
    }
    if (!anyNumber) refuse(records[0][0].offset, "the table holds no numbers: nothing to chart");

    // The values as the reader will read them, in thousands, millions... while the scale's
    // maximum would need more digits than its text holds.
    double factor = 1.0;
    int magnitude = -1;
    float largestRead = 0.0f;
    for (;;) {
        table.values.clear();
        largestRead = 0.0f;
        for (const auto& row : read) {
            std::vector<float> stored;
            for (double value : row) {
                float kept =
                    std::strtof(valueText(static_cast<float>(value / factor)).c_str(), nullptr);
                stored.push_back(kept);
                largestRead = std::max(largestRead, kept);
            }
            table.values.push_back(stored);
        }
        // A maximum of more than nine digits has no room in the scale line whatever its
        // round value; one beyond single precision has none at all.
        if (std::isfinite(largestRead) && largestRead < 1e9f) {
            table.scale = roundScale(largestRead);
            if (table.scale.maximum.size() <= SCALE_NUMBER_CAPACITY || largestRead < 1.0f) break;
        }
        if (++magnitude == static_cast<int>(std::size(MAGNITUDE_WORDS)))
            refuse(largestAt, "value '" + largestShown + "' is too large to chart");
        factor *= 1000.0;
    }
    if (magnitude >= 0) {
        table.suffix =
            MAGNITUDE_WORDS[magnitude] + (table.suffix.empty() ? "" : " " + table.suffix);
        findings.push_back({largestAt, false,
                            "the largest value needs more digits than the scale's numbers hold: "
                            "the values are written in " +
                                std::string(MAGNITUDE_WORDS[magnitude]) + "s"});
    }
    if (table.scale.maximum.size() > SCALE_NUMBER_CAPACITY ||
        std::strlen(">0-/") + table.scale.maximum.size() + table.scale.step.size() >
            sizeof ChartData::scaleLine - 1)
        refuse(largestAt, "the values are too small for the scale's numbers: the largest, " +
                              valueText(largestRead) + ", would need a maximum of " +
                              table.scale.maximum);
}

std::string finding(const Importer& importer, const Finding& found) {
    std::string kind = found.error ? "error: " : "warning: ";
    if (found.offset == NO_PLACE) return kind + found.text;
    return importer.placeOf(found.offset) + ": " + kind + found.text;
}

bool placed(const std::string& found) {
    return !found.empty() && found[0] >= '0' && found[0] <= '9';
}

std::string composeDataFile(const Table& table, const std::string& heading,
                            const std::string& rowTitle, const std::string& spare) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    line(heading);
    std::string titleLine = table.columnTitle;
    for (const std::string& label : table.columnLabels) titleLine += "  " + label;
    line(titleLine);
    line(rowTitle);
    for (size_t row = 0; row < table.rowLabels.size(); ++row) {
        std::string text = table.rowLabels[row];
        for (float value : table.values[row]) text += "  " + valueText(value);
        line(text);
    }
    line("");
    line(spare);
    line("Both");
    if (!table.prefix.empty()) line(table.prefix);
    line(">0-" + table.scale.maximum + "/" + table.scale.step);
    if (!table.suffix.empty()) line(table.suffix);
    return out;
}

// A label that the table leaves empty gets a name: the data file has no empty fields.
std::string named(std::string label, const std::string& name, const char* what, size_t at,
                  std::vector<Finding>& findings) {
    if (!label.empty()) return label;
    findings.push_back({at, false, std::string(what) + " is empty: it is '" + name + "'"});
    return name;
}

// The text that a string given outside the table holds, as the table's own characters.
std::vector<Char> charsOf(const std::string& text) {
    std::vector<Char> out;
    size_t at = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (at < text.size()) {
        uint32_t code = bytes[at];
        if (!decodeUtf8(bytes, text.size(), at, code)) code = bytes[at - 1];
        out.push_back({code, NO_PLACE});
    }
    return out;
}

// An axis title cut to what the chart draws of it, with a warning when it is cut.
// A cut that leaves the title in single quotes has them dropped too, and the rest fitted again;
// a title of nothing but quotes is fallback.
std::string fittedTitle(std::string title, const std::function<size_t(const char*)>& kept,
                        const std::string& along, size_t at, const std::string& fallback,
                        std::vector<Finding>& findings) {
    for (;;) {
        size_t keep = kept(title.c_str());
        if (keep < title.size()) {
            std::string cut = title.substr(0, keep);
            findings.push_back({at, false,
                                "axis title '" + title + "' is cut to '" + cut +
                                    "', what the chart draws " + along});
            title = cut;
        }
        if (title.size() < 2 || title.front() != '\'' || title.back() != '\'') return title;
        title = title.substr(1, title.size() - 2);
        while (!title.empty() && title.back() == ' ') title.pop_back();
        while (!title.empty() && title.front() == ' ') title.erase(0, 1);
        if (title.empty()) title = fallback;
    }
}

} // namespace

TableImport importTable(const uint8_t* bytes, size_t size, const std::string& title,
                        const std::string& source) {
    Importer importer(bytes, size);
    TableImport result;
    Finding refusalFound{NO_PLACE, true, ""};
    try {
        importer.read();
        std::vector<Record>& records = importer.records;
        std::vector<Finding>& findings = importer.findings;
        if (records.empty()) refuse(0, "the file holds no table");
        // The columns of values: up to the last cell that holds anything, in any row.
        size_t columns = 0;
        for (const Record& record : records)
            for (size_t column = 1; column < record.size(); ++column)
                if (!trimmed(record[column].text).empty()) columns = std::max(columns, column);
        if (columns == 0)
            refuse(records[0][0].offset, "the table holds no numbers: nothing to chart");
        if (columns > static_cast<size_t>(MAX_COLUMNS)) {
            for (const Record& record : records)
                if (record.size() > static_cast<size_t>(MAX_COLUMNS) + 1)
                    refuse(record[MAX_COLUMNS + 1].offset,
                           "the table has " + std::to_string(columns) +
                               " columns of values: a chart has at most " +
                               std::to_string(MAX_COLUMNS));
        }
        if (records.size() < 2)
            refuse(records[0][0].offset,
                   "the table has no rows of values under its first row: nothing to chart");
        if (records.size() - 1 > static_cast<size_t>(MAX_ROWS))
            refuse(records[MAX_ROWS + 1][0].offset,
                   "the table has " + std::to_string(records.size() - 1) +
                       " rows of values: a chart has at most " + std::to_string(MAX_ROWS));

        Table table;
        const Record& header = records[0];
        table.columnTitle = named(
            drawable(header[0].text, TITLE_CAPACITY, "the column axis title", findings), "Columns",
            "the column axis title (the first row's first cell)", header[0].offset, findings);
        for (size_t column = 1; column <= columns; ++column) {
            const Cell* cell = column < header.size() ? &header[column] : nullptr;
            size_t at = cell != nullptr ? cell->offset : header.back().offset;
            std::string label = cell == nullptr
                                    ? std::string()
                                    : drawable(cell->text, LABEL_CAPACITY, "label", findings);
            table.columnLabels.push_back(
                named(label, "Column " + std::to_string(column),
                      ("the label of column " + std::to_string(column)).c_str(), at, findings));
        }
        for (size_t row = 1; row < records.size(); ++row) {
            const Cell& cell = records[row][0];
            std::string label = drawable(cell.text, LABEL_CAPACITY, "label", findings);
            table.rowLabels.push_back(named(label, "Row " + std::to_string(row),
                                            ("the label of row " + std::to_string(row)).c_str(),
                                            cell.offset, findings));
        }
        readValues(records, columns, table, findings);
        if (table.prefix.empty() && table.suffix.empty()) {
            table.suffix = NO_UNIT_SUFFIX;
            findings.push_back({NO_PLACE, false,
                                std::string("the values carry no unit: the scale's numbers are "
                                            "followed by '") +
                                    NO_UNIT_SUFFIX + "' (the data file's last line)"});
        }

        std::vector<Finding> titleFindings;
        std::string rowTitle = drawable(charsOf(title), TITLE_CAPACITY, "the title", titleFindings);
        findings.insert(findings.begin(), titleFindings.begin(), titleFindings.end());
        if (rowTitle.empty()) rowTitle = "Rows";
        std::string heading = rowTitle;

        // The axis titles as the chart cuts them to its panels.
        auto rows = static_cast<int16_t>(table.rowLabels.size());
        auto depthColumns = static_cast<int16_t>(columns);
        table.columnTitle = fittedTitle(
            table.columnTitle,
            [depthColumns](const char* text) {
                return columnAxisTitleKept(text, chartExtentOf(depthColumns, MAX_COLUMNS));
            },
            "along " + std::to_string(columns) + " column" + (columns == 1 ? "" : "s"),
            header[0].offset, "Columns", findings);
        rowTitle = fittedTitle(
            rowTitle,
            [rows](const char* text) {
                return rowAxisTitleKept(text, chartExtentOf(rows, MAX_ROWS));
            },
            "along " + std::to_string(rows) + " row" + (rows == 1 ? "" : "s"), NO_PLACE, "Rows",
            findings);

        std::vector<Finding> unshown;
        std::string spare =
            drawable(charsOf("imported from " + source), TITLE_CAPACITY, "", unshown);
        result.dataFile = composeDataFile(table, heading, rowTitle, spare);
    } catch (const Refused& refusal) {
        result.status = DATA_FILE_EXIT_STATUS;
        result.dataFile.clear();
        refusalFound = refusal.finding;
    }
    // The warnings in the order of their places, those of no place after them; the refusal last.
    std::stable_sort(importer.findings.begin(), importer.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    if (result.status != 0) importer.findings.push_back(refusalFound);
    for (const Finding& found : importer.findings)
        result.findings.push_back(finding(importer, found));
    return result;
}

int runTableImport(const std::string& path, const std::string& title, const std::string& dataPath) {
    std::vector<uint8_t> bytes;
    std::string reason;
    const bool standardInput = path == STANDARD_STREAM_NAME;
    if (standardInput) {
        dosReadAll(STDIN_FILENO, DATA_FILE_MAX_BYTES, bytes, reason);
    } else {
        // Opened as a data file is: looked at before it is opened, so that a device or a named
        // pipe is refused without being opened.
        DosReadFile file = dosOpenForReading(path.c_str());
        if (file.fd >= 0) {
            dosReadAll(file.fd, DATA_FILE_MAX_BYTES, bytes, reason);
            close(file.fd);
        } else {
            reason = file.error == ENOENT ? "not found" : file.reason;
        }
    }
    if (!reason.empty()) {
        std::fprintf(stderr, "kalvo: table '%s': %s\n", path.c_str(), reason.c_str());
        return DATA_FILE_EXIT_STATUS;
    }
    // The file's own name, without its folders and its extension.
    std::string base = standardInput ? std::string("table") : path.substr(path.rfind('/') + 1);
    std::string stem = base.substr(0, base.rfind('.') == 0 ? base.size() : base.rfind('.'));
    TableImport imported =
        importTable(bytes.data(), bytes.size(), title.empty() ? stem : title, base);
    for (const std::string& found : imported.findings)
        std::fprintf(stderr, "%s:%s%s\n", path.c_str(), placed(found) ? "" : " ", found.c_str());
    if (imported.status != 0) return imported.status;
    if (dataPath.empty()) {
        std::fwrite(imported.dataFile.data(), 1, imported.dataFile.size(), stdout);
        std::fflush(stdout);
        if (std::ferror(stdout)) {
            std::fprintf(stderr, "kalvo: cannot write the data file to standard output\n");
            return DATA_FILE_EXIT_STATUS;
        }
        return 0;
    }
    std::string error;
    if (!writeNamedOutput(dataPath, imported.dataFile, error)) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        return DATA_FILE_EXIT_STATUS;
    }
    return 0;
}
