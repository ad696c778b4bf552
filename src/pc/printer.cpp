// The printer ports LPT1-LPT3 and their sinks: the printer service calls, the DOS printer stream,
// the raw capture sink (a file or a device) and the empty one, and the table of sink kinds that
// the switches and the virtual printer build sinks from.
#include "pc/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "pc/machine.h"
#include "pc/savedfiles.h"

int PendingBytes::drain(int fd) {
    // A reader that has gone makes the write fail with EPIPE instead of the signal that would end
    // the program.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    size_t done = 0;
    int error = 0;
    while (done < used_) {
        ssize_t n = write(fd, bytes_ + done, used_ - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR && pcPendingSignal() == 0) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        error = n < 0 ? errno : EIO;
        break;
    }
    sigaction(SIGPIPE, &previous, nullptr);
    std::memmove(bytes_, bytes_ + done, used_ - done);
    used_ -= done;
    return error;
}

int PendingBytes::drainAll(int fd) {
    for (;;) {
        int error = drain(fd);
        if (error != 0 || used_ == 0) return error;
        if (pcPendingSignal() != 0) return EINTR;
        struct pollfd writable = {fd, POLLOUT, 0};
        if (poll(&writable, 1, -1) < 0 && errno != EINTR) return errno;
    }
}

// What the end-of-run line says about a failure of a port's host file.
static std::string reasonText(int error) {
    if (error == ENXIO) return "nothing reads from it (" + std::string(std::strerror(error)) + ")";
    return std::strerror(error);
}

// The sink classes, seen only in this file (a class cannot be static).
namespace {

// Bytes appended to a host file, a device or a FIFO, opened at the first byte without blocking:
// a FIFO with nobody reading it, or one that takes no more for now, is a printer that is not
// ready. A failing open or write turns into the I/O error bit; the next byte tries the open
// again, so a printer switched on later or a disk with room again is taken up without ending the
// program. The last failure is told on standard error when the run ends.
class FileSink : public PrinterSink {
  public:
    FileSink(std::string path, int port) : path_(std::move(path)), port_(port) {}
    ~FileSink() override { close(); }

    uint8_t status() override {
        if (failed_) return FAILED;
        if (fd_ < 0) {
            // Only a FIFO can be not ready before the first byte; a file is made at that byte.
            struct stat info;
            if (stat(path_.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
                return PRINTER_STATUS_READY;
            if (!open()) return failed_ ? FAILED : NOT_READY;
        }
        if (pending_.full() && !drain()) return FAILED;
        return pending_.full() ? BUSY : PRINTER_STATUS_READY;
    }

    uint8_t put(uint8_t byte) override {
        if (fd_ < 0 && !open()) return failed_ ? FAILED : NOT_READY | PRINTER_STATUS_TIMEOUT;
        if (pending_.full() && !drain()) return FAILED;
        // Not taken: the host still refuses, and the caller did not wait for the busy printer.
        if (pending_.full()) return BUSY | PRINTER_STATUS_TIMEOUT;
        pending_.add(byte);
        written_ = true;
        // A device takes every byte as it comes, as a printer port does; a file gets its bytes in
        // blocks, and a page is complete at a form feed: let it reach the file now.
        if ((!regular_ || pending_.full() || byte == '\f') && !drain()) return FAILED;
        failed_ = false;
        return pending_.full() ? BUSY : PRINTER_STATUS_READY;
    }

    void finish() override {
        if (fd_ >= 0 && !pending_.empty() && drain() && !pending_.empty()) {
            std::fprintf(stderr,
                         "kalvo: waiting for LPT%d file \"%s\" to take the last bytes (Ctrl+C: do "
                         "not wait)\n",
                         port_ + 1, path_.c_str());
            int error = pending_.drainAll(fd_);
            if (error != 0) noteFailure(error);
        }
        close();
        if (problem_ != 0)
            pcAddExitMessage("kalvo: LPT" + std::to_string(port_ + 1) + " file \"" + path_ +
                             "\": " + reasonText(problem_));
    }

    std::vector<std::string> filesWritten() const override {
        if (!written_) return {};
        return {path_};
    }

  private:
    static constexpr uint8_t FAILED = PRINTER_STATUS_NOT_BUSY | PRINTER_STATUS_IO_ERROR;
    static constexpr uint8_t NOT_READY = 0;                  // busy and off-line
    static constexpr uint8_t BUSY = PRINTER_STATUS_SELECTED; // busy

    // Opens the path (following it: the user may name a device through a link). Returns false
    // with failed_ set, or, for a FIFO nobody reads, with failed_ clear.
    bool open() {
        int fd =
            ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            int error = errno;
            if (error == ENXIO) {
                problem_ = ENXIO;
                return false;
            }
            fail(error);
            return false;
        }
        struct stat info;
        regular_ = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        fd_ = fd;
        // A reader that came late took every byte offered since: nothing to tell.
        if (problem_ == ENXIO) problem_ = 0;
        return true;
    }

    bool drain() {
        int error = pending_.drain(fd_);
        if (error == 0) return true;
        fail(error);
        return false;
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void noteFailure(int error) { problem_ = error; }

    void fail(int error) {
        close();
        pending_.clear();
        failed_ = true;
        noteFailure(error);
    }

    std::string path_;
    int port_;
    int fd_ = -1;
    bool regular_ = false;
    PendingBytes pending_;
    bool failed_ = false;
    bool written_ = false;
    int problem_ = 0; // errno of the last failure, 0 for none
};

class NoneSink : public PrinterSink {
  public:
    uint8_t status() override { return PRINTER_STATUS_READY; }
    uint8_t put(uint8_t) override { return PRINTER_STATUS_READY; }
};

} // namespace

static std::unique_ptr<PrinterSink> makeFileSink(const std::string& argument, int port,
                                                 std::string& error) {
    if (argument.empty()) {
        error = "printer \"file\" needs a path: file:PATH";
        return nullptr;
    }
    // A folder or a disk never takes a printer's bytes: said at the start, not at the first byte.
    if (!namedOutputAllowed(argument, error)) return nullptr;
    return std::make_unique<FileSink>(argument, port);
}

static std::unique_ptr<PrinterSink> makeNoneSink(const std::string& argument, int,
                                                 std::string& error) {
    if (!argument.empty()) {
        error = "printer \"none\" takes no argument";
        return nullptr;
    }
    return std::make_unique<NoneSink>();
}

static std::map<std::string, PrinterSinkFactory>& kinds() {
    static std::map<std::string, PrinterSinkFactory> table = {{"file", makeFileSink},
                                                              {"none", makeNoneSink}};
    return table;
}

static std::string& defaultKind() {
    static std::string kind = "file:kalvo-lpt{n}.prn";
    return kind;
}

static constexpr uint8_t NO_PORT = PRINTER_STATUS_TIMEOUT | PRINTER_STATUS_NOT_BUSY;
// A sink that could not get the memory it needs (the virtual printer's sheet) takes no byte.
static constexpr uint8_t OUT_OF_MEMORY = PRINTER_STATUS_NOT_BUSY | PRINTER_STATUS_IO_ERROR;
static constexpr uint8_t ERROR_BITS =
    PRINTER_STATUS_TIMEOUT | PRINTER_STATUS_IO_ERROR | PRINTER_STATUS_OUT_OF_PAPER;

std::unique_ptr<PrinterSink> pcPrinterSinks[PC_PRINTER_PORTS];
static bool finished[PC_PRINTER_PORTS];
// A port whose sink ran out of memory for a byte: told at the end of the run, as every printer
// failure is.
static bool ranOutOfMemory[PC_PRINTER_PORTS];

static PrinterSink* sinkOf(uint16_t port) {
    return port < PC_PRINTER_PORTS ? pcPrinterSinks[port].get() : nullptr;
}

uint8_t pcPrinterStatusOfSink(uint16_t port) {
    PrinterSink* sink = sinkOf(port);
    if (sink == nullptr) return NO_PORT;
    try {
        return sink->status();
    } catch (const std::bad_alloc&) {
        ranOutOfMemory[port] = true;
        return OUT_OF_MEMORY;
    }
}

uint8_t pcPrintCharOnSink(uint16_t port, uint8_t byte) {
    PrinterSink* sink = sinkOf(port);
    if (sink == nullptr) return NO_PORT;
    try {
        return sink->put(byte);
    } catch (const std::bad_alloc&) {
        ranOutOfMemory[port] = true;
        return OUT_OF_MEMORY;
    }
}

bool dosPrinterWrite(uint16_t port, const char* text, size_t length) {
    PrinterSink* sink = sinkOf(port);
    if (sink == nullptr) return false;
    // The stream gives up at the first failing byte rather than pour the rest into a fault.
    for (size_t i = 0; i < length; ++i) {
        if (biosPrintChar(port, static_cast<uint8_t>(text[i])) & ERROR_BITS) return false;
    }
    return true;
}

void pcAttachPrinter(int port, std::unique_ptr<PrinterSink> sink) {
    if (port < 0 || port >= PC_PRINTER_PORTS) return;
    pcPrinterSinks[port] = std::move(sink);
    finished[port] = false;
    ranOutOfMemory[port] = false;
}

PrinterSink* pcPrinter(int port) {
    return port >= 0 && port < PC_PRINTER_PORTS ? pcPrinterSinks[port].get() : nullptr;
}

std::unique_ptr<PrinterSink> pcMakePrinterSink(const std::string& sinkText, int port,
                                               std::string& error) {
    // "{n}" stands for the port's number as the user knows it, 1 for LPT1.
    std::string text = sinkText;
    for (size_t at = text.find("{n}"); at != std::string::npos; at = text.find("{n}", at))
        text.replace(at, 3, std::to_string(port + 1));
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    std::string argument = colon == std::string::npos ? "" : text.substr(colon + 1);
    auto kind = kinds().find(name);
    if (kind == kinds().end()) {
        std::string known;
        for (const auto& entry : kinds()) known += (known.empty() ? "" : ", ") + entry.first;
        error = "unknown printer \"" + sinkText + "\" (kinds: " + known + ")";
        return nullptr;
    }
    return kind->second(argument, port, error);
}

void pcRegisterPrinterKind(const char* name, PrinterSinkFactory factory) {
    kinds()[name] = factory;
}

void pcSetDefaultPrinterKind(const char* sinkText) {
    defaultKind() = sinkText;
}

std::unique_ptr<PrinterSink> pcMakeDefaultPrinterSink(int port) {
    std::string error;
    return pcMakePrinterSink(defaultKind(), port, error);
}

std::vector<std::string> pcFinishPrinters() {
    std::vector<std::string> files;
    for (int port = 0; port < PC_PRINTER_PORTS; ++port) {
        if (pcPrinterSinks[port] == nullptr) continue;
        if (!finished[port]) {
            finished[port] = true;
            try {
                pcPrinterSinks[port]->finish();
            } catch (const std::bad_alloc&) {
                std::fprintf(stderr, "kalvo: LPT%d: out of memory at the end of the run\n",
                             port + 1);
            }
            if (ranOutOfMemory[port])
                pcAddExitMessage("kalvo: LPT" + std::to_string(port + 1) +
                                 ": out of memory while printing");
        }
        for (const std::string& file : pcPrinterSinks[port]->filesWritten()) files.push_back(file);
    }
    return files;
}

void pcPrinterReset() {
    for (int port = 0; port < PC_PRINTER_PORTS; ++port) {
        pcPrinterSinks[port].reset();
        finished[port] = false;
        ranOutOfMemory[port] = false;
    }
}
