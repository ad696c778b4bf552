// The fast fuzz target: a data file's bytes through the program's reader alone, and when the
// reader takes them, a check of what it promises about the chart data it hands on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "datafile/datafile.h"
#include "fuzz_machine.h"

namespace {

// Whether a text field holds its terminating zero.
template <size_t N> bool ended(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!readBytesAsDataFile(data, size)) return 0;
    // What the reader promises of a file it takes, so that the chart build can take it too.
    const ChartData& chart = chartData;
    if (chart.rowCount < 0 || chart.rowCount > MAX_ROWS || chart.columnCount < 0 ||
        chart.columnCount > MAX_COLUMNS)
        fuzzFails("the reader took a table of " + std::to_string(chart.rowCount) + " rows and " +
                  std::to_string(chart.columnCount) + " columns");
    bool terminated =
        ended(chart.headingLine) && ended(chart.columnAxisTitle) && ended(chart.rowAxisTitle) &&
        ended(chart.spareLine) && ended(chart.valuePrefix) && ended(chart.scaleLine) &&
        ended(chart.valueSuffix) && ended(chart.scaleMinText) && ended(chart.scaleMaxText);
    for (const auto& label : chart.columnLabels) terminated = terminated && ended(label);
    for (const auto& label : chart.rowLabels) terminated = terminated && ended(label);
    if (!terminated) fuzzFails("the reader left a text without its end in its field");
    for (int row = 0; row < chart.rowCount; row++)
        for (int column = 0; column < chart.columnCount; column++)
            if (!std::isfinite(chart.values[row][column]) || chart.values[row][column] < 0)
                fuzzFails("the reader took a value the chart cannot draw");
    if (!(chart.scaleMin < chart.scaleMax) || !(chart.scaleStep > 0) ||
        static_cast<double>(chart.scaleMax) / chart.scaleStep > 1000.0)
        fuzzFails("the reader took a scale the chart cannot draw");
    return 0;
}
