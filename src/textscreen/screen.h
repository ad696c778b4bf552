// The text screen and keyboard layer: every screen of the program, in the text modes and on the
// chart screen, is written cell by cell through these operations, and every key is read here.
// Each is one or a few calls of the machine's video and console services; nothing is buffered.
#pragma once

#include <cstdint>

constexpr int16_t KEY_BACKSPACE = 8;
constexpr int16_t KEY_TAB = 9;
constexpr int16_t KEY_ENTER = 13;
constexpr int16_t KEY_ESCAPE = 27;
constexpr int16_t KEY_UP = 256 + 0x48;
constexpr int16_t KEY_DOWN = 256 + 0x50;

constexpr int TEXT_BUFFER_SIZE = 200;
constexpr int SHORT_BUFFER_SIZE = 20;

// The page that text and pixels go to.
extern int16_t currentPage;
// The video mode the start-up settled on (and the setup file's configuration changed).
extern int16_t videoMode;
// Work buffers in which texts are composed; textBuffer also carries the file name from the main
// menu to the data file reader, shortBuffer the typed extension.
extern char textBuffer[TEXT_BUFFER_SIZE];
extern char shortBuffer[SHORT_BUFFER_SIZE];
// Frame characters: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
extern uint8_t boxChars[6];

// Start values of the layer: currentPage 0, videoMode 0, the double-line frame set, empty buffers.
void screenStartValues();
// Clears the screen to attribute 0x07 and ends the program with status 0. Text phase only.
[[noreturn]] void quitProgram();

// A character key gives its code (1-255); an extended key gives 256 + its scan code. Never 0.
int16_t getKey();
// Throws away every key waiting, both bytes of an extended one.
void flushKeys();
int16_t getActivePage();
void setActivePage(int16_t page);
int16_t getVideoMode();
// Sets mode 2, 3, 7, 15 or 16 and returns 0; any other mode changes nothing and returns -1.
int16_t setVideoMode(int16_t mode);
void setCursor(int16_t page, int16_t row, int16_t column);
void cursorOff();
// Mode 2: scan lines 6-7; modes 1, 3 and 7: 11-12; any other mode: the shape is left alone.
void cursorOn();
// Runs of one character; repeatChar and writeText keep the cells' attributes. After each, the
// page's cursor stands just after the last cell written.
void repeatChar(int16_t page, int16_t row, int16_t column, int16_t character, int16_t count);
void repeatCharAttr(int16_t row, int16_t column, int16_t character, int16_t count,
                    int16_t attribute);
void repeatCharAttrOn(int16_t page, int16_t row, int16_t column, int16_t character, int16_t count,
                      int16_t attribute);
void writeText(int16_t page, int16_t row, int16_t column, const char* text);
void writeTextAttr(int16_t row, int16_t column, const char* text, int16_t attribute);
void writeTextAttrOn(int16_t page, int16_t row, int16_t column, const char* text,
                     int16_t attribute);
// Blanks rows 0-24 of the displayed page in attribute.
void clearScreen(int16_t attribute);
// The column at which text stands centred on an 80-column row: (80 - length) / 2, rounded towards
// zero (so a text of odd length stands half a cell left of the middle).
int16_t centredColumn(const char* text);
// 79 blanks from column 0 (characters only), then text centred on the row of currentPage.
void showCentred(int16_t row, const char* text);
// 1: the single-line frame set; any other value: the double-line set.
void setBoxStyle(int16_t style);
// A frame with the current set. Returns -1 if right - left < 1, -2 if bottom - top < 1 (nothing
// drawn), else 0.
int16_t drawBox(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right);
