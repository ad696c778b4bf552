// The one walk over the display list that the screen and the paper share: projected values mapped
// to pixels, the integer line stepping, and faces filled row by row between their outline's
// extremes, everything painted into a pixel sink that the medium supplies (the EGA page, the print
// page image), so that the two pictures are drawn by the same rules.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "model/vertexlist.h"
#include "view/projection.h"

struct PixelPoint {
    int16_t x, y;
};

constexpr int SPAN_TABLE_SIZE = 960; // enough rows for a face on screen (335) and on paper (960)
constexpr int16_t SPAN_LEFT_START = 28319;
constexpr int16_t SPAN_RIGHT_START = -28319;
constexpr int16_t PANEL_COLOR = 1;

// The corners of the face being filled, and its per-row outline extremes (entry k for the row
// yMin + k), written by every face fill of either medium.
extern PixelPoint quadCorners[4];
extern int16_t spanLeft[SPAN_TABLE_SIZE];
extern int16_t spanRight[SPAN_TABLE_SIZE];

// How one medium turns projected values into its pixels: the pixel point of (px, py) is
// (trunc((px + offsetX) * scale * stretch), trunc((py + offsetY) * scale)), in double.
struct PixelMapping {
    float offsetX, offsetY; // 0 - minX and 0 - minY of the projection
    float scale;            // pixels per projected unit along y
    double stretch;         // horizontal pixels for each vertical one
    // Whether the horizontal product takes the stretch before the scale (the paper) or after it
    // (the screen): the two orders round differently, and each medium keeps its own.
    bool stretchFirst;
};

// The ranges of the projection that the media fit, maxX - minX and maxY - minY rounded to float.
struct ProjectionRanges {
    float x, y;
};

// Start values: the face corners and the span tables zero.
void walkerStartValues();
// A mapping with the offsets of the bounds and the given stretch, its scale still 0 (each medium
// fits the ranges by its own rule); ranges receives the bounds' ranges.
PixelMapping mappingFromBounds(const ProjectionBounds& bounds, double stretch, bool stretchFirst,
                               ProjectionRanges* ranges);
// A coordinate to its pixel, truncated toward zero; a value that is not a number gives 0 (a
// projection with no extent maps 0 times an infinite scale) and one beyond 16 bits is held at the
// end of the range, so that no conversion is undefined and every line stays finite.
inline int16_t toPixel(double value) {
    if (!(value == value)) return 0;
    if (value >= 32767.0) return 32767;
    if (value <= -32768.0) return -32768;
    return static_cast<int16_t>(value);
}
// The mapping's values of a projected point, before any rounding.
inline void mappedPoint(const PixelMapping& mapping, float projectedX, float projectedY, double* x,
                        double* y) {
    double fromLeft = static_cast<double>(projectedX) + mapping.offsetX;
    double scale = mapping.scale;
    *x = mapping.stretchFirst ? fromLeft * mapping.stretch * scale
                              : fromLeft * scale * mapping.stretch;
    *y = (static_cast<double>(projectedY) + mapping.offsetY) * scale;
}
// The pixel point of a projected point under the mapping (inline: every corner of the walk).
inline PixelPoint mapPoint(const PixelMapping& mapping, float projectedX, float projectedY) {
    double x, y;
    mappedPoint(mapping, projectedX, projectedY, &x, &y);
    return PixelPoint{toPixel(x), toPixel(y)};
}
// Steps from p1 to p2 exactly as a line does and widens spanLeft and spanRight at y - yBase for the
// start point and every point stepped to; points whose index lies outside the tables are passed
// over.
void traceEdge(PixelPoint p1, PixelPoint p2, int16_t yBase);
// The common start of every face fill: finds the face's lowest row (*yMin), starts the span tables
// and traces the four edges of quadCorners into them. Returns the number of rows, or 0 when the
// face is taller than the tables and must be skipped.
int16_t traceQuadOutline(int16_t* yMin);

// The integer stepping of every line, edge and span: the start point (moved, pass -1), then n + 1
// passes (n the larger extent) in which each axis moves one step when its accumulator passes n
// (strictly greater), so the minor axis moves late and the line ends exactly on (x2, y2).
// visit(x, y, moved, pass) is called for the start point and after every pass, moved or not. The
// points are taken in int, so no pair of 16-bit points can overflow the differences.
template <typename Visit> inline void stepLine(int x1, int y1, int x2, int y2, Visit&& visit) {
    int dx = x2 - x1;
    int dy = y2 - y1;
    int adx = std::abs(dx);
    int ady = std::abs(dy);
    int n = adx > ady ? adx : ady;
    int stepX = dx > 0 ? 1 : -1;
    int stepY = dy > 0 ? 1 : -1;
    int x = x1;
    int y = y1;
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

// The points of stepLine that are moved to, in its order, for visitors that look at no others:
// visit(x, y) for the start point and for each of the n points after it. Since the first pass
// never moves and the major axis moves in every later one, the major axis is a plain count and
// only the minor one keeps its accumulator (strictly greater, so it moves late, as in stepLine).
template <typename Visit>
inline void stepLinePoints(int x1, int y1, int x2, int y2, Visit&& visit) {
    int dx = x2 - x1;
    int dy = y2 - y1;
    int adx = std::abs(dx);
    int ady = std::abs(dy);
    int stepX = dx > 0 ? 1 : -1;
    int stepY = dy > 0 ? 1 : -1;
    int x = x1;
    int y = y1;
    visit(x, y);
    if (adx >= ady) {
        int n = adx;
        int acc = ady;
        for (int pass = 1; pass <= n; ++pass) {
            x += stepX;
            acc += ady;
            if (acc > n) {
                acc -= n;
                y += stepY;
            }
            visit(x, y);
        }
    } else {
        int n = ady;
        int acc = adx;
        for (int pass = 1; pass <= n; ++pass) {
            y += stepY;
            acc += adx;
            if (acc > n) {
                acc -= n;
                x += stepX;
            }
            visit(x, y);
        }
    }
}

// A pixel sink is what a medium gives the walk:
//   void plot(int x, int y, int16_t colour)             one pixel; off the medium it is dropped
//   void fillSpan(int xFrom, int xTo, int y, int16_t colour)  one inside row of a face
//   void stepDone()                                     after every step of the walk
// and may give its own line(x1, y1, x2, y2, colour), which must paint what sinkLine paints, in
// its order. The sink's procedures are inlined into the walk, which keeps the hot loops as fast
// as hand-written ones.

// The line from (x1, y1) to (x2, y2) inclusive, max(|dx|, |dy|) + 1 pixels.
template <typename Sink>
inline void sinkLine(Sink& sink, int x1, int y1, int x2, int y2, int16_t colour) {
    if constexpr (requires { sink.line(x1, y1, x2, y2, colour); }) {
        sink.line(x1, y1, x2, y2, colour);
    } else {
        stepLinePoints(x1, y1, x2, y2, [&sink, colour](int x, int y) { sink.plot(x, y, colour); });
    }
}

// Fills the inside of the face in quadCorners: on every row but the first and the last, from one
// pixel right of the outline's leftmost point to one pixel left of its rightmost (a span that
// runs right to left where the two are less than two apart). The outline itself is not painted.
template <typename Sink> inline void sinkFace(Sink& sink, int16_t colour) {
    int16_t yMin;
    int rows = traceQuadOutline(&yMin);
    for (int k = 1; k <= rows - 2; ++k)
        sink.fillSpan(spanLeft[k] + 1, spanRight[k] - 1, yMin + k, colour);
}

// The order and the rules of the walk, for every medium: from vertex 1 to the first end marker, a
// line coded vertex to the next one in the next one's pen (nothing when that pen is up), a face or
// a panel over four vertices (a panel in PANEL_COLOR). No slot at or past the end marker is read: a
// primitive that would need one is not drawn, and the walk ends there. The visitor gets
//   void line(int from, int to, int16_t colour)   vertex indices of a line to draw
//   void face(int first, int16_t colour)          the face over vertices first .. first + 3
//   void stepDone()                               after every step
template <typename Visitor> void visitVertexList(Visitor& visitor) {
    const VertexList& list = vertexList;
    if (list.code == nullptr) return;
    int i = 1;
    while (i < VERTEX_CAPACITY && list.code[i] != CODE_END) {
        int16_t code = list.code[i];
        if (code == CODE_LINE) {
            if (i + 1 < VERTEX_CAPACITY && list.code[i + 1] != CODE_END &&
                list.pen[i + 1] != PEN_UP)
                visitor.line(i, i + 1, list.pen[i + 1]);
            i += 1;
        } else if (code == CODE_FACE || code == CODE_PANEL) {
            // A face cut short by the end of the list would take never-projected slots as its
            // corners.
            if (i + 3 >= VERTEX_CAPACITY || list.code[i + 1] == CODE_END ||
                list.code[i + 2] == CODE_END || list.code[i + 3] == CODE_END)
                break;
            visitor.face(i, code == CODE_PANEL ? PANEL_COLOR : list.pen[i + 1]);
            i += 4;
        } else {
            i += 1;
        }
        visitor.stepDone();
    }
}

// Draws the projected vertex list into the sink in list order, by the rules of visitVertexList.
template <typename Sink> void walkVertexList(const PixelMapping& mapping, Sink& sink) {
    struct PixelVisitor {
        const PixelMapping& mapping;
        Sink& sink;
        PixelPoint point(int i) const {
            return mapPoint(mapping, vertexList.screenX[i], vertexList.screenY[i]);
        }
        void line(int from, int to, int16_t colour) {
            PixelPoint a = point(from);
            PixelPoint b = point(to);
            sinkLine(sink, a.x, a.y, b.x, b.y, colour);
        }
        void face(int first, int16_t colour) {
            for (int c = 0; c < 4; ++c) quadCorners[c] = point(first + c);
            sinkFace(sink, colour);
        }
        void stepDone() { sink.stepDone(); }
    };
    PixelVisitor visitor{mapping, sink};
    visitVertexList(visitor);
}

// A point of the walk before it is rounded to a pixel: the mapping's values in double, held to
// the 16-bit range as toPixel holds them (a value that is not a number gives 0).
struct ExactPoint {
    double x, y;
};
ExactPoint mapPointExact(const PixelMapping& mapping, float projectedX, float projectedY);

// What a medium without pixels gets from the walk: each line from one point to the other, both
// ends included, and each face as its four corners in order (its inside to be filled), in list
// order, so that later ones cover earlier ones.
struct ExactPainter {
    void* context;
    void (*line)(void* context, ExactPoint from, ExactPoint to, int16_t colour);
    void (*face)(void* context, const ExactPoint corners[4], int16_t colour);
};
// The same walk as walkVertexList, in the mapping's coordinates without rounding.
void walkVertexListExact(const PixelMapping& mapping, const ExactPainter& painter);
