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
    // The most bytes one addRow, or finish, writes.
    size_t maxBytesOut() const { return rowBytes_ + rowBytes_ / 8 + 16; }
    // Where the next row is to be put, rowBytes long, before addRow compresses it. What is there
    // is undefined until it is filled.
    uint8_t* nextRow() { return rows_.data() + rowBytes_; }
    // Compresses the row at nextRow(), writing what is complete of the stream at out, which has
    // room for maxBytesOut() bytes. Returns the end of what it wrote.
    uint8_t* addRow(uint8_t* out);
    // Ends the stream (the block's end, the Adler-32 of every row given) and writes the rest at
    // out, which has room for maxBytesOut() bytes. Returns the end of what it wrote.
    uint8_t* finish(uint8_t* out);

  private:
    size_t rowBytes_;
    // The row before (first rowBytes_), the row being compressed (next rowBytes_), then a few
    // spare bytes, so that both repeats are plain offsets back from a position and a word read
    // at the row's last bytes stays in the buffer.
    std::vector<uint8_t> rows_;
    size_t rowsDone_ = 0;
    // The code of a match of the row above at its longest, 258 bytes, with the distance (0 bits
    // when the row above is too far back for deflate's window).
    uint32_t longestAboveBits_ = 0;
    unsigned longestAboveCount_ = 0;
    uint32_t rowAboveBits_ = 0;
    unsigned rowAboveCount_ = 0;
    // The bits not yet written, the first lowest; it starts with the stream's headers.
    uint64_t bitBuffer_ = 0;
    unsigned bitCount_ = 0;
    // The Adler-32 of the rows so far, as its two sums, and what the last row that was not the
    // row above again adds to them: the sum of its bytes and the sum of each byte times its
    // distance from the row's end (modulo 65521, as the check sum is).
    uint32_t adlerA_ = 1;
    uint32_t adlerB_ = 0;
    uint32_t rowSum_ = 0;
    uint32_t rowWeightedSum_ = 0;
};
