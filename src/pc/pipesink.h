// The "pipe:COMMAND" printer sink: a port's raw bytes on the standard input of a command of the
// user's (a raw print queue, say), run through /bin/sh -c.
#pragma once

#include <memory>
#include <string>

#include "pc/printer.h"

// The command starts with the first byte and gets its end of input when the run ends. Bytes go to
// it without blocking: while it takes none (a full pipe) the port is busy, and the run's end waits
// for it in the open, where a signal ends the wait. Once it has
// ended early (it no longer takes bytes), the port reports an I/O error for the rest of the run;
// the program goes on. Its standard output and error go to /dev/null, so that it cannot write
// over the screen; an unsuccessful end is told on standard error when the run ends.
std::unique_ptr<PrinterSink> pcMakePipePrinterSink(const std::string& command, int port,
                                                   std::string& error);
