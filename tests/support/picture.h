// Reading a run's shots back: NAME.png as the 640x350 colour numbers of its palette (the EGA's,
// or mode 7's monochrome monitor), NAME.txt as its 25 lines, and the comparison of a picture with a
// committed golden picture.
//
//   Picture chart = readShotPng(dir.file("chart.png"));
//   EXPECT_EQ(chart.at(320, 100), 4);
//   expectMatchesGolden(chart, "sales_first_drawing");   // tests/golden/sales_first_drawing.png
//   std::vector<std::string> lines = readShotText(dir.file("chart.txt"));
//   EXPECT_EQ(textColumns(lines[24], 0, 10), "Command...");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/video.h"

struct Picture {
    int width = 0;
    int height = 0;
    // Colour numbers 0-15, row by row.
    std::vector<uint8_t> pixels;
    // The palette the picture's colours were found in: egaPalette, or monochromePalette (whose
    // colours read back as 0, 7 and 15, the numbers the adapter draws mode 7 in).
    const uint32_t* palette = nullptr;
    // The colour number at (x, y); 0xFF outside the picture (or for a picture that failed to
    // load), which no test expects.
    uint8_t at(int x, int y) const;
    // How many pixels have this colour.
    int count(uint8_t colour) const;
};

// Reads a shot PNG: every pixel must be exactly one of the colours of one palette (the EGA's, or
// else mode 7's) and the picture width x height (the screen's 640x350 unless told); otherwise the
// test fails (and a picture of 0x0 is returned when it cannot be read).
Picture readShotPng(const std::string& path, int width = PC_PIXEL_WIDTH,
                    int height = PC_PIXEL_HEIGHT);
// Reads a shot's text: the test fails unless it is 25 lines of 80 UTF-8 characters each.
std::vector<std::string> readShotText(const std::string& path);
// Characters column .. column + count - 1 of a line of UTF-8 text (by characters, not bytes).
std::string textColumns(const std::string& line, int column, int count);
// The colour number a colour shows in palette: for a palette that gives one colour to several
// numbers (mode 7's), the highest of them, so that mode 7's colours read back as 0, 7 and 15.
// 0xFF for a colour that is none of the palette's.
uint8_t colourNumberIn(const uint32_t* palette, uint32_t rgb);

// Compares a picture pixel for pixel with KALVO_SOURCE_DIR/tests/golden/<goldenName>.png. When
// that file is missing it is written from the picture and the test fails: look at it, then commit
// it. On a mismatch the message gives the count, the box and the first differing pixels, and the
// picture is written beside the test's temporary files for a look.
void expectMatchesGolden(const Picture& picture, const std::string& goldenName);
