// The chart's redraw. The EGA's two pages hold the current and the previous drawing: every redraw
// goes to the page not on display, so the old drawing stays untouched on its own page with a
// caption that names its view, and the chart screen can show it again at no cost.
#include "view/redraw.h"

#include <cstdio>

#include "model/vertexlist.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/render.h"

int16_t currentOnPageOne = 0;
int16_t previousOnPageOne = 0;

void redrawStartValues() {
    currentOnPageOne = 0;
    previousOnPageOne = 0;
}

void writeCommandLine(const char* text) {
    writeTextAttr(COMMAND_ROW, 0, text, COMMAND_COLOR);
}

void eraseCommandLine() {
    repeatChar(currentPage, COMMAND_ROW, 0, ' ', 80);
}

void eraseCommandLineAttr() {
    repeatCharAttr(COMMAND_ROW, 0, ' ', 80, 7);
}

void prepareRedraw() {
    writeCommandLine("Please Wait...");
    int16_t shown = currentPage;
    currentPage = shown == 0 ? 1 : 0;
    for (int16_t row = 0; row <= 24; ++row) repeatCharAttr(row, 0, ' ', 80, 7);
    currentPage = shown;
}

void redrawChart() {
    prepareRedraw();
    vertexList.pivot[0] = vertexList.x[0];
    vertexList.pivot[1] = vertexList.y[0];
    vertexList.pivot[2] = vertexList.z[0];
    projectVertexList();
    flipPages();
    drawVertexList();
}

// The caption of the drawing being replaced. The first one of a run reads differently from all
// later ones; the program always worded them so.
static void writeCaption(bool first) {
    if (first) {
        std::snprintf(textBuffer, sizeof textBuffer,
                      "Previous: h-angle=%s; v-angle=%s; pers#=%d.  TAB=Returns you to Current "
                      "Drawing.",
                      viewSettings.previousHorizontalText, viewSettings.previousVerticalText,
                      viewSettings.previousPerspectiveNumber);
    } else {
        std::snprintf(textBuffer, sizeof textBuffer,
                      "Old Version: ha=%s. va=%s. pers#=%d.   TAB=Returns you to Current Drawing.",
                      viewSettings.previousHorizontalText, viewSettings.previousVerticalText,
                      viewSettings.previousPerspectiveNumber);
    }
    writeCommandLine(textBuffer);
}

// Both flags set cannot come from the transitions below; the stop is kept as a guard.
[[noreturn]] static void pageStateError() {
    setVideoMode(3);
    dosPrintf("\nerror 509\npress any key. . .\n");
    flushKeys();
    getKey();
    pcExit(0);
}

void flipPages() {
    if (currentOnPageOne == 1 && previousOnPageOne == 1) pageStateError();
    bool first = currentOnPageOne == 0 && previousOnPageOne == 0;
    int16_t newPage;
    if (currentOnPageOne == 1) {
        currentOnPageOne = 0;
        previousOnPageOne = 1;
        newPage = 0;
    } else {
        currentOnPageOne = 1;
        previousOnPageOne = 0;
        newPage = 1;
    }
    int16_t oldPage = newPage == 0 ? 1 : 0;
    setActivePage(newPage);
    currentPage = newPage;
    writeCommandLine("Please Wait...");
    currentPage = oldPage;
    eraseCommandLineAttr();
    writeCaption(first);
    currentPage = newPage;
}
