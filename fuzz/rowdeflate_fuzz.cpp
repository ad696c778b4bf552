// The picture compressor's fuzz target: rows made from the input (literal bytes, runs, stretches
// of the row above, rows repeated) compressed by the program's own compressor, then inflated by
// zlib, which must give back exactly those rows, check sum and all; once bare, once as a PNG's
// image data with each row's filter byte, handed out in pieces as the writer hands them.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "frontends/common/png.h"
#include "frontends/common/rowdeflate.h"
#include "fuzz_machine.h"

namespace {

// Beyond deflate's 32 KB window, so that rows too long to repeat the row above are made too.
constexpr size_t MOST_ROW_BYTES = 40000;
// The rows together: a few rows beyond the window, little enough for many runs a second.
constexpr size_t MOST_PICTURE_BYTES = 1 << 18;

// The input read a byte at a time, 0 once it is spent.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool spent() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

// The rows of a picture as the input describes them, each row starting as the row before (the
// first as zeros) and changed by commands, the two high bits of a command byte saying which:
//   00 literal  the next (low 6 bits + 1) bytes of the input
//   01 run      of the next byte, (low 6 bits, then a byte) + 1 long
//   10 skip     that many bytes, as in the row above
//   11 end      the row ends (the rest as above), repeated (low 6 bits) times more
// A command that reaches the row's end ends it there.
std::vector<std::vector<uint8_t>> rowsOf(Input& in, size_t rowBytes) {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> row(rowBytes, 0);
    size_t x = 0;
    auto endRow = [&](size_t copies) {
        for (size_t i = 0; i <= copies && (rows.size() + 1) * rowBytes <= MOST_PICTURE_BYTES; i++)
            rows.push_back(row);
        x = 0;
    };
    while (!in.spent() && (rows.size() + 1) * rowBytes <= MOST_PICTURE_BYTES) {
        const uint8_t command = in.byte();
        const size_t low = command & 63u;
        switch (command >> 6) {
        case 0:
            for (size_t n = 0; n <= low && x < rowBytes; n++) row[x++] = in.byte();
            break;
        case 1: {
            const uint8_t value = in.byte();
            const size_t length = std::min(rowBytes - x, (low << 8 | in.byte()) + 1);
            std::memset(row.data() + x, value, length);
            x += length;
            break;
        }
        case 2:
            x += std::min(rowBytes - x, (low << 8 | in.byte()) + 1);
            break;
        default:
            endRow(low);
            continue;
        }
        if (x == rowBytes) endRow(0);
    }
    if (x > 0) endRow(0);
    return rows;
}

// Inflates a whole zlib stream: false unless it is one stream that ends exactly at the end of
// the bytes, with its check sum right (zlib checks it).
bool inflateWhole(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) fuzzFails("zlib cannot start inflating");
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    uint8_t buffer[1 << 14];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

// The Adler-32 at the stream's end, high byte first.
uint32_t storedAdler(const std::vector<uint8_t>& stream) {
    const size_t n = stream.size();
    return static_cast<uint32_t>(stream[n - 4]) << 24 | stream[n - 3] << 16 | stream[n - 2] << 8 |
           stream[n - 1];
}

void roundTrip(const char* what, const std::vector<uint8_t>& stream,
               const std::vector<uint8_t>& expected) {
    if (stream.size() < 6) fuzzFails(std::string(what) + ": a stream too short to be one");
    std::vector<uint8_t> inflated;
    if (!inflateWhole(stream, inflated))
        fuzzFails(std::string(what) + ": zlib does not take the stream whole");
    if (inflated != expected)
        fuzzFails(std::string(what) + ": zlib inflates other bytes than the rows given");
    // zlib checks the sum as well; compared here too, so that a wrong one is named for what it is.
    const uLong adler =
        adler32(adler32(0L, nullptr, 0), expected.data(), static_cast<uInt>(expected.size()));
    if (storedAdler(stream) != adler) fuzzFails(std::string(what) + ": a wrong Adler-32");
}

// The rows through RowDeflater itself, each call given exactly the room it promises to need, in
// a buffer of its own so that a byte written past it is caught.
void bareRows(const std::vector<std::vector<uint8_t>>& rows, size_t rowBytes) {
    RowDeflater deflater(rowBytes);
    std::vector<uint8_t> stream;
    std::vector<uint8_t> expected;
    auto put = [&](auto compress) {
        const size_t room = deflater.maxBytesOut();
        std::unique_ptr<uint8_t[]> out(new uint8_t[room]);
        uint8_t* end = compress(out.get());
        if (end < out.get() || static_cast<size_t>(end - out.get()) > room)
            fuzzFails("the compressor wrote more than it promised");
        stream.insert(stream.end(), out.get(), end);
    };
    for (const std::vector<uint8_t>& row : rows) {
        std::memcpy(deflater.nextRow(), row.data(), rowBytes);
        expected.insert(expected.end(), row.begin(), row.end());
        put([&](uint8_t* out) { return deflater.addRow(out); });
    }
    put([&](uint8_t* out) { return deflater.finish(out); });
    roundTrip("bare rows", stream, expected);
}

struct Picture {
    const std::vector<std::vector<uint8_t>>* rows;
    size_t pieceBytes;
    std::vector<uint8_t> stream;
};

// The rows as the PNG writer compresses them: a filter byte before each, the stream handed on in
// pieces of pieceBytes, every piece but the last whole.
void pngRows(const std::vector<std::vector<uint8_t>>& rows, size_t rowBytes, size_t pieceBytes,
             const std::vector<uint8_t>& filtered) {
    Picture picture{&rows, pieceBytes, {}};
    auto packRow = [](const void* context, int y, uint8_t* out) {
        const std::vector<uint8_t>& row =
            (*static_cast<const Picture*>(context)->rows)[static_cast<size_t>(y)];
        std::memcpy(out, row.data(), row.size());
    };
    auto putPiece = [](void* context, const uint8_t* data, size_t size, std::string&) {
        Picture& to = *static_cast<Picture*>(context);
        if (size == 0 || size > to.pieceBytes) fuzzFails("a piece of the wrong size");
        if (to.stream.size() % to.pieceBytes != 0) fuzzFails("a piece after a short one");
        to.stream.insert(to.stream.end(), data, data + size);
        return true;
    };
    std::string error;
    if (!deflateRows(static_cast<int>(rows.size()), rowBytes, true, 1, packRow, &picture,
                     pieceBytes, putPiece, &picture, error))
        fuzzFails("the writer's compression failed: " + error);
    roundTrip("a PNG's rows", picture.stream, filtered);
}

uint32_t bigEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The rows written as a whole 8-bit greyscale PNG file (into memory): its chunks each with a
// right CRC-32, IHDR first with the picture's size, IEND last, and the IDAT chunks together the
// filtered rows' stream.
void pngFile(const std::vector<std::vector<uint8_t>>& rows, size_t rowBytes,
             const std::vector<uint8_t>& filtered) {
    const int fd = memfd_create("kalvo-fuzz-png", 0);
    if (fd < 0) fuzzFails("no memory file for the PNG");
    std::string error;
    struct Rows {
        const std::vector<std::vector<uint8_t>>& rows;
        size_t rowBytes;
    } context{rows, rowBytes};
    const bool written = writePngRows(
        fd, static_cast<int>(rowBytes), static_cast<int>(rows.size()), PngFormat{},
        [](const void* from, int y, uint8_t* out) {
            const Rows& given = *static_cast<const Rows*>(from);
            std::memcpy(out, given.rows[static_cast<size_t>(y)].data(), given.rowBytes);
        },
        &context, error);
    if (!written) fuzzFails("the PNG writer failed: " + error);
    const off_t size = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> file(static_cast<size_t>(size));
    if (size < 0 || pread(fd, file.data(), file.size(), 0) != size)
        fuzzFails("cannot read the PNG back");
    close(fd);

    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), SIGNATURE, 8) != 0)
        fuzzFails("a PNG without its signature");
    std::vector<std::string> types;
    std::vector<uint8_t> stream;
    for (size_t at = 8; at < file.size();) {
        if (file.size() - at < 12) fuzzFails("a PNG chunk cut short");
        const size_t length = bigEndian(&file[at]);
        if (file.size() - at - 12 < length) fuzzFails("a PNG chunk longer than the file");
        const uint8_t* type = &file[at + 4];
        const uint8_t* body = type + 4;
        if (crc32(0L, type, static_cast<uInt>(length + 4)) != bigEndian(body + length))
            fuzzFails("a PNG chunk with a wrong CRC-32");
        types.emplace_back(reinterpret_cast<const char*>(type), 4);
        if (types.back() == "IHDR" &&
            (length != 13 || bigEndian(body) != rowBytes || bigEndian(body + 4) != rows.size()))
            fuzzFails("a PNG header that is not the picture's");
        if (types.back() == "IDAT") stream.insert(stream.end(), body, body + length);
        at += 12 + length;
    }
    if (types.size() < 3 || types.front() != "IHDR" || types.back() != "IEND")
        fuzzFails("a PNG's chunks out of order");
    roundTrip("a PNG file", stream, filtered);
}

} // namespace

// The input: two bytes for the row's length, one for the writer's piece size, then the rows'
// commands.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    size_t rowBytes = static_cast<size_t>(in.byte()) | static_cast<size_t>(in.byte()) << 8;
    // Most rows short, as a fuzzer's inputs are; a high bit set for the rows beyond the window.
    rowBytes = rowBytes & 0x8000 ? 32760 + rowBytes % (MOST_ROW_BYTES - 32760) : rowBytes % 600;
    rowBytes = std::max<size_t>(rowBytes, 1);
    const size_t pieceBytes = 1 + static_cast<size_t>(in.byte()) * 37;
    const std::vector<std::vector<uint8_t>> rows = rowsOf(in, rowBytes);
    bareRows(rows, rowBytes);
    std::vector<uint8_t> filtered;
    for (const std::vector<uint8_t>& row : rows) {
        filtered.push_back(0);
        filtered.insert(filtered.end(), row.begin(), row.end());
    }
    pngRows(rows, rowBytes, pieceBytes, filtered);
    pngFile(rows, rowBytes, filtered);
    return 0;
}
