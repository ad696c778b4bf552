// The printer ports: a capture file gets the bytes exactly, a failing device sets the error bits
// without ending the program, the empty sink, bad switch texts, and ports that do not exist.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "pc/machine.h"
#include "pc/pipesink.h"
#include "pc/printer.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pcReset();
        directory = fs::temp_directory_path() / ("pc_printer_test_" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override {
        pcReset();
        fs::remove_all(directory);
    }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void attach(int port, const std::string& text) {
        std::string error;
        auto sink = pcMakePrinterSink(text, port, error);
        ASSERT_NE(sink, nullptr) << error;
        pcAttachPrinter(port, std::move(sink));
    }
    fs::path directory;
};

TEST_F(PrinterTest, AFileSinkGetsEveryByteAndIsReportedOnce) {
    fs::path path = directory / "out.prn";
    { std::ofstream(path, std::ios::binary) << "old"; }
    attach(1, "file:" + path.string());
    EXPECT_EQ(biosPrinterStatus(1), PRINTER_STATUS_READY);
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "\x1b*\x04\x00\x03\r\n\f";
    for (char b : bytes) ASSERT_EQ(biosPrintChar(1, static_cast<uint8_t>(b)), PRINTER_STATUS_READY);
    EXPECT_TRUE(dosPrinterWrite(1, "tail\f", 5));
    EXPECT_EQ(pcFinishPrinters(), std::vector<std::string>{path.string()});
    EXPECT_EQ(contents(path), "old" + bytes + "tail\f");
}

TEST_F(PrinterTest, TheDefaultCaptureIsNumberedByPort) {
    fs::path here = fs::current_path();
    fs::current_path(directory);
    pcAttachPrinter(2, pcMakeDefaultPrinterSink(2));
    biosPrintChar(2, 'x');
    std::vector<std::string> files = pcFinishPrinters();
    fs::current_path(here);
    EXPECT_EQ(files, std::vector<std::string>{"kalvo-lpt3.prn"});
    EXPECT_EQ(contents(directory / "kalvo-lpt3.prn"), "x");
}

TEST_F(PrinterTest, AFailingDeviceSetsTheErrorBitsAndTheProgramGoesOn) {
    std::string full = (directory / "full").string(), reason;
    if (!makeCharDevice(full, FULL_DEVICE_MAJOR, FULL_DEVICE_MINOR, reason)) GTEST_SKIP() << reason;
    attach(0, "file:" + full);
    uint8_t status = biosPrintChar(0, 'a');
    EXPECT_TRUE(status & PRINTER_STATUS_IO_ERROR);
    EXPECT_TRUE(status & PRINTER_STATUS_NOT_BUSY);
    EXPECT_EQ(biosPrinterStatus(0), status);
    EXPECT_FALSE(dosPrinterWrite(0, "text", 4));

    attach(1, "file:" + (directory / "no" / "such" / "dir").string());
    EXPECT_TRUE(biosPrintChar(1, 'a') & PRINTER_STATUS_IO_ERROR);
    // The open is tried again at the next byte: a directory made meanwhile is taken up.
    fs::create_directories(directory / "no" / "such");
    EXPECT_EQ(biosPrintChar(1, 'b'), PRINTER_STATUS_READY);
    EXPECT_EQ(biosPrinterStatus(1), PRINTER_STATUS_READY);
    pcFinishPrinters();
    EXPECT_EQ(contents(directory / "no" / "such" / "dir"), "b");
}

// A sink that cannot get the memory for a byte, as the virtual printer's sheet may not be had.
class OutOfMemorySink : public PrinterSink {
  public:
    uint8_t status() override { return PRINTER_STATUS_READY; }
    uint8_t put(uint8_t) override { throw std::bad_alloc(); }
};

// Prints a byte on LPT2 through a sink that runs out of memory and ends the run through the exit
// hook. Exit status 0 when the byte was the port's I/O error.
void printOutOfMemory() {
    pcInstallExitHook();
    pcAttachPrinter(1, std::make_unique<OutOfMemorySink>());
    std::exit(biosPrintChar(1, 'x') & PRINTER_STATUS_IO_ERROR ? 0 : 1);
}

// Memory that runs out in a sink is the port's I/O error, and the end of the run says so.
TEST_F(PrinterTest, ASinkOutOfMemoryIsAnIoErrorToldAtTheEnd) {
    EXPECT_EXIT(printOutOfMemory(), ::testing::ExitedWithCode(0),
                "^kalvo: LPT2: out of memory while printing\n$");
}

TEST_F(PrinterTest, NoneTakesEverythingAndAnUnattachedPortTimesOut) {
    attach(0, "none");
    EXPECT_EQ(biosPrinterStatus(0), PRINTER_STATUS_READY);
    EXPECT_EQ(biosPrintChar(0, 'z'), PRINTER_STATUS_READY);
    EXPECT_TRUE(dosPrinterWrite(0, "abc", 3));
    EXPECT_TRUE(pcFinishPrinters().empty());

    const uint8_t timeOut = PRINTER_STATUS_TIMEOUT | PRINTER_STATUS_NOT_BUSY;
    for (uint16_t port : {1, 2, 3, 200}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(biosPrinterStatus(port), timeOut);
        EXPECT_EQ(biosPrintChar(port, 'z'), timeOut);
        EXPECT_FALSE(dosPrinterWrite(port, "abc", 3));
    }
}

TEST_F(PrinterTest, BadSwitchTextsAreRefusedWithAReason) {
    for (const char* text : {"", "file:", "none:x", "lpt", "pipe-cmd:lp"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_EQ(pcMakePrinterSink(text, 0, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

int made = 0;
std::unique_ptr<PrinterSink> countingKind(const std::string& argument, int port,
                                          std::string& error) {
    ++made;
    if (argument != "ok") {
        error = "no";
        return nullptr;
    }
    return pcMakePrinterSink("file:" + std::to_string(port), port, error);
}

TEST_F(PrinterTest, RegisteredKindsAndTheDefaultKind) {
    pcRegisterPrinterKind("counting", countingKind);
    std::string error;
    EXPECT_NE(pcMakePrinterSink("counting:ok", 0, error), nullptr);
    EXPECT_EQ(pcMakePrinterSink("counting:bad", 0, error), nullptr);
    EXPECT_EQ(error, "no");
    pcSetDefaultPrinterKind("counting:ok");
    EXPECT_NE(pcMakeDefaultPrinterSink(1), nullptr);
    EXPECT_EQ(made, 3);
    pcSetDefaultPrinterKind("file:kalvo-lpt{n}.prn");
}

constexpr uint8_t ERROR_BITS =
    PRINTER_STATUS_IO_ERROR | PRINTER_STATUS_TIMEOUT | PRINTER_STATUS_OUT_OF_PAPER;

// A FIFO as the file sink: without a reader the printer is not ready (no error, the byte is not
// taken); with a reader that does not read it turns busy once the FIFO and the sink's buffer are
// full, refuses a byte offered anyway, and once read hands over every byte once, in order.
TEST_F(PrinterTest, AFifoIsNotReadyWithoutAReaderAndBusyWhenFullAndLosesNoByte) {
    fs::path fifo = directory / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    attach(0, "file:" + fifo.string());
    uint8_t status = biosPrinterStatus(0);
    EXPECT_EQ(status & (PRINTER_STATUS_NOT_BUSY | ERROR_BITS), 0) << int(status);
    EXPECT_EQ(biosPrintChar(0, 'a') & PRINTER_STATUS_TIMEOUT, PRINTER_STATUS_TIMEOUT);

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string sent, got;
    while (biosPrinterStatus(0) & PRINTER_STATUS_NOT_BUSY) {
        ASSERT_LT(sent.size(), 10000000u) << "never busy";
        char byte = static_cast<char>(sent.size() % 251);
        ASSERT_EQ(biosPrintChar(0, static_cast<uint8_t>(byte)) & ERROR_BITS, 0);
        sent += byte;
    }
    EXPECT_GT(sent.size(), PendingBytes::CAPACITY);
    EXPECT_EQ(biosPrintChar(0, 'X') & PRINTER_STATUS_TIMEOUT, PRINTER_STATUS_TIMEOUT);

    // The reader catches up while the rest is printed the way the print command does it.
    auto readAll = [&] {
        char buffer[65536];
        ssize_t n;
        while ((n = read(reader, buffer, sizeof buffer)) > 0)
            got.append(buffer, static_cast<size_t>(n));
    };
    for (int i = 0; i < 100000; ++i) {
        while (!(biosPrinterStatus(0) & PRINTER_STATUS_NOT_BUSY)) readAll();
        char byte = static_cast<char>(i % 7);
        ASSERT_EQ(biosPrintChar(0, static_cast<uint8_t>(byte)) & ERROR_BITS, 0);
        sent += byte;
    }
    pcFinishPrinters();
    readAll();
    close(reader);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

// A command that is slow to read: the port is busy while it takes nothing, and the command gets
// every byte once, in order, before the run ends.
TEST_F(PrinterTest, APipeCommandThatReadsLateGetsEveryByteInOrder) {
    fs::path out = directory / "out";
    std::string error;
    pcAttachPrinter(0, pcMakePipePrinterSink("sleep 1; cat > '" + out.string() + "'", 0, error));
    std::string sent;
    int busyPolls = 0;
    for (int i = 0; i < 300000; ++i) {
        while (!(biosPrinterStatus(0) & PRINTER_STATUS_NOT_BUSY)) {
            ++busyPolls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        char byte = static_cast<char>((i * 7) % 256);
        ASSERT_EQ(biosPrintChar(0, static_cast<uint8_t>(byte)) & ERROR_BITS, 0) << i;
        sent += byte;
    }
    EXPECT_GT(busyPolls, 0);
    pcFinishPrinters();
    std::string got = contents(out);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

} // namespace
