// Shots of the displayed page: the picture through cairo's PNG writer, the cells as UTF-8 text.
// Both come from the adapter's own state (pcRenderPage, pcCellChar), so a shot shows exactly what
// every front-end shows.
#include "frontends/common/screenshot.h"

#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontends/common/cp437.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

namespace {

struct FdStream {
    int fd;
    int error = 0;
};

cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
    FdStream* stream = static_cast<FdStream*>(closure);
    if (writeAllBytes(stream->fd, data, length)) return CAIRO_STATUS_SUCCESS;
    stream->error = errno;
    return CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool writeColourPngToFile(const uint8_t* pixels, int width, int height, int fd,
                          std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot make a picture: ") +
                cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int strideBytes = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * strideBytes);
        for (int x = 0; x < width; x++) row[x] = egaPalette[pixels[y * width + x] & 0x0F];
    }
    cairo_surface_mark_dirty(surface);
    FdStream stream{fd};
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToFd, &stream);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = stream.error != 0 ? std::strerror(stream.error) : cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool writeColourPng(const uint8_t* pixels, int width, int height, const std::string& path,
                    std::string& error) {
    return writeFileReplacing(
        path,
        [&](int fd, std::string& writeError) {
            if (writeColourPngToFile(pixels, width, height, fd, writeError)) return true;
            writeError = "cannot write " + path + ": " + writeError;
            return false;
        },
        error);
}

std::string pageText(uint8_t page) {
    std::string text;
    text.reserve(PC_TEXT_ROWS * (PC_TEXT_COLUMNS * 3 + 1));
    for (int row = 0; row < PC_TEXT_ROWS; row++) {
        for (int column = 0; column < PC_TEXT_COLUMNS; column++)
            appendCp437Utf8(text, pcCellChar(page, row, column));
        text += '\n';
    }
    return text;
}

bool writeShot(const char* name) {
    uint8_t page = pcDisplayedPage();
    std::vector<uint8_t> pixels(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
    pcRenderPage(page, pixels.data());
    std::string error;
    bool pictureWritten = writeColourPng(pixels.data(), PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT,
                                         std::string(name) + ".png", error);
    if (!pictureWritten) std::fprintf(stderr, "kalvo: shot: %s\n", error.c_str());
    bool textWritten = writeFileReplacing(std::string(name) + ".txt", pageText(page), error);
    if (!textWritten) std::fprintf(stderr, "kalvo: shot: %s\n", error.c_str());
    return pictureWritten && textWritten;
}
