// The program's spine: the start-up lines and the video start-up that picks an attribute set,
// every module's start values, the set-up when the setup file is missing, the main menu loop, and
// the chart phase that hands the program to the chart screen for good.
#include "shell/startup.h"

#include <cstdlib>

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "lettering/strokefont.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "print/printout.h"
#include "print/rasterize.h"
#include "shell/chartscreen.h"
#include "shell/header.h"
#include "shell/mainmenu.h"
#include "shell/rotate.h"
#include "shell/setup.h"
#include "textscreen/attributes.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/redraw.h"
#include "view/render.h"

void initVideo() {
    if (getActivePage() != 0) setActivePage(0);
    currentPage = 0;
    videoMode = getVideoMode();
    if (videoMode == 7 || videoMode == 15) {
        // The monochrome screen found at start shows the header, the help lines and the
        // highlight in reverse video.
        useReverseVideoAttributes();
        return;
    }
    // A 40-column or graphics screen is replaced by 80-column text; mode 3 is kept as it is.
    if (videoMode != 3) {
        setVideoMode(2);
        videoMode = 2;
    }
    useColourAttributes();
}

void giveStartValues() {
    // The text layer at the bottom first, then the reader, the chart build, the view, the print
    // path and the shell.
    screenStartValues();
    attributeStartValues();
    setupStartValues();
    dataFileStartValues();
    strokeFontStartValues();
    labelStartValues();
    chartStartValues();
    vertexListStartValues();
    initViewSettings();
    renderStartValues();
    redrawStartValues();
    printStartValues();
    printoutStartValues();
    chartScreenStartValues();
    rotateStartValues();
    mainMenuStartValues();
}

void resetProgram(const PcStartState& start) {
    pcReset(start);
    giveStartValues();
}

// Written before the video start-up, on page 0, characters only: they stay on the screen until a
// mode set clears it or the first header covers rows 0-2.
void showStartupLines() {
    writeText(0, 0, 0, "                ");
    writeText(0, 1, 0, "Please Wait...  ");
    writeText(0, 2, 0, "                ");
}

void kalvoMain() {
    showStartupLines();
    giveStartValues();
    initVideo();
    if (!dosFileExists(SETUP_FILE_NAME)) hardwareSetup();
    loadSetup();

    for (bool fileRead = false; !fileRead;) {
        switch (mainMenu()) {
        case MENU_QUIT:
            quitProgram();
        case MENU_HARDWARE:
            // The new printer choice is already in hardwareConfig; the file is not read again,
            // so the video mode and the attributes stay until the next start.
            hardwareSetup();
            break;
        case MENU_SOFTWARE:
            softwareDefaultsNotice();
            break;
        case MENU_FILE_READ:
            fileRead = true;
            break;
        default:
            break;
        }
    }

    drawFirstChart();
    runChartScreen();
}

void failVertexListMemory() {
    clearScreen(7);
    showCentred(11, "ERROR:  Not Enough RAM Memory.");
    showCentred(17, "Press Any Key...");
    getKey();
    pcExit(DATA_FILE_EXIT_STATUS);
}

// Shown after a build that filled the list: nothing is drawn while the build finishes, so the user
// sees it right after the title screen, and the chart that follows holds what fitted.
static void showFullListScreen() {
    clearScreen(7);
    showCentred(11, "ERROR:  Not Enough Memory");
    showCentred(13, "Try Again with smaller input file");
    showCentred(18, "Press Any Key...");
    getKey();
}

void buildFirstChart() {
    if (!allocateVertexList()) failVertexListMemory();
    if (buildChart() == ADD_VERTEX_REFUSED) showFullListScreen();
    setHorizontalAngle(static_cast<int16_t>(viewSettings.startHorizontalAngle));
    setVerticalAngle(static_cast<int16_t>(viewSettings.startVerticalAngle));
}

void drawFirstChart() {
    showTitleScreen();
    buildFirstChart();
    projectVertexList();
    cursorOn();
    setVideoMode(16);
    drawVertexList();
}
