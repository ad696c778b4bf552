// Comparing a printer stream with a committed golden stream, byte for byte, with a message that
// says what differs: the first differing offset, the bytes around it in both, and the printer
// command each stream is in at that point.
//
//   expectStreamMatchesGolden(readFile(dir.file("kalvo-lpt1.prn")), "print_sales_chart");
#pragma once

#include <cstddef>
#include <string>

// The printer command that the byte at offset belongs to, read from the start of the stream:
// "ESC * 1 960 (bit-image graphics), data byte 17 of 960", "ESC J 1 (paper feed)", "CR",
// "text 'A'", or "end of stream" for an offset past the end.
std::string describePrinterCommandAt(const std::string& stream, size_t offset);

// Compares stream with KALVO_SOURCE_DIR/tests/golden/<goldenName>.prn. When that file is missing
// it is written from the stream and the test fails: look at it, then commit it.
void expectStreamMatchesGolden(const std::string& stream, const std::string& goldenName);
