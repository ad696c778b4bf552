// The data-file checker: the reader's own findings (how it read each field) together with what the
// chart does with the texts and values it was given (characters without glyphs, bars above the
// walls, a scale too fine for the walls' height), printed in the form compilers use.
#include "batch/check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "datafile/datafile.h"
#include "lettering/strokefont.h"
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

// A text that the chart draws, read at place: the lettering leaves out every character it has no
// glyph for (accented letters, other bytes above 0x7E, control characters). A tab has a note of
// its own from the reader.
void checkLettering(const char* text, DataFilePlace place, std::vector<Finding>& findings) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\t' || glyphIndex(*c) != GLYPH_NONE) continue;
        char byte[16];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*c));
        findings.push_back({{place.line, place.column + static_cast<int32_t>(c - text)},
                            false,
                            "'" + quoted(text) +
                                "' holds a character that the lettering cannot draw (byte " + byte +
                                "): the chart leaves it out"});
        return;
    }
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

} // namespace

DataFileCheck checkDataFileBytes(const uint8_t* bytes, size_t size) {
    auto read = std::make_unique<DataFileFindings>();
    DataFileRefusal refusal;
    int16_t code = parseDataFile(bytes, size, refusal, read.get());
    std::vector<Finding> findings;
    for (int index = 0; index < read->noteCount; ++index)
        findings.push_back({read->notes[index].place, false, read->notes[index].text});
    if (code == DATA_FILE_ACCEPTED)
        checkChart(*read, findings);
    else
        findings.push_back({refusal.place, true, refusal.message});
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
                    quoted(chartData.scaleMinText) + " to " + quoted(chartData.scaleMaxText) +
                    " in steps of " + numberText(chartData.scaleStep) + " (" +
                    (warnings == 0 ? std::string("no warnings") : counted(warnings, "warning")) +
                    (read->moreNotes > 0 ? ", " + std::to_string(read->moreNotes) + " not shown"
                                         : std::string()) +
                    ")";
    return check;
}

bool openBatchDataFile(const char* name, DosReadFile& file) {
    file = dosOpenForReading(name);
    if (file.found) return true;
    if (file.error == ENOENT)
        std::fprintf(stderr, "kalvo: data file '%s' not found\n", name);
    else
        std::fprintf(stderr, "kalvo: data file '%s': %s\n", name, file.reason.c_str());
    return false;
}

int runDataFileCheck(const char* path) {
    DosReadFile file;
    if (!openBatchDataFile(path, file)) return DATA_FILE_EXIT_STATUS;
    std::vector<uint8_t> bytes;
    std::string reason = file.reason;
    if (file.fd >= 0) {
        dosReadAll(file.fd, DATA_FILE_MAX_BYTES, bytes, reason);
        close(file.fd);
    }
    if (!reason.empty()) {
        DataFileRefusal refusal;
        unreadableDataFile(path, reason.c_str(), refusal);
        std::fprintf(stderr, "kalvo: data file '%s': %s\n", path, refusal.message);
        return DATA_FILE_EXIT_STATUS;
    }
    DataFileCheck check = checkDataFileBytes(bytes.data(), bytes.size());
    for (const std::string& finding : check.findings) std::printf("%s:%s\n", path, finding.c_str());
    if (check.status == 0) std::printf("%s: %s\n", path, check.summary.c_str());
    std::fflush(stdout);
    return check.status;
}
