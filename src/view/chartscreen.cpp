// The chart screen's command loop. The EGA's two pages hold the current and the previous drawing:
// every redraw goes to the page not on display, so the old drawing stays untouched on its own page
// with a caption that names its view, and TAB shows it again at no cost.
#include "view/chartscreen.h"

#include <cstdio>

#include "model/vertexlist.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "print/printout.h"
#include "textscreen/hardware.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/render.h"
#include "view/rotate.h"

// Reads one key at a time, runs the matching command, and does the page bookkeeping for each
// redraw. A command that changes the view stores the new settings first, which also moves the old
// ones into the caption's fields, and then calls redrawChart to blank the hidden page, project,
// swap the pages and draw. The text and drawing calls take their page from currentPage, so some
// steps point it at the other page for a moment and must put it back. The display itself moves
// only through setActivePage.
int16_t hasPreviousDrawing = 0;
int16_t currentOnPageOne = 0;
int16_t previousOnPageOne = 0;

void chartScreenStartValues() {
    hasPreviousDrawing = 0;
    currentOnPageOne = 0;
    previousOnPageOne = 0;
}

void writeCommandLine(const char* text) {
    writeTextAttr(COMMAND_ROW, 0, text, COMMAND_COLOR);
}

void eraseCommandLine() {
    repeatChar(currentPage, COMMAND_ROW, 0, ' ', 80);
}

// The erasing used where the row is to be blank in attribute 7 as well.
static void eraseCommandLineAttr() {
    repeatCharAttr(COMMAND_ROW, 0, ' ', 80, 7);
}

void showCommandLine() {
    // Either ending makes a line of 78 characters, which fits the 80 columns and fully covers the
    // shorter "no printer" and "not supported" messages that are left on the row.
    std::snprintf(textBuffer, sizeof textBuffer, "%s%s", "1=Print  2=Rotate  3=Perspective  4=Save",
                  hasPreviousDrawing == 1 ? "  5=Quit  S=stats TAB=Previous Drawing"
                                          : "  5=Quit  S=Current Drawing Statistics");
    writeCommandLine(textBuffer);
}

static void printCommand() {
    if (hardwareConfig.printerPort == PRINTER_NONE) {
        writeCommandLine("Your Setup File says you have no printer.  Press Any Key...");
        // Without this wait the loop would write the menu over the message at once.
        getKey();
    } else {
        printChart();
    }
}

void runChartScreen() {
    for (;;) {
        showCommandLine();
        flushKeys();
        int16_t key = getKey();
        eraseCommandLine();
        switch (key) {
        case KEY_TAB:
            if (hasPreviousDrawing == 1) viewPreviousDrawing();
            break;
        case '5':
            // This call does not return, so control cannot fall through into the perspective
            // command.
            quitChartScreen();
        case '3':
            // A result of -1 means that no redraw took place and the pages were not swapped, so
            // the flag keeps its value.
            if (changePerspective() != -1) hasPreviousDrawing = 1;
            break;
        case '4':
            saveDrawing();
            break;
        case '2':
            if (rotateChart() != -1) hasPreviousDrawing = 1;
            break;
        case '1':
            printCommand();
            break;
        case 'S':
        case 's':
            showStatistics();
            break;
        default:
            break;
        }
    }
}

void showStatistics() {
    eraseCommandLineAttr();
    std::snprintf(textBuffer, sizeof textBuffer,
                  "Horiz-angle=%s;  Vert-angle=%s;  Perspective-number=%d.   Press Any Key...",
                  viewSettings.horizontalText, viewSettings.verticalText,
                  viewSettings.perspectiveNumber);
    writeCommandLine(textBuffer);
    flushKeys();
    getKey();
    eraseCommandLineAttr();
}

void quitChartScreen() {
    eraseCommandLineAttr();
    setVideoMode(3);
    clearScreen(7);
    pcExit(0);
}

void saveDrawing() {
    std::snprintf(textBuffer, sizeof textBuffer, "%s%s", "\"Save Drawing\" not supported in KALVO ",
                  "Version 1.0.  Press Any Key...");
    writeCommandLine(textBuffer);
    getKey();
}

void viewPreviousDrawing() {
    // Only the display moves: with currentPage 1, page 0 is shown, and the unchanged currentPage
    // then leads back to page 1.
    setActivePage(currentPage == 0 ? 1 : 0);
    flushKeys();
    while (getKey() != KEY_TAB) {
    }
    setActivePage(currentPage);
}

int16_t changePerspective() {
    int16_t key;
    for (;;) {
        std::snprintf(textBuffer, sizeof textBuffer,
                      "Current Perspective # = %d (0=distant; 9=wide angle).  Press New # (0-9).",
                      viewSettings.perspectiveNumber);
        writeCommandLine(textBuffer);
        flushKeys();
        key = getKey();
        eraseCommandLine();
        if (key == KEY_ESCAPE) return -1;
        if (key == KEY_ENTER) key = '0';
        if (key >= '0' && key <= '9') break;
    }
    // This must precede the redraw, because it saves the outgoing view for the caption. Going from
    // 2 to 7, the old page is captioned with 2 and the new drawing uses 7.
    setPerspectiveNumber(static_cast<int16_t>(key - '0'));
    redrawChart();
    return 1;
}

void prepareRedraw() {
    writeCommandLine("Please Wait...");
    int16_t shown = currentPage;
    // Blanking is needed because drawVertexList does not clear its page. The other page is chosen
    // from currentPage here but from the flags in flipPages, so the two must stay in step: flags
    // both 0 go with page 0.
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
    // Projecting before the swap keeps the old drawing in view during the calculation. Drawing
    // must follow the swap, since drawVertexList paints on currentPage.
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
    // True only for the first swap after the start values. The flags (current, previous) run 0,0
    // to 1,0 to 0,1 and back to 1,0, so the new page goes 1, 0, 1.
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
    // The caption belongs on the page just hidden, where the row still holds the waiting text from
    // prepareRedraw.
    currentPage = oldPage;
    eraseCommandLineAttr();
    writeCaption(first);
    currentPage = newPage;
}
