// The picture files the program writes itself: the shots' 4-bit palette PNG and the printed
// page's 1-bit PNG and PDF, read back by an independent decoder (and the PDF by a PDF renderer
// when one is installed) and taken apart chunk by chunk and object by object.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/common/apng.h"
#include "frontends/common/palette.h"
#include "frontends/common/png.h"
#include "frontends/common/printout_files.h"
#include "frontends/common/screenshot.h"
#include "pc/fxprinter.h"
#include "pc/video.h"
#include "support/fixture.h"
#include "support/picture.h"
#include "support/png_reader.h"
#include "support/run.h"

namespace {

// The chunks of a PNG file in order; the test fails on a bad signature, a chunk running past the
// end, a wrong CRC or bytes after the last chunk.
std::vector<PngChunk> pngChunks(const std::string& file) {
    std::vector<PngChunk> chunks;
    std::string error;
    EXPECT_TRUE(readPngChunks(file, chunks, error)) << error;
    return chunks;
}

std::string chunkTypes(const std::vector<PngChunk>& chunks) {
    std::string types;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == "IDAT" && types.size() >= 4 && types.substr(types.size() - 4) == "IDAT")
            continue; // a run of IDAT chunks as one
        types += (types.empty() ? "" : " ") + chunk.type;
    }
    return types;
}

// The rows as stored: the IDAT chunks inflated.
std::string inflatedRows(const std::vector<PngChunk>& chunks) {
    std::string compressed;
    for (const PngChunk& chunk : chunks)
        if (chunk.type == "IDAT") compressed += chunk.data;
    std::string rows;
    EXPECT_TRUE(inflateAll(compressed, rows));
    return rows;
}

// Every row's filter byte is 0 (none) and the rows have the length of the width at that depth.
void expectUnfilteredRows(const std::string& rows, int width, int height, int bitDepth) {
    size_t rowBytes = (static_cast<size_t>(width) * bitDepth + 7) / 8 + 1;
    ASSERT_EQ(rows.size(), rowBytes * height);
    for (int y = 0; y < height; y++) ASSERT_EQ(rows[y * rowBytes], 0) << "filter of row " << y;
}

// Any PNG through cairo, as 0xRRGGBB by pixel.
std::vector<uint32_t> decodeRgb(const std::string& path, int& width, int& height) {
    std::vector<uint32_t> pixels;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << path;
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; data != nullptr && y < height; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; x++) pixels.push_back(row[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(surface);
    return pixels;
}

// A page of scattered dots, with ink in its four corners and in the last column (whose byte is
// only half used at 1836 dots a row).
FxPage scatteredPage() {
    FxPage page;
    page.clear();
    uint32_t seed = 12345;
    for (int y = 0; y < page.height; y++)
        for (int x = 0; x < page.width; x++) {
            seed = seed * 1103515245 + 12345;
            if ((seed >> 16) % 3 == 0) page.setInk(x, y);
        }
    page.setInk(0, 0);
    page.setInk(page.width - 1, 0);
    page.setInk(0, page.height - 1);
    page.setInk(page.width - 1, page.height - 1);
    for (int y = 0; y < page.height; y += 5) page.setInk(page.width - 1, y);
    return page;
}

// Writes the page in each of the program's page formats into dir, as "page" and the format's
// suffix; false when a writer fails.
bool writePage(const TempDir& dir, const FxPage& page, std::string& error) {
    for (const FxPageFormat& format : printoutPageFormats) {
        int fd = open(dir.file(std::string("page") + format.suffix).c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && format.write(page, fd, error);
        if (fd >= 0) close(fd);
        if (!ok) return false;
    }
    return true;
}

// The program's own CRC-32, which the chunks take in the browser build (it has no zlib): zlib's
// for any bytes, summed whole or from two parts.
TEST(PngCrcTest, TheProgramsOwnIsZlibsForAnyBytesWholeOrInParts) {
    std::vector<uint8_t> bytes(70000);
    uint32_t seed = 99;
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t length : {0u, 1u, 4u, 255u, 256u, 70000u}) {
        uint32_t ours = programCrc32(0, bytes.data(), length);
        EXPECT_EQ(ours, crc32(0L, bytes.data(), static_cast<uInt>(length))) << length;
        size_t split = length / 3;
        EXPECT_EQ(programCrc32(programCrc32(0, bytes.data(), split), bytes.data() + split,
                               length - split),
                  ours)
            << length;
    }
}

// An EGA colour from its number: bit 0 blue, bit 1 green, bit 2 red, each two thirds of full
// (0xAA), and bit 3 a third (0x55) added to all three; colour 6 is brown, its green a third.
uint32_t egaColourByDefinition(int n) {
    uint32_t intensity = (n & 8) != 0 ? 0x55 : 0x00;
    uint32_t red = ((n & 4) != 0 ? 0xAA : 0x00) + intensity;
    uint32_t green = ((n & 2) != 0 ? 0xAA : 0x00) + intensity;
    uint32_t blue = ((n & 1) != 0 ? 0xAA : 0x00) + intensity;
    if (n == 6) green = 0x55;
    return red << 16 | green << 8 | blue;
}

TEST(EgaPaletteTest, HoldsTheSixteenColoursOfTheirDefinition) {
    for (int n = 0; n < 16; n++)
        EXPECT_EQ(egaPalette[n], egaColourByDefinition(n)) << "colour " << n;
}

TEST(ShotPngTest, IsAFourBitPaletteOfTheEgaColoursThatDecodesToTheSameNumbers) {
    TempDir dir;
    // Every colour next to every other, in rows of odd and even lengths.
    struct Case {
        int width, height;
    };
    for (Case size : {Case{640, 350}, Case{7, 3}, Case{1, 1}}) {
        std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height);
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = static_cast<uint8_t>((i * 7 + i / 16) % 16);
        std::string path = dir.file("shot.png"), error;
        ASSERT_TRUE(writeColourPng(pixels.data(), size.width, size.height, path, error)) << error;

        std::vector<PngChunk> chunks = pngChunks(readFile(path));
        ASSERT_EQ(chunkTypes(chunks), "IHDR PLTE pHYs IDAT IEND");
        const std::string& header = chunks[0].data;
        EXPECT_EQ(pngBigEndian(header, 0), static_cast<uint32_t>(size.width));
        EXPECT_EQ(pngBigEndian(header, 4), static_cast<uint32_t>(size.height));
        EXPECT_EQ(header.substr(8), std::string("\x04\x03\x00\x00\x00", 5)); // 4 bits, palette
        ASSERT_EQ(chunks[1].data.size(), 48u);
        for (int n = 0; n < 16; n++)
            EXPECT_EQ(pngBigEndian(chunks[1].data, n * 3) >> 8, egaColourByDefinition(n))
                << "colour " << n;
        // The monitor's pixel: 35/48 as wide as tall, as an aspect ratio only.
        EXPECT_EQ(pngBigEndian(chunks[2].data, 0), 48u);
        EXPECT_EQ(pngBigEndian(chunks[2].data, 4), 35u);
        EXPECT_EQ(chunks[2].data[8], 0);
        expectUnfilteredRows(inflatedRows(chunks), size.width, size.height, 4);

        int width = 0, height = 0;
        std::vector<uint32_t> rgb = decodeRgb(path, width, height);
        ASSERT_EQ(width, size.width);
        ASSERT_EQ(height, size.height);
        for (size_t i = 0; i < pixels.size(); i++)
            ASSERT_EQ(rgb[i], egaColourByDefinition(pixels[i]))
                << size.width << "x" << size.height << " pixel " << i;
    }
}

TEST(ShotPngTest, ReadsBackThroughTheGoldenReaderAsTheSameColourNumbers) {
    TempDir dir;
    std::vector<uint8_t> pixels(640 * 350);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<uint8_t>((i / 3 + i / 640) % 16);
    std::string error;
    ASSERT_TRUE(writeColourPng(pixels.data(), 640, 350, dir.file("shot.png"), error)) << error;
    Picture picture = readShotPng(dir.file("shot.png"));
    EXPECT_EQ(picture.pixels, pixels);
}

class PageShotTest : public ProgramTest {};

// A shot of the displayed page is in the palette of the page's mode, mode 7's monochrome green
// in its PLTE, and reads back as the colour numbers the adapter drew.
TEST_F(PageShotTest, CarriesThePaletteOfThePagesMode) {
    struct Case {
        uint8_t mode;
        const uint32_t* palette;
    } cases[] = {{7, monochromePalette}, {3, egaPalette}, {16, egaPalette}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        biosSetVideoMode(c.mode);
        biosWriteCharAttr(0, 'K', 0x0F, 2); // bright
        biosSetCursorPosition(0, 1, 0);
        biosWriteCharAttr(0, 'V', 0x70, 2); // reverse in mode 7
        std::string path = dir.file("page.png"), error;
        ASSERT_TRUE(writePagePng(path, error)) << error;

        std::vector<PngChunk> chunks = pngChunks(readFile(path));
        ASSERT_EQ(chunkTypes(chunks), "IHDR PLTE pHYs IDAT IEND");
        ASSERT_EQ(chunks[1].data.size(), 48u);
        for (int n = 0; n < 16; n++)
            EXPECT_EQ(pngBigEndian(chunks[1].data, n * 3) >> 8, c.palette[n]) << "colour " << n;
        Picture picture = readShotPng(path);
        EXPECT_EQ(picture.palette, c.palette);
        std::vector<uint8_t> drawn(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
        pcRenderPage(0, drawn.data());
        EXPECT_EQ(picture.pixels, drawn);
    }
}

// Frames of noise, which compress to more than one chunk each: the first frame's rows in IDAT
// chunks, each later frame's in fdAT chunks that go on with the fcTL chunks' one sequence, and
// every frame inflates back to its colour numbers.
TEST(AnimatedPngTest, FramesOfManyChunksKeepOneSequenceAndTheirPixels) {
    TempDir dir;
    std::vector<std::vector<uint8_t>> frames(3, std::vector<uint8_t>(640 * 350));
    uint32_t seed = 777;
    for (std::vector<uint8_t>& frame : frames)
        for (uint8_t& pixel : frame) {
            seed = seed * 1103515245 + 12345;
            pixel = static_cast<uint8_t>((seed >> 16) % 16);
        }
    std::string path = dir.file("turn.png"), error;
    ASSERT_TRUE(writeAnimatedPng(frames, 640, 350, 640, 350, 100, path, error)) << error;

    std::vector<PngChunk> chunks = pngChunks(readFile(path));
    std::vector<std::string> streams;
    uint32_t sequence = 0;
    size_t dataChunks = 0;
    std::string types;
    for (const PngChunk& chunk : chunks) {
        if (types.empty() || types.substr(types.size() - 4) != chunk.type)
            types += (types.empty() ? "" : " ") + chunk.type;
        if (chunk.type == "fcTL") {
            EXPECT_EQ(pngBigEndian(chunk.data, 0), sequence++);
            streams.emplace_back();
        } else if (chunk.type == "IDAT" || chunk.type == "fdAT") {
            ++dataChunks;
            ASSERT_FALSE(streams.empty()) << chunk.type << " before any fcTL";
            bool numbered = chunk.type == "fdAT";
            if (numbered) {
                EXPECT_EQ(pngBigEndian(chunk.data, 0), sequence++);
            }
            streams.back() += chunk.data.substr(numbered ? 4 : 0);
        }
    }
    // Runs of one type as one: IHDR PLTE pHYs acTL, then each frame's control and its data.
    EXPECT_EQ(types, "IHDR PLTE pHYs acTL fcTL IDAT fcTL fdAT fcTL fdAT IEND");
    EXPECT_GE(dataChunks, 6u);
    EXPECT_EQ(pngBigEndian(chunks[3].data, 0), 3u); // frames
    ASSERT_EQ(streams.size(), frames.size());
    for (size_t index = 0; index < frames.size(); ++index) {
        std::string rows;
        ASSERT_TRUE(inflateAll(streams[index], rows)) << "frame " << index;
        expectUnfilteredRows(rows, 640, 350, 4);
        size_t differing = 0;
        for (size_t i = 0; i < frames[index].size(); ++i) {
            uint8_t pair = static_cast<uint8_t>(rows[(i / 640) * 321 + 1 + (i % 640) / 2]);
            differing += (i % 2 == 0 ? pair >> 4 : pair & 0x0F) != frames[index][i];
        }
        EXPECT_EQ(differing, 0u) << "frame " << index;
    }
    // Ordinary readers show the first frame.
    EXPECT_EQ(readShotPng(path).pixels, frames[0]);
}

// An animation without frames, or with frames of another size, is refused and leaves no file.
TEST(AnimatedPngTest, NoFrameOrFramesOfOtherSizesAreRefused) {
    TempDir dir;
    const std::vector<std::vector<std::vector<uint8_t>>> refused = {
        {},
        {std::vector<uint8_t>(640 * 350), std::vector<uint8_t>(640 * 349)},
    };
    for (const auto& frames : refused) {
        std::string error;
        EXPECT_FALSE(
            writeAnimatedPng(frames, 640, 350, 640, 350, 100, dir.file("turn.png"), error));
        EXPECT_EQ(error.rfind("cannot write " + dir.file("turn.png") + ": ", 0), 0u) << error;
        EXPECT_FALSE(fileExists(dir.file("turn.png")));
    }
}

TEST(PrintedPageTest, PngIsOneBitAt216DotsPerInchWithTheSameDots) {
    TempDir dir;
    FxPage page = scatteredPage();
    std::string error;
    ASSERT_TRUE(writePage(dir, page, error)) << error;

    std::vector<PngChunk> chunks = pngChunks(readFile(dir.file("page.png")));
    ASSERT_EQ(chunkTypes(chunks), "IHDR pHYs IDAT IEND");
    EXPECT_EQ(pngBigEndian(chunks[0].data, 0), 1836u);
    EXPECT_EQ(pngBigEndian(chunks[0].data, 4), 2376u);
    EXPECT_EQ(chunks[0].data.substr(8), std::string("\x01\x00\x00\x00\x00", 5)); // 1-bit grey
    // 216 dots per inch as dots per metre: the page opens at 8.5 x 11 inches.
    EXPECT_EQ(pngBigEndian(chunks[1].data, 0), 8504u);
    EXPECT_EQ(pngBigEndian(chunks[1].data, 4), 8504u);
    EXPECT_EQ(chunks[1].data[8], 1);
    expectUnfilteredRows(inflatedRows(chunks), page.width, page.height, 1);

    int width = 0, height = 0;
    std::vector<uint32_t> rgb = decodeRgb(dir.file("page.png"), width, height);
    ASSERT_EQ(width, page.width);
    ASSERT_EQ(height, page.height);
    for (size_t i = 0; i < rgb.size(); i++)
        ASSERT_EQ(rgb[i], page.inkAt(i % width, i / width) ? 0x000000u : 0xFFFFFFu)
            << "dot " << i % width << ", " << i / width;
}

TEST(PrintedPageTest, PdfIsOneLetterPageWithExactOffsetsAndTheSameBytesEachTime) {
    TempDir dir;
    FxPage page = scatteredPage();
    std::string error;
    ASSERT_TRUE(writePage(dir, page, error)) << error;
    std::string pdf = readFile(dir.file("page.pdf"));
    ASSERT_TRUE(writePage(dir, page, error)) << error;
    EXPECT_EQ(readFile(dir.file("page.pdf")), pdf) << "the same page gives the same file";

    EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/Interpolate false"), std::string::npos);
    // startxref gives the table's offset; each entry the offset of its object.
    size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    size_t xref = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    size_t count = std::stoul(pdf.substr(xref + 7));
    ASSERT_EQ(count, 6u);
    // The entries, 20 bytes each, follow the line "0 6"; entry 0 is the free list's head.
    size_t entries = pdf.find('\n', xref + 5) + 1;
    EXPECT_EQ(pdf.substr(entries, 20), "0000000000 65535 f \n");
    for (size_t object = 1; object < count; object++) {
        size_t entry = entries + object * 20;
        size_t offset = std::stoul(pdf.substr(entry, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(object).size() + 6,
                              std::to_string(object) + " 0 obj"),
                  0)
            << "object " << object;
    }
    // The page's picture in the PDF is the very image data of its PNG, byte for byte.
    std::string imageData;
    for (const PngChunk& chunk : pngChunks(readFile(dir.file("page.png"))))
        if (chunk.type == "IDAT") imageData += chunk.data;
    ASSERT_FALSE(imageData.empty());
    EXPECT_NE(pdf.find("stream\n" + imageData + "\nendstream"), std::string::npos);
}

// Pages written one after the other, each differing from the one before only in its last dot or
// in its size, each have their own dots in both files (the writers keep what they made for the
// page before).
TEST(PrintedPageTest, EachPageInTurnIsWrittenWithItsOwnDots) {
    TempDir dir;
    auto pageOf = [](int width, int height, bool lastDot) {
        FxPage page;
        page.width = width;
        page.height = height;
        page.clear();
        page.setInk(0, 0);
        if (lastDot) page.setInk(width - 1, height - 1);
        return page;
    };
    const FxPage pages[] = {pageOf(20, 10, false), pageOf(20, 10, true), pageOf(20, 10, false),
                            pageOf(10, 20, true), pageOf(20, 10, true)};
    for (size_t index = 0; index < std::size(pages); index++) {
        SCOPED_TRACE(index);
        const FxPage& page = pages[index];
        std::string error;
        ASSERT_TRUE(writePage(dir, page, error)) << error;
        std::vector<PngChunk> chunks = pngChunks(readFile(dir.file("page.png")));
        std::string rows = inflatedRows(chunks);
        const size_t rowBytes = page.rowBytes() + 1;
        ASSERT_EQ(rows.size(), rowBytes * page.height);
        for (int y = 0; y < page.height; y++)
            for (int x = 0; x < page.width; x++) {
                bool paper =
                    (static_cast<uint8_t>(rows[y * rowBytes + 1 + x / 8]) >> (7 - x % 8)) & 1;
                ASSERT_EQ(!paper, page.inkAt(x, y)) << "dot " << x << ", " << y;
            }
        std::string imageData;
        for (const PngChunk& chunk : chunks)
            if (chunk.type == "IDAT") imageData += chunk.data;
        std::string pdf = readFile(dir.file("page.pdf"));
        EXPECT_NE(pdf.find("stream\n" + imageData + "\nendstream"), std::string::npos);
        EXPECT_NE(pdf.find("/Width " + std::to_string(page.width) + " /Height " +
                           std::to_string(page.height)),
                  std::string::npos);
    }
}

// The page as a PDF renderer draws it at the printer's resolution gives back every dot.
TEST(PrintedPageTest, PdfRenderedAt216DotsPerInchGivesBackTheDots) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TempDir dir;
    FxPage page = scatteredPage();
    std::string error;
    ASSERT_TRUE(writePage(dir, page, error)) << error;
    std::string command =
        "pdftoppm -r 216 -mono '" + dir.file("page.pdf") + "' '" + dir.file("rendered") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string pbm = readFile(dir.file("rendered-1.pbm"));
    std::string header = "P4\n1836 2376\n";
    ASSERT_EQ(pbm.substr(0, header.size()), header);
    size_t rowBytes = (1836 + 7) / 8;
    ASSERT_EQ(pbm.size(), header.size() + rowBytes * 2376);
    int differing = 0;
    for (int y = 0; y < page.height; y++)
        for (int x = 0; x < page.width; x++) {
            bool black =
                (static_cast<uint8_t>(pbm[header.size() + y * rowBytes + x / 8]) >> (7 - x % 8)) &
                1;
            differing += black != page.inkAt(x, y);
        }
    EXPECT_EQ(differing, 0);
}

// The tests' own reader, which the golden comparisons go through, reads every committed golden
// (8-bit RGB, every filter type) and the program's own files exactly as cairo's reader does.
TEST(PictureFilesTest, TheTestsReaderAgreesWithCairo) {
    TempDir dir;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(KALVO_SOURCE_DIR) / "tests" / "golden"))
        if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    ASSERT_GT(paths.size(), 5u);
    std::vector<uint8_t> pixels(7 * 3);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i % 16);
    std::string error;
    ASSERT_TRUE(writeColourPng(pixels.data(), 7, 3, dir.file("small.png"), error)) << error;
    paths.push_back(dir.file("small.png"));
    ASSERT_TRUE(writePage(dir, scatteredPage(), error)) << error;
    paths.push_back(dir.file("page.png"));
    // Gradients with noise, all 256 levels of each channel, which make cairo's writer use every
    // filter type in ways the 16 colours never do.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 97, 64);
    unsigned char* data = cairo_image_surface_get_data(surface);
    uint32_t seed = 7;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 97; x++) {
            seed = seed * 1103515245 + 12345;
            uint32_t noise = (seed >> 16) % 24;
            reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] =
                ((x * 5 + noise) & 0xFF) << 16 | ((y * 7 + noise) & 0xFF) << 8 | ((x * y) & 0xFF);
        }
    cairo_surface_mark_dirty(surface);
    ASSERT_EQ(cairo_surface_write_to_png(surface, dir.file("gradient.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    paths.push_back(dir.file("gradient.png"));
    for (const std::string& path : paths) {
        PngPixels ours;
        ASSERT_TRUE(readPngFile(path, ours, error)) << error;
        int width = 0, height = 0;
        std::vector<uint32_t> theirs = decodeRgb(path, width, height);
        ASSERT_EQ(ours.width, width) << path;
        ASSERT_EQ(ours.height, height) << path;
        size_t differing = 0;
        for (size_t i = 0; i < theirs.size(); i++)
            differing += (ours.argb[i] & 0xFFFFFF) != theirs[i] || (ours.argb[i] >> 24) != 0xFF;
        EXPECT_EQ(differing, 0u) << path;
    }
}

TEST(PictureFilesTest, AFileThatCannotBeWrittenGivesTheReason) {
    TempDir dir;
    writeFile(dir, "read-only", "");
    int fd = open(dir.file("read-only").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> pixels(640 * 350, 1);
    std::string error;
    EXPECT_FALSE(writeColourPngToFile(pixels.data(), 640, 350, fd, error));
    EXPECT_NE(error.find("Bad file descriptor"), std::string::npos) << error;

    // Each page format on its own (the printer names the file the reason is about).
    FxPage page = scatteredPage();
    for (const FxPageFormat& format : printoutPageFormats) {
        error.clear();
        EXPECT_FALSE(format.write(page, fd, error)) << format.suffix;
        EXPECT_EQ(error, "Bad file descriptor") << format.suffix;
    }
    close(fd);
}

} // namespace
