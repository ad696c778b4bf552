// The browser build's writers without a compressor, on the host: the stored deflate stream gives
// back every byte through zlib across the block boundaries, and the PDF's cross-reference table
// points at each of its objects.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontends/web/storedpng.h"

namespace {

TEST(StoredZlibTest, ZlibInflatesEveryLengthAroundTheBlockSize) {
    // A stored block holds at most 65535 bytes: none, one, a full block, one past it, several.
    for (size_t length : {0u, 1u, 65535u, 65536u, 140000u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; i++) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        std::vector<uint8_t> stream = storedZlibStream(bytes);
        std::vector<uint8_t> back(length + 1);
        uLongf backLength = back.size();
        ASSERT_EQ(uncompress(back.data(), &backLength, stream.data(), stream.size()), Z_OK);
        back.resize(backLength);
        EXPECT_EQ(back, bytes);
    }
}

TEST(OneBitPdfTest, TheCrossReferenceTablePointsAtEachObject) {
    std::vector<uint8_t> rows(3 * 20, 0xF0);
    std::vector<uint8_t> bytes = oneBitPdf(20, 20, 72.0, 72.0, rows);
    std::string pdf(bytes.begin(), bytes.end());
    size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    size_t xref = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    int objects = 0;
    ASSERT_EQ(std::sscanf(pdf.c_str() + xref, "xref\n0 %d", &objects), 1);
    ASSERT_EQ(objects, 6);
    size_t entries = pdf.find("0000000000 65535 f \n", xref) + 20;
    for (int object = 1; object < objects; object++) {
        size_t offset = std::stoul(pdf.substr(entries + (object - 1) * 20, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(object).size() + 6,
                              std::to_string(object) + " 0 obj"),
                  0)
            << "object " << object;
    }
    // The picture's bytes are in the image stream as they were given.
    EXPECT_NE(pdf.find(std::string(rows.begin(), rows.end())), std::string::npos);
}

} // namespace
