// The widgets of the text-phase screens: the highlight-bar menu with its letter jumps, the one-line
// input field that ends by itself when full, the help lines of rows 21-23 and the two area clears.
#include "textscreen/widgets.h"

#include <cstring>

#include "pc/video.h"
#include "textscreen/attributes.h"
#include "textscreen/screen.h"

int16_t menuSelect(int16_t page, const char* const* items, const MenuLayout* layout, int16_t normal,
                   int16_t highlight) {
    cursorOff();
    int16_t selected = layout->selected;
    for (int16_t i = 0; i < layout->itemCount; ++i)
        writeTextAttrOn(page, static_cast<int16_t>(layout->topRow + i), layout->column, items[i],
                        i == selected ? highlight : normal);

    for (;;) {
        // Keys typed while the screen was being drawn are thrown away before every key.
        flushKeys();
        int16_t key = getKey();
        if (key >= 'a' && key <= 'z') key = static_cast<int16_t>(key - 'a' + 'A');

        int16_t next = selected;
        if (key >= 'A' && key <= 'Z') {
            // A letter moves the highlight to the next item with that key letter, going round;
            // it does not choose.
            for (int16_t step = 1; step < layout->itemCount; ++step) {
                int16_t i = static_cast<int16_t>((selected + step) % layout->itemCount);
                if (items[i][1] == key) {
                    next = i;
                    break;
                }
            }
        } else if (key == KEY_UP) {
            next = static_cast<int16_t>(selected == 0 ? layout->itemCount - 1 : selected - 1);
        } else if (key == KEY_DOWN) {
            next = static_cast<int16_t>(selected == layout->itemCount - 1 ? 0 : selected + 1);
        } else if (key == KEY_ENTER) {
            cursorOn();
            return selected;
        } else if (key == KEY_ESCAPE) {
            cursorOn();
            return -1;
        }

        if (next != selected) {
            writeTextAttrOn(page, static_cast<int16_t>(layout->topRow + selected), layout->column,
                            items[selected], normal);
            writeTextAttrOn(page, static_cast<int16_t>(layout->topRow + next), layout->column,
                            items[next], highlight);
            selected = next;
        }
    }
}

int16_t charAllowed(int16_t charClass, int16_t key) {
    if (key < 0x20 || key > 0x7E) return 0;
    if (charClass == CLASS_NO_DOT && key == '.') return 0;
    return 1;
}

int16_t editField(char* buffer, int16_t row, int16_t column, int16_t length, int16_t fill,
                  int16_t charClass, int16_t attr) {
    // The text the buffer held at the call, given back on Escape.
    char kept[TEXT_BUFFER_SIZE];
    std::strncpy(kept, buffer, sizeof kept - 1);
    kept[sizeof kept - 1] = '\0';

    int16_t page = getActivePage();
    repeatCharAttrOn(page, row, column, fill, length, attr);
    setCursor(page, row, column);
    int16_t count = 0;
    flushKeys();

    while (count < length) {
        int16_t key = getKey();
        int16_t cursorColumn = static_cast<int16_t>(column + count);
        if (key == KEY_ENTER) {
            if (count == 0) return FIELD_EMPTY;
            break;
        }
        if (key == KEY_ESCAPE) {
            repeatCharAttrOn(page, row, column, ' ', length, attr);
            std::strcpy(buffer, kept);
            writeTextAttrOn(page, row, column, buffer, attr);
            return FIELD_ESCAPED;
        }
        if (key == KEY_BACKSPACE) {
            if (count == 0) continue;
            --cursorColumn;
            repeatCharAttrOn(page, row, cursorColumn, fill, 1, attr);
            setCursor(page, row, cursorColumn);
            --count;
            continue;
        }
        if (charAllowed(charClass, key)) {
            buffer[count] = static_cast<char>(key);
            repeatCharAttrOn(page, row, cursorColumn, key, 1, attr);
            ++count;
        }
    }
    // The character that fills the field ends the input as Enter would.
    buffer[count] = '\0';
    return FIELD_ENTERED;
}

static void blankHelpLines() {
    for (int16_t row = 21; row <= 23; ++row)
        repeatCharAttrOn(currentPage, row, 0, ' ', 80, messageAttr);
}

static void writeCentredAttr(int16_t row, const char* text) {
    writeTextAttrOn(currentPage, row, centredColumn(text), text, messageAttr);
}

void showMenuHelp(int16_t upChar, int16_t downChar, const char* text) {
    blankHelpLines();
    char arrows[40];
    arrows[0] = static_cast<char>(upChar);
    std::strcpy(arrows + 1, " and ");
    arrows[6] = static_cast<char>(downChar);
    std::strcpy(arrows + 7, " move highlight-menu-pointer.");
    writeCentredAttr(21, arrows);
    writeTextAttrOn(currentPage, 22, 22, "[RETURN] selects highlighted choice.", messageAttr);
    writeCentredAttr(23, text);
}

void showFieldHelp(const char* text) {
    blankHelpLines();
    writeTextAttrOn(currentPage, 21, 20, "[RETURN] enters what you typed in field.", messageAttr);
    writeCentredAttr(22, "Use [BACKSPACE] to correct typing errors.");
    writeCentredAttr(23, text);
}

// Both clears act on the displayed page, which in the text phase is page 0 = currentPage.
void clearWorkArea() {
    biosScrollUp(0, 0x07, 3, 0, 20, 79);
}

void clearBody() {
    biosScrollUp(0, 0x07, 3, 0, 23, 79);
}
