// The virtual dot-matrix printer behind LPT1-LPT3: an interpreter of what a program sends to an
// FX-class printer (text, line spacing, paper feed, bit-image graphics) onto continuous 8.5 by 11
// inch paper, handing every finished page to the page formats' writers, and a sink that also keeps
// the raw bytes in a capture file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc/memory.h"
#include "pc/printer.h"

// A page as ink on paper, square pixels of 1/216 inch (the printer's paper feed step).
constexpr int FX_PAGE_DPI = 216;
constexpr int FX_PAGE_WIDTH = 1836;  // 8.5 inches
constexpr int FX_PAGE_HEIGHT = 2376; // 11 inches
// The print line starts this far in from the paper's left edge and is 8 inches long.
constexpr int FX_LEFT_MARGIN_PX = 54;
// Horizontal positions are kept in 1/240 inch: every graphics density and the 10 characters per
// inch of text are whole numbers of it.
constexpr int FX_UNITS_PER_INCH = 240;
constexpr int FX_LINE_UNITS = 8 * FX_UNITS_PER_INCH;

struct FxPage {
    int width = FX_PAGE_WIDTH;
    int height = FX_PAGE_HEIGHT;
    // One bit a pixel, row by row, rowBytes() bytes a row: the first pixel of a row in the high
    // bit of the row's first byte; 1 ink, 0 paper. The bits past a row's last pixel are 0.
    std::vector<uint8_t, PcMappedMemory<uint8_t>> ink;
    size_t rowBytes() const { return (static_cast<size_t>(width) + 7) / 8; }
    // The page all paper, at its width and height.
    void clear() { ink.assign(rowBytes() * static_cast<size_t>(height), 0); }
    const uint8_t* row(int y) const { return &ink[static_cast<size_t>(y) * rowBytes()]; }
    bool inkAt(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               (row(y)[x / 8] & (0x80 >> (x % 8))) != 0;
    }
    // Inks pixel (x, y) of the page, which must lie on it.
    void setInk(int x, int y) {
        ink[static_cast<size_t>(y) * rowBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
};

// How the dots are laid on the page. Exact: each dot fills its cell, its column's width by 1/216
// inch (a character's dot its 3/240 by 2/216 inch), so that the page is the printer's dot grid.
// Round: each dot is the round dot a pin leaves, FX_DOT_DIAMETER_PX across and centred on its
// cell, so that dots next to each other run together as the ink of a real printout does; a page
// pixel is inked when the dot covers at least half of it.
enum class FxDots { Exact, Round };
// A pin's dot: 1/72 inch across, the pitch of the pins in one pass.
constexpr double FX_DOT_DIAMETER_PX = FX_PAGE_DPI / 72.0;

// The page pixel column where horizontal position `units` (1/240 inch from the start of the line)
// begins.
int fxPixelColumn(int units);

// The printer's mechanism and command interpreter. Text is 10 characters per inch, drawn with the
// machine's 8x14 font scaled to 24/240 by 28/216 inch from the top of the line; lines are 1/6 inch
// apart until ESC 0, 1, 2, 3 n or A n changes it. ESC * m (and ESC K, L, Y, Z) print columns of 8
// pins 3/216 inch apart, 60, 120, 120, 240 or 80 columns per inch for modes 0-4; each dot covers
// its column's width and 1/216 inch. ESC J n feeds n/216 inch. CR returns the head, LF returns it
// and feeds a line, FF ends the page, ESC @ restores the settings. Other commands are consumed by
// their lengths and ignored. The paper is continuous: what lies below the bottom edge continues
// on the next page.
class FxInterpreter {
  public:
    // pageDone gets every page that has something printed on it, when it is ended.
    explicit FxInterpreter(std::function<void(const FxPage&)> pageDone,
                           FxDots dots = FxDots::Exact);
    void put(uint8_t byte);
    // The bytes of graphics data still to come for the ESC * (K, L, Y, Z) being read; 0 when the
    // next byte is not graphics data.
    long graphicsLeft() const { return state_ == State::Graphics ? dataLeft_ : 0; }
    // count bytes of graphics data, at most graphicsLeft(), taken as put takes them one by one.
    void putGraphics(const uint8_t* bytes, size_t count);
    // Ends the page in progress if something is printed on it (the end of the run).
    void finish();
    // Eyes for tests: the page in progress, the head's position in 1/240 inch from the start of
    // the line, the paper's position in 1/216 inch from the top of the page, the line spacing.
    const FxPage& currentPage() const { return page_; }
    int headUnits() const { return headUnits_; }
    int paperRow() const { return paperRow_; }
    int lineSpacing() const { return lineSpacing_; }
    int pagesDone() const { return pagesDone_; }
    // True when the next byte is read as text or a control code (a form feed there ends the
    // page), not as a command's parameter or graphics data.
    bool readingText() const { return state_ == State::Text; }

  private:
    enum class State { Text, Escape, Parameters, Graphics, SkipData, SkipToNul };
    // A byte read in any state but Graphics.
    [[gnu::noinline]] void putOther(uint8_t byte);
    void control(uint8_t byte);
    void command(uint8_t code, const uint8_t* parameters);
    void printCharacter(uint8_t byte);
    void printColumn(uint8_t pins);
    void printExactColumns(const uint8_t* columns, size_t count);
    void feed(int rows);
    void endPage();
    void inkRect(int x0, int x1, int y0, int y1);
    // One dot whose cell is x0 to x1, y0 to y1, in the interpreter's way of laying dots.
    void inkDot(int x0, int x1, int y0, int y1);

    std::function<void(const FxPage&)> pageDone_;
    FxDots dots_;
    // The page being printed, with room below its bottom edge for what runs onto the next one.
    FxPage page_;
    std::vector<uint8_t> overflow_;
    bool pageBegun_ = false;
    int pagesDone_ = 0;
    int headUnits_ = 0;
    int paperRow_ = 0;
    int lineSpacing_ = 36;
    State state_ = State::Text;
    uint8_t command_ = 0;
    uint8_t parameters_[4] = {};
    int parameterCount_ = 0;
    int parametersNeeded_ = 0;
    long dataLeft_ = 0;
    int columnUnits_ = 0;
};

// A file format the printed pages are kept in: every page is written once in each format the
// machine was given, all its files under one number ("kalvo-print-001" and the format's suffix).
struct FxPageFormat {
    // The end of the file's name, with its dot (".png").
    const char* suffix;
    // What a message calls the file ("the page's PNG").
    const char* shownName;
    // Writes the whole page into fd, an open empty file, which the printer then names. False with
    // a one-line reason (the system's words), which the printer puts after shownName.
    bool (*write)(const FxPage& page, int fd, std::string& error);
};
// The front-end side gives the formats (the machine has no picture formats of its own), a table
// that lasts as long as the program. Without any the virtual printer keeps only its capture file.
void fxSetPageFormats(std::span<const FxPageFormat> formats);
// Page numbers from 001 again; the formats stay (they are configuration, given once at start).
// Part of pcReset.
void fxPrinterReset();
// Back to no page format and page numbers from 001.
void fxPrinterStartValues();

// The virtual printer sink for a port: every byte appended to "kalvo-lptN.prn" (a page's bytes in
// one write at its form feed, never through a symlink, a named pipe without a reader not waited
// for) and interpreted; every page written whole as "kalvo-print-NNN" in each page format (.png
// and .pdf in the program), numbered upwards from 001 and skipping numbers where any of the
// page's names is taken by anything (another copy of the program printing at the same time
// included), so that no earlier printout is overwritten. A page's files are written under hidden
// temporary names and take their numbered names together, each only where nothing has it.
// argument: the directory to write into (empty: the current directory), made when missing (one
// level); nullptr with error when something else has its name or it cannot be made. Always
// ready; a byte whose file cannot be written reports an I/O error, and a page that cannot be
// written leaves no file and a line for standard error at the end.
std::unique_ptr<PrinterSink> fxMakePrinterSink(const std::string& argument, int port,
                                               std::string& error);
// The same sink with round dots (FxDots::Round): the printout as it would look on paper.
std::unique_ptr<PrinterSink> fxMakePaperSink(const std::string& argument, int port,
                                             std::string& error);
