// The chart screen: the command loop on the command row and the prompts of its commands; the
// drawings themselves and the two display pages that hold them are the redraw's (view/redraw.h).
#pragma once

#include <cstdint>

// 1 once a command has redrawn the chart, so that the other page holds a previous drawing.
extern int16_t hasPreviousDrawing;

// Start values: hasPreviousDrawing 0.
void chartScreenStartValues();
// The command loop: one key per command, for good. Ends the program through quitChartScreen.
[[noreturn]] void runChartScreen();
// The commands on row 24 of currentPage, with TAB among them once there is a previous drawing.
void showCommandLine();
// Shows the view values of the current drawing on row 24 until a key is pressed.
void showStatistics();
// Text mode 3, the screen cleared with attribute 7, exit status 0.
[[noreturn]] void quitChartScreen();
// Tells that saving is not supported and waits for one key.
void saveDrawing();
// Shows the previous drawing until TAB is pressed; currentPage stays on the current drawing.
void viewPreviousDrawing();
// Asks for a perspective number 0-9 (Enter is 0) and redraws. Returns 1 after the redraw, -1 on
// Escape, which changes nothing.
int16_t changePerspective();
