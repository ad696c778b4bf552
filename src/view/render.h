// The screen renderer: the projected vertex list fitted to 640x335 pixels and drawn in mode 16 by
// the shared display-list walk, lines with an integer stepping, faces filled row by row, later
// vertices over earlier ones.
#pragma once

#include <cstdint>

#include "view/walker.h"

// The screen mapping of the last drawing: offsets 0 - minX and 0 - minY, and the vertical pixels
// per projected unit (horizontal ones are screenScale * 1.33).
extern float screenOffsetX, screenOffsetY, screenScale;

// Start values: the mapping and the face tables zero. The mapping is set again by every drawing.
void renderStartValues();
// Draws the whole projected vertex list onto currentPage in list order, fitted to the current
// projectionBounds. The page is not cleared first.
void drawVertexList();
// The last drawing's lines and faces as drawVertexList placed them, without rounding to pixels: x
// in columns from the page's left edge, y in rows down from its top, so that the pixel at column c
// and page row r covers c to c + 1 and r to r + 1 (a value the walk truncates to that pixel lies
// in it). The drawing lies in rows 0 to 335; nothing is drawn.
void traceScreenDrawing(const ExactPainter& painter);
// Sets the screen mapping from projectionBounds so that the drawing touches column 0 and pixel
// row 334 and reaches column 639 or row 0, whichever limits first.
void setScreenMapping();
// The pixel point (x column, y up from row 334) of a projected point under the current mapping,
// truncated toward zero; a value that is not a number gives 0, and one beyond 16 bits is held at
// the end of the range.
PixelPoint screenPoint(float projectedX, float projectedY);
// One pixel of currentPage at column x and pixel row 334 - y; nothing when x < 0, y < 0, x > 639
// or y > 349 (and rows above the screen, y 335 to 349, are dropped by the adapter).
void plotPixel(int16_t x, int16_t y, int16_t colour);
// The line from p1 to p2 inclusive, max(|dx|, |dy|) + 1 pixels.
void drawLine(PixelPoint p1, PixelPoint p2, int16_t colour);
// Fills the inside of the face in quadCorners (the outline is not painted); a face taller than
// SPAN_TABLE_SIZE rows is skipped.
void fillQuad(int16_t colour);
