// The virtual display adapter: text modes 2, 3 and 7 (80x25 cells, eight pages, a character and an
// attribute per cell), graphics modes 15 and 16 (640x350 pixels, two pages, 16 colours, 8x14
// character cells), a cursor position per page and one cursor shape. The bios* calls mirror the
// video service the program was written for; the pc* calls are for front-ends and tests.
#pragma once

#include <cstdint>

#include "pc/machine.h"

constexpr int PC_TEXT_ROWS = 25;
constexpr int PC_TEXT_COLUMNS = 80;
constexpr int PC_TEXT_PAGES = 8;
constexpr int PC_GRAPHICS_PAGES = 2;
constexpr int PC_PIXEL_WIDTH = 640;
constexpr int PC_PIXEL_HEIGHT = 350;
constexpr int PC_CELL_WIDTH = 8;
constexpr int PC_CELL_HEIGHT = 14;

// Sets mode 2, 3, 7 (text), 15 or 16 (graphics): every page is cleared (text cells to blank on
// 0x07, pixels to colour 0), page 0 is shown, every cursor goes to (0, 0) and the cursor shape to
// the mode's default (6-7; 11-12 in mode 7). Any other mode number is ignored.
void biosSetVideoMode(uint8_t mode);
// Cursor shape: scan lines startLine..endLine of the cell; bit 5 of startLine hides the cursor.
void biosSetCursorShape(uint8_t startLine, uint8_t endLine);
// Cursor position of a page. A page the mode does not have is ignored.
void biosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column);
void biosGetCursorPosition(uint8_t page, uint8_t* row, uint8_t* column);
// Shows a page. A page the mode does not have is ignored.
void biosSelectPage(uint8_t page);
// Scrolls the window up by lines rows on the displayed page (0 blanks the whole window). The new
// rows are blanks of attr in text modes, and pixels of colour attr in graphics modes.
void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right);
// Writes ch count times from the page's cursor, which does not move. In text modes the run goes on
// in page memory past column 79 into the next rows and is clipped at the end of the page; in
// graphics modes it is clipped at the end of the row. In graphics modes the glyph is drawn in
// colour attr and the rest of its cell in colour 0; with bit 7 set the glyph is exclusive-ored in
// and the rest of the cell is left as it is.
void biosWriteCharAttr(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count);
// As biosWriteCharAttr, but text modes keep each cell's attribute and graphics modes use the
// attribute of the last biosWriteCharAttr.
void biosWriteChar(uint8_t page, uint8_t ch, uint16_t count);
// Graphics modes only: pixel (x, y) of page in colour (bit 7 set: exclusive-or with the pixel).
// Pixels outside 640x350 are dropped; in text modes nothing happens. Lets the front-end poll.
// Inline (below): the program calls it for every pixel it draws.
inline void biosWritePixel(uint8_t page, uint16_t x, uint16_t y, uint8_t colour);
uint8_t biosReadPixel(uint8_t page, uint16_t x, uint16_t y);
// Teletype output on the displayed page at its cursor: CR, LF, backspace and bell are controls
// (bell is ignored); other characters are written and the cursor advances, wrapping at column 80;
// below row 24 the page scrolls up one row. Text modes keep the attributes of the cells written;
// the scrolled-in row gets the attribute of the cell at the cursor. Graphics modes draw in the
// attribute of the last biosWriteCharAttr and scroll in colour 0.
void biosTeletype(uint8_t ch);
// Current mode, columns (80) and displayed page.
void biosGetVideoMode(uint8_t* mode, uint8_t* columns, uint8_t* page);

// What the adapter holds, for the front-ends and the tests.
uint8_t pcVideoMode();
uint8_t pcDisplayedPage();
bool pcGraphicsMode(); // modes 15 and 16
int pcPageCount();     // 8 in text modes, 2 in graphics modes
// Text modes: the character and attribute of a cell of a page. In graphics modes: the character
// last written into the cell (0 after a mode set or a clearing scroll) and that write's attribute.
uint8_t pcCellChar(uint8_t page, int row, int column);
uint8_t pcCellAttr(uint8_t page, int row, int column);
uint8_t pcPixel(uint8_t page, int x, int y);
void pcCursorPosition(uint8_t page, int* row, int* column);
void pcCursorShape(uint8_t* startLine, uint8_t* endLine);
bool pcCursorHidden();
// The picture a monitor would show for a page: 640x350 colour numbers (0-15), row by row. Text
// modes are drawn with the 8x14 font, foreground the attribute's low four bits, background bits
// 4-6 (bit 7 is the blink bit and is not drawn); mode 7 shows 0x07-style attributes as grey on
// black, bright ones in 15, 0x70 as reverse, and no colour. No cursor is drawn.
void pcRenderPage(uint8_t page, uint8_t* pixels);
// How mode 7 draws a cell of attribute attr: the colour numbers of its glyph and of the rest of
// the cell (0, 7 or 15), and whether its bottom scan line is drawn as an underline.
bool pcMonochromeColours(uint8_t attr, uint8_t* fg, uint8_t* bg);
// In graphics modes, the same colour numbers as the adapter holds them, without a copy (valid until
// the next video call); nullptr in text modes and for a page the mode does not have.
const uint8_t* pcGraphicsPagePixels(uint8_t page);
// Counts every change to any page, the displayed page or the cursor, so that a front-end can tell
// whether it must draw again.
uint64_t pcVideoChanges();

// Start state: the mode the machine was left in before the program ran, and the displayed page.
void pcVideoReset(uint8_t startMode, uint8_t startPage);

// The write-pixel service's fast way, inline. The adapter's own state: the pixels of each graphics
// page that the service has written to since the last mode set, else nullptr (a text mode, or a
// page not yet written: that write goes the whole way, biosWritePixelFirst, which marks the page
// written, so that a page never written is never cleared), with an entry for every page number
// a caller can pass (nullptr past the graphics pages), so that the fast way needs no bounds
// test; the change count of pcVideoChanges, less the writes the fast way has made since it last
// polled. Those are counted down in pcPixelWritesLeft, one count for a pixel's change and for its
// poll: every PC_PIXEL_WRITES_PER_POLL writes the fast way takes the whole poll,
// biosWritePixelPoll, which also adds the writes to the count and acts on a recorded signal (so a
// drawing stops within a few microseconds of one, without a look at the signal at every pixel).
constexpr int PC_PAGE_NUMBERS = 256;
constexpr unsigned PC_PIXEL_WRITES_PER_POLL = 4096;
extern uint8_t* pcPixelsOfWrittenPage[PC_PAGE_NUMBERS];
extern uint64_t pcVideoChangeCount;
extern unsigned pcPixelWritesLeft;
void biosWritePixelFirst(uint8_t page, uint16_t x, uint16_t y, uint8_t colour);
void biosWritePixelPoll();

// The write-pixel service for a run of writes from one caller, such as a drawing's loop: the same
// service, write for write, with the fast way's state (the page's pixels, the writes left before
// the next poll) held by the caller, where it can stay in registers. In the adapter's variables
// it would be read and written again at every pixel, since a byte store may change any memory.
// The run takes the state when made and gives it back when it ends; in between only its writes
// may use the service, and a write that leaves the fast way (a page's first write, a poll) gives
// the state back before and takes it again after.
class PcPixelRun {
  public:
    explicit PcPixelRun(uint8_t page) : page_(page) { take(); }
    ~PcPixelRun() { give(); }
    PcPixelRun(const PcPixelRun&) = delete;
    PcPixelRun& operator=(const PcPixelRun&) = delete;

    void write(uint16_t x, uint16_t y, uint8_t colour) {
        if (pixels_ == nullptr) {
            give();
            biosWritePixelFirst(page_, x, y, colour);
            take();
            return;
        }
        if (x < PC_PIXEL_WIDTH && y < PC_PIXEL_HEIGHT) {
            // Unsigned, so that the offset needs no widening of a sign.
            uint8_t* pixel = pixels_ + (static_cast<uint32_t>(y) * PC_PIXEL_WIDTH + x);
            uint8_t value = colour & 0x0F;
            *pixel = (colour & 0x80) ? static_cast<uint8_t>(*pixel ^ value) : value;
        } else {
            // A write off the page changes nothing, though the count below takes it as a change.
            --pcVideoChangeCount;
        }
        if (--left_ == 0) {
            give();
            biosWritePixelPoll();
            take();
        }
    }

  private:
    void take() {
        pixels_ = pcPixelsOfWrittenPage[page_];
        left_ = pcPixelWritesLeft;
    }
    void give() const { pcPixelWritesLeft = left_; }

    uint8_t page_;
    uint8_t* pixels_;
    unsigned left_;
};

inline void biosWritePixel(uint8_t page, uint16_t x, uint16_t y, uint8_t colour) {
    PcPixelRun(page).write(x, y, colour);
}
