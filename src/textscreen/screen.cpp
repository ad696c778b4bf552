// The text screen and keyboard layer over the machine's video and console services. The layer
// keeps no copy of the screen: the adapter's pages are the state.
#include "textscreen/screen.h"

#include <cstring>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"

// Drives the screen and keyboard through BIOS and DOS service calls, so the adapter itself holds
// what is on display. Text output pairs a cursor move with a write at the cursor, because the BIOS
// write leaves the cursor where it was. Functions without a page argument use currentPage, except
// clearScreen, which acts on the displayed page. Setting a page or mode here does not update
// currentPage or videoMode; callers such as initVideo assign those themselves.
int16_t currentPage = 0;
int16_t videoMode = 0;
char textBuffer[TEXT_BUFFER_SIZE];
char shortBuffer[SHORT_BUFFER_SIZE];
uint8_t boxChars[6];

// Both sets follow the index order of boxChars, which drawBox relies on: 0-3 corners, 4
// horizontal, 5 vertical.
static const uint8_t DOUBLE_BOX[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
static const uint8_t SINGLE_BOX[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};

void screenStartValues() {
    currentPage = 0;
    videoMode = 0;
    // boxChars has no initialiser, so until this copy or setBoxStyle runs, drawBox would write
    // character 0.
    std::memcpy(boxChars, DOUBLE_BOX, sizeof boxChars);
    std::memset(textBuffer, 0, sizeof textBuffer);
    std::memset(shortBuffer, 0, sizeof shortBuffer);
}

void quitProgram() {
    clearScreen(0x07);
    pcExit(0);
}

int16_t getKey() {
    int16_t key = dosReadKey();
    // An extended key arrives as two reads, 0 and then the scan code: Up gives 0 and 0x48, so 256
    // + 72 = 328, which is KEY_UP.
    if (key == 0) key = static_cast<int16_t>(256 + dosReadKey());
    return key;
}

void flushKeys() {
    while (dosKeyReady()) {
        // Dropping only the 0 would leave the scan code to be read as a character: 0x48 from Up
        // would pass for 'H'.
        if (dosReadKey() == 0) dosReadKey();
    }
}

int16_t getActivePage() {
    uint8_t mode, columns, page;
    biosGetVideoMode(&mode, &columns, &page);
    return page;
}

void setActivePage(int16_t page) {
    biosSelectPage(static_cast<uint8_t>(page));
}

int16_t getVideoMode() {
    uint8_t mode, columns, page;
    biosGetVideoMode(&mode, &columns, &page);
    return mode;
}

int16_t setVideoMode(int16_t mode) {
    if (mode != 2 && mode != 3 && mode != 7 && mode != 15 && mode != 16) return -1;
    biosSetVideoMode(static_cast<uint8_t>(mode));
    return 0;
}

void setCursor(int16_t page, int16_t row, int16_t column) {
    biosSetCursorPosition(static_cast<uint8_t>(page), static_cast<uint8_t>(row),
                          static_cast<uint8_t>(column));
}

void cursorOff() {
    // Bit 5 of the start line (0x20 + 6) is what hides the cursor.
    biosSetCursorShape(0x26, 0x07);
}

void cursorOn() {
    // Asks the adapter rather than videoMode, so the shape suits the mode really in force.
    int16_t mode = getVideoMode();
    if (mode == 2)
        biosSetCursorShape(6, 7);
    else if (mode == 1 || mode == 3 || mode == 7)
        biosSetCursorShape(11, 12);
}

void repeatChar(int16_t page, int16_t row, int16_t column, int16_t character, int16_t count) {
    setCursor(page, row, column);
    biosWriteChar(static_cast<uint8_t>(page), static_cast<uint8_t>(character),
                  static_cast<uint16_t>(count));
    // A run that fills the row, such as 80 cells from column 0, leaves the cursor at column 80,
    // past the last cell.
    setCursor(page, row, static_cast<int16_t>(column + count));
}

void repeatCharAttrOn(int16_t page, int16_t row, int16_t column, int16_t character, int16_t count,
                      int16_t attribute) {
    setCursor(page, row, column);
    biosWriteCharAttr(static_cast<uint8_t>(page), static_cast<uint8_t>(character),
                      static_cast<uint8_t>(attribute), static_cast<uint16_t>(count));
    setCursor(page, row, static_cast<int16_t>(column + count));
}

void repeatCharAttr(int16_t row, int16_t column, int16_t character, int16_t count,
                    int16_t attribute) {
    repeatCharAttrOn(currentPage, row, column, character, count, attribute);
}

void writeText(int16_t page, int16_t row, int16_t column, const char* text) {
    setCursor(page, row, column);
    // The row never changes and nothing wraps, so the caller must keep the text within the row.
    for (const char* c = text; *c != '\0'; ++c) {
        biosWriteChar(static_cast<uint8_t>(page), static_cast<uint8_t>(*c), 1);
        ++column;
        setCursor(page, row, column);
    }
}

void writeTextAttrOn(int16_t page, int16_t row, int16_t column, const char* text,
                     int16_t attribute) {
    setCursor(page, row, column);
    for (const char* c = text; *c != '\0'; ++c) {
        biosWriteCharAttr(static_cast<uint8_t>(page), static_cast<uint8_t>(*c),
                          static_cast<uint8_t>(attribute), 1);
        ++column;
        setCursor(page, row, column);
    }
}

void writeTextAttr(int16_t row, int16_t column, const char* text, int16_t attribute) {
    writeTextAttrOn(currentPage, row, column, text, attribute);
}

void clearScreen(int16_t attribute) {
    // A scroll count of 0 blanks the whole window.
    biosScrollUp(0, static_cast<uint8_t>(attribute), 0, 0, 24, 79);
}

int16_t centredColumn(const char* text) {
    int16_t length = static_cast<int16_t>(std::strlen(text));
    // 16 characters give column 32; from 82 characters on the result is negative.
    return static_cast<int16_t>((80 - length) / 2);
}

void showCentred(int16_t row, const char* text) {
    // Removes a longer message left on the row; column 79 is not touched.
    repeatChar(currentPage, row, 0, ' ', 79);
    writeText(currentPage, row, centredColumn(text), text);
}

void setBoxStyle(int16_t style) {
    std::memcpy(boxChars, style == 1 ? SINGLE_BOX : DOUBLE_BOX, sizeof boxChars);
}

int16_t drawBox(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    int16_t width = static_cast<int16_t>(right - left);
    // Width is tested first, so a frame wrong both ways returns -1.
    if (width < 1) return -1;
    int16_t height = static_cast<int16_t>(bottom - top);
    if (height < 1) return -2;
    // The horizontal runs reach column right, which the corner then overwrites.
    repeatChar(page, top, static_cast<int16_t>(left + 1), boxChars[4], width);
    repeatChar(page, top, left, boxChars[0], 1);
    repeatChar(page, top, right, boxChars[1], 1);
    // Only the two side cells are written, so the interior keeps its contents; with bottom = top +
    // 1 the loop does not run.
    for (int16_t row = static_cast<int16_t>(top + 1); row < bottom; ++row) {
        repeatChar(page, row, left, boxChars[5], 1);
        repeatChar(page, row, right, boxChars[5], 1);
    }
    repeatChar(page, bottom, static_cast<int16_t>(left + 1), boxChars[4], width);
    repeatChar(page, bottom, left, boxChars[2], 1);
    repeatChar(page, bottom, right, boxChars[3], 1);
    return 0;
}
