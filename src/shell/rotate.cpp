// The rotate command of the chart screen: a one-line menu on row 24, a two-digit angle field at
// column 64 for each angle to change, and the redraw. A cancelled both-ways rotation undoes its
// horizontal half, so the view never differs from the drawing on the screen.
#include "shell/rotate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/redraw.h"

int16_t rotateBothWays = 0;

void rotateStartValues() {
    rotateBothWays = 0;
}

// The menu reads keys until one of its choices: a stray key must not start a rotation the user
// did not ask for. The menu is shown again each time, since reading a key erases it.
static int16_t rotateMenuChoice() {
    for (;;) {
        writeCommandLine("Rotate:  1=Horizontally  2=Vertically  3=Both Ways  4=Cancel");
        flushKeys();
        int16_t key = getKey();
        eraseCommandLine();
        if (key == KEY_ESCAPE || (key >= '1' && key <= '4')) return key;
    }
}

static void showAnglePrompt(bool vertical) {
    eraseCommandLine();
    char* text = vertical ? viewSettings.verticalText : viewSettings.horizontalText;
    // A one-digit angle keeps a blank after it, so that the field's "__" stays at column 64.
    if (std::strlen(text) == 1) std::strcat(text, " ");
    if (vertical)
        std::snprintf(textBuffer, sizeof textBuffer,
                      "Current vertical-view-angle = %s.    Enter new angle (0 to 90): __.", text);
    else
        std::snprintf(textBuffer, sizeof textBuffer,
                      "Current horizontal-view-angle = %s.  Enter new angle (0 to 90): __.", text);
    writeCommandLine(textBuffer);
}

static int16_t readFieldKey() {
    flushKeys();
    return getKey();
}

int16_t enterAngle(bool vertical) {
    for (;;) {
        showAnglePrompt(vertical);
        int16_t digits = 0;
        int16_t column = ANGLE_FIELD_COLUMN;
        shortBuffer[0] = '\0';
        for (;;) {
            int16_t key = readFieldKey();
            if (key == KEY_ESCAPE) return ANGLE_CANCELLED;
            if (key == KEY_BACKSPACE) {
                if (digits > 0) {
                    --column;
                    writeTextAttr(COMMAND_ROW, column, "_", COMMAND_COLOR);
                    shortBuffer[--digits] = '\0';
                }
                continue;
            }
            // A full field is closed by whatever key comes next; the key itself is not used.
            if (digits == 2 || key == KEY_ENTER) break;
            if (key >= '0' && key <= '9') {
                char digit[2] = {static_cast<char>(key), '\0'};
                writeTextAttr(COMMAND_ROW, column, digit, COMMAND_COLOR);
                shortBuffer[digits++] = digit[0];
                shortBuffer[digits] = '\0';
                ++column;
            }
        }
        if (digits == 0) continue;
        eraseCommandLine();
        int16_t value = static_cast<int16_t>(std::atoi(shortBuffer));
        if (value <= 90) return value;
    }
}

// The view texts of the drawing being replaced, for the caption of the old page: what the
// command did not change is copied from the current view.
static int16_t redrawAfterHorizontal() {
    std::strcpy(viewSettings.previousVerticalText, viewSettings.verticalText);
    viewSettings.previousPerspectiveNumber = viewSettings.perspectiveNumber;
    redrawChart();
    return 1;
}

// Puts the horizontal angle back to the one of the drawing on the screen after a both-ways
// rotation was cancelled in its vertical half.
static void undoHorizontal() {
    char copy[ANGLE_TEXT_SIZE];
    std::strcpy(copy, viewSettings.savedHorizontalText);
    setHorizontalAngle(static_cast<int16_t>(std::atoi(viewSettings.previousHorizontalText)));
    std::strcpy(viewSettings.previousHorizontalText, copy);
}

int16_t rotateChart() {
    int16_t choice = rotateMenuChoice();
    if (choice == '4' || choice == KEY_ESCAPE) return -1;
    bool horizontalRan = false;
    if (choice == '1' || choice == '3') {
        if (choice == '3') rotateBothWays = 1;
        int16_t angle = enterAngle(false);
        if (angle == ANGLE_CANCELLED) {
            eraseCommandLine();
            rotateBothWays = 0;
            return -1;
        }
        setHorizontalAngle(angle);
        if (rotateBothWays != 1) return redrawAfterHorizontal();
        horizontalRan = true;
    }
    int16_t angle = enterAngle(true);
    if (angle == ANGLE_CANCELLED) {
        eraseCommandLine();
        if (rotateBothWays == 1) undoHorizontal();
        rotateBothWays = 0;
        return -1;
    }
    setVerticalAngle(angle);
    if (!horizontalRan) {
        std::strcpy(viewSettings.previousHorizontalText, viewSettings.horizontalText);
    }
    viewSettings.previousPerspectiveNumber = viewSettings.perspectiveNumber;
    rotateBothWays = 0;
    redrawChart();
    return 1;
}
