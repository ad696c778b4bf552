// The printouts of the virtual printer as files: the page formats the program keeps a printed
// page in (a PNG of its dots, a PDF of the true paper size), and the one call that makes the
// virtual printer the ports' default sink.
#pragma once

#include <span>
#include <string>

#include "pc/fxprinter.h"

// The program's page formats, one row each, in the order a page's files are written:
// ".png", the page at 216 pixels per inch, black ink on white, one bit a dot;
// ".pdf", one 8.5 by 11 inch page of the same dots, unsmoothed.
// Each writer returns false with the system's words when its file cannot be written.
extern const std::span<const FxPageFormat> printoutPageFormats;

// Gives the machine the page formats above, registers the sink kinds "printer" (the virtual
// printer), "paper" (the same with round dots) and "pipe" (pipe:COMMAND), and makes "printer" the
// default of LPT1-LPT3. Called once at start, before the ports are attached.
void installVirtualPrinter();
