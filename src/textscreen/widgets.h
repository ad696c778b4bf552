// The widgets of the text-phase screens: the highlight-bar menu, the one-line input field, the
// help lines at the foot of the screen and the two area clears.
#pragma once

#include <cstdint>

struct MenuLayout {
    int16_t topRow;
    int16_t column;
    int16_t itemCount;
    int16_t selected;
};

constexpr int16_t CLASS_PRINTABLE = 1;
constexpr int16_t CLASS_NO_DOT = 6;

constexpr int16_t FIELD_ENTERED = 0;
constexpr int16_t FIELD_ESCAPED = -1;
constexpr int16_t FIELD_EMPTY = -2;

// Returns the index of the chosen item, or -1 on Escape.
int16_t menuSelect(int16_t page, const char* const* items, const MenuLayout* layout, int16_t normal,
                   int16_t highlight);
int16_t editField(char* buffer, int16_t row, int16_t column, int16_t length, int16_t fill,
                  int16_t charClass, int16_t attr);
int16_t charAllowed(int16_t charClass, int16_t key);
void showMenuHelp(int16_t upChar, int16_t downChar, const char* text);
void showFieldHelp(const char* text);
void clearWorkArea();
void clearBody();
