// The screen renderer: the projected vertex list fitted to 640x335 pixels and drawn in mode 16,
// lines with an integer stepping, faces filled row by row, later vertices over earlier ones.
#pragma once

#include <cstdint>

struct PixelPoint {
    int16_t x, y;
};

constexpr int SPAN_TABLE_SIZE = 960; // enough rows for a face on screen (335) and on paper (960)
constexpr int16_t SPAN_LEFT_START = 28319;
constexpr int16_t SPAN_RIGHT_START = -28319;
constexpr int16_t PANEL_COLOR = 1;

// The corners of the face being filled, and its per-row outline extremes; shared with the print
// rasteriser.
extern PixelPoint quadCorners[4];
extern int16_t spanLeft[SPAN_TABLE_SIZE];
extern int16_t spanRight[SPAN_TABLE_SIZE];

extern float screenOffsetX, screenOffsetY, screenScale;

void drawVertexList();
void plotPixel(int16_t x, int16_t y, int16_t colour);
void drawLine(PixelPoint p1, PixelPoint p2, int16_t colour);
void fillQuad(int16_t colour);
void traceEdge(PixelPoint p1, PixelPoint p2, int16_t yBase);
