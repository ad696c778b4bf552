// The data-file checker: the reader's own findings (how it read each field) together with what the
// chart does with the texts and values it was given (characters without glyphs, bars above the
// walls, a scale too fine for the walls' height), printed in the form compilers use.
#include "batch/check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "batch/letters.h"
#include "datafile/datafile.h"
#include "frontends/common/cp437.h"
#include "lettering/labels.h"
#include "lettering/strokefont.h"
#include "model/chart.h"
#include "pc/files.h"

namespace {

// The chart's walls are at most this many scale steps tall; a scale with more steps keeps that
// height and draws its grid lines closer together.
constexpr int CHART_MAX_SCALE_STEPS = 15;

struct Finding {
    DataFilePlace place;
    bool error;
    std::string text;
};

std::string placed(const Finding& finding) {
    char head[64];
    std::snprintf(head, sizeof head, "%d:%d: %s: ", static_cast<int>(finding.place.line),
                  static_cast<int>(finding.place.column), finding.error ? "error" : "warning");
    return head + finding.text;
}

// A text of the file as a finding quotes it: control characters as "?".
std::string quoted(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        out += byte < 0x20 || byte == 0x7F ? '?' : *c;
    }
    return out;
}

// A text quoted, in single quotes: the quotes appended around it, so that no string is made only
// to be inserted at the front of another.
static std::string inQuotes(const char* text) {
    std::string out(1, '\'');
    out += quoted(text);
    out += '\'';
    return out;
}

// A number as the scale and the values hold it: the whole number, or the shortest text that
// reads back as it.
std::string numberText(float value) {
    char text[48];
    if (value == std::floor(value) && std::fabs(value) < 1e15f) {
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        return text;
    }
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

std::string counted(int count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// The character that begins at text as a finding names it: a letter of UTF-8 by itself, its code
// point and what it is ("'\xC3\xA9' (U+00E9, e with acute)"), any other byte by its value.
std::string characterNamed(const char* text) {
    size_t at = 0;
    uint32_t code = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (static_cast<unsigned char>(*text) >= 0x80 &&
        decodeUtf8(bytes, std::strlen(text), at, code)) {
        // A control character of the second set (U+0080 to U+009F) is named, not shown: a
        // terminal may act on it.
        std::string shown = "?";
        if (code >= 0xA0) {
            shown.clear();
            appendUtf8(shown, code);
        }
        LatinLetter letter;
        std::string what = latinLetter(code, letter) ? ", " + letter.name : std::string();
        return "'" + shown + "' (" + codePointName(code) + what + ", " + std::to_string(at) +
               " bytes in UTF-8)";
    }
    char byte[16];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*text));
    return std::string("a character that the lettering cannot draw (byte ") + byte + ")";
}

// A text that the chart draws, read at place: the lettering leaves out every character it has no
// glyph for (accented letters, other bytes above 0x7E, control characters). A tab has a note of
// its own from the reader. A text in quotes is drawn with them.
void checkLettering(const char* text, DataFilePlace place, std::vector<Finding>& findings) {
    size_t length = std::strlen(text);
    if (length >= 2 && (text[0] == '"' || text[0] == '\'') && text[length - 1] == text[0]) {
        findings.push_back({place, false,
                            inQuotes(text) +
                                " is in quotes: the chart draws them (a data file's fields need "
                                "none)"});
    }
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\t' || glyphIndex(*c) != GLYPH_NONE) continue;
        std::string named = characterNamed(c);
        bool letter = named[0] == '\'';
        findings.push_back({{place.line, place.column + static_cast<int32_t>(c - text)},
                            false,
                            inQuotes(text) + " holds " + named +
                                (letter ? ", which the lettering cannot draw" : "") +
                                ": the chart leaves it out"});
        return;
    }
}

// The part of an axis title that the chart draws on its panel: the characters kept, with the
// lettering's capitals and without those it has no glyph for.
std::string drawnText(const char* title, size_t kept) {
    std::string out;
    for (size_t k = 0; k < kept; ++k) {
        char c = title[k];
        if (glyphIndex(c) == GLYPH_NONE) continue;
        out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

void checkTitleFits(const char* title, size_t kept, const std::string& along, DataFilePlace place,
                    std::vector<Finding>& findings) {
    if (kept >= std::strlen(title)) return;
    findings.push_back({place, false,
                        "axis title '" + quoted(title) + "' is cut to fit its panel along " +
                            along + ": the chart draws '" + drawnText(title, kept) + "'"});
}

std::string countedAlong(int count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// Where a number's text of the scale line lies in it: its first occurrence after from.
DataFilePlace placeInScaleLine(const char* part, size_t from, DataFilePlace scaleLineAt) {
    const char* line = chartData.scaleLine;
    const char* found = part[0] == '\0' ? nullptr : std::strstr(line + from, part);
    size_t offset = found == nullptr ? 0 : static_cast<size_t>(found - line);
    return {scaleLineAt.line, scaleLineAt.column + static_cast<int32_t>(offset)};
}

// What the chart does with the data that the reader accepted.
void checkChart(const DataFileFindings& read, std::vector<Finding>& findings) {
    checkTitleFits(chartData.columnAxisTitle,
                   columnAxisTitleKept(chartData.columnAxisTitle,
                                       chartExtentOf(chartData.columnCount, MAX_COLUMNS)),
                   countedAlong(chartData.columnCount, "column"), read.columnAxisTitleAt, findings);
    checkTitleFits(
        chartData.rowAxisTitle,
        rowAxisTitleKept(chartData.rowAxisTitle, chartExtentOf(chartData.rowCount, MAX_ROWS)),
        countedAlong(chartData.rowCount, "row"), read.rowAxisTitleAt, findings);
    // Of two closing lines the first is the scale line only when it begins with ">"; of three,
    // the middle one is, whatever its first character, which is dropped all the same.
    if (chartData.scaleLine[0] != '>') {
        findings.push_back({read.scaleLineAt, false,
                            "the scale line '" + quoted(chartData.scaleLine) +
                                "' does not begin with '>': its first character is dropped all "
                                "the same, and the scale is read from '" +
                                quoted(chartData.scaleLine + 1) + "'"});
    }
    checkLettering(chartData.columnAxisTitle, read.columnAxisTitleAt, findings);
    for (int column = 0; column < chartData.columnCount; ++column)
        checkLettering(chartData.columnLabels[column], read.columnLabelsAt[column], findings);
    checkLettering(chartData.rowAxisTitle, read.rowAxisTitleAt, findings);
    for (int row = 0; row < chartData.rowCount; ++row)
        checkLettering(chartData.rowLabels[row], read.rowLabelsAt[row], findings);
    checkLettering(chartData.valuePrefix, read.valuePrefixAt, findings);
    checkLettering(chartData.valueSuffix, read.valueSuffixAt, findings);
    // The minimum's text lies after the marker, the maximum's after the first "-".
    DataFilePlace minimumAt = placeInScaleLine(chartData.scaleMinText, 1, read.scaleLineAt);
    checkLettering(chartData.scaleMinText, minimumAt, findings);
    const char* dash = std::strchr(chartData.scaleLine + 1, '-');
    size_t afterDash = dash == nullptr ? 1 : static_cast<size_t>(dash - chartData.scaleLine) + 1;
    checkLettering(chartData.scaleMaxText,
                   placeInScaleLine(chartData.scaleMaxText, afterDash, read.scaleLineAt), findings);

    // A bar's height is not limited to the walls.
    for (int row = 0; row < chartData.rowCount; ++row) {
        for (int column = 0; column < chartData.columnCount; ++column) {
            float value = chartData.values[row][column];
            if (value <= chartData.scaleMax) continue;
            findings.push_back({read.valuesAt[row][column], false,
                                "value " + numberText(value) + " is above the scale's maximum, " +
                                    quoted(chartData.scaleMaxText) +
                                    ": its bar rises above the walls"});
        }
    }

    // The steps as the chart build counts them, rounded to the nearest.
    double steps =
        (static_cast<double>(chartData.scaleMax) - chartData.scaleMin) / chartData.scaleStep + 0.5;
    if (steps >= CHART_MAX_SCALE_STEPS + 1) {
        findings.push_back({read.scaleLineAt, false,
                            "the scale has " + std::to_string(static_cast<long long>(steps)) +
                                " steps: the walls are drawn " +
                                std::to_string(CHART_MAX_SCALE_STEPS) +
                                " steps tall, with the grid lines closer together"});
    }
}

// The text of the file at place up to the end of its line or, for a field, its next two spaces,
// without trailing spaces.
std::string textAt(const uint8_t* bytes, size_t size, DataFilePlace place, bool field) {
    size_t at = 0;
    for (int32_t line = 1; line < place.line && at < size; ++at)
        if (bytes[at] == '\n') ++line;
    at += static_cast<size_t>(place.column > 0 ? place.column - 1 : 0);
    std::string text;
    while (at < size && bytes[at] != '\n' && bytes[at] != '\r') {
        if (field && bytes[at] == ' ' && at + 1 < size && bytes[at + 1] == ' ') break;
        text += static_cast<char>(bytes[at++]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A text refused as longer than its field that fits it by its letters: letters beyond ASCII
// take two bytes or more in UTF-8, and a field counts bytes.
void checkLengthInLetters(const uint8_t* bytes, size_t size, const DataFileRefusal& refusal,
                          std::vector<Finding>& findings) {
    size_t capacity;
    bool field = true;
    if (refusal.code == DATA_ERROR_LABEL_LENGTH) {
        capacity = sizeof chartData.columnLabels[0] - 1;
    } else if (refusal.code == DATA_ERROR_AXIS_TITLE_LENGTH) {
        capacity = sizeof chartData.columnAxisTitle - 1;
    } else if (refusal.code == DATA_ERROR_AFFIX_LENGTH) {
        capacity = sizeof chartData.valuePrefix - 1;
        field = false;
    } else {
        return;
    }
    std::string text = textAt(bytes, size, refusal.place, field);
    const auto* textBytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t letters = 0, at = 0;
    bool beyondAscii = false;
    while (at < text.size()) {
        uint32_t code;
        beyondAscii = beyondAscii || textBytes[at] >= 0x80;
        if (!decodeUtf8(textBytes, text.size(), at, code)) return;
        ++letters;
    }
    if (!beyondAscii || letters > capacity) return;
    findings.push_back({refusal.place, false,
                        inQuotes(text.c_str()) + " is " + std::to_string(letters) +
                            " letters long but " + std::to_string(text.size()) +
                            " bytes: a letter beyond ASCII takes two bytes or more in UTF-8, and "
                            "the field holds " +
                            std::to_string(capacity) + " bytes"});
}

// A part of the scale as the summary names it: its text, or, when the line gives none, what it
// is read as.
std::string scalePart(const char* text, float value) {
    if (text[0] != '\0') return quoted(text);
    return "(none, read as " + numberText(value) + ")";
}

std::string affixPart(const char* what, const char* text) {
    if (text[0] == '\0') return std::string("no ") + what;
    return std::string(what) + " '" + quoted(text) + "'";
}

} // namespace

DataFileCheck checkDataFileBytes(const uint8_t* bytes, size_t size) {
    auto read = std::make_unique<DataFileFindings>();
    DataFileRefusal refusal;
    int16_t code = parseDataFile(bytes, size, refusal, read.get());
    std::vector<Finding> findings;
    for (int index = 0; index < read->noteCount; ++index)
        findings.push_back({read->notes[index].place, false, read->notes[index].text});
    if (code == DATA_FILE_ACCEPTED) {
        checkChart(*read, findings);
    } else {
        checkLengthInLetters(bytes, size, refusal, findings);
        std::string text = refusal.message;
        if (read->endExpected[0] != '\0')
            text += std::string(" The file ends before ") + read->endExpected + ".";
        findings.push_back({refusal.place, true, text});
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.place.line != b.place.line ? a.place.line < b.place.line
                                            : a.place.column < b.place.column;
    });

    DataFileCheck check;
    for (const Finding& finding : findings) check.findings.push_back(placed(finding));
    if (code != DATA_FILE_ACCEPTED) {
        check.status = DATA_FILE_EXIT_STATUS;
        return check;
    }
    int warnings = static_cast<int>(findings.size()) + read->moreNotes;
    check.summary = "would chart " + counted(chartData.rowCount, "row") + " by " +
                    counted(chartData.columnCount, "column") + ", scale " +
                    scalePart(chartData.scaleMinText, chartData.scaleMin) + " to " +
                    scalePart(chartData.scaleMaxText, chartData.scaleMax) + " in steps of " +
                    numberText(chartData.scaleStep) + ", " +
                    affixPart("prefix", chartData.valuePrefix) + ", " +
                    affixPart("suffix", chartData.valueSuffix) + " (" +
                    (warnings == 0 ? std::string("no warnings") : counted(warnings, "warning")) +
                    (read->moreNotes > 0 ? ", " + std::to_string(read->moreNotes) + " not shown"
                                         : std::string()) +
                    ")";
    return check;
}

std::string dataFileShown(const char* name) {
    if (std::strcmp(name, STANDARD_STREAM_NAME) == 0) return "data file on standard input";
    return std::string("data file '") + name + "'";
}

bool openBatchDataFile(const char* name, DosReadFile& file) {
    if (std::strcmp(name, STANDARD_STREAM_NAME) == 0) {
        // A copy of the descriptor, as the reader closes the file it is given.
        file = DosReadFile{};
        file.fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        file.found = file.fd >= 0;
        if (!file.found)
            std::fprintf(stderr, "kalvo: %s: %s\n", dataFileShown(name).c_str(),
                         std::strerror(errno));
        return file.found;
    }
    file = dosOpenForReading(name);
    if (file.found) return true;
    if (file.error == ENOENT)
        std::fprintf(stderr, "kalvo: data file '%s' not found\n", name);
    else
        std::fprintf(stderr, "kalvo: data file '%s': %s\n", name, file.reason.c_str());
    return false;
}

bool checkDataFileAt(const char* path, DataFileCheck& check) {
    DosReadFile file;
    if (!openBatchDataFile(path, file)) return false;
    std::vector<uint8_t> bytes;
    std::string reason = file.reason;
    if (file.fd >= 0) {
        dosReadAll(file.fd, DATA_FILE_MAX_BYTES, bytes, reason);
        close(file.fd);
    }
    if (!reason.empty()) {
        DataFileRefusal refusal;
        unreadableDataFile(path, reason.c_str(), refusal);
        std::fprintf(stderr, "kalvo: %s: %s\n", dataFileShown(path).c_str(), refusal.message);
        return false;
    }
    check = checkDataFileBytes(bytes.data(), bytes.size());
    return true;
}

std::string dataFileCheckLines(const char* shown, const DataFileCheck& check) {
    std::string lines;
    for (const std::string& finding : check.findings) {
        lines += shown;
        lines += ':';
        lines += finding;
        lines += '\n';
    }
    if (check.status == 0) {
        lines += shown;
        lines += ": ";
        lines += check.summary;
        lines += '\n';
    }
    return lines;
}

int runDataFileCheck(const char* path) {
    DataFileCheck check;
    if (!checkDataFileAt(path, check)) return DATA_FILE_EXIT_STATUS;
    const char* shown = std::strcmp(path, STANDARD_STREAM_NAME) == 0 ? "standard input" : path;
    std::fputs(dataFileCheckLines(shown, check).c_str(), stdout);
    std::fflush(stdout);
    return check.status;
}
