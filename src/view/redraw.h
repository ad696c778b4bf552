// The chart's redraw onto the EGA's other display page: the page flags that say which page holds
// the current and which the previous drawing, the caption of the old page, and the command row
// (text row 24) that the chart screen and the redraw both write.
#pragma once

#include <cstdint>

constexpr int16_t COMMAND_ROW = 24;
constexpr int16_t COMMAND_COLOR = 4;

extern int16_t currentOnPageOne;
extern int16_t previousOnPageOne;

// Start values: both page flags 0.
void redrawStartValues();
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
// Row 24 of currentPage: 80 blanks in attribute 7, where the row is to be blank in its colour too.
void eraseCommandLineAttr();
