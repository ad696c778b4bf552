// The virtual printer's pages as files: the dots of a page painted black on white into a PNG at
// the printer's 216 pixels per inch, and the same picture placed on a PDF page of the paper's true
// size, unsmoothed, so that it prints at the size it was printed.
#include "frontends/common/printout_files.h"

#include <cstring>

#include "frontends/common/pdf.h"
#include "frontends/common/png.h"
#include "pc/pipesink.h"
#include "pc/printer.h"
#include "pc/savedfiles.h"

namespace {

// Row y of the page as one bit a dot, the first dot in the high bit: 1 paper, 0 ink (how both a
// one-bit greyscale PNG and a one-bit DeviceGray PDF image keep black on white).
void packInkRow(const FxPage& page, int y, uint8_t* out) {
    const uint8_t* in = &page.ink[static_cast<size_t>(y) * page.width];
    int x = 0;
    for (; x + 8 <= page.width; x += 8) {
        uint8_t inked = 0;
        for (int bit = 0; bit < 8; bit++)
            inked = static_cast<uint8_t>(inked << 1 | (in[x + bit] != 0));
        *out++ = static_cast<uint8_t>(~inked);
    }
    if (x < page.width) {
        uint8_t paper = 0;
        for (int bit = 0; bit < 8; bit++)
            paper = static_cast<uint8_t>(paper << 1 | (x + bit >= page.width || in[x + bit] == 0));
        *out = paper;
    }
}

bool writePagePng(const FxPage& page, int fd, std::string& error) {
    PngFormat format;
    format.bitDepth = 1;
    format.physX = format.physY = pngPixelsPerMetre(FX_PAGE_DPI);
    format.physUnit = 1;
    auto packRow = [&](int y, uint8_t* out) { packInkRow(page, y, out); };
    if (writePng(fd, page.width, page.height, format, packRow, error)) return true;
    error = "the page's PNG: " + error;
    return false;
}

bool writePagePdf(const FxPage& page, int fd, std::string& error) {
    // Points of 1/72 inch.
    double widthPt = page.width * 72.0 / FX_PAGE_DPI;
    double heightPt = page.height * 72.0 / FX_PAGE_DPI;
    auto packRow = [](const void* context, int y, uint8_t* out) {
        packInkRow(*static_cast<const FxPage*>(context), y, out);
    };
    if (writeOneBitPdfPage(fd, page.width, page.height, widthPt, heightPt, packRow, &page, error))
        return true;
    error = "the page's PDF: " + error;
    return false;
}

} // namespace

bool writePrintoutFiles(const FxPage& page, int pngFd, int pdfFd, std::string& error) {
    if (page.width <= 0 || page.height <= 0 ||
        page.ink.size() != static_cast<size_t>(page.width) * page.height) {
        error = "page image: not a whole page";
        return false;
    }
    return writePagePng(page, pngFd, error) && writePagePdf(page, pdfFd, error);
}

void installVirtualPrinter() {
    fxSetPageWriter(writePrintoutFiles);
    pcRegisterPrinterKind("printer", fxMakePrinterSink);
    pcRegisterPrinterKind("paper", fxMakePaperSink);
    pcRegisterPrinterKind("pipe", pcMakePipePrinterSink);
    pcSetDefaultPrinterKind("printer");
}
