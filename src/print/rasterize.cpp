// The print page image: the current projection painted once more, this time into a one-bit bitmap
// of 1728 by 960 pixels, walked exactly as the screen walks it, with ink and paper chosen by colour
// and colour-4 faces filled with a sparse stipple that prints as a light tone.
#include "print/rasterize.h"

#include <cstdlib>
#include <cstring>

#include "model/vertexlist.h"
#include "print/printout.h"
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
static constexpr int16_t PRINT_MAX_X = 1727;
static constexpr int16_t PRINT_MAX_Y = 959;

void printStartValues() {
    std::free(printBitmap);
    printBitmap = nullptr;
    printBitmapReady = 0;
    printScale = 0.0f;
    printOffsetX = 0.0f;
    printOffsetY = 0.0f;
    printoutStartValues();
}

void clearPrintBitmap() {
    if (printBitmap != nullptr) std::memset(printBitmap, 0, PRINT_BITMAP_BYTES);
}

int16_t printPlot(int16_t x, int16_t y, int16_t colour) {
    if (x < 0 || y < 0 || x > PRINT_MAX_X || y > PRINT_MAX_Y || printBitmap == nullptr) return -2;
    int row = PRINT_MAX_Y - y;
    int bit = PRINT_MAX_X - x;
    uint8_t* byte = printBitmap + row * PRINT_ROW_BYTES + bit / 8;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    if (colour == 0 || colour == 1 || colour == 4 || colour == 12)
        *byte = static_cast<uint8_t>(*byte & ~mask);
    else
        *byte = static_cast<uint8_t>(*byte | mask);
    return 0;
}

// The stepping of the screen's lines: the start point, then n + 1 passes in which an axis moves
// once its accumulator passes n (strictly greater). visit gets the point, whether it moved in this
// pass, and the pass number (-1 for the start point).
template <typename Visit> static void stepPrintLine(PixelPoint p1, PixelPoint p2, Visit visit) {
    int dx = p2.x - p1.x;
    int dy = p2.y - p1.y;
    int adx = std::abs(dx);
    int ady = std::abs(dy);
    int n = adx > ady ? adx : ady;
    int stepX = dx > 0 ? 1 : -1;
    int stepY = dy > 0 ? 1 : -1;
    int x = p1.x;
    int y = p1.y;
    visit(x, y, true, -1);
    int accX = 0;
    int accY = 0;
    for (int pass = 0; pass <= n; ++pass) {
        accX += adx;
        accY += ady;
        bool moved = false;
        if (accX > n) {
            accX -= n;
            x += stepX;
            moved = true;
        }
        if (accY > n) {
            accY -= n;
            y += stepY;
            moved = true;
        }
        visit(x, y, moved, pass);
    }
}

static int16_t clampToInt16(int value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<int16_t>(value);
}

void printLine(PixelPoint p1, PixelPoint p2, int16_t colour) {
    stepPrintLine(p1, p2, [colour](int x, int y, bool moved, int) {
        if (moved) printPlot(clampToInt16(x), clampToInt16(y), colour);
    });
}

void printStippleSpan(PixelPoint p1, PixelPoint p2) {
    int x1 = p1.x;
    stepPrintLine(p1, p2, [x1](int x, int y, bool moved, int pass) {
        // The start point itself is not painted; every pass paints, ink or paper.
        if (pass < 0) return;
        // The column of the pattern is the pass counted from the span's start, as the two
        // pattern words 0x8080 and 0x0808 shifted by it give it, not the point reached.
        int shift = (x1 + pass) & 15;
        bool patternA = ((0x8080 >> shift) & 1) != 0;
        bool patternB = ((0x0808 >> shift) & 1) != 0;
        int row6 = ((y % 6) + 6) % 6;
        bool ink = moved && ((row6 == 0 && patternA) || (row6 == 3 && patternB));
        printPlot(clampToInt16(x), clampToInt16(y), ink ? 7 : 0);
    });
}

void printStippleQuad() {
    int16_t yMin;
    int16_t rows = traceQuadOutline(&yMin);
    for (int k = 1; k <= rows - 2; ++k) {
        int16_t y = static_cast<int16_t>(yMin + k);
        printStippleSpan(PixelPoint{clampToInt16(spanLeft[k] + 1), y},
                         PixelPoint{clampToInt16(spanRight[k] - 1), y});
    }
}

void printFillQuad(int16_t colour) {
    if (colour == 4) {
        printStippleQuad();
        return;
    }
    int16_t yMin;
    int16_t rows = traceQuadOutline(&yMin);
    // As on the screen, the first and last rows and the outline pixels of every row stay as
    // they are.
    for (int k = 1; k <= rows - 2; ++k) {
        int16_t y = static_cast<int16_t>(yMin + k);
        printLine(PixelPoint{clampToInt16(spanLeft[k] + 1), y},
                  PixelPoint{clampToInt16(spanRight[k] - 1), y}, colour);
    }
}

// Truncation toward zero; a value that is not a number gives 0 and one beyond 16 bits is held at
// the end of the range, so that a degenerate projection never makes a conversion undefined.
static int16_t toPrintPixel(double value) {
    if (!(value == value)) return 0;
    if (value >= 32767.0) return 32767;
    if (value <= -32768.0) return -32768;
    return static_cast<int16_t>(value);
}

static PixelPoint printPoint(int i) {
    double x = (static_cast<double>(vertexList.screenX[i]) + printOffsetX) * PRINT_STRETCH *
               static_cast<double>(printScale);
    double y = (static_cast<double>(vertexList.screenY[i]) + printOffsetY) *
               static_cast<double>(printScale);
    return PixelPoint{toPrintPixel(x), toPrintPixel(y)};
}

static void setPrintMapping() {
    const ProjectionBounds& b = projectionBounds;
    float rangeX = static_cast<float>(static_cast<double>(b.maxX) - b.minX);
    float rangeY = static_cast<float>(static_cast<double>(b.maxY) - b.minY);
    printOffsetX = static_cast<float>(0.0 - b.minX);
    printOffsetY = static_cast<float>(0.0 - b.minY);
    // Both ranges are stretched alike in the comparison, so the larger range fills its side.
    if (rangeX * PRINT_STRETCH <= rangeY * PRINT_STRETCH)
        printScale = static_cast<float>(959.0 / rangeY);
    else
        printScale = static_cast<float>(1727.0 / (rangeX * PRINT_STRETCH));
}

void rasterizeForPrint() {
    setPrintMapping();
    if (vertexList.code == nullptr) return;
    int i = 1;
    while (i < VERTEX_CAPACITY && vertexList.code[i] != CODE_END) {
        int16_t code = vertexList.code[i];
        if (code == CODE_LINE) {
            if (i + 1 < VERTEX_CAPACITY && vertexList.pen[i + 1] != PEN_UP)
                printLine(printPoint(i), printPoint(i + 1), vertexList.pen[i + 1]);
            i += 1;
        } else if (code == CODE_FACE || code == CODE_PANEL) {
            if (i + 3 >= VERTEX_CAPACITY) break;
            for (int c = 0; c < 4; ++c) quadCorners[c] = printPoint(i + c);
            printFillQuad(code == CODE_PANEL ? PANEL_COLOR : vertexList.pen[i + 1]);
            i += 4;
        } else {
            i += 1;
        }
    }
}
