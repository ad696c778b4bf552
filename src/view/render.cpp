// The screen renderer: fits the last projection into 640 by 335 pixels of the EGA page currentPage
// and draws the vertex list in order, lines with an integer stepping and faces row by row, every
// pixel through the BIOS write-pixel service.
#include "view/render.h"

#include <cstdlib>

#include "model/vertexlist.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "textscreen/screen.h"
#include "view/projection.h"

PixelPoint quadCorners[4];
int16_t spanLeft[SPAN_TABLE_SIZE];
int16_t spanRight[SPAN_TABLE_SIZE];

float screenOffsetX, screenOffsetY, screenScale;

void renderStartValues() {
    screenOffsetX = 0.0f;
    screenOffsetY = 0.0f;
    screenScale = 0.0f;
    for (PixelPoint& p : quadCorners) p = PixelPoint{0, 0};
    for (int k = 0; k < SPAN_TABLE_SIZE; ++k) {
        spanLeft[k] = 0;
        spanRight[k] = 0;
    }
}

// The EGA's pixels are taller than wide: horizontal distances are stretched by this much.
static constexpr double ASPECT_STRETCH = 1.33;

void setScreenMapping() {
    const ProjectionBounds& b = projectionBounds;
    float rangeX = static_cast<float>(static_cast<double>(b.maxX) - b.minX);
    float rangeY = static_cast<float>(static_cast<double>(b.maxY) - b.minY);
    screenOffsetX = static_cast<float>(0.0 - b.minX);
    screenOffsetY = static_cast<float>(0.0 - b.minY);
    if (rangeX * ASPECT_STRETCH <= rangeY * 639.0 / 334.0)
        screenScale = static_cast<float>(334.0 / rangeY);
    else
        screenScale = static_cast<float>(639.0 / (rangeX * ASPECT_STRETCH));
}

// Truncation toward zero. A value that is not a number (a degenerate projection with no extent
// maps 0 times an infinite scale) becomes 0, and one beyond the 16-bit range is held at its end,
// so that no conversion is undefined and every line stays finite.
static int16_t toPixel(double value) {
    if (!(value == value)) return 0;
    if (value >= 32767.0) return 32767;
    if (value <= -32768.0) return -32768;
    return static_cast<int16_t>(value);
}

PixelPoint screenPoint(float projectedX, float projectedY) {
    double x = (static_cast<double>(projectedX) + screenOffsetX) * screenScale * ASPECT_STRETCH;
    double y = (static_cast<double>(projectedY) + screenOffsetY) * screenScale;
    return PixelPoint{toPixel(x), toPixel(y)};
}

static PixelPoint vertexPoint(int i) {
    return screenPoint(vertexList.screenX[i], vertexList.screenY[i]);
}

void plotPixel(int16_t x, int16_t y, int16_t colour) {
    if (x < 0 || y < 0 || x > 639 || y > 349) return;
    // y counts up from the bottom of the drawing area; 335 to 349 would lie above the screen's
    // top row, where the adapter drops them.
    int row = 334 - y;
    if (row < 0) return;
    biosWritePixel(static_cast<uint8_t>(currentPage), static_cast<uint16_t>(x),
                   static_cast<uint16_t>(row), static_cast<uint8_t>(colour & 0xFF));
}

// The integer stepping shared by lines and edge tracing: the start point, then n + 1 passes in
// which each axis moves one step when its accumulator passes n (strictly greater), so the minor
// axis moves late and the line ends exactly on p2. The differences are taken in int so that no
// pair of 16-bit points can overflow them.
template <typename Visit> static void stepLine(PixelPoint p1, PixelPoint p2, Visit visit) {
    int dx = p2.x - p1.x;
    int dy = p2.y - p1.y;
    int adx = std::abs(dx);
    int ady = std::abs(dy);
    int n = adx > ady ? adx : ady;
    int stepX = dx > 0 ? 1 : -1;
    int stepY = dy > 0 ? 1 : -1;
    int x = p1.x;
    int y = p1.y;
    visit(x, y);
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
        if (moved) visit(x, y);
    }
}

void drawLine(PixelPoint p1, PixelPoint p2, int16_t colour) {
    stepLine(p1, p2, [colour](int x, int y) {
        plotPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
    });
}

void traceEdge(PixelPoint p1, PixelPoint p2, int16_t yBase) {
    stepLine(p1, p2, [yBase](int x, int y) {
        int k = y - yBase;
        if (k < 0 || k >= SPAN_TABLE_SIZE) return;
        if (x < spanLeft[k]) spanLeft[k] = static_cast<int16_t>(x);
        if (x > spanRight[k]) spanRight[k] = static_cast<int16_t>(x);
    });
}

int16_t traceQuadOutline(int16_t* yMin) {
    int low = quadCorners[0].y;
    int high = quadCorners[0].y;
    for (const PixelPoint& p : quadCorners) {
        if (p.y < low) low = p.y;
        if (p.y > high) high = p.y;
    }
    int rows = high - low + 1;
    *yMin = static_cast<int16_t>(low);
    // A face taller than the tables is skipped rather than filled in part.
    if (rows > SPAN_TABLE_SIZE) return 0;
    for (int k = 0; k < rows; ++k) {
        spanLeft[k] = SPAN_LEFT_START;
        spanRight[k] = SPAN_RIGHT_START;
    }
    traceEdge(quadCorners[0], quadCorners[1], *yMin);
    traceEdge(quadCorners[1], quadCorners[2], *yMin);
    traceEdge(quadCorners[2], quadCorners[3], *yMin);
    traceEdge(quadCorners[3], quadCorners[0], *yMin);
    return static_cast<int16_t>(rows);
}

void fillQuad(int16_t colour) {
    int16_t yMin;
    int16_t rows = traceQuadOutline(&yMin);
    // The top and bottom rows and the outline pixels of every row stay as they are.
    for (int k = 1; k <= rows - 2; ++k) {
        int16_t y = static_cast<int16_t>(yMin + k);
        drawLine(PixelPoint{static_cast<int16_t>(spanLeft[k] + 1), y},
                 PixelPoint{static_cast<int16_t>(spanRight[k] - 1), y}, colour);
    }
}

void drawVertexList() {
    setScreenMapping();
    if (vertexList.code == nullptr) return;
    int i = 1;
    while (i < VERTEX_CAPACITY && vertexList.code[i] != CODE_END) {
        int16_t code = vertexList.code[i];
        if (code == CODE_LINE) {
            if (i + 1 < VERTEX_CAPACITY && vertexList.pen[i + 1] != PEN_UP)
                drawLine(vertexPoint(i), vertexPoint(i + 1), vertexList.pen[i + 1]);
            i += 1;
        } else if (code == CODE_FACE || code == CODE_PANEL) {
            if (i + 3 >= VERTEX_CAPACITY) break;
            for (int c = 0; c < 4; ++c) quadCorners[c] = vertexPoint(i + c);
            fillQuad(code == CODE_PANEL ? PANEL_COLOR : vertexList.pen[i + 1]);
            i += 4;
        } else {
            i += 1;
        }
        pcPoll();
    }
}
