// The main menu, the retrieve menu, the file-name dialog and the not-found question, and the
// "Change Software Defaults" notice.
#pragma once

#include <cstdint>

constexpr int16_t MENU_FILE_READ = 0;
constexpr int16_t MENU_HARDWARE = 1;
constexpr int16_t MENU_SOFTWARE = 2;
constexpr int16_t MENU_QUIT = -1;
constexpr int16_t MENU_GAVE_UP = -2;

// The name of the data file last read, upper-cased; empty until one is read.
extern char currentFileName[14];

void mainMenuStartValues();
int16_t mainMenu();
void softwareDefaultsNotice();
