// The virtual printer's pages as files: the dots of a page painted black on white into a PNG at
// the printer's 216 pixels per inch, and the same picture placed on a PDF page of the paper's true
// size, unsmoothed, so that it prints at the size it was printed. Both hold the same compressed
// rows.
#include "frontends/common/printout_files.h"

#include <algorithm>
#include <array>
#include <vector>

#include "frontends/common/pdf.h"
#include "frontends/common/png.h"
#include "pc/pipesink.h"
#include "pc/printer.h"

namespace {

// Row y of the page as one bit a dot, the first dot in the high bit: 1 paper, 0 ink (how both a
// one-bit greyscale PNG and a one-bit DeviceGray PDF image keep black on white): the page's own
// bits turned over, the bits past the last dot paper.
void packInkRow(const void* context, int y, uint8_t* out) {
    const FxPage& page = *static_cast<const FxPage*>(context);
    const uint8_t* in = page.row(y);
    size_t bytes = page.rowBytes();
    for (size_t i = 0; i < bytes; i++) out[i] = static_cast<uint8_t>(~in[i]);
}

// The page's PNG: one-bit greyscale at the printer's resolution, compressed as a kept file.
PngFormat pagePngFormat() {
    PngFormat format;
    format.bitDepth = 1;
    format.physX = format.physY = pngPixelsPerMetre(FX_PAGE_DPI);
    format.physUnit = 1;
    format.deflateLevel = KEPT_PAGE_DEFLATE_LEVEL;
    return format;
}

// The page's rows compressed as its PNG's image data holds them, which its PDF's image reads as
// they are. The formats of a page are written one after the other, so the rows compressed for the
// page last asked for are kept with a copy of its dots: a page with the same dots takes them again
// (comparing and copying the dots costs a twentieth of compressing them).
// The rows are kept for as long as the program runs, through its end too: the exit hook, which
// finishes the printers and so writes their last pages, runs after the destructors of statics
// made later than it was installed.
bool compressedPage(const FxPage& page, const std::vector<uint8_t>*& rows, std::string& error) {
    struct LastPage {
        std::vector<uint8_t> ink, rows;
        int width = 0, height = 0;
    };
    static LastPage& last = *new LastPage;
    if (page.width <= 0 || page.height <= 0 ||
        page.ink.size() != page.rowBytes() * static_cast<size_t>(page.height)) {
        error = "not a whole page";
        return false;
    }
    rows = &last.rows;
    if (page.width == last.width && page.height == last.height &&
        std::equal(page.ink.begin(), page.ink.end(), last.ink.begin(), last.ink.end()))
        return true;
    last.width = last.height = 0;
    if (!compressPngRows(page.width, page.height, pagePngFormat(), packInkRow, &page, last.rows,
                         error))
        return false;
    last.ink.assign(page.ink.begin(), page.ink.end());
    last.width = page.width;
    last.height = page.height;
    return true;
}

bool writePagePng(const FxPage& page, int fd, std::string& error) {
    const std::vector<uint8_t>* rows = nullptr;
    if (!compressedPage(page, rows, error)) return false;
    PngChunks out(fd);
    out.start(page.width, page.height, pagePngFormat());
    return out.compressedImageData(*rows, error) && out.end(error);
}

bool writePagePdf(const FxPage& page, int fd, std::string& error) {
    const std::vector<uint8_t>* rows = nullptr;
    if (!compressedPage(page, rows, error)) return false;
    // Points of 1/72 inch.
    double widthPt = page.width * 72.0 / FX_PAGE_DPI;
    double heightPt = page.height * 72.0 / FX_PAGE_DPI;
    return writeOneBitPdfPage(fd, page.width, page.height, widthPt, heightPt, *rows, error);
}

constexpr std::array<FxPageFormat, 2> PAGE_FORMATS = {{
    {".png", "the page's PNG", writePagePng},
    {".pdf", "the page's PDF", writePagePdf},
}};

} // namespace

constinit const std::span<const FxPageFormat> printoutPageFormats = PAGE_FORMATS;

void installVirtualPrinter() {
    fxSetPageFormats(printoutPageFormats);
    pcRegisterPrinterKind("printer", fxMakePrinterSink);
    pcRegisterPrinterKind("paper", fxMakePaperSink);
    pcRegisterPrinterKind("pipe", pcMakePipePrinterSink);
    pcSetDefaultPrinterKind("printer");
}
