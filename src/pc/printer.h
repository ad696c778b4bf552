// The three printer ports LPT1-LPT3. Each is attached to a sink that takes the bytes the program
// prints: a capture file or device, nothing, or (from the printer module) the virtual dot-matrix
// printer. Host trouble becomes the port's error bits, which the program may show; a sink failure
// never ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"

// Status bits as the printer service returns them.
constexpr uint8_t PRINTER_STATUS_NOT_BUSY = 0x80;
constexpr uint8_t PRINTER_STATUS_ACK = 0x40;
constexpr uint8_t PRINTER_STATUS_OUT_OF_PAPER = 0x20;
constexpr uint8_t PRINTER_STATUS_SELECTED = 0x10;
constexpr uint8_t PRINTER_STATUS_IO_ERROR = 0x08;
constexpr uint8_t PRINTER_STATUS_TIMEOUT = 0x01;
// A ready printer: not busy and selected.
constexpr uint8_t PRINTER_STATUS_READY = PRINTER_STATUS_NOT_BUSY | PRINTER_STATUS_SELECTED;

constexpr int PC_PRINTER_PORTS = 3;

// Where a port's bytes go. Sinks are objects because each kind keeps its own host resources.
class PrinterSink {
  public:
    virtual ~PrinterSink() = default;
    // The status the port reports before a byte is sent.
    virtual uint8_t status() = 0;
    // Takes one byte; returns the status after it.
    virtual uint8_t put(uint8_t byte) = 0;
    // Called once when the program ends: flush, write what is pending. Must not throw or exit.
    virtual void finish() {}
    // Host files this sink has written, for the message at the end of the run.
    virtual std::vector<std::string> filesWritten() const { return {}; }
    // Why the sink last reported an I/O error: one line naming the host file or folder and the
    // system's reason, without the "kalvo: " of the end messages; empty when the byte since was
    // taken, or when the sink has no more to say than its status bits.
    virtual std::string failure() const { return {}; }

    // The sink's input buffer, room it has made for bytes that the printer service hands over
    // without calling it: while inputNext is short of inputEnd, the port reports ready before and
    // after a byte, and the byte is stored at inputNext, which moves on. The sink takes them up
    // at its next call (status, put or finish) or when it is dropped, and makes room only for
    // bytes that change nothing the program could see before then. Null, null: no room, every
    // byte is a call.
    uint8_t* inputNext = nullptr;
    uint8_t* inputEnd = nullptr;
};

// The bytes a sink has taken but its host descriptor, open without blocking (a pipe, a FIFO, a
// device), has not yet: kept in order, so that a byte the host refuses is neither lost nor sent
// twice. The sink reports busy while the buffer is full and the host still refuses.
class PendingBytes {
  public:
    static constexpr size_t CAPACITY = 4096;
    bool full() const { return used_ == CAPACITY; }
    bool empty() const { return used_ == 0; }
    size_t size() const { return used_; }
    // Only when not full.
    void add(uint8_t byte) { bytes_[used_++] = byte; }
    void clear() { used_ = 0; }
    // Writes what fd takes now, without waiting. Returns 0 (EAGAIN included: the rest stays
    // here) or the errno of a failing write. A reader that has gone is EPIPE, not SIGPIPE.
    int drain(int fd);
    // Writes it all, waiting for fd to take it. Returns 0, the errno of a failing write, or
    // EINTR when a recorded signal ended the wait (the rest stays here).
    int drainAll(int fd);

  private:
    uint8_t bytes_[CAPACITY];
    size_t used_ = 0;
};

// The sinks attached to the ports (pcAttachPrinter), for the printer service's inline part.
extern std::unique_ptr<PrinterSink> pcPrinterSinks[PC_PRINTER_PORTS];
// The printer service's calls of a sink, for a port whose sink has no room in its input buffer.
uint8_t pcPrinterStatusOfSink(uint16_t port);
uint8_t pcPrintCharOnSink(uint16_t port, uint8_t byte);

// The printer service for bytes sent to one port one after another: status and printChar are
// biosPrinterStatus and biosPrintChar, call for call, with the poll's count and the sink's input
// buffer held by the run between them rather than looked up for every byte. While a run is open
// nothing but the run may use the printer service or the poll (pcPoll).
class PcPrinterRun {
  public:
    explicit PcPrinterRun(uint16_t port) : port_(port) { take(); }
    ~PcPrinterRun() { give(); }
    PcPrinterRun(const PcPrinterRun&) = delete;
    PcPrinterRun& operator=(const PcPrinterRun&) = delete;

    uint8_t status() {
        poll();
        if (next_ != end_) [[likely]]
            return PRINTER_STATUS_READY;
        give();
        uint8_t status = pcPrinterStatusOfSink(port_);
        take();
        return status;
    }

    uint8_t printChar(uint8_t byte) {
        poll();
        if (next_ != end_) [[likely]] {
            *next_++ = byte;
            return PRINTER_STATUS_READY;
        }
        give();
        uint8_t status = pcPrintCharOnSink(port_, byte);
        take();
        return status;
    }

  private:
    // pcPoll, on the count held here.
    void poll() {
        if (--pollsLeft_ == 0 || pcRecordedSignal != 0) [[unlikely]] {
            give();
            pcPollSlowly();
            take();
        }
    }
    void take() {
        sink_ = port_ < PC_PRINTER_PORTS ? pcPrinterSinks[port_].get() : nullptr;
        next_ = sink_ != nullptr ? sink_->inputNext : nullptr;
        end_ = sink_ != nullptr ? sink_->inputEnd : nullptr;
        pollsLeft_ = pcPollCallsLeft;
    }
    void give() const {
        if (sink_ != nullptr) sink_->inputNext = next_;
        pcPollCallsLeft = pollsLeft_;
    }

    uint16_t port_;
    PrinterSink* sink_;
    uint8_t* next_;
    uint8_t* end_;
    unsigned pollsLeft_;
};

// Printer service: status of port 0-2; any other port reports a time-out and not busy.
// Both calls are safe points for a recorded signal, and let the front-end's poll run (pcPoll), so
// that a window stays responsive while a print goes out. A byte for the sink's input buffer costs
// no call of the sink.
inline uint8_t biosPrinterStatus(uint16_t port) {
    return PcPrinterRun(port).status();
}
// Printer service: prints one byte on port 0-2 and returns the status after it. Another port
// prints nothing and reports a time-out. A sink that runs out of memory reports an I/O error.
inline uint8_t biosPrintChar(uint16_t port, uint8_t byte) {
    return PcPrinterRun(port).printChar(byte);
}
// The DOS standard printer stream: the bytes of text go, in order, to the port given (the
// printer the set-up chose), without waiting for a busy printer. Returns false when the port does
// not exist or its sink reported an error.
bool dosPrinterWrite(uint16_t port, const char* text, size_t length);

// Attaches a sink to port 0-2 (nullptr: nothing attached, the port reports a time-out).
void pcAttachPrinter(int port, std::unique_ptr<PrinterSink> sink);
PrinterSink* pcPrinter(int port);
// Builds a sink from its sink text (a --lptN switch's value): "file:PATH" (raw bytes appended to a
// file, a device or a FIFO, opened without blocking: a FIFO nobody reads, or that takes no more for
// now, is a printer that is not ready; a failure is told on standard error at the end of the run;
// a PATH that is a directory or a block device is refused here, as namedOutputAllowed), "none"
// (bytes taken and dropped, always ready). Returns nullptr and sets error for a bad text. Other
// modules may add kinds through pcRegisterPrinterKind.
std::unique_ptr<PrinterSink> pcMakePrinterSink(const std::string& sinkText, int port,
                                               std::string& error);
// A factory for a sink kind "NAME:ARGUMENT" or "NAME"; nullptr with error set when it cannot.
using PrinterSinkFactory = std::unique_ptr<PrinterSink> (*)(const std::string& argument, int port,
                                                            std::string& error);
void pcRegisterPrinterKind(const char* name, PrinterSinkFactory factory);
// The sink a port gets when no switch names one. Until the virtual printer replaces it, a raw
// capture into "kalvo-lptN.prn" in the current directory.
void pcSetDefaultPrinterKind(const char* sinkText);
std::unique_ptr<PrinterSink> pcMakeDefaultPrinterSink(int port);
// Finishes every attached sink (once) and returns the files they wrote. A sink that runs out of
// memory there is passed over.
std::vector<std::string> pcFinishPrinters();
// Detaches every port.
void pcPrinterReset();
