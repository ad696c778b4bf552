// The print command: the page image obtained once, painted from the current drawing and sent to
// an FX-class dot-matrix printer as bit-image graphics, three passes per band of 24 dot rows.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PRINT_STREAM_BYTES = 215361;
constexpr int16_t PRINT_NO_MEMORY = -200;

// The status-line texts of printing (row 24, colour 4).
constexpr const char* PRINT_CALCULATING_TEXT = "Printer Calculations in Progress.   Please Wait...";
constexpr const char* PRINT_NO_MEMORY_TEXT = "Error:  Not Enough RAM memory for printing.";
constexpr const char* PRINT_PRESS_KEY_TEXT = "      Press Any Key to Continue...";
constexpr const char* PRINT_SENDING_TEXT = "Chart Now Being Printed...";
constexpr const char* PRINTER_NOT_READY_TEXT =
    "Printer Not Ready.   Press ESCAPE to Cancel Printing...";
constexpr const char* PRINTER_NO_PAPER_TEXT = "Error:  Printer is Out of Paper.";
constexpr const char* PRINTER_IO_ERROR_TEXT = "Error:  Printer Reports an I/O Error.";
constexpr const char* PRINTER_NOT_RESPONDING_TEXT = "Error:  Printer Not Responding.";

// How long printerPutByte waits for a busy printer before it shows PRINTER_NOT_READY_TEXT, and
// before it gives up as if the printer had reported a time-out.
extern int32_t printerNotReadyDelayMs;
extern int32_t printerTimeoutMs;
// Obtains the zero-filled page image (calloc unless a test puts another in its place).
extern void* (*printBitmapAllocate)(size_t count, size_t size);

// Start values of the printer output: the waits at 1 s and 30 s, calloc, no print going on, and
// the last outcome SENT.
void printoutStartValues();
// What became of a print command: sent whole, given up by the user at a busy printer, or failed
// with the message its failure line showed (the printer's error, no printer answering, no memory
// for the page image), without the key prompt after it.
struct PrintOutcome {
    enum Kind { SENT, GAVE_UP, FAILED };
    Kind kind = SENT;
    const char* failure = nullptr; // FAILED only: one of the texts above
};

// The print command of the chart screen: the wait message, printPage, the status line blanked.
// Returns what became of it; the user has seen it already (a failure line waits for a key).
PrintOutcome printChart();
// Obtains (once) or clears the page image, paints it and sends it. Returns PRINT_NO_MEMORY when
// the page image could not be obtained (after the failure line and a key), else 0.
int16_t printPage();
// Sends the whole page image with its control sequences, 215,361 bytes through printerPutByte,
// unless the printer fails or the user gives up on it: the rest of the print is then dropped.
void sendBitmap();
// The pin byte of row `row` for pass 0-2 of the band whose first byte column is byteColumn: pin k
// (bit 0x80 >> k) prints band bit 3k + pass.
uint8_t pinByte(int16_t byteColumn, int16_t row, int16_t pass);
// Hands one byte (the low byte of value) to the printer the set-up chose, after waiting while it
// reports busy. While it stays busy the user may press Escape to give up, and after
// printerTimeoutMs it counts as not responding. An error the printer reports (out of paper, I/O
// error, time-out, or no printer on the port) is shown on row 24 with a wait for a key. After
// either, the rest of the print in progress sends nothing.
void printerPutByte(int16_t value);
