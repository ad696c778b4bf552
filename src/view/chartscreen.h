// The chart screen: the command line on text row 24, the two display pages holding the current
// and the previous drawing, and the redraw sequence shared with the rotate command.
#pragma once

#include <cstdint>

extern int16_t hasPreviousDrawing;
extern int16_t currentOnPageOne;
extern int16_t previousOnPageOne;

// Start values: the three flags 0.
void chartScreenStartValues();
[[noreturn]] void runChartScreen();
void showStatistics();
[[noreturn]] void quitChartScreen();
void saveDrawing();
void viewPreviousDrawing();
int16_t changePerspective();
void redrawChart();
void prepareRedraw();
void flipPages();
