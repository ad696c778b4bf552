// The main menu, the retrieve menu, the file-name dialog and the not-found question, the
// retrieval of a data file (opened here, read by the data file reader, refused on a cleared
// screen), and the "Change Software Defaults" notice.
#pragma once

#include <cstdint>

struct DataFileRefusal;
struct DosReadFile;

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

// Keeps name, upper-cased (the letters a to z) and cut to 13 characters, as currentFileName, and
// gives the run its title: "KALVO - NAME" (pcSetTitle). mainMenuStartValues's title is "KALVO".
void setCurrentFileName(const char* name);
// Reads the file that dosOpenForReading opened (and closes it) through the data file reader.
// Returns DATA_FILE_ACCEPTED with chartData filled, or the refusal's code with the refusal: a file
// that was not opened, cannot be read or is longer than the reader takes (DATA_FILE_MAX_BYTES) is
// refused as unreadable, its message quoting quotedName.
int16_t loadDataFile(DosReadFile& file, const char* quotedName, DataFileRefusal& refusal);
// Reads the named data file into chartData and keeps its name in currentFileName; name is
// upper-cased in place. Returns 0; a refused file (one that cannot be opened or read among them)
// ends the program on the refusal screen.
int16_t readDataFile(char* name);
// The refusal screen: clears the screen, prints the message, waits for a key, exit status 55.
[[noreturn]] void failDataFile(const char* message);
