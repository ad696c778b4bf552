// The virtual dot-matrix printer: interprets the bytes an FX-class printer would get and lays the
// dots and characters on continuous paper, page by page; the sink around it keeps the raw bytes
// and has every finished page written as a PNG and a PDF under a counting name.
#include "pc/fxprinter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "pc/font8x14.h"
#include "pc/machine.h"
#include "pc/savedfiles.h"

// Rows below the page's bottom edge that a line or a graphics pass started on it can reach.
static constexpr int OVERFLOW_ROWS = 32;
static constexpr int DEFAULT_LINE_SPACING = 36; // 1/6 inch
static constexpr int CHARACTER_UNITS = 24;      // 10 characters per inch
static constexpr int TAB_UNITS = 8 * CHARACTER_UNITS;
// Each row of the 8x14 glyph takes two dot rows, each of its columns 3/240 inch.
static constexpr int GLYPH_ROW_PX = 2;
static constexpr int GLYPH_COLUMN_UNITS = 3;
static constexpr int PIN_PITCH_ROWS = 3; // 1/72 inch

int fxPixelColumn(int units) {
    return FX_LEFT_MARGIN_PX + units * FX_PAGE_DPI / FX_UNITS_PER_INCH;
}

FxInterpreter::FxInterpreter(std::function<void(const FxPage&)> pageDone, FxDots dots)
    : pageDone_(std::move(pageDone)), dots_(dots) {
    page_.clear();
    overflow_.assign(page_.rowBytes() * OVERFLOW_ROWS, 0);
}

// Sets the bits of pixels x0 to x1 - 1 of a row of bits (0 <= x0 < x1).
static void inkBits(uint8_t* row, int x0, int x1) {
    int first = x0 / 8, last = (x1 - 1) / 8;
    auto head = static_cast<uint8_t>(0xFF >> (x0 % 8));
    auto tail = static_cast<uint8_t>(0xFF << (7 - (x1 - 1) % 8));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    std::memset(row + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
    row[last] |= tail;
}

void FxInterpreter::inkRect(int x0, int x1, int y0, int y1) {
    if (x0 < 0) x0 = 0;
    if (x1 > FX_PAGE_WIDTH) x1 = FX_PAGE_WIDTH;
    if (y0 < 0) y0 = 0;
    if (y1 > FX_PAGE_HEIGHT + OVERFLOW_ROWS) y1 = FX_PAGE_HEIGHT + OVERFLOW_ROWS;
    if (x0 >= x1 || y0 >= y1) return;
    const size_t rowBytes = page_.rowBytes();
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = y < FX_PAGE_HEIGHT
                           ? &page_.ink[static_cast<size_t>(y) * rowBytes]
                           : &overflow_[static_cast<size_t>(y - FX_PAGE_HEIGHT) * rowBytes];
        inkBits(row, x0, x1);
    }
    pageBegun_ = true;
}

namespace {

// The page pixels a round dot inks, as offsets from the pixel that holds its centre (or, for a
// centre on a pixel's edge, from the pixel right of or below it): by whether the centre lies on a
// pixel's middle (0) or on its left or top edge (1) across and down. A pixel is inked when at
// least half of 16 by 16 points spread over it lie in the dot.
struct DotPixel {
    int dx, dy;
};
const std::vector<DotPixel>& roundDotPixels(int edgeX, int edgeY) {
    using Shapes = std::array<std::array<std::vector<DotPixel>, 2>, 2>;
    static const Shapes shapes = [] {
        Shapes made;
        const int samples = 16;
        const double radius = FX_DOT_DIAMETER_PX / 2;
        for (int ex = 0; ex < 2; ++ex)
            for (int ey = 0; ey < 2; ++ey)
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        // The centre, relative to the corner of the pixel at offset 0.
                        double cx = ex ? 0.0 : 0.5;
                        double cy = ey ? 0.0 : 0.5;
                        int inside = 0;
                        for (int sy = 0; sy < samples; ++sy)
                            for (int sx = 0; sx < samples; ++sx) {
                                double x = dx + (sx + 0.5) / samples - cx;
                                double y = dy + (sy + 0.5) / samples - cy;
                                inside += x * x + y * y <= radius * radius;
                            }
                        if (2 * inside >= samples * samples)
                            made[ex][ey].push_back(DotPixel{dx, dy});
                    }
        return made;
    }();
    return shapes[edgeX][edgeY];
}

} // namespace

void FxInterpreter::inkDot(int x0, int x1, int y0, int y1) {
    if (dots_ == FxDots::Exact) {
        inkRect(x0, x1, y0, y1);
        return;
    }
    // The cell's centre is (x0 + x1) / 2: a pixel's middle when the sum is odd, else an edge.
    int sumX = x0 + x1;
    int sumY = y0 + y1;
    int edgeX = (sumX & 1) == 0;
    int edgeY = (sumY & 1) == 0;
    int baseX = edgeX ? sumX / 2 : (sumX - 1) / 2;
    int baseY = edgeY ? sumY / 2 : (sumY - 1) / 2;
    for (const DotPixel& p : roundDotPixels(edgeX, edgeY))
        inkRect(baseX + p.dx, baseX + p.dx + 1, baseY + p.dy, baseY + p.dy + 1);
}

void FxInterpreter::endPage() {
    if (pageBegun_ && pageDone_) pageDone_(page_);
    if (pageBegun_) ++pagesDone_;
    // What was printed below the bottom edge lies at the top of the next sheet.
    page_.clear();
    bool carried = false;
    for (uint8_t v : overflow_) carried = carried || v != 0;
    std::copy(overflow_.begin(), overflow_.end(), page_.ink.begin());
    std::fill(overflow_.begin(), overflow_.end(), 0);
    pageBegun_ = carried;
}

void FxInterpreter::feed(int rows) {
    paperRow_ += rows;
    while (paperRow_ >= FX_PAGE_HEIGHT) {
        endPage();
        paperRow_ -= FX_PAGE_HEIGHT;
    }
}

void FxInterpreter::finish() {
    if (pageBegun_) {
        endPage();
        paperRow_ = 0;
        headUnits_ = 0;
    }
}

void FxInterpreter::printCharacter(uint8_t byte) {
    // A full line is printed and the head starts a new one, as the printer does at 80 characters.
    if (headUnits_ + CHARACTER_UNITS > FX_LINE_UNITS) {
        headUnits_ = 0;
        feed(lineSpacing_);
    }
    const uint8_t* glyph = font8x14[byte];
    for (int row = 0; row < 14; ++row) {
        for (int column = 0; column < 8; ++column) {
            if (!(glyph[row] & (0x80 >> column))) continue;
            int units = headUnits_ + column * GLYPH_COLUMN_UNITS;
            inkDot(fxPixelColumn(units), fxPixelColumn(units + GLYPH_COLUMN_UNITS),
                   paperRow_ + row * GLYPH_ROW_PX, paperRow_ + (row + 1) * GLYPH_ROW_PX);
        }
    }
    headUnits_ += CHARACTER_UNITS;
}

void FxInterpreter::printColumn(uint8_t pins) {
    // Columns beyond the 8-inch line are dropped, as the printer drops them.
    if (pins != 0 && columnUnits_ > 0 && headUnits_ + columnUnits_ <= FX_LINE_UNITS) {
        int x0 = fxPixelColumn(headUnits_);
        int x1 = fxPixelColumn(headUnits_ + columnUnits_);
        if (x1 <= x0) x1 = x0 + 1;
        if (dots_ == FxDots::Exact && x1 <= FX_PAGE_WIDTH) {
            // Every dot of the column covers the same pixels of its row: the same bits.
            const size_t rowBytes = page_.rowBytes();
            // The pins that fire, from the top one down.
            auto rest = static_cast<uint8_t>(pins);
            while (rest != 0) {
                int pin = std::countl_zero(rest);
                rest = static_cast<uint8_t>(rest & ~(0x80u >> pin));
                int y = paperRow_ + pin * PIN_PITCH_ROWS;
                if (y >= FX_PAGE_HEIGHT + OVERFLOW_ROWS) break;
                uint8_t* row = y < FX_PAGE_HEIGHT
                                   ? &page_.ink[static_cast<size_t>(y) * rowBytes]
                                   : &overflow_[static_cast<size_t>(y - FX_PAGE_HEIGHT) * rowBytes];
                inkBits(row, x0, x1);
                pageBegun_ = true;
            }
        } else {
            for (int pin = 0; pin < 8; ++pin) {
                if (!(pins & (0x80 >> pin))) continue;
                int y = paperRow_ + pin * PIN_PITCH_ROWS;
                inkDot(x0, x1, y, y + 1);
            }
        }
    }
    headUnits_ += columnUnits_;
}

// The paper moves on past the bottom edge before a pass begins: the pins of a pass reach no
// lower than the room kept for the next sheet.
static_assert(7 * PIN_PITCH_ROWS < OVERFLOW_ROWS);
// The page's rows, as the interpreter keeps its page.
static constexpr size_t PAGE_ROW_BYTES = (FX_PAGE_WIDTH + 7) / 8;
// A graphics column is at most 4/240 inch wide, and the last of a line ends well inside the
// paper: the pixels of a column's dot lie within the two bytes of its row from its first pixel's,
// and on the paper, never in the bits past a row's last pixel.
static constexpr int LINE_END_PX =
    FX_LEFT_MARGIN_PX + FX_LINE_UNITS * FX_PAGE_DPI / FX_UNITS_PER_INCH;
static_assert(LINE_END_PX < FX_PAGE_WIDTH);
static_assert(LINE_END_PX / 8 + 1 < static_cast<int>(PAGE_ROW_BYTES));

void FxInterpreter::printExactColumns(const uint8_t* columns, size_t count) {
    const int units = columnUnits_;
    const int firstHead = headUnits_;
    headUnits_ += static_cast<int>(count) * units;
    if (units == 0) return;
    // The paper stays where it is through the columns: each pin has its row, from the top pin
    // down.
    uint8_t* pinRows[8];
    for (int pin = 0; pin < 8; ++pin) {
        int y = paperRow_ + pin * PIN_PITCH_ROWS;
        pinRows[pin] = y < FX_PAGE_HEIGHT
                           ? &page_.ink[static_cast<size_t>(y) * PAGE_ROW_BYTES]
                           : &overflow_[static_cast<size_t>(y - FX_PAGE_HEIGHT) * PAGE_ROW_BYTES];
    }
    bool inked = false;
    size_t i = 0;
    while (i < count) {
        // Most of a picture's columns fire no pin: they are passed over eight at a time.
        uint64_t eight;
        if (i + 8 <= count && (std::memcpy(&eight, columns + i, 8), eight == 0)) {
            i += 8;
            continue;
        }
        unsigned pins = columns[i];
        int head = firstHead + static_cast<int>(i) * units;
        ++i;
        if (pins == 0) continue;
        // Columns beyond the 8-inch line are dropped, as the printer drops them.
        if (head + units > FX_LINE_UNITS) break;
        int x0 = fxPixelColumn(head);
        int x1 = fxPixelColumn(head + units);
        if (x1 <= x0) x1 = x0 + 1;
        // Every dot of the column covers the same pixels of its row: the same bits, here as the
        // two bytes from x0's, the first pixel in the high bit of the first, held as the two
        // bytes are in memory.
        unsigned span = ((0xFFFFu << (16 - (x1 - x0))) & 0xFFFFu) >> (x0 % 8);
        uint8_t spanBytes[2] = {static_cast<uint8_t>(span >> 8), static_cast<uint8_t>(span)};
        uint16_t bits;
        std::memcpy(&bits, spanBytes, 2);
        size_t at = static_cast<size_t>(x0 / 8);
        for (int pin = 0; pin < 8; ++pin) {
            // All bits where the pin fires, none where it does not: the pins are not branched on.
            auto fires = static_cast<uint16_t>(0u - ((pins >> (7 - pin)) & 1u));
            uint16_t row;
            std::memcpy(&row, pinRows[pin] + at, 2);
            row = static_cast<uint16_t>(row | (bits & fires));
            std::memcpy(pinRows[pin] + at, &row, 2);
        }
        inked = true;
    }
    if (inked) pageBegun_ = true;
}

void FxInterpreter::putGraphics(const uint8_t* bytes, size_t count) {
    if (dots_ == FxDots::Exact) {
        printExactColumns(bytes, count);
    } else {
        for (size_t i = 0; i < count; ++i) printColumn(bytes[i]);
    }
    dataLeft_ -= static_cast<long>(count);
    if (dataLeft_ == 0) state_ = State::Text;
}

// Units of 1/240 inch per graphics column by density: 60, 120, 120, 240 and 80 per inch; 0 for a
// density this printer does not have (its data is consumed and nothing printed).
static int columnUnitsOfMode(uint8_t mode) {
    switch (mode) {
    case 0:
        return 4;
    case 1:
        return 2;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// How many parameter bytes follow ESC and the command byte (graphics data not counted).
static int parameterCountOf(uint8_t code) {
    switch (code) {
    case '*':
        return 3;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
    case 'e':
    case 'f':
    case '$':
    case '\\':
    case '%':
    case '?':
        return 2;
    case ':':
        return 3;
    case '&':
        return 3;
    case '^':
        return 3;
    case '3':
    case 'A':
    case 'J':
    case 'j':
    case 'C':
    case '-':
    case 'W':
    case 'S':
    case 'U':
    case '!':
    case 'l':
    case 'Q':
    case 'N':
    case 'R':
    case '/':
    case 's':
    case 'p':
    case 'x':
    case 'k':
    case 'I':
    case 'm':
    case 'i':
    case 'a':
    case 'w':
    case 't':
    case 0x19:
        return 1;
    default:
        return 0;
    }
}

void FxInterpreter::command(uint8_t code, const uint8_t* p) {
    switch (code) {
    case '@':
        lineSpacing_ = DEFAULT_LINE_SPACING;
        break;
    case '0':
        lineSpacing_ = 27;
        break;
    case '1':
        lineSpacing_ = 21;
        break;
    case '2':
        lineSpacing_ = DEFAULT_LINE_SPACING;
        break;
    case '3':
        lineSpacing_ = p[0];
        break;
    case 'A':
        lineSpacing_ = 3 * p[0];
        break;
    case 'J':
        feed(p[0]);
        break;
    case 'C':
        // ESC C 0 n gives the form length in inches: one more byte.
        if (p[0] == 0) {
            state_ = State::SkipData;
            dataLeft_ = 1;
        }
        break;
    case '*':
    case 'K':
    case 'L':
    case 'Y':
    case 'Z': {
        uint8_t mode = p[0];
        const uint8_t* count = p + 1;
        if (code != '*') {
            mode = code == 'K' ? 0 : code == 'L' ? 1 : code == 'Y' ? 2 : 3;
            count = p;
        }
        dataLeft_ = count[0] + 256L * count[1];
        columnUnits_ = columnUnitsOfMode(mode);
        if (dataLeft_ > 0) state_ = State::Graphics;
        break;
    }
    case '^':
        // Nine-pin graphics: two bytes per column, not printed here.
        dataLeft_ = 2L * (p[1] + 256L * p[2]);
        if (dataLeft_ > 0) state_ = State::SkipData;
        break;
    case '&':
        // Characters to download, 12 bytes each from p[1] to p[2].
        dataLeft_ = p[2] >= p[1] ? 12L * (p[2] - p[1] + 1) : 0;
        if (dataLeft_ > 0) state_ = State::SkipData;
        break;
    case 'B':
    case 'D':
    case 'b':
        // Tab stops: a list ended by NUL (after a channel number for ESC b).
        dataLeft_ = code == 'b' ? 1 : 0;
        state_ = State::SkipToNul;
        break;
    default:
        break;
    }
}

void FxInterpreter::control(uint8_t byte) {
    switch (byte) {
    case 0x0D:
        headUnits_ = 0;
        break;
    case 0x0A:
    case 0x0B:
        headUnits_ = 0;
        feed(lineSpacing_);
        break;
    case 0x0C:
        endPage();
        paperRow_ = 0;
        headUnits_ = 0;
        break;
    case 0x09:
        headUnits_ = (headUnits_ / TAB_UNITS + 1) * TAB_UNITS;
        break;
    case 0x08:
        if (headUnits_ >= CHARACTER_UNITS) headUnits_ -= CHARACTER_UNITS;
        break;
    case 0x1B:
        state_ = State::Escape;
        break;
    default:
        break;
    }
}

void FxInterpreter::put(uint8_t byte) {
    // A picture's columns are most of what a printout sends: they take the short way.
    if (state_ == State::Graphics) {
        printColumn(byte);
        if (--dataLeft_ == 0) state_ = State::Text;
        return;
    }
    putOther(byte);
}

void FxInterpreter::putOther(uint8_t byte) {
    switch (state_) {
    case State::Text:
        if ((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0) {
            // The upper half prints as the lower half (in italics on the printer, upright here).
            printCharacter(byte >= 0xA0 ? static_cast<uint8_t>(byte & 0x7F) : byte);
        } else {
            control(byte & 0x7F);
        }
        return;
    case State::Escape:
        command_ = byte;
        parameterCount_ = 0;
        parametersNeeded_ = parameterCountOf(byte);
        state_ = State::Text;
        if (parametersNeeded_ > 0)
            state_ = State::Parameters;
        else
            command(command_, parameters_);
        return;
    case State::Parameters:
        parameters_[parameterCount_++] = byte;
        if (parameterCount_ == parametersNeeded_) {
            state_ = State::Text;
            command(command_, parameters_);
        }
        return;
    case State::Graphics:
        printColumn(byte);
        if (--dataLeft_ == 0) state_ = State::Text;
        return;
    case State::SkipData:
        if (--dataLeft_ <= 0) state_ = State::Text;
        return;
    case State::SkipToNul:
        if (dataLeft_ > 0)
            --dataLeft_;
        else if (byte == 0)
            state_ = State::Text;
        return;
    }
}

// The sink: the capture file, the interpreter and the page files.

static std::span<const FxPageFormat> pageFormats;
// Page numbers count up across the ports and the run; names that exist are skipped as well.
static int nextPageNumber = 1;
static constexpr int LAST_PAGE_NUMBER = 999999;
// A page's bytes are kept until its form feed and then appended in one write, so that programs
// printing into one folder at once leave each page's stream whole in the capture file. A page that
// grows past this is written in pieces; a stream whose piece fails is cut back whole.
static constexpr size_t CAPTURE_PAGE_LIMIT_BYTES = 16u << 20;

void fxSetPageFormats(std::span<const FxPageFormat> formats) {
    pageFormats = formats;
}

void fxPrinterReset() {
    nextPageNumber = 1;
}

void fxPrinterStartValues() {
    pageFormats = {};
    fxPrinterReset();
}

namespace {

// A page's bytes on their way to the capture file: a block that doubles when it is full, made at
// the size of a page of graphics, mapped at once, and kept from page to page.
class CaptureBytes {
  public:
    static constexpr size_t FIRST_CAPACITY = 256u << 10;
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* data() const { return bytes_.get(); }
    void clear() { size_ = 0; }
    void push(uint8_t byte) {
        if (size_ == capacity_) grow();
        bytes_[size_++] = byte;
    }
    // The first count bytes dropped, the rest moved to the front.
    void dropFront(size_t count) {
        std::memmove(bytes_.get(), bytes_.get() + count, size_ - count);
        size_ -= count;
    }
    // Where the next bytes go, with room for `room` of them: at most wanted, none while the block
    // is full (push makes it larger: room never asks for memory, so it cannot fail).
    uint8_t* room(size_t wanted, size_t& room) {
        room = std::min(wanted, capacity_ - size_);
        return bytes_.get() + size_;
    }
    // count bytes stored where room said.
    void added(size_t count) { size_ += count; }

  private:
    void grow() {
        size_t capacity = std::max(FIRST_CAPACITY, 2 * capacity_);
        Block bytes(static_cast<uint8_t*>(pcMapMemory(capacity)), Unmap{capacity});
        if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    struct Unmap {
        size_t bytes;
        void operator()(uint8_t* block) const { pcUnmapMemory(block, bytes); }
    };
    using Block = std::unique_ptr<uint8_t[], Unmap>;
    Block bytes_{nullptr, Unmap{0}};
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Copies of the program appending to one capture file take turns for a stream, so that one
// cutting its failed stream back never takes another's with it. A turn not had within a moment
// (someone else holds the file's lock and keeps it) is not waited for: the stream goes anyway, and
// the cut is still made only where the file ends with it.
class CaptureTurn {
  public:
    explicit CaptureTurn(int fd) {
        if (fd < 0) return;
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                fd_ = fd;
                return;
            }
            if (errno != EWOULDBLOCK) return;
            usleep(2000);
        }
    }
    ~CaptureTurn() {
        if (fd_ >= 0) flock(fd_, LOCK_UN);
    }
    CaptureTurn(const CaptureTurn&) = delete;
    CaptureTurn& operator=(const CaptureTurn&) = delete;

  private:
    int fd_ = -1;
};

class FxPrinterSink : public PrinterSink {
  public:
    FxPrinterSink(std::string directory, int port, FxDots dots)
        : directory_(std::move(directory)), port_(port), dots_(dots) {}
    ~FxPrinterSink() override {
        takeInput();
        if (!captured_.empty()) flushCapture(true);
        if (capture_ >= 0) close(capture_);
    }

    uint8_t status() override {
        takeInput();
        makeRoom();
        return PRINTER_STATUS_READY;
    }

    uint8_t put(uint8_t byte) override {
        takeInput();
        failed_ = false;
        failure_.clear();
        FxInterpreter& fx = interpreter();
        bool pageEnd = byte == 0x0C && fx.readingText();
        // Most bytes are only kept for the capture file; the rest goes the whole way.
        if (capture_ >= 0 && !pageEnd && !captureBlocked_ &&
            captured_.size() + 1 < CAPTURE_PAGE_LIMIT_BYTES)
            captured_.push(byte);
        else
            capture(byte, pageEnd);
        fx.put(byte);
        makeRoom();
        return failed_ ? PRINTER_STATUS_READY | PRINTER_STATUS_IO_ERROR : PRINTER_STATUS_READY;
    }

    void finish() override {
        takeInput();
        if (interpreter_ != nullptr) interpreter_->finish();
        if (!captured_.empty()) {
            // A named pipe gets one more chance to find its reader; the bytes it never took are a
            // stream not written.
            int error = ENXIO;
            if (capture_ < 0 && captureBlocked_ && !openCapture()) error = errno;
            flushCapture(true);
            if (!captured_.empty()) captureFailed(capture_ < 0 ? error : EAGAIN);
        }
        captured_.clear();
        if (capture_ >= 0) {
            close(capture_);
            capture_ = -1;
        }
    }

    std::vector<std::string> filesWritten() const override {
        std::vector<std::string> files;
        if (streamsKept_) files.push_back(capturePath());
        files.insert(files.end(), pages_.begin(), pages_.end());
        return files;
    }

    std::string failure() const override { return failure_; }

  private:
    // The interpreter holds a whole sheet of paper (over half a megabyte): it is made with the
    // port's first byte, so that a run which prints nothing never pays for it.
    FxInterpreter& interpreter() {
        if (interpreter_ == nullptr) makeInterpreter();
        return *interpreter_;
    }
    [[gnu::noinline]] void makeInterpreter() {
        interpreter_ =
            std::make_unique<FxInterpreter>([this](const FxPage& page) { writePage(page); }, dots_);
    }

    std::string inDirectory(const std::string& name) const {
        return directory_.empty() ? name : directory_ + "/" + name;
    }

    std::string portName() const { return "LPT" + std::to_string(port_ + 1); }
    std::string capturePath() const {
        return inDirectory("kalvo-lpt" + std::to_string(port_ + 1) + ".prn");
    }

    // The input buffer is the capture's next bytes, for the graphics data the interpreter expects:
    // such a byte only inks the page and joins the page's bytes, as put would have it, and is
    // ready after it. None while the capture file is not taking the page's bytes as they come.
    void makeRoom() {
        if (interpreter_ == nullptr || capture_ < 0 || captureBlocked_) return;
        long graphics = interpreter_->graphicsLeft();
        if (graphics <= 0 || captured_.size() + 1 >= CAPTURE_PAGE_LIMIT_BYTES) return;
        size_t wanted = std::min(static_cast<size_t>(graphics),
                                 CAPTURE_PAGE_LIMIT_BYTES - 1 - captured_.size());
        size_t room = 0;
        inputStart_ = captured_.room(wanted, room);
        if (room == 0) return;
        inputNext = inputStart_;
        inputEnd = inputStart_ + room;
    }

    // The bytes the printer service left in the input buffer, taken as put would take them.
    void takeInput() {
        if (inputNext == nullptr) return;
        auto count = static_cast<size_t>(inputNext - inputStart_);
        inputNext = inputEnd = nullptr;
        if (count == 0) return;
        captured_.added(count);
        interpreter_->putGraphics(inputStart_, count);
    }

    // pageEnd: the byte is the form feed that ends a page.
    [[gnu::noinline]] void capture(uint8_t byte, bool pageEnd) {
        // A named pipe that never gets its reader does not gather a page without end.
        if (captureBlocked_ && captured_.size() >= CAPTURE_PAGE_LIMIT_BYTES) captured_.clear();
        captured_.push(byte);
        if (capture_ < 0 && !openCapture()) {
            // Kept while a named pipe waits for its reader; otherwise dropped like the bytes a
            // switched-off printer gets.
            int error = errno;
            captureBlocked_ = error == ENXIO;
            if (captureBlocked_)
                failed_ = true;
            else
                captureFailed(error);
            if (!captureBlocked_) captured_.clear();
            return;
        }
        // The bytes of a page are on the disk when the page is: a full disk shows at the page.
        // Bytes a full named pipe did not take are tried again with the next byte.
        if (pageEnd || captureBlocked_ || captured_.size() >= CAPTURE_PAGE_LIMIT_BYTES)
            flushCapture(pageEnd);
    }

    bool openCapture() {
        std::string path = capturePath();
        // Appended, so that the printouts of earlier runs stay in it. Never through a symlink;
        // not blocking, so that a named pipe without a reader is a printer that is not ready
        // (tried again with the next byte) instead of a wait for ever.
        capture_ = open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (capture_ < 0) return false;
        struct stat info;
        captureRegular_ = fstat(capture_, &info) == 0 && S_ISREG(info.st_mode);
        streamStart_ = -1;
        return true;
    }

    // Appends the gathered bytes in one write where the system takes them at once: the end of
    // a stream (streamEnds: a page's bytes to its form feed, or the last ones of the run), or a
    // piece of a page too long to keep. A named pipe whose reader has gone fails with EPIPE
    // instead of the signal that would end the program.
    void flushCapture(bool streamEnds) {
        captureBlocked_ = false;
        if (capture_ < 0) return;
        CaptureTurn turn(captureRegular_ ? capture_ : -1);
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        size_t done = 0;
        int error = 0;
        while (done < captured_.size()) {
            ssize_t written = write(capture_, captured_.data() + done, captured_.size() - done);
            if (written > 0) {
                done += static_cast<size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            error = written < 0 ? errno : EIO;
            break;
        }
        sigaction(SIGPIPE, &previous, nullptr);
        // A full named pipe keeps the rest for later, and so does one whose reader has gone (it
        // is opened again with the next byte).
        if (!captureRegular_ && (error == EAGAIN || error == EPIPE)) {
            failed_ = true;
            if (error == EPIPE) {
                close(capture_);
                capture_ = -1;
            }
            captured_.dropFront(done);
            captureBlocked_ = true;
            return;
        }
        captured_.clear();
        if (error != 0) {
            // A full disk or a file too large: the stream goes whole, and the next byte begins
            // another one.
            captureFailed(error, captureRegular_ ? takeBackStream(done) : "");
            return;
        }
        if (!captureRegular_) {
            streamsKept_ = true;
            return;
        }
        off_t end = lseek(capture_, 0, SEEK_CUR);
        if (streamEnds) {
            streamStart_ = -1;
            streamsKept_ = true;
        } else if (end >= 0) {
            off_t begin = end - static_cast<off_t>(done);
            if (streamStart_ < 0 || begin != streamEnd_) streamStart_ = begin;
            streamEnd_ = end;
        }
    }

    // Cuts the capture file back to where the failed stream began, done bytes of it having
    // reached the file in the failing write. With O_APPEND the file offset is where this sink's
    // last write ended; only a file that still ends there is cut, so that a stream another copy
    // of the program appended since is never touched. Returns what is to be said of bytes left.
    std::string takeBackStream(size_t done) {
        off_t end = lseek(capture_, 0, SEEK_CUR);
        off_t begin = end - static_cast<off_t>(done);
        // The stream's earlier pieces, when nothing came between them and this one.
        if (streamStart_ >= 0 && begin == streamEnd_) begin = streamStart_;
        streamStart_ = -1;
        if (end < 0 || begin == end) return "";
        struct stat info;
        if (fstat(capture_, &info) == 0 && info.st_size == end && ftruncate(capture_, begin) == 0)
            return "";
        return " (" + std::to_string(end - begin) + " bytes of it are left in the file)";
    }

    // A failure of the capture file: the port's I/O error for the byte, and a line at the end of
    // the run (once while the same words repeat, as they do for every print into a folder that
    // cannot be written).
    void captureFailed(int error, const std::string& left = "") {
        failed_ = true;
        std::string reason = error == ENXIO    ? std::string("nothing reads from it")
                             : error == EAGAIN ? std::string("its reader takes no more")
                                               : std::strerror(error);
        failure_ = portName() + " print stream was not written: cannot write " + capturePath() +
                   ": " + reason + left;
        if (failure_ == lastCaptureFailure_) return;
        lastCaptureFailure_ = failure_;
        pcAddExitMessage("kalvo: " + failure_);
    }

    void writePage(const FxPage& page) {
        ++pageCount_;
        if (pageFormats.empty()) return;
        // Every file of the page is made before any is written, and all take their numbered
        // names at once: a run that ends inside the page leaves them all under hidden names.
        std::vector<PendingFile> files(pageFormats.size());
        std::vector<PendingFile*> pending;
        std::vector<std::string> suffixes, paths;
        std::string error;
        bool ok = true;
        for (size_t i = 0; ok && i < files.size(); i++) {
            ok = files[i].create(directory_, std::string("kalvo-print") + pageFormats[i].suffix,
                                 error);
            pending.push_back(&files[i]);
            suffixes.push_back(pageFormats[i].suffix);
        }
        for (size_t i = 0; ok && i < files.size(); i++)
            if (!pageFormats[i].write(page, files[i].fd(), error)) {
                error = std::string(pageFormats[i].shownName) + ": " + error;
                ok = false;
            }
        for (size_t i = 0; ok && i < files.size(); i++)
            ok = files[i].close(pageFormats[i].shownName, false, error);
        ok = ok && publishNumbered(directory_, "kalvo-print-%03d", nextPageNumber, LAST_PAGE_NUMBER,
                                   pending, suffixes, paths, error);
        if (!ok) {
            // The pending files go with their objects: nothing is left under a page's name.
            failed_ = true;
            failure_ = portName() + " page " + std::to_string(pageCount_) +
                       " was not written into " + (directory_.empty() ? "." : directory_) + ": " +
                       error;
            pcAddExitMessage("kalvo: " + failure_);
            return;
        }
        ++nextPageNumber;
        pages_.insert(pages_.end(), paths.begin(), paths.end());
    }

    std::string directory_;
    int port_;
    FxDots dots_;
    std::unique_ptr<FxInterpreter> interpreter_;
    int capture_ = -1;
    bool captureRegular_ = false;
    // Where the page's stream began in the capture file while it goes in pieces (else -1), and
    // where its last piece ended.
    off_t streamStart_ = -1;
    off_t streamEnd_ = -1;
    // Whether a whole stream reached the capture file in this run.
    bool streamsKept_ = false;
    CaptureBytes captured_;
    // Where the room made in the input buffer begins.
    uint8_t* inputStart_ = nullptr;
    bool captureBlocked_ = false;
    std::vector<std::string> pages_;
    int pageCount_ = 0;
    bool failed_ = false;
    // Why the last byte failed, for failure(); the last capture failure told at the end.
    std::string failure_;
    std::string lastCaptureFailure_;
};

} // namespace

// The directory a sink writes into: empty (the current one) or a directory, made when missing
// (one level); kind names the sink in the message.
static bool printerDirectoryUsable(const char* kind, const std::string& argument,
                                   std::string& error) {
    if (argument.empty()) return true;
    int failure = makeMissingDirectory(argument);
    if (failure == ENOTDIR)
        error = std::string(kind) + ":" + argument + ": not a directory";
    else if (failure != 0)
        error = std::string(kind) + ":" + argument +
                ": cannot make the directory: " + std::strerror(failure);
    return failure == 0;
}

std::unique_ptr<PrinterSink> fxMakePrinterSink(const std::string& argument, int port,
                                               std::string& error) {
    if (!printerDirectoryUsable("printer", argument, error)) return nullptr;
    return std::make_unique<FxPrinterSink>(argument, port, FxDots::Exact);
}

std::unique_ptr<PrinterSink> fxMakePaperSink(const std::string& argument, int port,
                                             std::string& error) {
    if (!printerDirectoryUsable("paper", argument, error)) return nullptr;
    return std::make_unique<FxPrinterSink>(argument, port, FxDots::Round);
}
