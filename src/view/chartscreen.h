// The chart screen: the command line on text row 24, the two display pages holding the current
// and the previous drawing, and the redraw sequence shared with the rotate command.
#pragma once

#include <cstdint>

constexpr int16_t COMMAND_ROW = 24;
constexpr int16_t COMMAND_COLOR = 4;

extern int16_t hasPreviousDrawing;
extern int16_t currentOnPageOne;
extern int16_t previousOnPageOne;

// Start values: the three flags 0.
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
// Re-projects the list about vertex 0 and draws it on the other page, captioning the old one.
void redrawChart();
// "Please Wait..." on the page on display, and all 25 rows of the other page blanked.
void prepareRedraw();
// Shows the blank page, captions the old page with the view it holds and makes the blank page
// current. With both page flags set (never reached by the commands) the program stops with
// "error 509".
void flipPages();

// Row 24 of currentPage: the text in colour 4 from column 0 (the rest of the row is left alone).
void writeCommandLine(const char* text);
// Row 24 of currentPage: 80 blanks, characters only.
void eraseCommandLine();
