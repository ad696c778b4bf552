// The print command: obtains the page image once, has the current drawing painted into it and
// sends it to the printer the set-up chose as FX bit-image graphics, byte by byte through the
// printer service, waiting while the printer is busy and telling the user when it fails. The
// printer service keeps the front-end answering meanwhile.
#include "print/printout.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/printer.h"
#include "print/rasterize.h"
#include "textscreen/hardware.h"
#include "textscreen/screen.h"

int32_t printerNotReadyDelayMs = 1000;
int32_t printerTimeoutMs = 30000;
void* (*printBitmapAllocate)(size_t count, size_t size) = std::calloc;

// A print in progress (sendBitmap) is dropped as a whole once the printer has failed or the user
// has given up on it; a byte sent on its own (the form feed of the registration form) stands alone.
static bool printJobActive = false;
static bool printJobAbandoned = false;
// The text the print command keeps on row 24 while it sends, put back after a "not ready" wait.
static const char* printStatusText = nullptr;
// What became of the print command in progress, for its caller.
static PrintOutcome printOutcome;

static constexpr uint8_t PRINTER_ERROR_BITS =
    PRINTER_STATUS_OUT_OF_PAPER | PRINTER_STATUS_IO_ERROR | PRINTER_STATUS_TIMEOUT;
static constexpr int32_t BUSY_POLL_MS = 10;

void printoutStartValues() {
    printerNotReadyDelayMs = 1000;
    printerTimeoutMs = 30000;
    printBitmapAllocate = std::calloc;
    printJobActive = false;
    printJobAbandoned = false;
    printStatusText = nullptr;
    printOutcome = PrintOutcome{};
}

static void blankStatusLine() {
    repeatChar(currentPage, 24, 0, ' ', 80);
}

static void showStatusLine(const char* text) {
    blankStatusLine();
    if (text != nullptr) writeTextAttr(24, 0, text, 4);
}

// A failure line: the message and the key prompt on row 24, a flush and a wait for one key. Kept
// out of the byte's way (as is the wait below), so that a byte the printer takes costs little.
[[gnu::noinline]] static void showFailure(const char* message) {
    printOutcome = {PrintOutcome::FAILED, message};
    std::snprintf(textBuffer, TEXT_BUFFER_SIZE, "%s%s", message, PRINT_PRESS_KEY_TEXT);
    showStatusLine(textBuffer);
    flushKeys();
    getKey();
}

static const char* printerErrorText(uint8_t status) {
    if (status & PRINTER_STATUS_OUT_OF_PAPER) return PRINTER_NO_PAPER_TEXT;
    if (status & PRINTER_STATUS_IO_ERROR) return PRINTER_IO_ERROR_TEXT;
    return PRINTER_NOT_RESPONDING_TEXT;
}

// Whether the user pressed Escape; other keys pressed while the printer is busy are dropped.
static bool escapePressed() {
    bool escape = false;
    while (dosKeyReady()) {
        uint8_t key = dosReadKey();
        if (key == 0)
            dosReadKey();
        else if (key == KEY_ESCAPE)
            escape = true;
    }
    return escape;
}

static constexpr int WAIT_GAVE_UP = -1;
static constexpr int WAIT_TIMED_OUT = -2;

// Polls the status of a busy printer until it reports not busy or an error (that status is
// returned), the user presses Escape, or the time-out passes. A printer busy for longer than a
// moment gets the "not ready" line; the line of the print is put back when it recovers.
[[gnu::noinline]] static int waitWhileBusy(uint16_t port) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    bool notReadyShown = false;
    for (;;) {
        uint8_t status = biosPrinterStatus(port);
        if ((status & PRINTER_ERROR_BITS) || (status & PRINTER_STATUS_NOT_BUSY)) {
            if (notReadyShown) showStatusLine(printStatusText);
            return status;
        }
        auto waitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (waitedMs >= printerTimeoutMs) return WAIT_TIMED_OUT;
        if (!notReadyShown && waitedMs >= printerNotReadyDelayMs) {
            showStatusLine(PRINTER_NOT_READY_TEXT);
            notReadyShown = true;
        }
        // Once the user has been asked, the keys typed are looked at on every round.
        if (notReadyShown) pcLookForKeys();
        if (escapePressed()) return WAIT_GAVE_UP;
        std::this_thread::sleep_for(std::chrono::milliseconds(BUSY_POLL_MS));
    }
}

// A byte whose status before it was not a ready printer's: the wait while it is busy, then the
// byte or the failure. Returns false when it was not printed: the user gave up (no message beyond
// what the wait showed) or the printer failed (its message shown, a key read).
[[gnu::noinline]] static bool sendAfterStatus(uint16_t port, int status, uint8_t byte) {
    if (!(status & PRINTER_ERROR_BITS) && !(status & PRINTER_STATUS_NOT_BUSY))
        status = waitWhileBusy(port);
    if (status == WAIT_GAVE_UP) {
        if (printOutcome.kind == PrintOutcome::SENT) printOutcome.kind = PrintOutcome::GAVE_UP;
        return false;
    }
    if (status == WAIT_TIMED_OUT) {
        showFailure(PRINTER_NOT_RESPONDING_TEXT);
        return false;
    }
    if (status & PRINTER_ERROR_BITS) {
        showFailure(printerErrorText(static_cast<uint8_t>(status)));
        return false;
    }
    uint8_t after = biosPrintChar(port, byte);
    if (after & PRINTER_ERROR_BITS) {
        showFailure(printerErrorText(after));
        return false;
    }
    return true;
}

namespace {
// Where bytes sent to a ready printer stopped: at the byte before which the printer was not ready
// (its status), or at the byte after which it reported an error (printed, the status after it).
struct ReadyStop {
    size_t sent;
    uint8_t status;
    bool printed;
};
} // namespace

// The bytes a printer ready for each takes without an error, through one run of the printer
// service: the status before each byte and the byte.
static ReadyStop sendWhileReady(uint16_t port, const uint8_t* bytes, size_t count) {
    PcPrinterRun printer(port);
    for (size_t i = 0; i < count; ++i) {
        uint8_t status = printer.status();
        if ((status & PRINTER_ERROR_BITS) || !(status & PRINTER_STATUS_NOT_BUSY))
            return {i, status, false};
        uint8_t after = printer.printChar(bytes[i]);
        if (after & PRINTER_ERROR_BITS) return {i, after, true};
    }
    return {count, 0, false};
}

// Bytes to the printer, each as printerPutByte hands it over.
static void putBytes(const uint8_t* bytes, size_t count) {
    auto port = static_cast<uint16_t>(hardwareConfig.printerPort);
    size_t at = 0;
    while (at < count) {
        if (printJobActive && printJobAbandoned) return;
        ReadyStop stop = sendWhileReady(port, bytes + at, count - at);
        at += stop.sent;
        if (at == count) return;
        bool printed = false;
        if (stop.printed)
            showFailure(printerErrorText(stop.status));
        else
            printed = sendAfterStatus(port, stop.status, bytes[at]);
        ++at;
        if (!printed) {
            if (printJobActive)
                printJobAbandoned = true;
            else
                blankStatusLine();
        }
    }
}

void printerPutByte(int16_t value) {
    auto byte = static_cast<uint8_t>(value & 0xFF);
    putBytes(&byte, 1);
}

// The pins that each byte of a band's three gives, by the byte's place, for the three passes at
// once (pass k in bits 8k to 8k + 7): in pass k, pin p takes the band's bit 3p + k (bit 0 the
// high bit of the first byte) into bit 7 - p.
struct PinTable {
    uint32_t pins[3][256] = {};
};
static constexpr PinTable makePinTable() {
    PinTable table;
    for (int pass = 0; pass < 3; ++pass)
        for (int pin = 0; pin < 8; ++pin) {
            int bandBit = 3 * pin + pass;
            for (int value = 0; value < 256; ++value)
                if (value & (0x80 >> (bandBit % 8)))
                    table.pins[bandBit / 8][value] |= (0x80u >> pin) << (8 * pass);
        }
    return table;
}
static constexpr PinTable PIN_TABLE = makePinTable();

// The pin bytes of a row of the band for its three passes, as PIN_TABLE holds them.
static inline uint32_t bandPins(const uint8_t* band) {
    return PIN_TABLE.pins[0][band[0]] | PIN_TABLE.pins[1][band[1]] | PIN_TABLE.pins[2][band[2]];
}

uint8_t pinByte(int16_t byteColumn, int16_t row, int16_t pass) {
    return static_cast<uint8_t>(bandPins(printBitmap + row * PRINT_ROW_BYTES + byteColumn) >>
                                (8 * pass));
}

template <size_t N> static void putBytes(const uint8_t (&bytes)[N]) {
    putBytes(bytes, N);
}

void sendBitmap() {
    printJobActive = true;
    printJobAbandoned = false;
    // ESC A 8, then ESC 3 1: no line feed is ever sent, so neither spacing moves the paper.
    putBytes({0x1B, 0x41, 0x08, 0x1B, 0x33, 0x01});
    // The pin bytes of a band's passes, made in one sweep down the band.
    uint8_t pins[3][PRINT_ROWS];
    for (int16_t band = 0; band < 72 && !printJobAbandoned; ++band) {
        const uint8_t* bytes = printBitmap + 3 * band;
        for (int row = 0; row < PRINT_ROWS; ++row, bytes += PRINT_ROW_BYTES) {
            uint32_t rowPins = bandPins(bytes);
            for (int pass = 0; pass < 3; ++pass)
                pins[pass][row] = static_cast<uint8_t>(rowPins >> (8 * pass));
        }
        for (int16_t pass = 0; pass < 3 && !printJobAbandoned; ++pass) {
            // ESC * mode 1 (120 dots per inch), 960 columns.
            putBytes({0x1B, 0x2A, 0x01, 0xC0, 0x03});
            putBytes(pins[pass]);
            // ESC J 1 and CR after each pass, and 21 more after the last: 24/216 inch per band.
            int feeds = pass < 2 ? 1 : 22;
            for (int f = 0; f < feeds; ++f) putBytes({0x1B, 0x4A, 0x01, 0x0D});
        }
    }
    // Form feed, then ESC @: the printer's settings back to their defaults.
    putBytes({0x0C, 0x1B, 0x40});
    printJobActive = false;
    printJobAbandoned = false;
}

int16_t printPage() {
    if (printBitmapReady == 0) {
        printBitmap = static_cast<uint8_t*>(printBitmapAllocate(PRINT_BITMAP_BYTES, 1));
        if (printBitmap == nullptr) {
            printOutcome = {PrintOutcome::FAILED, PRINT_NO_MEMORY_TEXT};
            std::snprintf(textBuffer, TEXT_BUFFER_SIZE, "%s%s", PRINT_NO_MEMORY_TEXT,
                          PRINT_PRESS_KEY_TEXT);
            writeTextAttr(24, 0, textBuffer, 4);
            flushKeys();
            getKey();
            return PRINT_NO_MEMORY;
        }
        // Painted and read all over: its pages are mapped now, all at once.
        pcMapAhead(printBitmap, PRINT_BITMAP_BYTES);
        // The block is kept to the end of the run; later prints clear it.
        printBitmapReady = 1;
    } else {
        clearPrintBitmap();
    }
    rasterizeForPrint();
    blankStatusLine();
    writeTextAttr(24, 0, PRINT_SENDING_TEXT, 4);
    printStatusText = PRINT_SENDING_TEXT;
    sendBitmap();
    printStatusText = nullptr;
    blankStatusLine();
    return 0;
}

PrintOutcome printChart() {
    printOutcome = PrintOutcome{};
    writeTextAttr(24, 0, PRINT_CALCULATING_TEXT, 4);
    printPage();
    blankStatusLine();
    return printOutcome;
}
