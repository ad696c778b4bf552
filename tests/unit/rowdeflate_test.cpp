// The pictures' compressor: whatever rows it gets, zlib inflates its stream back to exactly those
// bytes (the check sum included), and the flat rows of a picture come out small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "frontends/common/png.h"
#include "frontends/common/rowdeflate.h"
#include "support/png_reader.h"

namespace {

// The rows compressed, then inflated again by zlib.
std::string roundTrip(const std::vector<std::string>& rows, size_t rowBytes, size_t* size) {
    RowDeflater deflater(rowBytes);
    std::string stream;
    auto put = [&](auto compress) {
        size_t at = stream.size();
        stream.resize(at + deflater.maxBytesOut());
        uint8_t* start = reinterpret_cast<uint8_t*>(stream.data() + at);
        stream.resize(at + static_cast<size_t>(compress(start) - start));
    };
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), rowBytes);
        std::memcpy(deflater.nextRow(), row.data(), rowBytes);
        put([&](uint8_t* out) { return deflater.addRow(out); });
    }
    put([&](uint8_t* out) { return deflater.finish(out); });
    if (size != nullptr) *size = stream.size();
    std::string out;
    EXPECT_TRUE(inflateAll(stream, out));
    return out;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& row : rows) all += row;
    return all;
}

TEST(RowDeflater, ZlibInflatesExactlyTheRowsGiven) {
    std::mt19937 random(7);
    auto noise = [&](size_t n, int values) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(random() % values);
        return s;
    };
    struct Case {
        const char* what;
        size_t rowBytes;
        std::vector<std::string> rows;
    };
    std::vector<Case> cases = {
        {"no rows", 5, {}},
        {"one byte a row", 1, {"a", "a", "a", "b", "b", "a"}},
        {"two bytes a row, runs across the rows", 2, {"aa", "aa", "ab", "bb", "bb", "ba"}},
        {"noise: literals of every value", 300, {noise(300, 256), noise(300, 256)}},
        // Runs of the longest match and one more, of the shortest and one less.
        {"runs at the match limits",
         600,
         {std::string(258, 'x') + std::string(259, 'y') + "zzz" + "ww" + std::string(78, 'v')}},
        {"a run that starts in the row above",
         10,
         {std::string(10, 'q'), std::string(10, 'q'), "qqqrrrrrrr"}},
        {"the row above again, then changed in the middle", 321, {noise(321, 4), "", "", ""}},
        {"few values: short repeats everywhere", 97, {noise(97, 3), noise(97, 3), noise(97, 2)}},
        // Repeats are measured a word at a time: one running into the row's end stops there,
        // whatever lies past it (the row's own first bytes, past the end of the row above).
        {"repeats up to the row's end",
         11,
         {std::string("\0abcdefghij", 11), std::string("\0Xbcdefghij", 11),
          std::string("\0Xbcdefgh", 9) + std::string(2, '\0'), std::string(11, '\0')}},
        // The check sum's sums are reduced as they run: the largest byte over long rows.
        {"long rows of the largest byte", 12000, {std::string(12000, '\xFF'), "", ""}},
        // A row longer than deflate's window: no repeat of the row above can be coded.
        {"rows beyond the window", 40000, {noise(40000, 2), "", noise(40000, 200)}},
    };
    // The rows left empty above: the row before, once again and then with a middle byte changed.
    for (Case& c : cases) {
        for (size_t i = 1; i < c.rows.size(); i++) {
            if (!c.rows[i].empty()) continue;
            c.rows[i] = c.rows[i - 1];
            if (i % 2 == 0) c.rows[i][c.rowBytes / 2] ^= 1;
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(roundTrip(c.rows, c.rowBytes, nullptr), joined(c.rows));
    }
}

// The rows as the writers compress them, handed on in pieces of 32 KiB: any length of bytes
// inflates back through zlib, none, one, and around the largest block of stored data (65535).
TEST(RowDeflater, RowsOfEveryLengthInflateBackThroughThePieces) {
    for (size_t length : {0u, 1u, 65535u, 65536u, 140000u}) {
        SCOPED_TRACE(length);
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; i++) bytes[i] = static_cast<char>(i * 7 + i / 251);
        // The bytes as one row (none: no row at all).
        auto packRow = [](const void* context, int, uint8_t* out) {
            const std::string& row = *static_cast<const std::string*>(context);
            std::memcpy(out, row.data(), row.size());
        };
        auto append = [](void* to, const uint8_t* data, size_t size, std::string&) {
            static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(data), size);
            return size <= 32768;
        };
        std::string stream, error;
        ASSERT_TRUE(deflateRows(length == 0 ? 0 : 1, std::max<size_t>(length, 1), false, 1, packRow,
                                &bytes, 32768, append, &stream, error))
            << error;
        std::string back;
        ASSERT_TRUE(inflateAll(stream, back));
        EXPECT_TRUE(back == bytes) << back.size();
    }
}

TEST(RowDeflater, AFlatPictureComesOutSmall) {
    // A printed page's rows: blank paper, one dark band of bars across the middle, each bar's
    // rows alike.
    const size_t rowBytes = 231;
    std::vector<std::string> rows;
    for (int y = 0; y < 2376; y++) {
        std::string row(rowBytes, '\xFF');
        row[0] = 0;
        if (y > 700 && y < 1600)
            for (size_t x = 20; x < 200; x++)
                if (x % 30 < 20) row[x] = y % 6 == 0 ? '\x7F' : '\0';
        rows.push_back(row);
    }
    size_t size = 0;
    EXPECT_EQ(roundTrip(rows, rowBytes, &size), joined(rows));
    // 548,856 bytes in: every row a few codes, not a code a byte.
    EXPECT_LT(size, 20000u);
}

} // namespace
