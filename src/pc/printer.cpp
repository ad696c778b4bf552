// The printer ports LPT1-LPT3 and their sinks: the printer service calls, the DOS printer stream,
// the raw capture sink (a file or a device) and the empty one, and the table of sink kinds that
// the switches and the virtual printer build sinks from.
#include "pc/printer.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>

namespace {

// Bytes appended to a host file or device, opened at the first byte. A failing open or write
// turns into the I/O error bit; the next byte tries the open again, so a printer switched on
// later or a disk with room again is taken up without ending the program.
class FileSink : public PrinterSink {
  public:
    explicit FileSink(std::string path) : path_(std::move(path)) {}
    ~FileSink() override { close(); }

    uint8_t status() override {
        return failed_ ? PRINTER_STATUS_NOT_BUSY | PRINTER_STATUS_IO_ERROR : PRINTER_STATUS_READY;
    }

    uint8_t put(uint8_t byte) override {
        if (file_ == nullptr && !open()) return fail();
        if (std::fputc(byte, file_) == EOF) return fail();
        // A page is complete at a form feed: let it reach the file or the device now.
        if (byte == '\f' && std::fflush(file_) != 0) return fail();
        failed_ = false;
        written_ = true;
        return status();
    }

    void finish() override {
        if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
        close();
    }

    std::vector<std::string> filesWritten() const override {
        if (!written_) return {};
        return {path_};
    }

  private:
    bool open() {
        file_ = std::fopen(path_.c_str(), "ab");
        if (file_ == nullptr) return false;
        // A device takes every byte as it comes, as a printer port does; a file may buffer.
        struct stat info;
        if (fstat(fileno(file_), &info) == 0 && !S_ISREG(info.st_mode))
            std::setvbuf(file_, nullptr, _IONBF, 0);
        return true;
    }

    void close() {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
    }

    uint8_t fail() {
        close();
        failed_ = true;
        return status();
    }

    std::string path_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    bool written_ = false;
};

class NoneSink : public PrinterSink {
  public:
    uint8_t status() override { return PRINTER_STATUS_READY; }
    uint8_t put(uint8_t) override { return PRINTER_STATUS_READY; }
};

std::unique_ptr<PrinterSink> makeFileSink(const std::string& argument, int, std::string& error) {
    if (argument.empty()) {
        error = "printer \"file\" needs a path: file:PATH";
        return nullptr;
    }
    return std::make_unique<FileSink>(argument);
}

std::unique_ptr<PrinterSink> makeNoneSink(const std::string& argument, int, std::string& error) {
    if (!argument.empty()) {
        error = "printer \"none\" takes no argument";
        return nullptr;
    }
    return std::make_unique<NoneSink>();
}

std::map<std::string, PrinterSinkFactory>& kinds() {
    static std::map<std::string, PrinterSinkFactory> table = {{"file", makeFileSink},
                                                              {"none", makeNoneSink}};
    return table;
}

std::string& defaultKind() {
    static std::string kind = "file:kalvo-lpt{n}.prn";
    return kind;
}

constexpr uint8_t NO_PORT = PRINTER_STATUS_TIMEOUT | PRINTER_STATUS_NOT_BUSY;
constexpr uint8_t ERROR_BITS =
    PRINTER_STATUS_TIMEOUT | PRINTER_STATUS_IO_ERROR | PRINTER_STATUS_OUT_OF_PAPER;

std::unique_ptr<PrinterSink> ports[PC_PRINTER_PORTS];
bool finished[PC_PRINTER_PORTS];

PrinterSink* sinkOf(uint16_t port) {
    return port < PC_PRINTER_PORTS ? ports[port].get() : nullptr;
}

} // namespace

uint8_t biosPrinterStatus(uint16_t port) {
    PrinterSink* sink = sinkOf(port);
    return sink != nullptr ? sink->status() : NO_PORT;
}

uint8_t biosPrintChar(uint16_t port, uint8_t byte) {
    PrinterSink* sink = sinkOf(port);
    return sink != nullptr ? sink->put(byte) : NO_PORT;
}

bool dosPrinterWrite(uint16_t port, const char* text, size_t length) {
    PrinterSink* sink = sinkOf(port);
    if (sink == nullptr) return false;
    // The stream gives up at the first failing byte rather than pour the rest into a fault.
    for (size_t i = 0; i < length; ++i) {
        if (sink->put(static_cast<uint8_t>(text[i])) & ERROR_BITS) return false;
    }
    return true;
}

void pcAttachPrinter(int port, std::unique_ptr<PrinterSink> sink) {
    if (port < 0 || port >= PC_PRINTER_PORTS) return;
    ports[port] = std::move(sink);
    finished[port] = false;
}

PrinterSink* pcPrinter(int port) {
    return port >= 0 && port < PC_PRINTER_PORTS ? ports[port].get() : nullptr;
}

std::unique_ptr<PrinterSink> pcMakePrinterSink(const std::string& switchText, int port,
                                               std::string& error) {
    // "{n}" stands for the port's number as the user knows it, 1 for LPT1.
    std::string text = switchText;
    for (size_t at = text.find("{n}"); at != std::string::npos; at = text.find("{n}", at))
        text.replace(at, 3, std::to_string(port + 1));
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    std::string argument = colon == std::string::npos ? "" : text.substr(colon + 1);
    auto kind = kinds().find(name);
    if (kind == kinds().end()) {
        std::string known;
        for (const auto& entry : kinds()) known += (known.empty() ? "" : ", ") + entry.first;
        error = "unknown printer \"" + switchText + "\" (kinds: " + known + ")";
        return nullptr;
    }
    return kind->second(argument, port, error);
}

void pcRegisterPrinterKind(const char* name, PrinterSinkFactory factory) {
    kinds()[name] = factory;
}

void pcSetDefaultPrinterKind(const char* kindText) {
    defaultKind() = kindText;
}

std::unique_ptr<PrinterSink> pcMakeDefaultPrinterSink(int port) {
    std::string error;
    return pcMakePrinterSink(defaultKind(), port, error);
}

std::vector<std::string> pcFinishPrinters() {
    std::vector<std::string> files;
    for (int port = 0; port < PC_PRINTER_PORTS; ++port) {
        if (ports[port] == nullptr) continue;
        if (!finished[port]) {
            finished[port] = true;
            ports[port]->finish();
        }
        for (const std::string& file : ports[port]->filesWritten()) files.push_back(file);
    }
    return files;
}

void pcPrinterReset() {
    for (int port = 0; port < PC_PRINTER_PORTS; ++port) {
        ports[port].reset();
        finished[port] = false;
    }
}
