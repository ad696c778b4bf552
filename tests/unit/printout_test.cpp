// The printer output: the pin-byte table, the byte stream of a print with its control sequences,
// the port it goes to, the page image obtained once and kept, the out-of-memory path, and what the
// user sees and can do when the printer is busy or reports an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "pc/video.h"
#include "print/printout.h"
#include "print/rasterize.h"
#include "support/fixture.h"
#include "textscreen/hardware.h"
#include "textscreen/screen.h"
#include "view/projection.h"

namespace {

// A printer for the tests: keeps the bytes, and reports busy or errors as told.
struct FakePrinter {
    std::vector<uint8_t> bytes;
    // Counts status requests only; put() answers with a status too but does not add to it. Tests
    // use the count to tell whether a port was asked at all and whether a print went on polling
    // after it ended.
    int statusCalls = 0;
    int busyPolls = 0;        // the first this many status requests report busy
    uint8_t errorBits = 0;    // reported with every status
    long failAfterBytes = -1; // the put of this byte (0-based) and later report an I/O error
};

// The port owns the sink, but the record stays with the test, so what was sent can still be read
// afterwards. The pointer is not owning: a FakePrinter must outlive the sink attached for it.
// Assigning FakePrinter{} to an array element keeps its address, so the attached sink goes on
// working with the fresh record.
class FakeSink : public PrinterSink {
  public:
    explicit FakeSink(FakePrinter* printer) : p_(printer) {}
    uint8_t status() override {
        ++p_->statusCalls;
        // Counts down one per request: with busyPolls at 5, requests one to five answer without
        // READY and the sixth answers READY. The error bits are added to both answers, so an error
        // can come together with READY.
        if (p_->busyPolls > 0) {
            --p_->busyPolls;
            return PRINTER_STATUS_SELECTED | p_->errorBits;
        }
        return PRINTER_STATUS_READY | p_->errorBits;
    }
    uint8_t put(uint8_t byte) override {
        // The size before the push is the 0-based number of this byte. The byte is recorded even
        // when it fails, so failAfterBytes = 1000 leaves 1001 bytes in the record, the last being
        // the refused one.
        bool fail =
            p_->failAfterBytes >= 0 && static_cast<long>(p_->bytes.size()) >= p_->failAfterBytes;
        p_->bytes.push_back(byte);
        return fail ? PRINTER_STATUS_READY | PRINTER_STATUS_IO_ERROR : PRINTER_STATUS_READY;
    }

  private:
    FakePrinter* p_;
};

// The user: answers every wait for a key with 'x', and notes row 24 as it was on display.
std::vector<std::string> seenRows;
void userWaits() {
    // The row is copied before the key is queued, because the message is blanked once the prompt
    // has been answered. Each wait adds one entry, so the size of seenRows is also the number of
    // prompts shown.
    seenRows.push_back(rowText(0, 24));
    pcPushKey('x');
}
PcOpenResult userOpen(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
void userNothing() {}
const PcFrontend userFrontend = {
    .name = "user", .open = userOpen, .waitInput = userWaits, .close = userNothing};

int allocations = 0;
// Memory comes from std::calloc, so an image obtained here starts blank and may be released with
// std::free, as one test does.
void* countingCalloc(size_t count, size_t size) {
    ++allocations;
    return std::calloc(count, size);
}
// Counts the attempt as well, so a failed request shows in allocations just like one that
// succeeded.
void* failingCalloc(size_t, size_t) {
    ++allocations;
    return nullptr;
}

class PrintoutTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        pcSetFrontend(&userFrontend);
        seenRows.clear();
        allocations = 0;
        printBitmapAllocate = countingCalloc;
        // No pause and a short time-out keep the tests quick; a test in which the time-out matters
        // sets its own value.
        printerNotReadyDelayMs = 0;
        printerTimeoutMs = 200;
        // All three ports get a recording printer, so a byte sent to the wrong port is seen and
        // not lost.
        for (int port = 0; port < 3; ++port) {
            printers[port] = FakePrinter{};
            pcAttachPrinter(port, std::make_unique<FakeSink>(&printers[port]));
        }
    }
    void TearDown() override {
        ProgramTest::TearDown();
        // The sinks attached in SetUp point into this fixture's printers array, which ends with
        // the test, and the print settings are globals that outlive it. Neither may be carried
        // over into the next test.
        pcPrinterReset();
        printStartValues();
        printoutStartValues();
    }

    // Puts a blank image in place without going through printBitmapAllocate, so allocations stays
    // at 0 and a test can draw and call sendBitmap() without printPage(). The pointer and the
    // ready flag have to be set together.
    void givePageImage() {
        printBitmap = static_cast<uint8_t*>(std::calloc(PRINT_BITMAP_BYTES, 1));
        printBitmapReady = 1;
    }

    // Reads a whole print back, checking every control sequence on the way, and returns its
    // 207,360 pin bytes in the order sent.
    static std::vector<uint8_t> pinBytesOf(const std::vector<uint8_t>& s) {
        std::vector<uint8_t> pins;
        EXPECT_EQ(s.size(), static_cast<size_t>(PRINT_STREAM_BYTES));
        // Everything below indexes the stream without further bounds checks, so a wrong length
        // must stop here. The walk takes 6 bytes of set-up, 72 bands of 3 x (5 + 960) + 24 x 4 =
        // 2991 bytes, and 3 to finish: 215,361 in all. On an early return the result is too short,
        // which the callers' size or count checks catch.
        if (s.size() != static_cast<size_t>(PRINT_STREAM_BYTES)) return pins;
        const std::vector<uint8_t> start = {0x1B, 0x41, 0x08, 0x1B, 0x33, 0x01};
        // The last two bytes are the data length, low byte first: 0xC0 + 3 x 256 = 960, one pin
        // byte for each row of the image.
        const std::vector<uint8_t> graphics = {0x1B, 0x2A, 0x01, 0xC0, 0x03};
        const std::vector<uint8_t> feed = {0x1B, 0x4A, 0x01, 0x0D};
        size_t at = 0;
        auto expect = [&](const std::vector<uint8_t>& sequence, const char* what) {
            bool same = std::equal(sequence.begin(), sequence.end(), s.begin() + at);
            EXPECT_TRUE(same) << what << " at byte " << at;
            at += sequence.size();
            return same;
        };
        if (!expect(start, "set-up")) return pins;
        // A band is 3 bytes, or 24 pixels, of the image's 216-byte rows, so 72 bands cover the
        // whole width of 1728 pixels. Each of the three passes prints 8 of the 24.
        for (int band = 0; band < 72; ++band) {
            for (int pass = 0; pass < 3; ++pass) {
                if (!expect(graphics, "ESC *")) return pins;
                pins.insert(pins.end(), s.begin() + at, s.begin() + at + 960);
                at += 960;
                // The feeds are in 1/216 inch. One after each of the first two passes puts the
                // next pass's dots between those already printed; 22 after the third make 24,
                // which is 8 pins at 1/72 inch, so the next band starts just below this one.
                for (int f = 0; f < (pass < 2 ? 1 : 22); ++f)
                    if (!expect(feed, "ESC J 1 CR")) return pins;
            }
        }
        expect({0x0C, 0x1B, 0x40}, "finish");
        return pins;
    }

    FakePrinter printers[3];
};

TEST_F(PrintoutTest, PinBytesFollowTheTable) {
    givePageImage();
    // Each cell of the table: pin bit, pass, byte of the band (0-2) and its mask.
    struct Cell {
        uint8_t pin;
        int pass, byte;
        uint8_t mask;
    } cells[] = {
        {0x80, 0, 0, 0x80}, {0x80, 1, 0, 0x40}, {0x80, 2, 0, 0x20}, {0x40, 0, 0, 0x10},
        {0x40, 1, 0, 0x08}, {0x40, 2, 0, 0x04}, {0x20, 0, 0, 0x02}, {0x20, 1, 0, 0x01},
        {0x20, 2, 1, 0x80}, {0x10, 0, 1, 0x40}, {0x10, 1, 1, 0x20}, {0x10, 2, 1, 0x10},
        {0x08, 0, 1, 0x08}, {0x08, 1, 1, 0x04}, {0x08, 2, 1, 0x02}, {0x04, 0, 1, 0x01},
        {0x04, 1, 2, 0x80}, {0x04, 2, 2, 0x40}, {0x02, 0, 2, 0x20}, {0x02, 1, 2, 0x10},
        {0x02, 2, 2, 0x08}, {0x01, 0, 2, 0x04}, {0x01, 1, 2, 0x02}, {0x01, 2, 2, 0x01},
    };
    // column is a byte offset within the row and must be a multiple of 3, the start of a band;
    // here it is band 40. The byte looked at is 517 x 216 + 120 = 111,792, well inside the page,
    // so the neighbours read below exist.
    const int16_t column = 3 * 40, row = 517;
    // The table follows one rule: number the band's 24 bits from the left, then bit n is printed
    // in pass n % 3 by pin 0x80 >> (n / 3). Bit 8, mask 0x80 of byte 1, gives pass 2 and pin 0x20.
    for (const Cell& c : cells) {
        std::memset(printBitmap, 0, PRINT_BITMAP_BYTES);
        printBitmap[row * 216 + column + c.byte] = c.mask;
        for (int16_t pass = 0; pass < 3; ++pass) {
            // Comparing the whole byte, in all three passes, also catches a pixel that shows up on
            // a second pin or in a second pass.
            uint8_t expected = pass == c.pass ? c.pin : 0;
            EXPECT_EQ(pinByte(column, row, pass), expected)
                << "byte " << c.byte << " mask " << int(c.mask) << " pass " << pass;
        }
        // The band before and the row before must not pick up the pixel, which would betray a
        // wrong stride or offset.
        EXPECT_EQ(pinByte(column - 3, row, static_cast<int16_t>(c.pass)), 0);
        EXPECT_EQ(pinByte(column, row - 1, static_cast<int16_t>(c.pass)), 0);
    }
}

TEST_F(PrintoutTest, BlankPageIsTheWholeStreamWithEmptyPins) {
    givePageImage();
    sendBitmap();
    std::vector<uint8_t> pins = pinBytesOf(printers[0].bytes);
    ASSERT_EQ(pins.size(), 207360u);
    EXPECT_EQ(std::count(pins.begin(), pins.end(), 0), 207360);
    EXPECT_TRUE(printers[1].bytes.empty());
    EXPECT_TRUE(printers[2].bytes.empty());
}

TEST_F(PrintoutTest, CornerPixelsAreTheFirstAndLastPinBytes) {
    givePageImage();
    // The stream runs against both axes: the highest x and y come out first, on the top pin, and
    // (0, 0) comes out last, on the bottom pin of the third pass.
    printPlot(1727, 959, 7);
    sendBitmap();
    std::vector<uint8_t> pins = pinBytesOf(printers[0].bytes);
    ASSERT_EQ(pins.size(), 207360u);
    EXPECT_EQ(pins.front(), 0x80);
    EXPECT_EQ(std::count(pins.begin(), pins.end(), 0), 207359);
    // Offset 11 is the first data byte: 6 bytes of set-up and 5 of the graphics command come
    // before it.
    EXPECT_EQ(printers[0].bytes[11], 0x80);

    // The fake only appends, so the first stream has to go before the second is read back;
    // clearing the image likewise removes the first corner's pixel.
    printers[0].bytes.clear();
    clearPrintBitmap();
    printPlot(0, 0, 7);
    sendBitmap();
    pins = pinBytesOf(printers[0].bytes);
    ASSERT_EQ(pins.size(), 207360u);
    EXPECT_EQ(pins.back(), 0x01);
    EXPECT_EQ(std::count(pins.begin(), pins.end(), 0), 207359);
}

TEST_F(PrintoutTest, EveryByteGoesToThePortOfTheSetUp) {
    givePageImage();
    hardwareConfig.printerPort = PRINTER_LPT2;
    sendBitmap();
    EXPECT_EQ(printers[1].bytes.size(), static_cast<size_t>(PRINT_STREAM_BYTES));
    // The status is asked at least as often as bytes are sent; more requests are allowed, hence no
    // exact count.
    EXPECT_GE(printers[1].statusCalls, PRINT_STREAM_BYTES);
    EXPECT_TRUE(printers[0].bytes.empty());
    EXPECT_EQ(printers[0].statusCalls, 0);
}

TEST_F(PrintoutTest, PrintChartShowsItsLinesAndBlanksTheStatusLine) {
    printChart();
    EXPECT_EQ(printers[0].bytes.size(), static_cast<size_t>(PRINT_STREAM_BYTES));
    EXPECT_EQ(rowText(0, 24), "");
    // No key is waited for on a print that goes well.
    EXPECT_TRUE(seenRows.empty());
}

TEST_F(PrintoutTest, SecondPrintReusesAndClearsThePageImage) {
    ASSERT_EQ(printPage(), 0);
    ASSERT_EQ(allocations, 1);
    uint8_t* image = printBitmap;
    // Fills the kept image with set pixels, so that anything the second print failed to clear
    // would show among its pin bytes.
    std::memset(printBitmap, 0xFF, PRINT_BITMAP_BYTES);
    printers[0].bytes.clear();
    ASSERT_EQ(printPage(), 0);
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(printBitmap, image);
    std::vector<uint8_t> pins = pinBytesOf(printers[0].bytes);
    EXPECT_EQ(std::count(pins.begin(), pins.end(), 0), 207360);
}

TEST_F(PrintoutTest, FailedAllocationSaysSoAndTheNextPrintTriesAgain) {
    printBitmapAllocate = failingCalloc;
    pcPushKey('a'); // type-ahead, thrown away before the wait
    EXPECT_EQ(printPage(), PRINT_NO_MEMORY);
    // One recorded row means the prompt waited for a fresh key; the queued 'a' did not answer it.
    ASSERT_EQ(seenRows.size(), 1u);
    EXPECT_EQ(seenRows[0], "Error:  Not Enough RAM memory for printing.      Press Any Key to "
                           "Continue...");
    EXPECT_EQ(printBitmapReady, 0);
    EXPECT_TRUE(printers[0].bytes.empty());
    // The memory is asked for before the printer is, so a failure here leaves the port untouched.
    EXPECT_EQ(printers[0].statusCalls, 0);

    printBitmapAllocate = countingCalloc;
    EXPECT_EQ(printPage(), 0);
    // One failed request and one that succeeded: the failure was not remembered as a finished
    // allocation.
    EXPECT_EQ(allocations, 2);
    EXPECT_EQ(printBitmapReady, 1);
    EXPECT_EQ(printers[0].bytes.size(), static_cast<size_t>(PRINT_STREAM_BYTES));
}

TEST_F(PrintoutTest, BusyPrinterIsWaitedForAndGetsEveryByte) {
    givePageImage();
    printPlot(100, 100, 7);
    std::vector<uint8_t> expected;
    {
        // Sends the same image to a second port that is never busy, to learn which bytes the busy
        // one should get.
        FakePrinter reference;
        pcAttachPrinter(1, std::make_unique<FakeSink>(&reference));
        hardwareConfig.printerPort = PRINTER_LPT2;
        sendBitmap();
        expected = reference.bytes;
        // reference ends with this block, so its sink has to leave the port first.
        pcAttachPrinter(1, nullptr);
        hardwareConfig.printerPort = PRINTER_LPT1;
    }
    printers[0].busyPolls = 5;
    sendBitmap();
    EXPECT_EQ(printers[0].bytes, expected);
    EXPECT_TRUE(seenRows.empty());
    EXPECT_EQ(rowText(0, 24), "");
}

TEST_F(PrintoutTest, EscapeGivesUpOnABusyPrinter) {
    givePageImage();
    printers[0].busyPolls = 1000000;
    // A minute is long enough that Escape, and not the time-out, is what ends the wait.
    printerTimeoutMs = 60000;
    pcPushKey('q');
    pcPushKey(KEY_ESCAPE);
    sendBitmap();
    EXPECT_TRUE(printers[0].bytes.empty());
    // Both keys were taken: 'q' was read and passed over, and Escape behind it was still found.
    EXPECT_EQ(pcKeysQueued(), 0u);
    // The rest of the print is dropped without asking the printer again.
    EXPECT_LT(printers[0].statusCalls, 10);
    // Giving up is the user's own choice, so no error line and no prompt follow.
    EXPECT_TRUE(seenRows.empty());
}

TEST_F(PrintoutTest, PrinterThatStaysBusyTimesOut) {
    givePageImage();
    printers[0].busyPolls = 1000000;
    printerTimeoutMs = 50;
    printChart();
    EXPECT_TRUE(printers[0].bytes.empty());
    ASSERT_EQ(seenRows.size(), 1u);
    EXPECT_EQ(seenRows[0], "Error:  Printer Not Responding.      Press Any Key to Continue...");
    EXPECT_EQ(rowText(0, 24), "");
}

TEST_F(PrintoutTest, PrinterErrorsAreShownAndEndThePrint) {
    struct Case {
        uint8_t bits;
        const char* text;
    } cases[] = {
        {PRINTER_STATUS_OUT_OF_PAPER, "Error:  Printer is Out of Paper."},
        {PRINTER_STATUS_IO_ERROR, "Error:  Printer Reports an I/O Error."},
        {PRINTER_STATUS_TIMEOUT, "Error:  Printer Not Responding."},
    };
    givePageImage();
    for (const Case& c : cases) {
        seenRows.clear();
        printers[0] = FakePrinter{};
        printers[0].errorBits = c.bits;
        sendBitmap();
        EXPECT_TRUE(printers[0].bytes.empty()) << c.text;
        // The fake answers READY together with the error bit, so the error has to win over
        // readiness, and the first status already ends the print.
        EXPECT_EQ(printers[0].statusCalls, 1) << c.text;
        ASSERT_EQ(seenRows.size(), 1u) << c.text;
        EXPECT_EQ(seenRows[0], std::string(c.text) + "      Press Any Key to Continue...");
    }

    // A byte the printer fails to take: the bytes up to it went out, none after it.
    seenRows.clear();
    printers[0] = FakePrinter{};
    printers[0].failAfterBytes = 1000;
    sendBitmap();
    EXPECT_EQ(printers[0].bytes.size(), 1001u);
    ASSERT_EQ(seenRows.size(), 1u);
    EXPECT_EQ(seenRows[0],
              "Error:  Printer Reports an I/O Error.      Press Any Key to Continue...");

    // The next print starts afresh.
    printers[0] = FakePrinter{};
    sendBitmap();
    EXPECT_EQ(printers[0].bytes.size(), static_cast<size_t>(PRINT_STREAM_BYTES));
}

// The print command's result is what its failure line said, so that a caller without a screen
// (the batch chart) can pass it on.
TEST_F(PrintoutTest, PrintChartTellsItsCallerWhatBecameOfThePrint) {
    constexpr int32_t LONG_MS = 60000;
    struct Case {
        const char* what;
        uint8_t errorBits;
        long failAfterBytes;
        int busyPolls;
        // The printer's time-out: one no wait of a loaded machine reaches, but where the
        // time-out is the case.
        int32_t timeoutMs;
        bool escape;
        bool noMemory;
        PrintOutcome::Kind kind;
        // Null where no failure line is shown: for a print that was sent and for one the user gave
        // up.
        const char* failure;
    } cases[] = {
        {"ready", 0, -1, 0, LONG_MS, false, false, PrintOutcome::SENT, nullptr},
        {"busy a while", 0, -1, 5, LONG_MS, false, false, PrintOutcome::SENT, nullptr},
        {"out of paper", PRINTER_STATUS_OUT_OF_PAPER, -1, 0, LONG_MS, false, false,
         PrintOutcome::FAILED, PRINTER_NO_PAPER_TEXT},
        {"fails mid-page", 0, 1000, 0, LONG_MS, false, false, PrintOutcome::FAILED,
         PRINTER_IO_ERROR_TEXT},
        {"stays busy", 0, -1, 1000000, 50, false, false, PrintOutcome::FAILED,
         PRINTER_NOT_RESPONDING_TEXT},
        {"given up", 0, -1, 1000000, LONG_MS, true, false, PrintOutcome::GAVE_UP, nullptr},
        {"no memory", 0, -1, 0, LONG_MS, false, true, PrintOutcome::FAILED, PRINT_NO_MEMORY_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printerTimeoutMs = c.timeoutMs;
        seenRows.clear();
        printers[0] = FakePrinter{};
        printers[0].errorBits = c.errorBits;
        printers[0].failAfterBytes = c.failAfterBytes;
        printers[0].busyPolls = c.busyPolls;
        // The allocator only matters while there is no image: the first case obtains one and the
        // later cases reuse it.
        printBitmapAllocate = c.noMemory ? failingCalloc : countingCalloc;
        // The image kept from the earlier cases would satisfy this print without any request for
        // memory. Freeing it and resetting both pointer and flag makes the print ask again and
        // meet the failing allocator.
        if (c.noMemory) {
            std::free(printBitmap);
            printBitmap = nullptr;
            printBitmapReady = 0;
        }
        // Queued before the print starts, because printChart() returns only when the print is
        // over.
        if (c.escape) pcPushKey(KEY_ESCAPE);
        PrintOutcome outcome = printChart();
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.failure == nullptr) {
            EXPECT_EQ(outcome.failure, nullptr);
            EXPECT_TRUE(seenRows.empty());
        } else {
            ASSERT_NE(outcome.failure, nullptr);
            EXPECT_STREQ(outcome.failure, c.failure);
            // The very line the user was shown, before its key prompt.
            ASSERT_EQ(seenRows.size(), 1u);
            EXPECT_EQ(seenRows[0], std::string(c.failure) + PRINT_PRESS_KEY_TEXT);
        }
    }
}

TEST_F(PrintoutTest, PortWithoutPrinterNeverHangs) {
    // Covers both ways of having no printer: a set-up that names no port, and a port that has
    // nothing attached, index 2 being LPT3.
    for (int16_t port : {PRINTER_NONE, PRINTER_LPT3}) {
        seenRows.clear();
        pcAttachPrinter(2, nullptr);
        hardwareConfig.printerPort = port;
        // A byte on its own (the form feed of the registration form), twice: each time told.
        printerPutByte(12);
        printerPutByte(12);
        // Two calls give two messages: the failure of the first byte does not silence the second,
        // unlike within a page, where one error ends the print with a single prompt.
        ASSERT_EQ(seenRows.size(), 2u) << port;
        EXPECT_EQ(seenRows[1], "Error:  Printer Not Responding.      Press Any Key to Continue...");
        EXPECT_EQ(rowText(0, 24), "");
    }
}

} // namespace
