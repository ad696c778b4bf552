// The menu screens of the text phase: the main menu, the retrieve menu, the dialog in which a data
// file's name and extension are typed, and the question after a name that does not exist. A file
// that exists is opened here and goes to the data file reader, whose refusal ends the program on
// a cleared screen; the other choices go back to the program's spine.
#include "shell/mainmenu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "datafile/datafile.h"
#include "pc/console.h"
#include "pc/files.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "shell/header.h"
#include "shell/regform.h"
#include "textscreen/attributes.h"
#include "textscreen/screen.h"
#include "textscreen/widgets.h"

char currentFileName[14];

// The input fields are black on light grey whatever the attribute set is.
static const int16_t FIELD_ATTR = 0x70;

static const char* const MAIN_ITEMS[] = {
    " Retrieve a File          ",
    " Change Hardware Set-Up   ",
    " Change Software Defaults ",
    " Print Registration Form  ",
};
static const char* const RETRIEVE_ITEMS[] = {
    " Retrieve a Data File ",
    " Retrieve a Drawing   ",
};
static const char* const RETRY_ITEMS[] = {
    " Yes ",
    " No  ",
};

// The screens of mainMenu and the places where one screen hands over to the next.
enum Screen {
    MAIN_WITH_HEADER,
    MAIN_MENU,
    RETRIEVE_MENU,
    FILE_DIALOG,
    NOT_FOUND,
};

// The run's title names the data file last read, where the front-end shows a title.
static void showTitle() {
    std::string title = "KALVO";
    if (currentFileName[0] != '\0') title += std::string(" - ") + currentFileName;
    pcSetTitle(title);
}

void mainMenuStartValues() {
    std::memset(currentFileName, 0, sizeof currentFileName);
    showTitle();
}

void setCurrentFileName(const char* name) {
    size_t length = 0;
    for (; name[length] != '\0' && length < sizeof currentFileName - 1; ++length) {
        char c = name[length];
        currentFileName[length] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    currentFileName[length] = '\0';
    showTitle();
}

int16_t loadDataFile(DosReadFile& file, const char* quotedName, DataFileRefusal& refusal) {
    std::vector<uint8_t> bytes;
    std::string reason = file.reason;
    if (file.fd >= 0) {
        dosReadAll(file.fd, DATA_FILE_MAX_BYTES, bytes, reason);
        close(file.fd);
        file.fd = -1;
    }
    if (!reason.empty()) {
        unreadableDataFile(quotedName, reason.c_str(), refusal);
        return refusal.code;
    }
    return parseDataFile(bytes.data(), bytes.size(), refusal);
}

void failDataFile(const char* message) {
    clearScreen(7);
    dosPrintf("\n%s\n\nPress Any Key...\n", message);
    getKey();
    pcExit(DATA_FILE_EXIT_STATUS);
}

// The file as the dialog or a caller named it: the name is upper-cased in place and kept before
// the file is read, and the refusal's message quotes it so.
static int16_t readOpenedDataFile(DosReadFile& file, char* name) {
    for (char* c = name; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    setCurrentFileName(name);
    DataFileRefusal refusal;
    if (loadDataFile(file, currentFileName, refusal) != DATA_FILE_ACCEPTED)
        failDataFile(refusal.message);
    return 0;
}

int16_t readDataFile(char* name) {
    DosReadFile file = dosOpenForReading(name);
    return readOpenedDataFile(file, name);
}

static void helpLine23(const char* text) {
    repeatCharAttrOn(currentPage, 23, 0, ' ', 80, messageAttr);
    writeTextAttrOn(currentPage, 23, centredColumn(text), text, messageAttr);
}

static Screen runMainMenu(int16_t* result) {
    clearWorkArea();
    showMenuHelp(0x18, 0x19, "[ESCAPE] exits Kalvo (sends you to DOS).");
    writeText(currentPage, 9, 32, "Make Choice:");
    const MenuLayout layout = {11, 28, 4, 0};
    switch (menuSelect(currentPage, MAIN_ITEMS, &layout, normalAttr, highlightAttr)) {
    case -1:
        *result = MENU_QUIT;
        return MAIN_WITH_HEADER;
    case 1:
        *result = MENU_HARDWARE;
        return MAIN_WITH_HEADER;
    case 2:
        *result = MENU_SOFTWARE;
        return MAIN_WITH_HEADER;
    case 3:
        // The form is printed from here; the header stays as it was.
        printRegistrationForm();
        return MAIN_MENU;
    default:
        return RETRIEVE_MENU;
    }
}

static Screen runRetrieveMenu() {
    clearWorkArea();
    drawHeader(" Retrieve Menu ");
    showMenuHelp(0x18, 0x19, "[ESCAPE] takes you to previous menu.");
    setBoxStyle(1);
    drawBox(currentPage, 14, 0, 20, 79);
    setBoxStyle(2);
    writeText(currentPage, 15, 5, "Definitions:");
    writeText(currentPage, 16, 12, "A \"Data File\" is an ASCII text file of numbers and labels");
    writeText(currentPage, 17, 20, "that are used to construct a 3-D Bar Chart.");
    writeText(currentPage, 18, 12, "A \"Drawing\" file is a file containing a 3-D Bar Chart that");
    writeText(currentPage, 19, 20, "was previously created with this program.");
    writeText(currentPage, 7, 34, "Make Choice:");
    const MenuLayout layout = {9, 29, 2, 0};
    switch (menuSelect(currentPage, RETRIEVE_ITEMS, &layout, normalAttr, highlightAttr)) {
    case -1:
        return MAIN_WITH_HEADER;
    case 1:
        clearBody();
        showCentred(11, "\"Retrieve a Drawing\"");
        showCentred(13, "not supported in KALVO Version 1.0");
        showCentred(18, "Press Any Key...");
        // The notice is the only screen that does not throw type-ahead away first.
        getKey();
        return MAIN_WITH_HEADER;
    default:
        return FILE_DIALOG;
    }
}

// The name goes into textBuffer as typed, then "." and the extension when one was typed.
static Screen runFileDialog(int16_t* result) {
    clearWorkArea();
    showFieldHelp("[ESCAPE] takes you to previous screen.");
    writeText(currentPage, 9, 27, "Enter name of file to be retrieved:");
    writeText(currentPage, 11, 33, "File Name:");
    writeText(currentPage, 13, 28, "File Extension:");
    writeTextAttr(13, 44, ".   ", FIELD_ATTR);

    for (bool first = true;; first = false) {
        if (!first) helpLine23("[ESCAPE] takes you to previous screen.");
        textBuffer[0] = '\0';
        int16_t name = editField(textBuffer, 11, 44, 8, ' ', CLASS_PRINTABLE, FIELD_ATTR);
        if (name == FIELD_ESCAPED) return RETRIEVE_MENU;
        if (name == FIELD_EMPTY) continue;

        helpLine23("[ESCAPE] clears input fields.");
        shortBuffer[0] = '\0';
        int16_t extension = editField(shortBuffer, 13, 45, 3, ' ', CLASS_NO_DOT, FIELD_ATTR);
        if (extension == FIELD_ESCAPED) {
            writeTextAttr(13, 44, ".   ", FIELD_ATTR);
            continue;
        }
        if (extension == FIELD_ENTERED) {
            std::strcat(textBuffer, ".");
            std::strcat(textBuffer, shortBuffer);
        }
        break;
    }

    repeatChar(currentPage, 9, 27, ' ', 40);
    setCursor(currentPage, 19, 0);
    // DOS names are not case-sensitive: the lookup finds REPORT.DAT for report.dat. A name that
    // names anything at all is the reader's, which refuses what it cannot read.
    DosReadFile file = dosOpenForReading(textBuffer);
    if (file.found) {
        readOpenedDataFile(file, textBuffer);
        *result = MENU_FILE_READ;
        return MAIN_WITH_HEADER;
    }
    return NOT_FOUND;
}

static Screen runNotFound(int16_t* result) {
    clearWorkArea();
    showMenuHelp(0x18, 0x19, "[ESCAPE] takes you to previous menu.");
    // The name as the user typed it, not upper-cased.
    char message[TEXT_BUFFER_SIZE + 32];
    std::snprintf(message, sizeof message, "Error:  File \"%s\"  Not Found.", textBuffer);
    writeText(currentPage, 8, centredColumn(message), message);
    writeText(currentPage, 14, 20, "Would you like to try another file-name ?");
    const MenuLayout layout = {16, 37, 2, 0};
    switch (menuSelect(currentPage, RETRY_ITEMS, &layout, normalAttr, highlightAttr)) {
    case 0:
        return FILE_DIALOG;
    case 1:
        *result = MENU_GAVE_UP;
        return MAIN_WITH_HEADER;
    default:
        return MAIN_WITH_HEADER;
    }
}

int16_t mainMenu() {
    const int16_t NO_RESULT = 100;
    int16_t result = NO_RESULT;
    Screen screen = MAIN_WITH_HEADER;
    while (result == NO_RESULT) {
        switch (screen) {
        case MAIN_WITH_HEADER:
            drawHeader(" Three Dimensional Bar Chart Program ");
            screen = MAIN_MENU;
            break;
        case MAIN_MENU:
            screen = runMainMenu(&result);
            break;
        case RETRIEVE_MENU:
            screen = runRetrieveMenu();
            break;
        case FILE_DIALOG:
            screen = runFileDialog(&result);
            break;
        case NOT_FOUND:
            screen = runNotFound(&result);
            break;
        }
    }
    return result;
}

void softwareDefaultsNotice() {
    clearScreen(0x07);
    showCentred(5, "\"Change Software Defaults\"");
    showCentred(6, "not supported in Version 1.0");
    showCentred(16, "Press Any Key...");
    // One byte only: an extended key's second byte waits for the next flush of type-ahead.
    dosReadKeyChecked();
}
