// The chart screen's command loop: one key per command on the command row, with the prompts of
// the perspective, statistics, save and quit commands; the previous drawing, kept on the other
// display page by the redraw, is shown again with TAB.
#include "shell/chartscreen.h"

#include <cstdio>

#include "pc/machine.h"
#include "print/printout.h"
#include "shell/rotate.h"
#include "textscreen/hardware.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/redraw.h"

// Reads one key at a time and finishes its command before the command row is written again. A
// perspective change or rotation that does not return -1 sets hasPreviousDrawing, which enables
// TAB and changes the command row. Texts with variable parts are formatted in the shared
// textBuffer, so each must be written out before the next is built. The loop ends only when
// quitChartScreen ends the program.
int16_t hasPreviousDrawing = 0;

void chartScreenStartValues() {
    hasPreviousDrawing = 0;
}

void showCommandLine() {
    std::snprintf(textBuffer, sizeof textBuffer, "%s%s", "1=Print  2=Rotate  3=Perspective  4=Save",
                  hasPreviousDrawing == 1 ? "  5=Quit  S=stats TAB=Previous Drawing"
                                          : "  5=Quit  S=Current Drawing Statistics");
    writeCommandLine(textBuffer);
}

static void printCommand() {
    if (hardwareConfig.printerPort == PRINTER_NONE) {
        writeCommandLine("Your Setup File says you have no printer.  Press Any Key...");
        getKey();
    } else {
        // The returned outcome can be dropped because printChart has already shown any failure and
        // waited for a key.
        printChart();
    }
}

void runChartScreen() {
    for (;;) {
        showCommandLine();
        // Drops keys typed while the last command ran, so that they do not start commands of their
        // own.
        flushKeys();
        int16_t key = getKey();
        eraseCommandLine();
        switch (key) {
        case KEY_TAB:
            if (hasPreviousDrawing == 1) viewPreviousDrawing();
            break;
        case '5':
            // Does not return, so control cannot fall into the perspective case below.
            quitChartScreen();
        case '3':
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
    // No flushKeys comes first, unlike in showStatistics, so a key typed since the command was
    // read dismisses the notice at once.
    getKey();
}

void viewPreviousDrawing() {
    // Only the displayed page changes. currentPage keeps its value, which is how the last line
    // finds the way back.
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
        // Any other key goes round again and rewrites the prompt.
        if (key >= '0' && key <= '9') break;
    }
    // The test above bounds the digit, so '7' gives 7 and the result stays within 0 to 9.
    setPerspectiveNumber(static_cast<int16_t>(key - '0'));
    redrawChart();
    return 1;
}
