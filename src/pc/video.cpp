// The virtual display adapter: the memory of the text and graphics pages, the cursors and the
// cursor shape, and the video service calls the program makes on them. Every change is counted so
// that a front-end knows when to draw again; the long drawing calls let the front-end poll.
#include "pc/video.h"

#include <cstring>

#include "pc/font8x14.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

constexpr int CELLS = PC_TEXT_ROWS * PC_TEXT_COLUMNS;
constexpr int PIXELS = PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT;

struct Cursor {
    uint8_t row;
    uint8_t column;
};

uint8_t mode = 3;
uint8_t displayedPage = 0;
// Text modes: the character and attribute of every cell of eight pages. Graphics modes use the
// first two pages to remember the character and attribute each cell last got.
uint8_t cellChars[PC_TEXT_PAGES][CELLS];
uint8_t cellAttrs[PC_TEXT_PAGES][CELLS];
// Graphics modes: the colour number of every pixel of two pages. Memory the system gives zeroed
// and that nothing has written yet costs nothing, so a page is cleared only once written to: a
// run that never leaves text modes (or --version) never touches these 448,000 bytes, and one
// that draws on page 0 alone never touches page 1.
alignas(4096) uint8_t pixels[PC_GRAPHICS_PAGES][PIXELS];
bool pixelsWritten[PC_GRAPHICS_PAGES];

// A page about to be written: the first write after a mode set asks the system for all of its
// memory at once (a drawing reaches most of it), rather than a page fault at a time.
void markWritten(uint8_t page) {
    if (pixelsWritten[page]) return;
    pixelsWritten[page] = true;
    pcMapAhead(pixels[page], PIXELS);
}
Cursor cursors[PC_TEXT_PAGES];
uint8_t cursorStart = 6;
uint8_t cursorEnd = 7;
// A character-only write in graphics takes its colour from the attribute the last
// character-and-attribute write was given, as the BIOS finds it still in its register.
uint8_t lastAttr = 0x07;

bool validMode(uint8_t m) {
    return m == 2 || m == 3 || m == 7 || m == 15 || m == 16;
}

bool graphics() {
    return mode == 15 || mode == 16;
}

int pageCount() {
    return graphics() ? PC_GRAPHICS_PAGES : PC_TEXT_PAGES;
}

bool validPage(uint8_t page) {
    return page < pageCount();
}

// One character cell of a graphics page: the glyph in the attribute's colour, the rest in colour
// 0. With bit 7 set the glyph is exclusive-ored in and the rest is left as it is (xor with 0).
void drawGraphicsCell(uint8_t page, int row, int column, uint8_t ch, uint8_t attr) {
    uint8_t colour = attr & 0x0F;
    bool exclusive = (attr & 0x80) != 0;
    markWritten(page);
    const uint8_t* glyph = font8x14[ch];
    for (int line = 0; line < PC_CELL_HEIGHT; ++line) {
        uint8_t* out =
            &pixels[page][(row * PC_CELL_HEIGHT + line) * PC_PIXEL_WIDTH + column * PC_CELL_WIDTH];
        uint8_t bits = glyph[line];
        for (int x = 0; x < PC_CELL_WIDTH; ++x) {
            bool on = (bits & (0x80 >> x)) != 0;
            if (exclusive) {
                if (on) out[x] ^= colour;
            } else {
                out[x] = on ? colour : 0;
            }
        }
    }
    cellChars[page][row * PC_TEXT_COLUMNS + column] = ch;
    cellAttrs[page][row * PC_TEXT_COLUMNS + column] = attr;
}

void clearAllPages() {
    std::memset(cellChars, graphics() ? 0 : ' ', sizeof cellChars);
    std::memset(cellAttrs, graphics() ? 0 : 0x07, sizeof cellAttrs);
    for (int page = 0; page < PC_GRAPHICS_PAGES; ++page) {
        pcPixelsOfWrittenPage[page] = nullptr;
        if (!pixelsWritten[page]) continue;
        std::memset(pixels[page], 0, PIXELS);
        pixelsWritten[page] = false;
    }
}

void setDefaultCursorShape() {
    if (mode == 7) {
        cursorStart = 11;
        cursorEnd = 12;
    } else {
        cursorStart = 6;
        cursorEnd = 7;
    }
}

// Writes a run of count characters from the page's cursor. attr < 0 keeps the attributes of text
// cells and takes the last attribute in graphics.
void writeRun(uint8_t page, uint8_t ch, int attr, uint16_t count) {
    if (!validPage(page)) return;
    const Cursor& cursor = cursors[page];
    if (graphics()) {
        if (cursor.row >= PC_TEXT_ROWS) return;
        uint8_t useAttr = attr < 0 ? lastAttr : static_cast<uint8_t>(attr);
        for (int column = cursor.column; column < PC_TEXT_COLUMNS && column < cursor.column + count;
             ++column) {
            drawGraphicsCell(page, cursor.row, column, ch, useAttr);
            pcPoll();
        }
    } else {
        // The run continues in page memory past column 79, as the BIOS places it.
        int start = cursor.row * PC_TEXT_COLUMNS + cursor.column;
        for (int offset = start; offset < CELLS && offset < start + count; ++offset) {
            cellChars[page][offset] = ch;
            if (attr >= 0) cellAttrs[page][offset] = static_cast<uint8_t>(attr);
        }
        pcPoll();
    }
    ++pcVideoChangeCount;
}

// Scrolls a window of a page up. lines 0 (or at least the window's height) blanks it.
void scrollUp(uint8_t page, int lines, uint8_t attr, int top, int left, int bottom, int right) {
    if (bottom > PC_TEXT_ROWS - 1) bottom = PC_TEXT_ROWS - 1;
    if (right > PC_TEXT_COLUMNS - 1) right = PC_TEXT_COLUMNS - 1;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    int width = right - left + 1;
    for (int row = top; row <= bottom; ++row) {
        int from = row + lines;
        bool blank = from > bottom;
        int to = row * PC_TEXT_COLUMNS + left;
        int source = from * PC_TEXT_COLUMNS + left;
        if (graphics()) {
            markWritten(page);
            for (int line = 0; line < PC_CELL_HEIGHT; ++line) {
                uint8_t* out = &pixels[page][(row * PC_CELL_HEIGHT + line) * PC_PIXEL_WIDTH +
                                             left * PC_CELL_WIDTH];
                if (blank) {
                    std::memset(out, attr & 0x0F, width * PC_CELL_WIDTH);
                } else {
                    const uint8_t* in =
                        &pixels[page][(from * PC_CELL_HEIGHT + line) * PC_PIXEL_WIDTH +
                                      left * PC_CELL_WIDTH];
                    std::memmove(out, in, width * PC_CELL_WIDTH);
                }
            }
        }
        if (blank) {
            std::memset(&cellChars[page][to], graphics() ? 0 : ' ', width);
            std::memset(&cellAttrs[page][to], graphics() ? 0 : attr, width);
        } else {
            std::memmove(&cellChars[page][to], &cellChars[page][source], width);
            std::memmove(&cellAttrs[page][to], &cellAttrs[page][source], width);
        }
    }
    ++pcVideoChangeCount;
}

} // namespace

void biosSetVideoMode(uint8_t newMode) {
    if (!validMode(newMode)) return;
    mode = newMode;
    clearAllPages();
    displayedPage = 0;
    std::memset(cursors, 0, sizeof cursors);
    setDefaultCursorShape();
    ++pcVideoChangeCount;
}

void biosSetCursorShape(uint8_t startLine, uint8_t endLine) {
    cursorStart = startLine;
    cursorEnd = endLine;
    ++pcVideoChangeCount;
}

void biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    if (!validPage(page)) return;
    cursors[page] = Cursor{row, column};
    ++pcVideoChangeCount;
}

void biosGetCursorPosition(uint8_t page, uint8_t* row, uint8_t* column) {
    Cursor cursor = validPage(page) ? cursors[page] : Cursor{0, 0};
    if (row != nullptr) *row = cursor.row;
    if (column != nullptr) *column = cursor.column;
}

void biosSelectPage(uint8_t page) {
    if (!validPage(page)) return;
    displayedPage = page;
    ++pcVideoChangeCount;
}

void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right) {
    scrollUp(displayedPage, lines, attr, top, left, bottom, right);
}

void biosWriteCharAttr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
    lastAttr = attr;
    writeRun(page, ch, attr, count);
}

void biosWriteChar(uint8_t page, uint8_t ch, uint16_t count) {
    writeRun(page, ch, -1, count);
}

uint8_t* pcPixelsOfWrittenPage[PC_PAGE_NUMBERS] = {};
uint64_t pcVideoChangeCount = 0;
unsigned pcPixelWritesLeft = PC_PIXEL_WRITES_PER_POLL;

// The pixel writes counted down so far, now in the change count, and the count started again.
static void countPixelWrites() {
    pcVideoChangeCount += PC_PIXEL_WRITES_PER_POLL - pcPixelWritesLeft;
    pcPixelWritesLeft = PC_PIXEL_WRITES_PER_POLL;
}

void biosWritePixelPoll() {
    countPixelWrites();
    // As many writes as the poll's own count between two looks at the clock: as when every write
    // polled, this poll looks.
    pcPollCallsLeft = 1;
    pcPoll();
}

void biosWritePixelFirst(uint8_t page, uint16_t x, uint16_t y, uint8_t colour) {
    if (!graphics() || !validPage(page)) return;
    // From now on the inline service writes into the page itself, until the next mode set.
    markWritten(page);
    pcPixelsOfWrittenPage[page] = pixels[page];
    biosWritePixel(page, x, y, colour);
}

uint8_t biosReadPixel(uint8_t page, uint16_t x, uint16_t y) {
    if (!graphics() || !validPage(page) || x >= PC_PIXEL_WIDTH || y >= PC_PIXEL_HEIGHT) return 0;
    return pixels[page][y * PC_PIXEL_WIDTH + x];
}

void biosTeletype(uint8_t ch) {
    Cursor& cursor = cursors[displayedPage];
    bool lineFeed = false;
    switch (ch) {
    case '\r':
        cursor.column = 0;
        break;
    case '\n':
        lineFeed = true;
        break;
    case 8:
        if (cursor.column > 0) --cursor.column;
        break;
    case 7:
        return;
    default:
        writeRun(displayedPage, ch, -1, 1);
        if (++cursor.column >= PC_TEXT_COLUMNS) {
            cursor.column = 0;
            lineFeed = true;
        }
        break;
    }
    if (lineFeed) {
        if (cursor.row >= PC_TEXT_ROWS - 1) {
            // The new bottom row takes the attribute of the cell the cursor stands on.
            uint8_t attr = 0;
            if (!graphics()) {
                int row = cursor.row < PC_TEXT_ROWS ? cursor.row : PC_TEXT_ROWS - 1;
                int column = cursor.column < PC_TEXT_COLUMNS ? cursor.column : 0;
                attr = cellAttrs[displayedPage][row * PC_TEXT_COLUMNS + column];
            }
            scrollUp(displayedPage, 1, attr, 0, 0, PC_TEXT_ROWS - 1, PC_TEXT_COLUMNS - 1);
            cursor.row = PC_TEXT_ROWS - 1;
        } else {
            ++cursor.row;
        }
    }
    ++pcVideoChangeCount;
}

void biosGetVideoMode(uint8_t* currentMode, uint8_t* columns, uint8_t* page) {
    if (currentMode != nullptr) *currentMode = mode;
    if (columns != nullptr) *columns = PC_TEXT_COLUMNS;
    if (page != nullptr) *page = displayedPage;
}

uint8_t pcVideoMode() {
    return mode;
}

uint8_t pcDisplayedPage() {
    return displayedPage;
}

bool pcGraphicsMode() {
    return graphics();
}

int pcPageCount() {
    return pageCount();
}

uint8_t pcCellChar(uint8_t page, int row, int column) {
    if (!validPage(page) || row < 0 || row >= PC_TEXT_ROWS || column < 0 ||
        column >= PC_TEXT_COLUMNS)
        return 0;
    return cellChars[page][row * PC_TEXT_COLUMNS + column];
}

uint8_t pcCellAttr(uint8_t page, int row, int column) {
    if (!validPage(page) || row < 0 || row >= PC_TEXT_ROWS || column < 0 ||
        column >= PC_TEXT_COLUMNS)
        return 0;
    return cellAttrs[page][row * PC_TEXT_COLUMNS + column];
}

uint8_t pcPixel(uint8_t page, int x, int y) {
    if (x < 0 || y < 0) return 0;
    return biosReadPixel(page, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void pcCursorPosition(uint8_t page, int* row, int* column) {
    uint8_t r, c;
    biosGetCursorPosition(page, &r, &c);
    if (row != nullptr) *row = r;
    if (column != nullptr) *column = c;
}

void pcCursorShape(uint8_t* startLine, uint8_t* endLine) {
    if (startLine != nullptr) *startLine = cursorStart;
    if (endLine != nullptr) *endLine = cursorEnd;
}

bool pcCursorHidden() {
    return (cursorStart & 0x20) != 0;
}

bool pcMonochromeColours(uint8_t attr, uint8_t* fg, uint8_t* bg) {
    // A monochrome monitor knows normal, bright, reverse, underline and nothing.
    uint8_t kind = attr & 0x77;
    if (kind == 0x70) {
        *fg = 0;
        *bg = 7;
        return false;
    }
    if (kind == 0x00) {
        *fg = 0;
        *bg = 0;
        return false;
    }
    *fg = (attr & 0x08) ? 15 : 7;
    *bg = 0;
    return (attr & 0x07) == 0x01;
}

void pcRenderPage(uint8_t page, uint8_t* out) {
    if (!validPage(page)) {
        std::memset(out, 0, PIXELS);
        return;
    }
    if (graphics()) {
        std::memcpy(out, pixels[page], PIXELS);
        return;
    }
    for (int row = 0; row < PC_TEXT_ROWS; ++row) {
        for (int column = 0; column < PC_TEXT_COLUMNS; ++column) {
            uint8_t ch = cellChars[page][row * PC_TEXT_COLUMNS + column];
            uint8_t attr = cellAttrs[page][row * PC_TEXT_COLUMNS + column];
            uint8_t fg = attr & 0x0F;
            uint8_t bg = (attr >> 4) & 0x07;
            bool underline = false;
            if (mode == 7) underline = pcMonochromeColours(attr, &fg, &bg);
            const uint8_t* glyph = font8x14[ch];
            for (int line = 0; line < PC_CELL_HEIGHT; ++line) {
                uint8_t bits = glyph[line];
                if (underline && line == PC_CELL_HEIGHT - 1) bits = 0xFF;
                uint8_t* dest =
                    out + (row * PC_CELL_HEIGHT + line) * PC_PIXEL_WIDTH + column * PC_CELL_WIDTH;
                for (int x = 0; x < PC_CELL_WIDTH; ++x) dest[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}

const uint8_t* pcGraphicsPagePixels(uint8_t page) {
    return graphics() && validPage(page) ? pixels[page] : nullptr;
}

uint64_t pcVideoChanges() {
    return pcVideoChangeCount + (PC_PIXEL_WRITES_PER_POLL - pcPixelWritesLeft);
}

void pcVideoReset(uint8_t startMode, uint8_t startPage) {
    countPixelWrites();
    biosSetVideoMode(validMode(startMode) ? startMode : 3);
    biosSelectPage(startPage);
    lastAttr = 0x07;
}
