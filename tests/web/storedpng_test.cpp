// The browser build's writers without a compressor, on the host: the stored deflate stream gives
// back every byte through zlib across the block boundaries, a shot is the native writer's picture,
// and the PDF's cross-reference table points at each of its objects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontends/common/screenshot.h"
#include "frontends/web/storedpng.h"
#include "support/png_reader.h"
#include "support/run.h"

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

// A PNG's chunks but its image data, in order, each as its type and data.
std::vector<std::string> chunksButImageData(const std::string& png) {
    std::vector<std::string> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        size_t length = static_cast<size_t>(static_cast<uint8_t>(png[at])) << 24 |
                        static_cast<size_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
                        static_cast<size_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
                        static_cast<uint8_t>(png[at + 3]);
        std::string chunk = png.substr(at + 4, 4 + length);
        if (chunk.compare(0, 4, "IDAT") != 0) chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

// The browser's shot of a screen is the native shot's picture: the same header, palette and pixel
// shape, the same pixels, in either palette and for rows of odd length.
TEST(StoredPngTest, AShotHasTheNativeShotsChunksAndPixels) {
    TempDir dir;
    for (const uint32_t* palette : {egaPalette, monochromePalette}) {
        for (int width : {640, 7}) {
            SCOPED_TRACE(width);
            int height = 3;
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
            for (size_t i = 0; i < pixels.size(); i++)
                pixels[i] = static_cast<uint8_t>((i * 5 + i / 16) % 16);
            std::string nativePath = dir.file("native.png"), error;
            int fd = open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(writeColourPngToFile(pixels.data(), width, height, fd, error, palette))
                << error;
            close(fd);

            size_t rowBytes = (static_cast<size_t>(width) + 1) / 2;
            std::vector<uint8_t> rows(rowBytes * height);
            for (int y = 0; y < height; y++)
                packColourRow(pixels.data(), width, y, rows.data() + rowBytes * y);
            std::vector<uint8_t> stored = storedPng(width, height, colourPngFormat(palette), rows);
            writeFile(dir, "stored.png", std::string(stored.begin(), stored.end()));

            EXPECT_EQ(chunksButImageData(std::string(stored.begin(), stored.end())),
                      chunksButImageData(readFile(nativePath)));
            PngPixels nativePixels, storedPixels;
            ASSERT_TRUE(readPngFile(nativePath, nativePixels, error)) << error;
            ASSERT_TRUE(readPngFile(dir.file("stored.png"), storedPixels, error)) << error;
            EXPECT_EQ(storedPixels.argb, nativePixels.argb);
            EXPECT_EQ(storedPixels.argb[1], 0xFF000000u | palette[pixels[1]]);
        }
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
