// The print page image: the current projection painted once more, this time into a one-bit bitmap
// of 1728 by 960 pixels, through the walk the screen uses, with ink and paper chosen by colour and
// colour-4 faces filled with a sparse stipple that prints as a light tone.
#include "print/rasterize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "view/projection.h"

uint8_t* printBitmap = nullptr;
int16_t printBitmapReady = 0;
float printScale = 0.0f;

// The print mapping of the current print: offsets 0 - minX and 0 - minY.
static float printOffsetX = 0.0f;
static float printOffsetY = 0.0f;

// Bitmap pixels per projected unit along X, against printScale along Y: the printer's 216 dots
// per inch down the paper against 120 across it keep the picture's proportions.
static constexpr double PRINT_STRETCH = 1727.0 / 959.0;
static constexpr int PRINT_MAX_X = 1727;
static constexpr int PRINT_MAX_Y = 959;

void printStartValues() {
    std::free(printBitmap);
    printBitmap = nullptr;
    printBitmapReady = 0;
    printScale = 0.0f;
    printOffsetX = 0.0f;
    printOffsetY = 0.0f;
}

void clearPrintBitmap() {
    if (printBitmap != nullptr) std::memset(printBitmap, 0, PRINT_BITMAP_BYTES);
}

// One pixel: paper for colours 0, 1, 4 and 12, ink for every other. False, painting nothing,
// outside the bitmap.
static inline bool plotPrintPixel(int x, int y, int16_t colour) {
    if (x < 0 || y < 0 || x > PRINT_MAX_X || y > PRINT_MAX_Y || printBitmap == nullptr)
        return false;
    int row = PRINT_MAX_Y - y;
    int bit = PRINT_MAX_X - x;
    uint8_t* byte = printBitmap + row * PRINT_ROW_BYTES + bit / 8;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    if (colour == 0 || colour == 1 || colour == 4 || colour == 12)
        *byte = static_cast<uint8_t>(*byte & ~mask);
    else
        *byte = static_cast<uint8_t>(*byte | mask);
    return true;
}

int16_t printPlot(int16_t x, int16_t y, int16_t colour) {
    return plotPrintPixel(x, y, colour) ? 0 : -2;
}

// One row of the stipple from (x1, y) to (x2, y): the stepping of a line, the start point not
// painted, every pass painting its point in ink or paper by the pattern of column x1 + pass.
static void stippleSpan(int x1, int y1, int x2, int y2) {
    stepLine(x1, y1, x2, y2, [x1](int x, int y, bool moved, int pass) {
        // The start point itself is not painted; every pass paints, ink or paper.
        if (pass < 0) return;
        // The column of the pattern is the pass counted from the span's start, as the two
        // pattern words 0x8080 and 0x0808 shifted by it give it, not the point reached.
        int shift = (x1 + pass) & 15;
        bool patternA = ((0x8080 >> shift) & 1) != 0;
        bool patternB = ((0x0808 >> shift) & 1) != 0;
        int row6 = ((y % 6) + 6) % 6;
        bool ink = moved && ((row6 == 0 && patternA) || (row6 == 3 && patternB));
        plotPrintPixel(x, y, ink ? 7 : 0);
    });
}

// The bits from to to (inclusive) of a bitmap row, first and last byte held to the range: pattern
// is or-ed into every byte of the range (ink where it has bits), or, with clear, the range is
// made paper.
static void paintRowBits(uint8_t* row, int from, int to, uint8_t pattern, bool clear) {
    auto paint = [pattern, clear](uint8_t& byte, uint8_t range) {
        byte = clear ? static_cast<uint8_t>(byte & ~range)
                     : static_cast<uint8_t>(byte | (pattern & range));
    };
    int first = from / 8, last = to / 8;
    auto head = static_cast<uint8_t>(0xFF >> (from % 8));
    auto tail = static_cast<uint8_t>(0xFF << (7 - to % 8));
    if (first == last) {
        paint(row[first], head & tail);
        return;
    }
    paint(row[first], head);
    for (int i = first + 1; i < last; ++i) paint(row[i], 0xFF);
    paint(row[last], tail);
}

// The page image as a pixel sink; the inside of a colour-4 face is the stipple.
namespace {
struct PaperSink {
    void plot(int x, int y, int16_t colour) { plotPrintPixel(x, y, colour); }
    // A face's row, as the line from xFrom to xTo (or, in colour 4, the stipple's row) would paint
    // it pixel by pixel: a row of the bitmap is one run of bits, painted a byte at a time.
    void fillSpan(int xFrom, int xTo, int y, int16_t colour) {
        // The stipple of a span drawn right to left takes its columns from the passes.
        if (colour == 4 && xTo < xFrom) {
            stippleSpan(xFrom, y, xTo, y);
            return;
        }
        if (y < 0 || y > PRINT_MAX_Y || printBitmap == nullptr) return;
        int low = std::max(std::min(xFrom, xTo), 0);
        int high = std::min(std::max(xFrom, xTo), PRINT_MAX_X);
        if (low > high) return;
        uint8_t* row = printBitmap + (PRINT_MAX_Y - y) * PRINT_ROW_BYTES;
        // Bits run the other way from x.
        bool paper = colour == 0 || colour == 1 || colour == 4 || colour == 12;
        if (colour != 4) {
            paintRowBits(row, PRINT_MAX_X - high, PRINT_MAX_X - low, 0xFF, paper);
            return;
        }
        // The stipple: paper, then ink at x mod 8 = 7 on rows y mod 6 = 0 and at x mod 8 = 3 on
        // rows y mod 6 = 3 (bits 0 and 4 of a byte, counted from the high end), the span's first
        // pixel left paper.
        paintRowBits(row, PRINT_MAX_X - high, PRINT_MAX_X - low, 0, true);
        int row6 = ((y % 6) + 6) % 6;
        int inkFrom = std::max(xFrom + 1, 0);
        if ((row6 == 0 || row6 == 3) && inkFrom <= high)
            paintRowBits(row, PRINT_MAX_X - high, PRINT_MAX_X - inkFrom, row6 == 0 ? 0x80 : 0x08,
                         false);
    }
    void stepDone() {}
};
} // namespace

void printLine(PixelPoint p1, PixelPoint p2, int16_t colour) {
    PaperSink sink;
    sinkLine(sink, p1.x, p1.y, p2.x, p2.y, colour);
}

void printStippleSpan(PixelPoint p1, PixelPoint p2) {
    stippleSpan(p1.x, p1.y, p2.x, p2.y);
}

void printStippleQuad() {
    PaperSink sink;
    sinkFace(sink, 4);
}

void printFillQuad(int16_t colour) {
    PaperSink sink;
    sinkFace(sink, colour);
}

static PixelMapping currentPrintMapping() {
    return PixelMapping{printOffsetX, printOffsetY, printScale, PRINT_STRETCH, true};
}

static void setPrintMapping() {
    ProjectionRanges range;
    PixelMapping mapping = mappingFromBounds(projectionBounds, PRINT_STRETCH, true, &range);
    printOffsetX = mapping.offsetX;
    printOffsetY = mapping.offsetY;
    // Both ranges are stretched alike in the comparison, so the larger range fills its side.
    if (range.x * PRINT_STRETCH <= range.y * PRINT_STRETCH)
        printScale = static_cast<float>(959.0 / range.y);
    else
        printScale = static_cast<float>(1727.0 / (range.x * PRINT_STRETCH));
}

void rasterizeForPrint() {
    setPrintMapping();
    PaperSink sink;
    walkVertexList(currentPrintMapping(), sink);
}
