// The registration form: a fixed paper form that the user fills in and posts to the maker, printed
// as plain text through the DOS printer stream to the printer the set-up chose, one line per write,
// and ended with a form feed through the printer output.
#include "shell/regform.h"

#include <cstring>

#include "pc/printer.h"
#include "print/printout.h"
#include "textscreen/hardware.h"
#include "textscreen/screen.h"
#include "textscreen/widgets.h"

static constexpr int FORM_LINE_CAPACITY = 62;

// 48 lines of at most 62 characters, the first four empty as the top margin of the page.
static constexpr const char* FORM_LINES[] = {
    "",
    "",
    "",
    "",
    "                     KALVO  Version 1.0",
    "        Three Dimensional Bar Chart Program",
    "",
    "                     REGISTRATION  FORM",
    "",
    "To register your copy of KALVO, fill in this form and mail",
    "it to the address below.  Registered users are told of new",
    "versions of KALVO and of the upgrades for other video",
    "configurations and output devices.",
    "",
    "                     Kalvo Graphics Co.",
    "                     Registration Department",
    "                     1200 Example Road, No. 5",
    "                     Anytown, ST 00000 U.S.A.",
    "",
    "Please print clearly.",
    "",
    "Name:              ___________________________________________",
    "",
    "Company and Title: ___________________________________________",
    "",
    "Address:           ___________________________________________",
    "",
    "                   ___________________________________________",
    "",
    "                   ___________________________________________",
    "",
    "Telephone:         ___________________________________________",
    "",
    "Type of Computer:  ___________________________________________",
    "",
    "Where did you obtain KALVO?",
    "                   ___________________________________________",
    "",
    "Signature:         _________________________  Date: ________",
    "",
    "",
    "How do you use KALVO? What would you like a new version to do?",
    "Please tell us below.",
    "",
    "",
    "",
    "",
    "Comments:",
};
static_assert(sizeof FORM_LINES / sizeof FORM_LINES[0] == 48);

static constexpr bool formLinesFit() {
    for (const char* line : FORM_LINES) {
        int length = 0;
        while (line[length] != '\0') ++length;
        if (length > FORM_LINE_CAPACITY) return false;
    }
    return true;
}
static_assert(formLinesFit());

// A printer that is not there or does not take the text: the user is told and presses a key,
// instead of the program waiting for a printer that will never answer.
static int16_t formNotPrinted(const char* reason) {
    clearBody();
    showCentred(11, reason);
    showCentred(13, "Registration Form Not Printed");
    showCentred(18, "Press Any Key...");
    flushKeys();
    getKey();
    return -2;
}

int16_t printRegistrationForm() {
    clearBody();
    showCentred(11, "Turn Printer On,");
    showCentred(12, "Then Press ENTER to Print");
    showCentred(13, "(or ESCAPE to Cancel)");
    for (;;) {
        flushKeys();
        int16_t key = getKey();
        if (key == KEY_ESCAPE) return -1;
        if (key == KEY_ENTER) break;
    }

    if (hardwareConfig.printerPort == PRINTER_NONE) return formNotPrinted("No Printer in Set-Up");

    clearBody();
    showCentred(12, "Registration Form is Printing");
    uint16_t port = static_cast<uint16_t>(hardwareConfig.printerPort);
    for (const char* line : FORM_LINES) {
        // Each line is handed to the printer before the next one begins; the stream is binary,
        // so the line end is the printer's own CR LF.
        char piece[FORM_LINE_CAPACITY + 3];
        size_t length = std::strlen(line);
        std::memcpy(piece, line, length);
        piece[length] = '\r';
        piece[length + 1] = '\n';
        if (!dosPrinterWrite(port, piece, length + 2))
            return formNotPrinted("Printer Is Not Responding");
    }
    printerPutByte(12);
    return 0;
}
