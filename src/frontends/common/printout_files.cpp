// The virtual printer's pages as files: the dots of a page painted black on white into a PNG at
// the printer's 216 pixels per inch, and the same picture placed on a PDF page of the paper's true
// size, unsmoothed, so that it prints at the size it was printed.
#include "frontends/common/printout_files.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "pc/pipesink.h"
#include "pc/printer.h"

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

static bool writePng(cairo_surface_t* mask, const FxPage& page, const std::string& path,
                     std::string& error) {
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
    cairo_t* cr = cairo_create(image);
    paintPage(cr, mask, 1.0);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

static bool writePdf(cairo_surface_t* mask, const FxPage& page, const std::string& path,
                     std::string& error) {
    // Points of 1/72 inch.
    double widthPt = page.width * 72.0 / FX_PAGE_DPI;
    double heightPt = page.height * 72.0 / FX_PAGE_DPI;
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), widthPt, heightPt);
    cairo_t* cr = cairo_create(pdf);
    paintPage(cr, mask, 72.0 / FX_PAGE_DPI);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool writePrintoutFiles(const FxPage& page, const std::string& basePath,
                        std::vector<std::string>& written, std::string& error) {
    cairo_surface_t* mask = inkMask(page);
    bool ok = cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS;
    if (!ok)
        error = std::string("page image: ") + cairo_status_to_string(cairo_surface_status(mask));
    if (ok) {
        ok = writePng(mask, page, basePath + ".png", error);
        if (ok) written.push_back(basePath + ".png");
    }
    if (ok) {
        ok = writePdf(mask, page, basePath + ".pdf", error);
        if (ok) written.push_back(basePath + ".pdf");
    }
    cairo_surface_destroy(mask);
    return ok;
}

void installVirtualPrinter() {
    fxSetPageWriter(writePrintoutFiles);
    pcRegisterPrinterKind("printer", fxMakePrinterSink);
    pcRegisterPrinterKind("pipe", pcMakePipePrinterSink);
    pcSetDefaultPrinterKind("printer");
}
