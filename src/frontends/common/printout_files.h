// The printouts of the virtual printer as files: a page as a PNG of its dots and as a PDF of the
// true paper size, and the one call that makes the virtual printer the ports' default sink.
#pragma once

#include <string>
#include <vector>

#include "pc/fxprinter.h"

// Writes the page as a PNG into pngFd (216 pixels per inch, black ink on white) and as a PDF into
// pdfFd (8.5 by 11 inches, the same dots). Returns false with a one-line reason (the file and the
// system's words) when a file cannot be written.
bool writePrintoutFiles(const FxPage& page, int pngFd, int pdfFd, std::string& error);

// Installs the page writer above, registers the sink kinds "printer" (the virtual printer),
// "paper" (the same with round dots) and "pipe" (pipe:COMMAND), and makes "printer" the default of
// LPT1-LPT3. Called once at start, before the ports are attached.
void installVirtualPrinter();
