// The chart build: ChartData becomes the 3-D model in the vertex list (frame and base, floor
// separators with the row and column labels, grid with its scale numbers, axis titles on their
// panels, one box per value), centred on the pivot.
#pragma once

#include <cstdint>

constexpr float CELL_SIZE = 25.0f;
constexpr float BAR_SIZE = 13.0f;

extern float chartWidth;  // extent along x, 25 per row
extern float chartDepth;  // extent along z, 25 per column
extern float chartHeight; // extent along y
extern int16_t scaleSteps;
extern float baseBottomY;

// The chart's extent along one axis for count rows (its width, capacity MAX_ROWS) or count
// columns (its depth, capacity MAX_COLUMNS): 25 for each one shown.
float chartExtentOf(int16_t count, int16_t capacity);
// Start values: baseBottomY -18 and the sizes 0.
void chartStartValues();
// Builds the chart of chartData into the vertex list obtained by allocateVertexList, centred on
// the pivot; the view is left as it is. Returns 0, or ADD_VERTEX_REFUSED when the list filled:
// the build went on to its end and the list holds what was stored before.
int16_t buildChart();
void buildFrameAndScale();
void layoutFloor();
void buildBars();
void centreChart();
