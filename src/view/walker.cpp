// The shared parts of the display-list walk that need no sink: the face corners and span tables,
// the offsets of a mapping, the conversion of projected values to pixels (or, for a medium without
// pixels, to unrounded points), the tracing of a face's outline into the span tables, and the walk
// in unrounded points.
#include "view/walker.h"

#include <algorithm>

PixelPoint quadCorners[4];
int16_t spanLeft[SPAN_TABLE_SIZE];
int16_t spanRight[SPAN_TABLE_SIZE];

void walkerStartValues() {
    for (PixelPoint& p : quadCorners) p = PixelPoint{0, 0};
    for (int k = 0; k < SPAN_TABLE_SIZE; ++k) {
        spanLeft[k] = 0;
        spanRight[k] = 0;
    }
}

PixelMapping mappingFromBounds(const ProjectionBounds& bounds, double stretch, bool stretchFirst,
                               ProjectionRanges* ranges) {
    ranges->x = static_cast<float>(static_cast<double>(bounds.maxX) - bounds.minX);
    ranges->y = static_cast<float>(static_cast<double>(bounds.maxY) - bounds.minY);
    return PixelMapping{static_cast<float>(0.0 - bounds.minX),
                        static_cast<float>(0.0 - bounds.minY), 0.0f, stretch, stretchFirst};
}

// A value held to the range toPixel keeps, unrounded.
static double heldExact(double value) {
    if (!(value == value)) return 0.0;
    if (value >= 32767.0) return 32767.0;
    if (value <= -32768.0) return -32768.0;
    return value;
}

ExactPoint mapPointExact(const PixelMapping& mapping, float projectedX, float projectedY) {
    double x, y;
    mappedPoint(mapping, projectedX, projectedY, &x, &y);
    return ExactPoint{heldExact(x), heldExact(y)};
}

void walkVertexListExact(const PixelMapping& mapping, const ExactPainter& painter) {
    struct ExactVisitor {
        const PixelMapping& mapping;
        const ExactPainter& painter;
        ExactPoint point(int i) const {
            return mapPointExact(mapping, vertexList.screenX[i], vertexList.screenY[i]);
        }
        void line(int from, int to, int16_t colour) {
            painter.line(painter.context, point(from), point(to), colour);
        }
        void face(int first, int16_t colour) {
            ExactPoint corners[4];
            for (int c = 0; c < 4; ++c) corners[c] = point(first + c);
            painter.face(painter.context, corners, colour);
        }
        void stepDone() {}
    };
    ExactVisitor visitor{mapping, painter};
    visitVertexList(visitor);
}

// An edge's points into the span tables, rows counted from yBase. CLIPPED leaves out the points
// on rows the tables do not hold; an edge of the face being traced needs no such test, since its
// points lie between the face's lowest and highest rows, which the tables hold. The points of one
// row follow each other along the edge, so a row's extremes are gathered first and go into the
// tables once, when the edge leaves the row.
template <bool CLIPPED> static inline void traceEdgeRows(PixelPoint p1, PixelPoint p2, int yBase) {
    auto widen = [](int k, int low, int high) {
        if constexpr (CLIPPED) {
            if (k < 0 || k >= SPAN_TABLE_SIZE) return;
        }
        if (low < spanLeft[k]) spanLeft[k] = static_cast<int16_t>(low);
        if (high > spanRight[k]) spanRight[k] = static_cast<int16_t>(high);
    };
    // The start point is visited first.
    int row = p1.y - yBase;
    int low = p1.x;
    int high = p1.x;
    stepLinePoints(p1.x, p1.y, p2.x, p2.y, [&](int x, int y) {
        int k = y - yBase;
        if (k != row) {
            widen(row, low, high);
            row = k;
            low = x;
            high = x;
        } else {
            low = std::min(low, x);
            high = std::max(high, x);
        }
    });
    widen(row, low, high);
}

void traceEdge(PixelPoint p1, PixelPoint p2, int16_t yBase) {
    traceEdgeRows<true>(p1, p2, yBase);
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
    traceEdgeRows<false>(quadCorners[0], quadCorners[1], low);
    traceEdgeRows<false>(quadCorners[1], quadCorners[2], low);
    traceEdgeRows<false>(quadCorners[2], quadCorners[3], low);
    traceEdgeRows<false>(quadCorners[3], quadCorners[0], low);
    return static_cast<int16_t>(rows);
}
