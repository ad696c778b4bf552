// The spreadsheet import's fuzz target: any bytes through kalvo --import's own import, which must
// end and stay in its buffers, and keep its word: a table it takes becomes a data file that the
// program's reader charts and the checker passes without a word, and nothing it says can drive a
// terminal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/check.h"
#include "batch/import.h"
#include "datafile/datafile.h"
#include "fuzz_machine.h"

namespace {

bool holdsControl(const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F in UTF-8: a terminal may act on them too.
        if (c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xA0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte, when there is one, chooses the title's length from the rest.
    size_t titleLength = size == 0 ? 0 : data[0] % 64;
    if (size > 0) ++data, --size;
    if (titleLength > size) titleLength = size;
    std::string title(reinterpret_cast<const char*>(data), titleLength);
    const TableImport imported =
        importTable(data + titleLength, size - titleLength, title, "t.csv");
    for (const std::string& finding : imported.findings)
        if (holdsControl(finding)) fuzzFails("a finding holds a control character: " + finding);
    if (imported.status != 0) {
        if (!imported.dataFile.empty()) fuzzFails("a data file for a refused table");
        if (imported.findings.empty() ||
            imported.findings.back().find(": error: ") == std::string::npos)
            fuzzFails("a refused table without its error");
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(imported.dataFile.data());
    DataFileRefusal refusal;
    if (parseDataFile(bytes, imported.dataFile.size(), refusal) != DATA_FILE_ACCEPTED)
        fuzzFails(std::string("the reader refuses the data file made: ") + refusal.message + "\n" +
                  imported.dataFile);
    for (int row = 0; row < chartData.rowCount; ++row)
        for (int column = 0; column < chartData.columnCount; ++column)
            if (!(chartData.values[row][column] <= chartData.scaleMax))
                fuzzFails("a value above the scale chosen\n" + imported.dataFile);
    const DataFileCheck check = checkDataFileBytes(bytes, imported.dataFile.size());
    if (check.status != 0) fuzzFails("the checker refuses the data file made");
    if (!check.findings.empty())
        fuzzFails("the checker finds fault with the data file made: " + check.findings[0] + "\n" +
                  imported.dataFile);
    return 0;
}
