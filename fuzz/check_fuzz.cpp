// The checker's fuzz target: any bytes through kalvo --check's own checking, which must end, stay
// in its buffers and keep its word: the reading is the program's own, each finding points at a
// place that the file has, in the order of their places, and nothing it prints can drive a
// terminal.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/check.h"
#include "datafile/datafile.h"
#include "fuzz_machine.h"

namespace {

// The length of each line of the bytes (without its LF), the last one after the last LF.
std::vector<size_t> lineLengths(const uint8_t* data, size_t size) {
    std::vector<size_t> lengths{0};
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n')
            lengths.push_back(0);
        else
            lengths.back()++;
    }
    return lengths;
}

struct Place {
    long line;
    long column;
};

// A finding's head, "LINE:COLUMN: warning: " or "LINE:COLUMN: error: ": its place and whether it
// is the error. Anything else fails the target.
Place placeOf(const std::string& finding, bool& error) {
    long line = 0;
    long column = 0;
    int consumed = 0;
    if (std::sscanf(finding.c_str(), "%ld:%ld: %n", &line, &column, &consumed) != 2 ||
        consumed == 0)
        fuzzFails("a finding without its place: " + finding);
    std::string rest = finding.substr(static_cast<size_t>(consumed));
    error = rest.rfind("error: ", 0) == 0;
    if (!error && rest.rfind("warning: ", 0) != 0)
        fuzzFails("a finding neither a warning nor an error: " + finding);
    return {line, column};
}

// Whether the text holds a control character (below 0x20): the checker quotes what it read from
// the file, and a file's escape sequences, carriage returns or backspaces must not reach the
// user's terminal. DEL is left out: the program's own refusals show it (the console has a glyph
// for it), and a terminal ignores it.
bool holdsControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataFileRefusal plain;
    const int16_t code = parseDataFile(data, size, plain);
    const ChartData plainData = chartData;

    const DataFileCheck check = checkDataFileBytes(data, size);
    const bool refused = code != DATA_FILE_ACCEPTED;
    if (check.status != (refused ? DATA_FILE_EXIT_STATUS : 0))
        fuzzFails("the checker's status " + std::to_string(check.status) +
                  " for a file the reader gives code " + std::to_string(code));
    if (std::memcmp(&plainData, &chartData, sizeof chartData) != 0)
        fuzzFails("the checker read the file otherwise than the program");
    if (check.summary.empty() != refused)
        fuzzFails(refused ? "a summary for a refused file" : "no summary for a charted file");

    const std::vector<size_t> lines = lineLengths(data, size);
    int errors = 0;
    Place before{0, 0};
    for (const std::string& finding : check.findings) {
        bool error = false;
        const Place place = placeOf(finding, error);
        if (place.line < 1 || static_cast<size_t>(place.line) > lines.size() || place.column < 1 ||
            static_cast<size_t>(place.column) > lines[static_cast<size_t>(place.line) - 1] + 1)
            fuzzFails("a finding placed outside the file: " + finding);
        if (place.line < before.line || (place.line == before.line && place.column < before.column))
            fuzzFails("a finding before the one listed ahead of it: " + finding);
        before = place;
        if (error) {
            errors++;
            char expected[256];
            std::snprintf(expected, sizeof expected, "%d:%d: error: %s",
                          static_cast<int>(plain.place.line), static_cast<int>(plain.place.column),
                          plain.message);
            // A file that ends too early is told, after the program's message, what it lacked.
            const std::string lacked = " The file ends before ";
            const bool endsEarly =
                code == DATA_ERROR_ENDS_EARLY || code == DATA_ERROR_CLOSING_LINES ||
                code == DATA_ERROR_DATA_ROWS_END || code == DATA_ERROR_NO_SIDE_LINE;
            const std::string rest =
                finding.rfind(expected, 0) == 0 ? finding.substr(std::strlen(expected)) : "?";
            if (endsEarly ? rest.rfind(lacked, 0) != 0 : !rest.empty())
                fuzzFails("the checker's error is not the program's: " + finding);
        }
        if (holdsControl(finding)) fuzzFails("a finding holds a control character: " + finding);
    }
    if (errors != (refused ? 1 : 0))
        fuzzFails(std::to_string(errors) + " errors for a file the reader gives code " +
                  std::to_string(code));
    if (holdsControl(check.summary))
        fuzzFails("the summary holds a control character: " + check.summary);
    return 0;
}
