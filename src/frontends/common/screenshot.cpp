// Shots of the displayed page: the picture as a 4-bit PNG in the EGA palette, the cells as UTF-8
// text.
// Both come from the adapter's own state (pcRenderPage, pcCellChar), so a shot shows exactly what
// every front-end shows.
#include "frontends/common/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontends/common/cp437.h"
#include "frontends/common/png.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

// A pixel of the 640x350 screen on the monitor's 4:3 picture is 35/48 as wide as it is tall
// (4/3 * 350 / 640): as pixels per unit, 48 across and 35 down.
const uint32_t SCREEN_PIXELS_ACROSS = 48;
const uint32_t SCREEN_PIXELS_DOWN = 35;

void packColourRow(const uint8_t* pixels, int width, int y, uint8_t* __restrict out) {
    const uint8_t* __restrict in = pixels + static_cast<size_t>(y) * width;
    // One pass over the pairs, which the compiler does many at a time.
    int pairs = width / 2;
    for (int i = 0; i < pairs; i++)
        out[i] = static_cast<uint8_t>((in[2 * i] & 0x0F) << 4 | (in[2 * i + 1] & 0x0F));
    if (width % 2 != 0) out[pairs] = static_cast<uint8_t>((in[width - 1] & 0x0F) << 4);
}

bool writeColourPngToFile(const uint8_t* pixels, int width, int height, int fd,
                          std::string& error) {
    PngFormat format;
    format.bitDepth = 4;
    format.palette.assign(egaPalette, egaPalette + 16);
    format.physX = SCREEN_PIXELS_ACROSS;
    format.physY = SCREEN_PIXELS_DOWN;
    format.physUnit = 0;
    auto packRow = [&](int y, uint8_t* out) { packColourRow(pixels, width, y, out); };
    return writePng(fd, width, height, format, packRow, error);
}

bool writeColourPng(const uint8_t* pixels, int width, int height, const std::string& path,
                    std::string& error) {
    return writeNamedOutput(
        path,
        [&](int fd, std::string& writeError) {
            if (writeColourPngToFile(pixels, width, height, fd, writeError)) return true;
            writeError = "cannot write " + path + ": " + writeError;
            return false;
        },
        error);
}

bool writePagePng(const std::string& path, std::string& error) {
    uint8_t page = pcDisplayedPage();
    // A graphics page is written from the adapter's memory itself.
    if (const uint8_t* pixels = pcGraphicsPagePixels(page))
        return writeColourPng(pixels, PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, path, error);
    std::vector<uint8_t> pixels(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
    pcRenderPage(page, pixels.data());
    return writeColourPng(pixels.data(), PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, path, error);
}

std::string pageText(uint8_t page) {
    std::string text;
    text.reserve(PC_TEXT_ROWS * (PC_TEXT_COLUMNS * 3 + 1));
    for (int row = 0; row < PC_TEXT_ROWS; row++) {
        for (int column = 0; column < PC_TEXT_COLUMNS; column++)
            appendCp437Utf8(text, pcCellChar(page, row, column));
        text += '\n';
    }
    return text;
}

bool writeShot(const char* name) {
    uint8_t page = pcDisplayedPage();
    std::string error;
    bool pictureWritten = writePagePng(std::string(name) + ".png", error);
    if (!pictureWritten) std::fprintf(stderr, "kalvo: shot: %s\n", error.c_str());
    bool textWritten = writeNamedOutput(std::string(name) + ".txt", pageText(page), error);
    if (!textWritten) std::fprintf(stderr, "kalvo: shot: %s\n", error.c_str());
    return pictureWritten && textWritten;
}
