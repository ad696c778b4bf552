// Decoding the shots for the tests: the PNG through the tests' own reader with every pixel matched
// exactly to a colour of one palette (a shot with any other colour, or colours of both, is a
// fault, not something to round),
// the text by UTF-8 characters, and the golden comparison.
#include "support/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontends/common/screenshot.h"
#include "pc/video.h"
#include "support/png_reader.h"

// Turns the pictures and text files of a run into values a test can compare, and reports what does
// not fit as test failures. Shots and golden pictures both pass through decodePng, which accepts a
// file only when a single palette explains every pixel, so the later steps compare small colour
// numbers and not RGB values. The text functions find characters by their first UTF-8 byte, which
// keeps columns right where a character takes several bytes. A reader that fails hands back an
// empty picture or blank lines, so that the test can go on to its other checks.
uint8_t Picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF;
    return pixels[static_cast<size_t>(y) * width + x];
}

int Picture::count(uint8_t colour) const {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

namespace {

// Reads any PNG into colour numbers of the first palette all of whose pixels it is in; false with
// a reason on failure.
bool decodePng(const std::string& path, Picture& picture, std::string& error) {
    PngPixels png;
    if (!readPngFile(path, png, error)) return false;
    Picture decoded;
    decoded.width = png.width;
    decoded.height = png.height;
    decoded.pixels.assign(png.argb.size(), 0);
    // The longest run of matching pixels under either palette. The error names the pixel that
    // ended it, as the palette that got furthest is the likelier one.
    size_t furthest = 0;
    // The EGA palette goes first, so a picture whose colours are all in both palettes is taken as
    // EGA. The second pass starts again at pixel 0 and overwrites what the first one stored.
    for (const uint32_t* palette : {egaPalette, monochromePalette}) {
        size_t i = 0;
        for (; i < png.argb.size(); i++) {
            uint32_t pixel = png.argb[i];
            uint8_t colour = colourNumberIn(palette, pixel & 0xFFFFFF);
            // A pixel must be fully opaque as well as in the palette. Leaving the loop here keeps
            // i below the pixel count, which is how the test after the loop tells a misfit.
            if ((pixel >> 24) != 0xFF || colour == 0xFF) break;
            decoded.pixels[i] = colour;
        }
        if (i == png.argb.size()) {
            decoded.palette = palette;
            picture = std::move(decoded);
            return true;
        }
        furthest = std::max(furthest, i);
    }
    std::ostringstream reason;
    // Both passes stopped early, so furthest is a valid index. With a width of 640, index 1930 is
    // reported as pixel (10, 3).
    reason << path << ": pixel (" << furthest % png.width << ", " << furthest / png.width << ") is "
           << std::hex << png.argb[furthest] << ", not a colour of the EGA palette nor of mode 7's";
    error = reason.str();
    return false;
}

// The number of UTF-8 characters in text (bytes that do not continue a sequence).
size_t utf8Length(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        // Continuation bytes have the top bits 10. The three bytes E2 94 80 of a line-drawing
        // character therefore count once, for E2.
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

} // namespace

uint8_t colourNumberIn(const uint32_t* palette, uint32_t rgb) {
    for (int n = 15; n >= 0; n--)
        if (palette[n] == rgb) return static_cast<uint8_t>(n);
    return 0xFF;
}

Picture readShotPng(const std::string& path, int width, int height) {
    Picture picture;
    std::string error;
    if (!decodePng(path, picture, error)) {
        ADD_FAILURE() << error;
        return Picture{};
    }
    // A picture of the wrong size fails the test but is still returned, so later checks add their
    // own messages.
    if (picture.width != width || picture.height != height)
        ADD_FAILURE() << path << " is " << picture.width << "x" << picture.height << ", not "
                      << width << "x" << height;
    return picture;
}

std::vector<std::string> readShotText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        // Blank lines in the full number let a caller index any screen row after the failure.
        return std::vector<std::string>(PC_TEXT_ROWS);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    EXPECT_EQ(lines.size(), static_cast<size_t>(PC_TEXT_ROWS)) << path;
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(utf8Length(lines[i]), static_cast<size_t>(PC_TEXT_COLUMNS))
            << path << " line " << i;
    // Short or long files have failed above; this only keeps the row count fixed for the caller.
    lines.resize(PC_TEXT_ROWS);
    return lines;
}

std::string textColumns(const std::string& line, int column, int count) {
    // Both ends start at the end of the line, so a column past the last character gives an empty
    // string and a count that runs over gives what is left.
    size_t begin = line.size();
    size_t end = line.size();
    int character = -1;
    for (size_t i = 0; i <= line.size(); i++) {
        // The end of the line counts as the start of one more character, which closes the last
        // real one. For column 1, count 1 of an 'a', a three-byte character and a 'b', begin is 1
        // and end is 4.
        bool startsCharacter =
            i == line.size() || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        if (!startsCharacter) continue;
        character++;
        if (character == column) begin = i;
        if (character == column + count) {
            end = i;
            break;
        }
    }
    return begin >= end ? std::string() : line.substr(begin, end - begin);
}

void expectMatchesGolden(const Picture& picture, const std::string& goldenName) {
    std::filesystem::path goldenPath =
        std::filesystem::path(KALVO_SOURCE_DIR) / "tests" / "golden" / (goldenName + ".png");
    // Checked before the golden file is looked for, so that a shot that failed to load is never
    // written as a golden.
    if (picture.pixels.empty()) {
        ADD_FAILURE() << "no picture to compare with golden " << goldenName;
        return;
    }
    if (!std::filesystem::exists(goldenPath)) {
        std::error_code ignored;
        std::filesystem::create_directories(goldenPath.parent_path(), ignored);
        std::string error;
        if (writeColourPng(picture.pixels.data(), picture.width, picture.height,
                           goldenPath.string(), error))
            ADD_FAILURE() << "golden written; look at it, then commit it: " << goldenPath.string();
        else
            ADD_FAILURE() << "golden " << goldenName << " missing and not written: " << error;
        return;
    }
    Picture golden;
    std::string error;
    if (!decodePng(goldenPath.string(), golden, error)) {
        ADD_FAILURE() << error;
        return;
    }
    if (golden.width != picture.width || golden.height != picture.height) {
        ADD_FAILURE() << "golden " << goldenName << " is " << golden.width << "x" << golden.height
                      << ", the picture " << picture.width << "x" << picture.height;
        return;
    }
    int differing = 0;
    // The box starts inside out, so the first differing pixel sets all four sides.
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    std::ostringstream first;
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            if (picture.at(x, y) == golden.at(x, y)) continue;
            if (differing < 10)
                first << "\n  (" << x << ", " << y << "): " << int(picture.at(x, y)) << ", golden "
                      << int(golden.at(x, y));
            differing++;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (differing == 0) return;
    std::filesystem::path actualPath =
        std::filesystem::temp_directory_path() / "kalvo-golden-actual" / (goldenName + ".png");
    std::error_code ignored;
    std::filesystem::create_directories(actualPath.parent_path(), ignored);
    std::string actualNote;
    // A failure to write this copy only leaves the note out; the mismatch is reported either way.
    if (writeColourPng(picture.pixels.data(), picture.width, picture.height, actualPath.string(),
                       error))
        actualNote = "\nthis picture: " + actualPath.string();
    ADD_FAILURE() << differing << " pixels differ from golden " << goldenName << ", in the box ("
                  << left << ", " << top << ")-(" << right << ", " << bottom
                  << "); the first:" << first.str() << actualNote;
}
