// The compressor of the program's pictures: rows of equal length (a PNG's filtered rows, a PDF
// image's rows) into a zlib stream, at a few instructions a byte. The program's pictures are
// flat colour and blank paper, so nearly all of a row is a run of one byte or the row above it
// again: those are the only repeats looked for, and every code is from deflate's fixed table.
// zlib's own compressor takes several times as long for files a quarter smaller; it reads these
// streams as any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RowDeflater {
  public:
    // Every row given is rowBytes long (at least 1).
    explicit RowDeflater(size_t rowBytes);
    // Compresses the next row, appending what is complete of the stream to out.
    void addRow(const uint8_t* row, std::vector<uint8_t>& out);
    // Ends the stream (the block's end, the Adler-32 of every row given) and appends the rest.
    void finish(std::vector<uint8_t>& out);

  private:
    // Appends a code's bits; whole 32-bit words go out as they fill.
    void put(uint32_t bits, int count, std::vector<uint8_t>& out) {
        bitBuffer_ |= static_cast<uint64_t>(bits) << bitCount_;
        bitCount_ += count;
        if (bitCount_ >= 32) flushWord(out);
    }
    void flushWord(std::vector<uint8_t>& out);
    void putMatch(size_t length, uint32_t distanceBits, int distanceCount,
                  std::vector<uint8_t>& out);

    size_t rowBytes_;
    // The row before (first half) and the row being compressed (second half), so that both
    // repeats are plain offsets back from a position.
    std::vector<uint8_t> rows_;
    size_t rowsDone_ = 0;
    // The distance code of the row above, 0 bits when it is too far back for deflate's window.
    uint32_t rowAboveBits_ = 0;
    int rowAboveCount_ = 0;
    uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    // The Adler-32 of the rows so far, and of the last row that was not the one above again.
    unsigned long adler_ = 1;
    unsigned long rowAdler_ = 1;
};
