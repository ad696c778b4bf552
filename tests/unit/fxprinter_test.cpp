// The virtual dot-matrix printer: where graphics columns and characters land on the page, line
// spacing and paper feed, pages ended by form feed and by the end of the run, continuous paper,
// the sink's capture file and counting page files, and the pipe sink.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/common/printout_files.h"
#include "pc/fxprinter.h"
#include "pc/machine.h"
#include "pc/pipesink.h"
#include "pc/printer.h"
#include "support/run.h"

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

Box inkBox(const FxPage& page) {
    Box b;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.inkAt(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

struct Printer {
    std::vector<FxPage> pages;
    FxInterpreter fx{[this](const FxPage& page) { pages.push_back(page); }};
    void send(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) fx.put(b);
    }
    void text(const std::string& characters) {
        for (char c : characters) fx.put(static_cast<uint8_t>(c));
    }
};

TEST(FxPrinterTest, GraphicsColumnsLandOnTheirDots) {
    Printer p;
    // Mode 1, 12 columns: the top pin in column 0, the bottom pin in column 11.
    std::vector<uint8_t> bytes = {0x1B, '*', 1, 12, 0};
    for (int c = 0; c < 12; ++c) bytes.push_back(c == 0 ? 0x80 : c == 11 ? 0x01 : 0);
    p.send(bytes);
    EXPECT_EQ(p.fx.headUnits(), 24); // 12 columns at 120 per inch: a tenth of an inch
    const FxPage& page = p.fx.currentPage();
    // Column c begins at 54 + 216 * c / 120 pixels; pins are 3/216 inch apart.
    Box b = inkBox(page);
    EXPECT_EQ(b.count, 1 + 2);
    EXPECT_TRUE(page.inkAt(54, 0));
    EXPECT_TRUE(page.inkAt(73, 21) && page.inkAt(74, 21)); // 54 + 19.8 up to 54 + 21.6
    EXPECT_EQ(b.right, 74);
    EXPECT_EQ(b.bottom, 21);

    // Mode 0 (60 per inch) after a carriage return, 1/216 inch lower: column 5 is 1/12 inch in.
    p.send({0x0D, 0x1B, 'J', 1, 0x1B, '*', 0, 6, 0, 0, 0, 0, 0, 0, 0x80});
    EXPECT_EQ(p.fx.paperRow(), 1);
    EXPECT_EQ(p.fx.headUnits(), 24);
    EXPECT_TRUE(page.inkAt(54 + 18, 1) && page.inkAt(54 + 20, 1));
    EXPECT_FALSE(page.inkAt(54 + 17, 1) || page.inkAt(54 + 21, 1));
    // Mode 3 (240 per inch) and 4 (80 per inch) advance by their pitch.
    p.send({0x0D, 0x1B, '*', 3, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(p.fx.headUnits(), 10);
    p.send({0x1B, '*', 4, 2, 0, 0, 0});
    EXPECT_EQ(p.fx.headUnits(), 16);
    // Columns past the 8-inch line are consumed and not printed.
    p.send({0x0D, 0x1B, '*', 1, 0xC2, 0x03}); // 962 columns
    for (int c = 0; c < 962; ++c) p.fx.put(0xFF);
    EXPECT_EQ(inkBox(page).right, 54 + 8 * 216 - 1);
    p.fx.put('A');
    EXPECT_EQ(p.fx.paperRow(), 1 + 36); // the full line was ended before the character
}

// One pin's dot in each density, alone on the page: the round dot is about 1/72 inch (3 pixels)
// across and down, centred on the exact dot's cell to half a pixel, and covers that cell.
TEST(FxPrinterTest, RoundDotsAreCentredOnTheirCells) {
    struct Case {
        uint8_t mode;
        int column;
        uint8_t pins;
    };
    const Case cases[] = {{0, 5, 0x80}, {1, 11, 0x01}, {1, 4, 0x10}, {3, 7, 0x40}, {4, 3, 0x02}};
    for (const Case& c : cases) {
        FxInterpreter exact([](const FxPage&) {});
        FxInterpreter round([](const FxPage&) {}, FxDots::Round);
        std::vector<uint8_t> bytes = {
            0x1B, 'J', 5, 0x1B, '*', c.mode, static_cast<uint8_t>(c.column + 1), 0};
        for (int i = 0; i < c.column; ++i) bytes.push_back(0);
        bytes.push_back(c.pins);
        for (uint8_t b : bytes) {
            exact.put(b);
            round.put(b);
        }
        Box cell = inkBox(exact.currentPage());
        Box dot = inkBox(round.currentPage());
        std::string what = "mode " + std::to_string(c.mode) + " column " + std::to_string(c.column);
        EXPECT_LE(cell.right - cell.left, 3) << what;
        EXPECT_EQ(cell.bottom, cell.top) << what;
        for (int x = cell.left; x <= cell.right; ++x)
            EXPECT_TRUE(round.currentPage().inkAt(x, cell.top)) << what;
        EXPECT_GE(dot.right - dot.left + 1, 2) << what;
        EXPECT_LE(dot.right - dot.left + 1, 4) << what;
        EXPECT_EQ(dot.bottom - dot.top + 1, 3) << what;
        EXPECT_LE(std::abs((dot.left + dot.right) - (cell.left + cell.right)), 1) << what;
        EXPECT_EQ(dot.top + dot.bottom, 2 * cell.top) << what;
    }
}

TEST(FxPrinterTest, TextIsTenCharactersAndSixLinesToTheInch) {
    Printer a, b;
    a.text("H");
    b.text(std::string(10, ' ') + "H\n\nH");
    Box first = inkBox(a.fx.currentPage());
    ASSERT_GT(first.count, 0);
    EXPECT_LT(first.bottom, 28);
    EXPECT_LT(first.right - 54, 22);
    // The same glyph an inch to the right, and two lines (1/3 inch) down at the line's start.
    for (int y = 0; y < 28; ++y)
        for (int x = 54; x < 54 + 22; ++x) {
            bool ink = a.fx.currentPage().inkAt(x, y);
            ASSERT_EQ(b.fx.currentPage().inkAt(x + 216, y), ink) << x << "," << y;
            ASSERT_EQ(b.fx.currentPage().inkAt(x, y + 72), ink) << x << "," << y;
        }
    EXPECT_EQ(inkBox(b.fx.currentPage()).count, 2 * first.count);
}

TEST(FxPrinterTest, LineSpacingCommandsAndOthersConsumed) {
    Printer p;
    p.send({0x1B, 'A', 8, '\n'});
    EXPECT_EQ(p.fx.paperRow(), 24);
    p.send({0x1B, '3', 1, '\n'});
    EXPECT_EQ(p.fx.paperRow(), 25);
    p.send({0x1B, '@', '\n'});
    EXPECT_EQ(p.fx.paperRow(), 25 + 36);
    // Commands with parameters this printer ignores print none of them.
    p.send({0x1B, 'W', 1, 0x1B, 'C', 0, 11, 0x1B, 'E', 0x1B, 'B', 8, 16, 0, 0x1B, 'K', 2, 0, 0, 0});
    EXPECT_EQ(inkBox(p.fx.currentPage()).count, 0);
    p.text("x");
    EXPECT_GT(inkBox(p.fx.currentPage()).count, 0);
}

TEST(FxPrinterTest, PagesEndAtFormFeedAndAtTheEndButNotWhenBlank) {
    Printer p;
    p.send({0x0C, 0x1B, '@'});
    EXPECT_TRUE(p.pages.empty());
    p.text("one\x0c");
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_EQ(p.fx.paperRow(), 0);
    EXPECT_EQ(p.pages[0].width, 1836);
    EXPECT_EQ(p.pages[0].height, 2376);
    EXPECT_EQ(inkBox(p.fx.currentPage()).count, 0);
    p.text("two");
    p.fx.finish();
    ASSERT_EQ(p.pages.size(), 2u);
    p.fx.finish();
    EXPECT_EQ(p.pages.size(), 2u);
}

TEST(FxPrinterTest, PaperIsContinuous) {
    Printer p;
    // 65 lines down and 1/216 inch less than a line more: 5/216 inch above the bottom edge, a
    // graphics column of all pins reaches 16 dot rows onto the next sheet.
    for (int i = 0; i < 65; ++i) p.fx.put('\n');
    p.send({0x1B, 'J', 31, 0x1B, '*', 1, 1, 0, 0xFF});
    EXPECT_TRUE(p.pages.empty());
    p.fx.put('\n');
    ASSERT_EQ(p.pages.size(), 1u);
    Box onFirst = inkBox(p.pages[0]);
    EXPECT_EQ(onFirst.top, 2371);
    EXPECT_EQ(onFirst.bottom, 2371 + 3);
    Box onNext = inkBox(p.fx.currentPage());
    EXPECT_EQ(onNext.top, 2371 + 6 - 2376);
    EXPECT_EQ(onNext.bottom, 2371 + 21 - 2376);
    EXPECT_EQ(p.fx.paperRow(), 2371 + 36 - 2376);
}

// Graphics columns as a picture has them: runs of columns that fire no pin among columns that do.
std::vector<uint8_t> pictureColumns(size_t count, unsigned seed) {
    std::vector<uint8_t> columns;
    while (columns.size() < count) {
        seed = seed * 1103515245u + 12345u;
        size_t run = (seed >> 16) % 23;
        bool blank = (seed >> 8) & 1;
        for (size_t i = 0; i < run && columns.size() < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            columns.push_back(blank ? 0 : static_cast<uint8_t>(seed >> 24));
        }
    }
    return columns;
}

// Graphics data taken in blocks lays the same dots, leaves the head at the same place and ends
// the command at the same byte as the bytes taken one by one: in every density and one this
// printer does not have, from the middle of a line to past its end, with the pins on the page
// and reaching onto the next sheet, and in both ways of laying dots.
TEST(FxPrinterTest, GraphicsDataInBlocksPrintsAsByteByByte) {
    struct Case {
        uint8_t mode;
        int feedRows; // from the top of the page, in ESC J steps of at most 255
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 100}, {3, 0}, {4, 700}, {7, 0}, {1, 2376 - 10}};
    for (FxDots dots : {FxDots::Exact, FxDots::Round}) {
        for (const Case& c : cases) {
            std::string what = "mode " + std::to_string(c.mode) + " feed " +
                               std::to_string(c.feedRows) +
                               (dots == FxDots::Exact ? " exact" : " round");
            std::vector<uint8_t> start = {'A'};
            for (int rows = c.feedRows; rows > 0; rows -= 255)
                start.insert(start.end(), {0x1B, 'J', static_cast<uint8_t>(std::min(rows, 255))});
            const size_t count = 1300;
            start.insert(start.end(), {0x1B, '*', c.mode, count % 256, count / 256});
            std::vector<uint8_t> columns = pictureColumns(count, c.mode + 7u * c.feedRows);
            const std::vector<uint8_t> end = {'B', 0x0C};

            std::vector<FxPage> onePages, blockPages;
            FxInterpreter one([&](const FxPage& page) { onePages.push_back(page); }, dots);
            FxInterpreter block([&](const FxPage& page) { blockPages.push_back(page); }, dots);
            for (uint8_t b : start) {
                one.put(b);
                block.put(b);
            }
            for (uint8_t b : columns) one.put(b);
            EXPECT_EQ(block.graphicsLeft(), static_cast<long>(count)) << what;
            size_t at = 0;
            for (size_t piece : {1, 7, 8, 300, 9, 1300}) {
                piece = std::min(piece, count - at);
                block.putGraphics(columns.data() + at, piece);
                at += piece;
                EXPECT_EQ(block.graphicsLeft(), static_cast<long>(count - at)) << what;
            }
            EXPECT_TRUE(block.readingText()) << what;
            EXPECT_EQ(block.headUnits(), one.headUnits()) << what;
            EXPECT_TRUE(block.currentPage().ink == one.currentPage().ink) << what;
            for (uint8_t b : end) {
                one.put(b);
                block.put(b);
            }
            ASSERT_EQ(blockPages.size(), onePages.size()) << what;
            for (size_t i = 0; i < onePages.size(); ++i)
                EXPECT_TRUE(blockPages[i].ink == onePages[i].ink) << what << " page " << i;
            EXPECT_TRUE(block.currentPage().ink == one.currentPage().ink) << what;
        }
    }
}

class FxSinkTest : public ::testing::Test {
  protected:
    // The whole machine's reset, so that no end line of an earlier test is still waiting.
    void SetUp() override {
        pcReset();
        fxPrinterStartValues();
        fxSetPageFormats(printoutPageFormats);
    }
    void TearDown() override { fxSetPageFormats({}); }
    TempDir dir;
};

TEST_F(FxSinkTest, CapturesEveryByteAndWritesCountingPagesBesideEarlierOnes) {
    writeFile(dir, "kalvo-lpt2.prn", "old");
    writeFile(dir, "kalvo-print-001.pdf", "an earlier printout");
    std::string error;
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(dir.path(), 1, error);
    ASSERT_NE(sink, nullptr) << error;
    std::string bytes = "page one\r\n\x0c\x1b@page two";
    bytes += std::string(1, '\0') + "\xff";
    for (char c : bytes) EXPECT_EQ(sink->put(static_cast<uint8_t>(c)), PRINTER_STATUS_READY);
    EXPECT_EQ(sink->status(), PRINTER_STATUS_READY);
    sink->finish();

    EXPECT_EQ(readFile(dir.file("kalvo-lpt2.prn")), "old" + bytes);
    EXPECT_EQ(readFile(dir.file("kalvo-print-001.pdf")), "an earlier printout");
    std::vector<std::string> expected = {
        dir.file("kalvo-lpt2.prn"), dir.file("kalvo-print-002.png"),
        dir.file("kalvo-print-002.pdf"), dir.file("kalvo-print-003.png"),
        dir.file("kalvo-print-003.pdf")};
    EXPECT_EQ(sink->filesWritten(), expected);

    cairo_surface_t* png =
        cairo_image_surface_create_from_png(dir.file("kalvo-print-002.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 1836);
    EXPECT_EQ(cairo_image_surface_get_height(png), 2376);
    cairo_surface_destroy(png);
    std::string pdf = readFile(dir.file("kalvo-print-003.pdf"));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
}

// What each sink that keeps bytes back hands over when a page ends, read at that moment, with the
// printers not yet finished: a file, a command, and the printer's capture file (with the page's
// picture). A page printed is on the disk (or with the command) when the page is, so that a run
// that dies later keeps it.
TEST_F(FxSinkTest, EverySinkHandsOverAPageAtItsFormFeed) {
    using Maker = std::function<std::unique_ptr<PrinterSink>(const TempDir&, std::string&)>;
    struct Case {
        const char* name;
        Maker make;
        const char* written; // the file in dir that gets the port's bytes
    } cases[] = {
        {"file",
         [](const TempDir& dir, std::string& error) {
             return pcMakePrinterSink("file:" + dir.file("out.prn"), 0, error);
         },
         "out.prn"},
        {"command",
         [](const TempDir& dir, std::string& error) {
             return pcMakePipePrinterSink("cat > '" + dir.file("out.prn") + "'", 0, error);
         },
         "out.prn"},
        {"printer",
         [](const TempDir& dir, std::string& error) {
             return fxMakePrinterSink(dir.path(), 0, error);
         },
         "kalvo-lpt1.prn"},
    };
    // A text line and a band of graphics, then the form feed.
    std::string page = "page one\r\n\x1b*\x04\x08";
    page += '\0';
    for (int i = 0; i < 8; ++i) page += static_cast<char>(0x81 + i);
    page += "\r\n\f";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        std::string error;
        std::unique_ptr<PrinterSink> sink = c.make(here, error);
        ASSERT_NE(sink, nullptr) << error;
        for (char byte : page)
            ASSERT_EQ(sink->put(static_cast<uint8_t>(byte)), PRINTER_STATUS_READY);
        // A command takes the bytes in its own time (and makes its file when it starts); the
        // sink must have handed them over.
        std::string got;
        for (int wait = 0; wait < 500 && got != page; ++wait) {
            if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(here.file(c.written), std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        EXPECT_TRUE(got == page) << got.size() << " of the page's " << page.size() << " bytes";
        if (std::string(c.name) == "printer") {
            EXPECT_TRUE(fileExists(here.file("kalvo-print-001.png")));
        }
        sink->finish();
        EXPECT_TRUE(readFile(here.file(c.written)) == page);
    }
}

// The bytes of a printout sent through the printer service, most of them graphics data that the
// sink takes into its input buffer without a call, make the same capture file and the same page
// files as the same bytes put to a sink one by one, whether the run ends with the graphics data
// unfinished (the printers finished, or the sink dropped without being finished) or not: a page
// of graphics longer than the first block the capture keeps, a form feed inside graphics data,
// the page's end, and both ways of laying dots.
TEST_F(FxSinkTest, BytesThroughTheServiceMakeTheFilesOfBytesPutOneByOne) {
    std::vector<uint8_t> stream = {0x1B, 'A', 8, 'x', '\r'};
    std::vector<uint8_t> columns = pictureColumns(65535, 3);
    for (int pass = 0; pass < 5; ++pass) {
        stream.insert(stream.end(), {0x1B, '*', 1, 0xFF, 0xFF});
        stream.insert(stream.end(), columns.begin(), columns.end());
        stream.insert(stream.end(), {0x1B, 'J', 1, 0x0D, 0x1B, '*', 0, 2, 0, 0x0C, 0xFF});
    }
    stream.insert(stream.end(), {0x0C, 'y', 0x1B, '*', 4, 0x10, 0x27});
    stream.insert(stream.end(), columns.begin(), columns.begin() + 5000);
    using Maker = std::unique_ptr<PrinterSink> (*)(const std::string&, int, std::string&);
    for (Maker make : {Maker{fxMakePrinterSink}, Maker{fxMakePaperSink}}) {
        for (bool finished : {true, false}) {
            TempDir byService, byPut;
            std::string error;
            fxPrinterReset();
            pcAttachPrinter(0, make(byService.path(), 0, error));
            for (uint8_t b : stream) {
                ASSERT_EQ(biosPrinterStatus(0), PRINTER_STATUS_READY);
                ASSERT_EQ(biosPrintChar(0, b), PRINTER_STATUS_READY);
            }
            if (finished) pcFinishPrinters();
            pcPrinterReset();

            fxPrinterReset();
            std::unique_ptr<PrinterSink> sink = make(byPut.path(), 0, error);
            for (uint8_t b : stream) ASSERT_EQ(sink->put(b), PRINTER_STATUS_READY);
            if (finished) sink->finish();
            sink.reset();

            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(byPut.path()))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names.size(), finished ? 5u : 3u);
            for (const std::string& name : names)
                EXPECT_TRUE(readFile(byService.file(name)) == readFile(byPut.file(name))) << name;
            EXPECT_EQ(readFile(byPut.file("kalvo-lpt1.prn")),
                      std::string(stream.begin(), stream.end()));
        }
    }
}

int frontendPolls = 0;
void countFrontendPoll() {
    ++frontendPolls;
}
const PcFrontend polledFrontend = {.name = "polled", .poll = countFrontendPoll};

// Sends graphics data through the printer service into the sink of LPT1, then raises a signal
// and sends one more byte: the run ends there, before that byte, through the exit hook.
void signalWhileSendingGraphics(const std::string& directory, const std::vector<uint8_t>& sent) {
    pcReset();
    pcInstallExitHook();
    std::string error;
    pcAttachPrinter(0, fxMakePrinterSink(directory, 0, error));
    for (uint8_t b : sent) {
        biosPrinterStatus(0);
        biosPrintChar(0, b);
    }
    std::raise(SIGTERM);
    biosPrintChar(0, 0xFF);
    std::fputs("[not reached]", stderr);
}

// Bytes that go into the sink's input buffer still pass through the printer service's poll: the
// front-end polls now and then during a long print, and a recorded signal ends the run at the
// next byte, with every byte sent before it in the capture file.
TEST_F(FxSinkTest, GraphicsDataLetsTheFrontendPollAndASignalEndTheRun) {
    pcReset();
    pcSetFrontend(&polledFrontend);
    frontendPolls = 0;
    std::string error;
    pcAttachPrinter(0, fxMakePrinterSink(dir.path(), 0, error));
    std::vector<uint8_t> columns = pictureColumns(65535, 5);
    auto start = std::chrono::steady_clock::now();
    long bytes = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
        for (int b : {0x0D, 0x1B, 0x2A, 1, 0xFF, 0xFF}) biosPrintChar(0, static_cast<uint8_t>(b));
        for (uint8_t b : columns) {
            ASSERT_EQ(biosPrinterStatus(0), PRINTER_STATUS_READY);
            ASSERT_EQ(biosPrintChar(0, b), PRINTER_STATUS_READY);
        }
        bytes += 6 + 65535;
    }
    // About every 30 ms, never for each byte.
    EXPECT_GE(frontendPolls, 1);
    EXPECT_LE(frontendPolls, 8);
    EXPECT_GT(bytes, 4096 * frontendPolls);
    pcReset();

    TempDir ended;
    std::vector<uint8_t> sent = {0x1B, '*', 1, 0xFF, 0xFF};
    sent.insert(sent.end(), columns.begin(), columns.begin() + 3000);
    EXPECT_EXIT(signalWhileSendingGraphics(ended.path(), sent),
                testing::ExitedWithCode(128 + SIGTERM), "kalvo-lpt1.prn");
    EXPECT_EQ(readFile(ended.file("kalvo-lpt1.prn")), std::string(sent.begin(), sent.end()));
    EXPECT_TRUE(fileExists(ended.file("kalvo-print-001.png")));
}

// The machine's reset numbers the pages from 001 again and keeps the page formats main gave.
TEST_F(FxSinkTest, ResetNumbersThePagesFromOneAgain) {
    TempDir second;
    for (const TempDir* folder : {&dir, &second}) {
        std::string error;
        std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(folder->path(), 0, error);
        ASSERT_NE(sink, nullptr) << error;
        for (char c : std::string("page\r\n\x0c")) sink->put(static_cast<uint8_t>(c));
        sink->finish();
        EXPECT_EQ(sink->filesWritten(),
                  (std::vector<std::string>{folder->file("kalvo-lpt1.prn"),
                                            folder->file("kalvo-print-001.png"),
                                            folder->file("kalvo-print-001.pdf")}));
        pcReset();
    }
}

// A format of the tests' own: the page's size and its count of inked dots, as text.
bool writeInkCount(const FxPage& page, int fd, std::string& error) {
    size_t inked = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) inked += page.inkAt(x, y);
    std::string text = std::to_string(page.width) + "x" + std::to_string(page.height) + " " +
                       std::to_string(inked) + "\n";
    if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) return true;
    error = std::strerror(errno);
    return false;
}

bool failToWrite(const FxPage&, int fd, std::string& error) {
    // Something reaches the file first, as a writer stopped by a full disk leaves it.
    (void)!write(fd, "%PDF", 4);
    error = "No space left on device";
    return false;
}

// Each row of the page formats is one more file of every page, under the page's one number: a
// number where the new row's name alone is taken is skipped for all of the page's files.
TEST_F(FxSinkTest, EveryPageFormatIsAFileOfEachPageUnderItsNumber) {
    const FxPageFormat formats[] = {printoutPageFormats[0],
                                    printoutPageFormats[1],
                                    {".txt", "the page's count", writeInkCount}};
    fxSetPageFormats(formats);
    writeFile(dir, "kalvo-print-001.txt", "theirs");
    std::string error;
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(dir.path(), 0, error);
    ASSERT_NE(sink, nullptr) << error;
    // Two graphics columns of all eight pins.
    const std::vector<uint8_t> bytes = {0x1B, '*', 0, 2, 0, 0xFF, 0xFF, 0x0C};
    for (uint8_t b : bytes) EXPECT_EQ(sink->put(b), PRINTER_STATUS_READY);
    sink->finish();
    Printer printer;
    printer.send(bytes);
    ASSERT_EQ(printer.pages.size(), 1u);
    const int inked = inkBox(printer.pages[0]).count;
    ASSERT_GT(inked, 0);
    EXPECT_EQ(sink->filesWritten(),
              (std::vector<std::string>{dir.file("kalvo-lpt1.prn"), dir.file("kalvo-print-002.png"),
                                        dir.file("kalvo-print-002.pdf"),
                                        dir.file("kalvo-print-002.txt")}));
    EXPECT_EQ(readFile(dir.file("kalvo-print-001.txt")), "theirs");
    EXPECT_EQ(readFile(dir.file("kalvo-print-002.txt")),
              "1836x2376 " + std::to_string(inked) + "\n");
}

// A page whose later format cannot be written leaves none of its files, the earlier formats'
// included, and the reason names that format's file.
TEST_F(FxSinkTest, APageWhoseLastFormatFailsLeavesNoneOfItsFiles) {
    const FxPageFormat formats[] = {printoutPageFormats[0],
                                    {".pdf", "the page's PDF", failToWrite}};
    fxSetPageFormats(formats);
    std::string error;
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(dir.path(), 0, error);
    ASSERT_NE(sink, nullptr) << error;
    uint8_t status = 0;
    for (char c : std::string("a page\r\n\x0c")) status |= sink->put(static_cast<uint8_t>(c));
    EXPECT_TRUE(status & PRINTER_STATUS_IO_ERROR);
    EXPECT_EQ(sink->failure(), "LPT1 page 1 was not written into " + dir.path() +
                                   ": the page's PDF: No space left on device");
    sink->finish();
    EXPECT_EQ(sink->filesWritten(), std::vector<std::string>{dir.file("kalvo-lpt1.prn")});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"kalvo-lpt1.prn"});
}

// Prints a page and half of another on LPT1 and ends the run with std::exit, as the program ends:
// the exit hook finishes the printer, which writes the second page then.
void printAndEndMidPage(const std::string& directory) {
    pcInstallExitHook();
    fxSetPageFormats(printoutPageFormats);
    std::string error;
    pcAttachPrinter(0, fxMakePrinterSink(directory, 0, error));
    for (char c : std::string("first\r\n\x0c"
                              "second"))
        biosPrintChar(0, static_cast<uint8_t>(c));
    std::exit(0);
}

// The page a run ends in is written whole at the end, after the program's own statics are gone.
TEST_F(FxSinkTest, ThePageARunEndsInIsWrittenAtItsEnd) {
    EXPECT_EXIT(printAndEndMidPage(dir.path()), ::testing::ExitedWithCode(0),
                "printer output written to " + dir.file("kalvo-print-002.pdf"));
    for (const char* name : {"kalvo-print-001.png", "kalvo-print-002.png"}) {
        cairo_surface_t* png = cairo_image_surface_create_from_png(dir.file(name).c_str());
        EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << name;
        cairo_surface_destroy(png);
    }
    EXPECT_EQ(readFile(dir.file("kalvo-print-002.pdf")).substr(0, 5), "%PDF-");
}

TEST_F(FxSinkTest, MissingDirectoryIsMadeAndOneThatGoesIsAnIoError) {
    std::string error;
    // One missing level is made; a missing parent, or a name that is a file, is refused.
    EXPECT_NE(fxMakePrinterSink(dir.file("made"), 0, error), nullptr) << error;
    struct stat made;
    EXPECT_TRUE(stat(dir.file("made").c_str(), &made) == 0 && S_ISDIR(made.st_mode));
    EXPECT_EQ(fxMakePrinterSink(dir.file("missing/deeper"), 0, error), nullptr);
    EXPECT_EQ(error, "printer:" + dir.file("missing/deeper") +
                         ": cannot make the directory: No such file or directory");
    writeFile(dir, "plain", "x");
    EXPECT_EQ(fxMakePaperSink(dir.file("plain"), 0, error), nullptr);
    EXPECT_EQ(error, "paper:" + dir.file("plain") + ": not a directory");

    // The directory goes away after the sink was made: the byte reports an I/O error.
    std::string sub = dir.file("gone");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(sub, 0, error);
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(rmdir(sub.c_str()), 0);
    EXPECT_TRUE(sink->put('x') & PRINTER_STATUS_IO_ERROR);
    EXPECT_EQ(sink->failure(), "LPT1 print stream was not written: cannot write " + sub +
                                   "/kalvo-lpt1.prn: No such file or directory");
    sink->finish();
    EXPECT_TRUE(sink->filesWritten().empty());
}

// The capture file is never opened through a symlink, and a named pipe without a reader is a
// printer that is not ready (at once, not a wait): its bytes reach the pipe once a reader comes.
TEST_F(FxSinkTest, CaptureFileIsNeverAppendedThroughASymlinkNorWaitedFor) {
    writeFile(dir, "theirs", "keep");
    ASSERT_EQ(symlink("theirs", dir.file("kalvo-lpt1.prn").c_str()), 0);
    std::string error;
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(dir.path(), 0, error);
    EXPECT_TRUE(sink->put('x') & PRINTER_STATUS_IO_ERROR);
    sink->finish();
    EXPECT_EQ(readFile(dir.file("theirs")), "keep");
    // The page itself is still printed; only the capture file is missing from the list.
    EXPECT_EQ(sink->filesWritten(), (std::vector<std::string>{dir.file("kalvo-print-001.png"),
                                                              dir.file("kalvo-print-001.pdf")}));

    std::string fifo = dir.file("kalvo-lpt2.prn");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    sink = fxMakePrinterSink(dir.path(), 1, error);
    EXPECT_TRUE(sink->put('a') & PRINTER_STATUS_IO_ERROR);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(sink->put('b'), PRINTER_STATUS_READY);
    EXPECT_EQ(sink->put('\x0c'), PRINTER_STATUS_READY);
    sink->finish();
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got), "ab\x0c");
    close(reader);
}

// Prints a one-line page in a process whose files may not grow past limitBytes (so that the
// page's PNG fails with EFBIG), and ends it through the exit hook, which gives the end messages.
// Exit status 0 when the sink reported the failure and listed no page.
void printPageUnderFileSizeLimit(const std::string& directory, rlim_t limitBytes) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {limitBytes, limitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    pcInstallExitHook();
    fxSetPageFormats(printoutPageFormats);
    std::string error;
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(directory, 0, error);
    uint8_t status = 0;
    for (char c : std::string("a page\r\n\x0c")) status |= sink->put(static_cast<uint8_t>(c));
    sink->finish();
    bool listed = sink->filesWritten().size() != 1;
    std::exit((status & PRINTER_STATUS_IO_ERROR) && !listed ? 0 : 1);
}

// A page that cannot be written whole leaves nothing under a page's name and no temporary file,
// and the end messages say which page was lost and why.
TEST_F(FxSinkTest, APageThatCannotBeWrittenLeavesNoFileAndSaysWhy) {
    EXPECT_EXIT(printPageUnderFileSizeLimit(dir.path(), 512), ::testing::ExitedWithCode(0),
                "kalvo: LPT1 page 1 was not written into " + dir.path() +
                    ": the page's PNG: File too large\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"kalvo-lpt1.prn"});
    EXPECT_EQ(readFile(dir.file("kalvo-lpt1.prn")), "a page\r\n\x0c");
}

// Three pages into the capture file of a process whose files may not grow past limitBytes, with
// no page format (the capture file is all there is to write): a short page, one of bigPageBytes
// that cannot fit, another short one. SIGXFSZ is left to the exit hook, which ignores it. Exit
// status 0 when the pages that fit were taken, the one that did not was the port's I/O error with
// the file and the reason, the byte after it cleared that, and the capture file is still listed.
void printPagesPastFileSizeLimit(const std::string& directory, rlim_t limitBytes,
                                 size_t bigPageBytes) {
    pcInstallExitHook();
    fxSetPageFormats({});
    struct rlimit limit = {limitBytes, limitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(directory, 0, error);
    bool ok = true;
    for (char c : std::string("first\x0c"))
        ok &= sink->put(static_cast<uint8_t>(c)) == PRINTER_STATUS_READY;
    // NUL is a control code the printer ignores: the page is bytes and nothing else.
    for (size_t i = 0; i < bigPageBytes; ++i) ok &= sink->put(0) == PRINTER_STATUS_READY;
    ok &= (sink->put(0x0C) & PRINTER_STATUS_IO_ERROR) != 0;
    ok &= sink->failure().find(directory + "/kalvo-lpt1.prn: File too large") != std::string::npos;
    ok &= sink->put('t') == PRINTER_STATUS_READY && sink->failure().empty();
    for (char c : std::string("hird\x0c"))
        ok &= sink->put(static_cast<uint8_t>(c)) == PRINTER_STATUS_READY;
    sink->finish();
    ok &= sink->filesWritten() == std::vector<std::string>{directory + "/kalvo-lpt1.prn"};
    std::exit(ok ? 0 : 1);
}

// A page whose bytes cannot all go into the capture file is taken back out of it whole, in one
// write or after a first piece of a page too long to keep (16 MiB), so that the file holds what
// it held before and the streams that fitted; the next page follows at that boundary. The end
// messages say which file and why.
TEST_F(FxSinkTest, AStreamThatCannotBeWrittenWholeIsTakenBack) {
    struct Case {
        rlim_t limitBytes;
        size_t bigPageBytes;
    } cases[] = {{4096, 10000}, {33u << 19, 17u << 20}};
    for (const Case& c : cases) {
        TempDir folder;
        writeFile(folder, "kalvo-lpt1.prn", "earlier\x0c");
        EXPECT_EXIT(printPagesPastFileSizeLimit(folder.path(), c.limitBytes, c.bigPageBytes),
                    ::testing::ExitedWithCode(0),
                    "^kalvo: LPT1 print stream was not written: cannot write " + folder.path() +
                        "/kalvo-lpt1.prn: File too large\n$")
            << c.bigPageBytes;
        // Compared by size first: a stream left in the file is megabytes to print.
        std::string kept = readFile(folder.file("kalvo-lpt1.prn"));
        const std::string expected = std::string("earlier\x0c") + "first\x0c" + "third\x0c";
        EXPECT_EQ(kept.size(), expected.size()) << c.bigPageBytes;
        EXPECT_TRUE(kept == expected) << c.bigPageBytes;
    }
}

// A capture file that is a device refusing every byte (a device node made here, with the numbers
// of the system's full device) is the port's I/O error and a line naming it with the reason.
TEST_F(FxSinkTest, ACaptureDeviceThatRefusesTheBytesIsToldAtTheEnd) {
    std::string node = dir.file("kalvo-lpt1.prn");
    std::string reason;
    if (!makeCharDevice(node, FULL_DEVICE_MAJOR, FULL_DEVICE_MINOR, reason)) GTEST_SKIP() << reason;
    std::string error;
    std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(dir.path(), 0, error);
    EXPECT_EQ(sink->put('x'), PRINTER_STATUS_READY);
    EXPECT_TRUE(sink->put(0x0C) & PRINTER_STATUS_IO_ERROR);
    EXPECT_EQ(sink->failure(), "LPT1 print stream was not written: cannot write " + node +
                                   ": No space left on device");
    sink->finish();
    EXPECT_EQ(sink->filesWritten(), (std::vector<std::string>{dir.file("kalvo-print-001.png"),
                                                              dir.file("kalvo-print-001.pdf")}));
}

TEST(PipeSinkTest, CommandGetsTheBytesAndAnEndedCommandIsAnError) {
    TempDir dir;
    std::string error;
    std::unique_ptr<PrinterSink> sink =
        pcMakePipePrinterSink("cat > '" + dir.file("out") + "'", 0, error);
    ASSERT_NE(sink, nullptr) << error;
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += static_cast<char>(i * 7);
    for (char c : bytes) ASSERT_EQ(sink->put(static_cast<uint8_t>(c)), PRINTER_STATUS_READY);
    sink->finish();
    EXPECT_EQ(readFile(dir.file("out")), bytes);

    EXPECT_EQ(pcMakePipePrinterSink("", 0, error), nullptr);

    // A command that takes nothing: the writes fail with the port's error bits, and this process
    // is still here to see them.
    sink = pcMakePipePrinterSink("exit 3", 0, error);
    uint8_t status = 0;
    for (int i = 0; i < 300000 && !(status & PRINTER_STATUS_IO_ERROR); ++i) status = sink->put('z');
    EXPECT_TRUE(status & PRINTER_STATUS_IO_ERROR);
    EXPECT_TRUE(sink->status() & PRINTER_STATUS_IO_ERROR);
    sink->finish();
}

} // namespace
