// The virtual printer's pages as files: the dots of a page painted black on white into a PNG at
// the printer's 216 pixels per inch, and the same picture placed on a PDF page of the paper's true
// size, unsmoothed, so that it prints at the size it was printed.
#include "frontends/common/printout_files.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstring>

#include "pc/pipesink.h"
#include "pc/printer.h"
#include "pc/savedfiles.h"

// The ink of the page as a mask: 255 where there is ink.
static cairo_surface_t* inkMask(const FxPage& page) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, page.width, page.height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) return mask;
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* in = &page.ink[static_cast<size_t>(y) * page.width];
        unsigned char* out = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < page.width; ++x) out[x] = in[x] ? 255 : 0;
    }
    cairo_surface_mark_dirty(mask);
    return mask;
}

// Paper white, then black through the mask, scaled by `scale` without smoothing.
static void paintPage(cairo_t* cr, cairo_surface_t* mask, double scale) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
}

// cairo's stream writers into an open file, keeping the system's reason for a failed write.
struct FdStream {
    int fd;
    int error = 0;
};

static cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
    FdStream* stream = static_cast<FdStream*>(closure);
    if (writeAllBytes(stream->fd, data, length)) return CAIRO_STATUS_SUCCESS;
    stream->error = errno;
    return CAIRO_STATUS_WRITE_ERROR;
}

static bool streamFailed(const char* what, const FdStream& stream, cairo_status_t status,
                         std::string& error) {
    if (status == CAIRO_STATUS_SUCCESS) return false;
    error = std::string(what) + ": " +
            (stream.error != 0 ? std::strerror(stream.error) : cairo_status_to_string(status));
    return true;
}

static bool writePng(cairo_surface_t* mask, const FxPage& page, int fd, std::string& error) {
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
    cairo_t* cr = cairo_create(image);
    paintPage(cr, mask, 1.0);
    cairo_destroy(cr);
    FdStream stream{fd};
    cairo_status_t status = cairo_surface_write_to_png_stream(image, writeToFd, &stream);
    cairo_surface_destroy(image);
    return !streamFailed("the page's PNG", stream, status, error);
}

static bool writePdf(cairo_surface_t* mask, const FxPage& page, int fd, std::string& error) {
    // Points of 1/72 inch.
    double widthPt = page.width * 72.0 / FX_PAGE_DPI;
    double heightPt = page.height * 72.0 / FX_PAGE_DPI;
    FdStream stream{fd};
    cairo_surface_t* pdf =
        cairo_pdf_surface_create_for_stream(writeToFd, &stream, widthPt, heightPt);
    cairo_t* cr = cairo_create(pdf);
    paintPage(cr, mask, 72.0 / FX_PAGE_DPI);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    return !streamFailed("the page's PDF", stream, status, error);
}

bool writePrintoutFiles(const FxPage& page, int pngFd, int pdfFd, std::string& error) {
    cairo_surface_t* mask = inkMask(page);
    bool ok = cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS;
    if (!ok)
        error = std::string("page image: ") + cairo_status_to_string(cairo_surface_status(mask));
    ok = ok && writePng(mask, page, pngFd, error) && writePdf(mask, page, pdfFd, error);
    cairo_surface_destroy(mask);
    return ok;
}

void installVirtualPrinter() {
    fxSetPageWriter(writePrintoutFiles);
    pcRegisterPrinterKind("printer", fxMakePrinterSink);
    pcRegisterPrinterKind("paper", fxMakePaperSink);
    pcRegisterPrinterKind("pipe", pcMakePipePrinterSink);
    pcSetDefaultPrinterKind("printer");
}
