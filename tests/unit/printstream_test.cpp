// The golden printer stream's comparison: a difference is reported with its offset and the printer
// command it lies in, found by reading the commands from the start (a graphics data byte that looks
// like an escape is data).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/printstream.h"
#include "support/run.h"

namespace {

std::string bytes(const std::vector<uint8_t>& list) {
    return std::string(list.begin(), list.end());
}

TEST(GoldenStreamTest, NamesTheCommandEachByteBelongsTo) {
    // ESC A 8 | ESC * 1 3 0 | three data bytes that read like ESC J 1 | ESC J 1 | CR | FF | ESC @
    const std::string stream = bytes(
        {0x1B, 'A', 8, 0x1B, '*', 1, 3, 0, 0x1B, 'J', 1, 0x1B, 'J', 1, '\r', '\f', 0x1B, '@'});
    const struct {
        size_t offset;
        const char* described;
    } cases[] = {
        {0, "ESC A 8 (line spacing n/72 inch)"},
        {2, "ESC A 8 (line spacing n/72 inch), its byte 2"},
        {3, "ESC * 1 3 (bit-image graphics)"},
        {8, "ESC * 1 3 (bit-image graphics), data byte 0 of 3"},
        {10, "ESC * 1 3 (bit-image graphics), data byte 2 of 3"},
        {11, "ESC J 1 (paper feed n/216 inch)"},
        {14, "CR"},
        {15, "FF"},
        {17, "ESC @ (reset), its byte 1"},
        {18, "end of stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describePrinterCommandAt(stream, c.offset), c.described) << c.offset;
}

TEST(GoldenStreamTest, AMismatchGivesTheOffsetTheBytesAndTheCommand) {
    std::string golden =
        readFile(std::string(KALVO_SOURCE_DIR) + "/tests/golden/print_sales_chart.prn");
    ASSERT_GT(golden.size(), 2000u);
    // The stream opens with ESC A 8, ESC 3 1 and a band's ESC * 1 960.
    std::string changed = golden;
    changed[11 + 100] = static_cast<char>(changed[11 + 100] ^ 0x01);
    EXPECT_NONFATAL_FAILURE(expectStreamMatchesGolden(changed, "print_sales_chart"),
                            "first at offset 111");
    EXPECT_NONFATAL_FAILURE(expectStreamMatchesGolden(changed, "print_sales_chart"),
                            "in ESC * 1 960 (bit-image graphics), data byte 100 of 960");
    std::string shorter = golden.substr(0, 1000);
    EXPECT_NONFATAL_FAILURE(expectStreamMatchesGolden(shorter, "print_sales_chart"),
                            "(1000 bytes) differs from");
    EXPECT_NONFATAL_FAILURE(expectStreamMatchesGolden(shorter, "print_sales_chart"),
                            "in end of stream");
    expectStreamMatchesGolden(golden, "print_sales_chart");
}

} // namespace
