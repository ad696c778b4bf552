// The virtual printer's pages as files: the dots of a page painted black on white into a PNG at
// the printer's 216 pixels per inch, and the same picture placed on a PDF page of the paper's true
// size, unsmoothed, so that it prints at the size it was printed. Both hold the same compressed
// rows.
#include "frontends/common/printout_files.h"

#include <cstring>

#include "frontends/common/pdf.h"
#include "frontends/common/png.h"
#include "pc/pipesink.h"
#include "pc/printer.h"
#include "pc/savedfiles.h"

namespace {

// Row y of the page as one bit a dot, the first dot in the high bit: 1 paper, 0 ink (how both a
// one-bit greyscale PNG and a one-bit DeviceGray PDF image keep black on white): the page's own
// bits turned over, the bits past the last dot paper.
void packInkRow(const FxPage& page, int y, uint8_t* out) {
    const uint8_t* in = page.row(y);
    size_t bytes = page.rowBytes();
    for (size_t i = 0; i < bytes; i++) out[i] = static_cast<uint8_t>(~in[i]);
}

// The page's PNG: one-bit greyscale at the printer's resolution.
PngFormat pageFormat() {
    PngFormat format;
    format.bitDepth = 1;
    format.physX = format.physY = pngPixelsPerMetre(FX_PAGE_DPI);
    format.physUnit = 1;
    return format;
}

bool writePagePng(const FxPage& page, const std::vector<uint8_t>& rows, int fd,
                  std::string& error) {
    PngChunks out(fd);
    out.start(page.width, page.height, pageFormat());
    if (out.compressedImageData(rows, error) && out.end(error)) return true;
    error = "the page's PNG: " + error;
    return false;
}

bool writePagePdf(const FxPage& page, const std::vector<uint8_t>& rows, int fd,
                  std::string& error) {
    // Points of 1/72 inch.
    double widthPt = page.width * 72.0 / FX_PAGE_DPI;
    double heightPt = page.height * 72.0 / FX_PAGE_DPI;
    if (writeOneBitPdfPage(fd, page.width, page.height, widthPt, heightPt, rows, error))
        return true;
    error = "the page's PDF: " + error;
    return false;
}

} // namespace

bool writePrintoutFiles(const FxPage& page, int pngFd, int pdfFd, std::string& error) {
    if (page.width <= 0 || page.height <= 0 ||
        page.ink.size() != page.rowBytes() * static_cast<size_t>(page.height)) {
        error = "page image: not a whole page";
        return false;
    }
    // The rows are compressed once: the PNG's data and the PDF's image are the same bytes.
    auto packRow = [](const void* context, int y, uint8_t* out) {
        packInkRow(*static_cast<const FxPage*>(context), y, out);
    };
    std::vector<uint8_t> rows;
    if (!compressPngRows(page.width, page.height, pageFormat(), packRow, &page, rows, error)) {
        error = "the page's PNG: " + error;
        return false;
    }
    return writePagePng(page, rows, pngFd, error) && writePagePdf(page, rows, pdfFd, error);
}

void installVirtualPrinter() {
    fxSetPageWriter(writePrintoutFiles);
    pcRegisterPrinterKind("printer", fxMakePrinterSink);
    pcRegisterPrinterKind("paper", fxMakePaperSink);
    pcRegisterPrinterKind("pipe", pcMakePipePrinterSink);
    pcSetDefaultPrinterKind("printer");
}
