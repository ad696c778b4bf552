// The printouts of the virtual printer as files: a page as a PNG of its dots and as a PDF of the
// true paper size, and the one call that makes the virtual printer the ports' default sink.
#pragma once

#include <string>
#include <vector>

#include "pc/fxprinter.h"

// Writes basePath.png (the page at 216 pixels per inch, black ink on white) and basePath.pdf
// (8.5 by 11 inches, the same dots). Adds each path written to `written`. Returns false with a
// one-line reason when a file cannot be written.
bool writePrintoutFiles(const FxPage& page, const std::string& basePath,
                        std::vector<std::string>& written, std::string& error);

// Installs the page writer above, registers the sink kinds "printer" (the virtual printer) and
// "pipe" (pipe:COMMAND), and makes "printer" the default of LPT1-LPT3. Called once at start, before
// the ports are attached.
void installVirtualPrinter();
