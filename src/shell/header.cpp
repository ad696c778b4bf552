// The program's identity on screen: the three-row header over every menu screen, with the maker's
// notice or the current data file, and the boxed title screen that stays up while the chart is
// allocated, built and projected.
#include "shell/header.h"

#include <cstdio>
#include <cstring>

#include "shell/mainmenu.h"
#include "textscreen/attributes.h"
#include "textscreen/screen.h"

// Paints fixed texts onto currentPage, later writes overlaying earlier ones. drawHeader touches
// only rows 0 to 2 and looks at currentFileName on every call, so a newly read file shows up at
// the next redraw. showTitleScreen clears the whole screen first and returns without waiting for a
// key.
static const char PROGRAM_LINE[] = "KALVO  Version 1.0";
static const char NOTICE_LINE[] = "(c) 1987 Kalvo Graphics";
static const char TITLE_NOTICE_LINE[] = " (c) 1987 Kalvo Graphics";
static const char TRADEMARK_LINE[] = "KALVO is a trademark of Kalvo Graphics Co.";
static const char ADDRESS_LINE_1[] = "1200 Example Road, No. 5";
static const char ADDRESS_LINE_2[] = "Anytown, ST 00000 U.S.A.";
static const char SLOW_NOTE[] = "Note: Calculations can be slow if "
                                "a math coprocessor is not installed.";

// The fixed columns in showTitleScreen rest on these lengths: 42 characters centre at (80 - 42) /
// 2 = 19, and 24 characters at 28.
static_assert(sizeof NOTICE_LINE - 1 == 23);
static_assert(sizeof TITLE_NOTICE_LINE - 1 == 24);
static_assert(sizeof TRADEMARK_LINE - 1 == 42);
static_assert(sizeof ADDRESS_LINE_1 - 1 == 24 && sizeof ADDRESS_LINE_2 - 1 == 24);
static_assert(sizeof SLOW_NOTE - 1 == 70);

void drawHeader(const char* title) {
    repeatCharAttrOn(currentPage, 0, 0, ' ', 80, messageAttr);
    repeatCharAttrOn(currentPage, 1, 0, ' ', 80, messageAttr);
    repeatCharAttrOn(currentPage, 2, 0, 0xC4, 80, messageAttr);
    writeTextAttrOn(currentPage, 0, 0, PROGRAM_LINE, messageAttr);
    if (currentFileName[0] == '\0') {
        writeTextAttrOn(currentPage, 0, static_cast<int16_t>(80 - (sizeof NOTICE_LINE - 1)),
                        NOTICE_LINE, messageAttr);
    } else {
        // currentFileName holds at most 13 characters, so with the 16 around it the line needs 29
        // and a terminator.
        char fileLine[40];
        std::snprintf(fileLine, sizeof fileLine, "Current File: \"%s\"", currentFileName);
        // Column 79 stays blank: REPORT.DAT makes a line of 26 characters, filling columns 53 to
        // 78.
        writeTextAttrOn(currentPage, 0, static_cast<int16_t>(79 - std::strlen(fileLine)), fileLine,
                        messageAttr);
    }
    // Written after the rule on row 2, which would otherwise overwrite the title.
    writeTextAttrOn(currentPage, 2, centredColumn(title), title, messageAttr);
}

void showTitleScreen() {
    clearScreen(0x07);
    setBoxStyle(2);
    drawBox(currentPage, 1, 25, 7, 54);
    // The divider splits the frame into the name compartment (rows 2-4) and the version (row 6).
    repeatChar(currentPage, 5, 26, 0xCD, 28);
    // The two junctions replace cells of the frame's sides, so they must come after drawBox.
    repeatChar(currentPage, 5, 25, 0xCC, 1);
    repeatChar(currentPage, 5, 54, 0xB9, 1);

    writeText(currentPage, 3, 37, "KALVO");
    writeText(currentPage, 6, 34, "Version 1.0");
    writeText(currentPage, 8, 28, TITLE_NOTICE_LINE);
    writeText(currentPage, 10, 19, TRADEMARK_LINE);
    writeText(currentPage, 11, 28, ADDRESS_LINE_1);
    writeText(currentPage, 12, 28, ADDRESS_LINE_2);
    writeText(currentPage, 17, centredColumn(SLOW_NOTE), SLOW_NOTE);
    writeText(currentPage, 21, centredColumn("-- Please Wait --"), "-- Please Wait --");
    writeText(currentPage, 22, centredColumn("Performing Calculations"), "Performing Calculations");
    cursorOff();
}
