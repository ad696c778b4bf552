// The shared fixture of the in-process tests: the one reset of the program, and reading the
// screen back from the video adapter.
#include "support/fixture.h"

#include "pc/video.h"
#include "shell/startup.h"
#include "support/typist.h"

// Text is read back cell by cell, and the row and page readers are built on that one cell reader,
// so a zero cell becomes a blank in each of them; a start resets the program before it installs
// the typist.
std::string cellsText(int page, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        uint8_t character = pcCellChar(static_cast<uint8_t>(page), row, column + i);
        text += character == 0 ? ' ' : static_cast<char>(character);
    }
    return text;
}

std::string rowText(int page, int row) {
    std::string text = cellsText(page, row, 0, PC_TEXT_COLUMNS);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the row reads as empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string screenText(int page) {
    std::string text;
    for (int row = 0; row < PC_TEXT_ROWS; ++row) text += rowText(page, row) + "\n";
    return text;
}

std::vector<uint8_t> pagePixels(int page) {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(PC_PIXEL_WIDTH) * PC_PIXEL_HEIGHT);
    // With y outside, pixel (x, y) lands at y * PC_PIXEL_WIDTH + x, the order in which Picture
    // keeps its pixels.
    for (int y = 0; y < PC_PIXEL_HEIGHT; ++y)
        for (int x = 0; x < PC_PIXEL_WIDTH; ++x)
            pixels.push_back(pcPixel(static_cast<uint8_t>(page), x, y));
    return pixels;
}

void ProgramTest::start(const PcStartState& state) {
    resetProgram(state);
    typing::resetTypist();
    pcSetFrontend(&typing::typist);
}

void ProgramTest::TearDown() {
    typing::resetTypist();
}
