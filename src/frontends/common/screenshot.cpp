// Shots of the displayed page: the frame as a 4-bit PNG in its mode's palette, the cells as UTF-8
// text. Both come from the adapter's own state (through the frame, and pcCellChar), so a shot
// shows exactly what every front-end shows.
#include "frontends/common/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontends/common/cp437.h"
#include "frontends/common/png.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

// Wraps the pixels in a ColourPicture and hands packRow its address as the context, so the rows
// are packed on demand and no packed copy of the picture is built here. The picture is a local,
// which is enough because packRow is needed only until writePngRows returns.
bool writeColourPngToFile(const uint8_t* pixels, int width, int height, int fd, std::string& error,
                          const uint32_t* palette) {
    ColourPicture picture{pixels, width};
    return writePngRows(fd, width, height, colourPngFormat(palette), ColourPicture::packRow,
                        &picture, error);
}

// Shares its format and row packer with writeColourPngToFile, so a change to either must suit
// both.
bool colourPngInMemory(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out,
                       std::string& error, const uint32_t* palette) {
    ColourPicture picture{pixels, width};
    return pngInMemory(width, height, colourPngFormat(palette), ColourPicture::packRow, &picture,
                       out, error);
}

// Writes a picture at path as a name the user gave, writeTo(fd, error) writing the file:
// "cannot write PATH: reason" on failure.
template <typename WriteTo>
static bool writeNamedPicture(const std::string& path, WriteTo writeTo, std::string& error) {
    return writeNamedOutput(
        path,
        [&](int fd, std::string& writeError) {
            if (writeTo(fd, writeError)) return true;
            // Only a failure of writeTo gets the path put in front here: "disk full" for a.png
            // becomes "cannot write a.png: disk full". Writers passed in should therefore give the
            // bare reason.
            writeError = "cannot write " + path + ": " + writeError;
            return false;
        },
        error);
}
// Takes the palette as a parameter so that a picture in the EGA colours and a frame in its mode's
// colours go the same way to a named path.
static bool writeNamedColourPng(const uint8_t* pixels, int width, int height,
                                const uint32_t* palette, const std::string& path,
                                std::string& error) {
    return writeNamedPicture(
        path,
        [&](int fd, std::string& writeError) {
            return writeColourPngToFile(pixels, width, height, fd, writeError, palette);
        },
        error);
}

bool writeColourPng(const uint8_t* pixels, int width, int height, const std::string& path,
                    std::string& error) {
    return writeNamedColourPng(pixels, width, height, egaPalette, path, error);
}

bool writePagePng(const std::string& path, std::string& error) {
    Frame frame;
    // The frame must be updated before its pixels and palette are read, and both come from the
    // same update so that they match.
    frame.update();
    return writeNamedColourPng(frame.pixels(), Frame::FRAME_WIDTH, Frame::FRAME_HEIGHT,
                               frame.palette(), path, error);
}

bool writeKeptPagePngToFile(int fd, int width, int height, std::string& error) {
    Frame frame;
    frame.update();
    ScaledColourRows rows(frame.pixels(), Frame::FRAME_WIDTH, Frame::FRAME_HEIGHT, width, height);
    PngFormat format = colourPngFormat(frame.palette(), width, height);
    // A change in either dimension counts as scaled: 640x350 is not, 1280x350 is. The filter
    // choice below looks at the height alone, so it starts at 700 rows.
    bool scaled = width != Frame::FRAME_WIDTH || height != Frame::FRAME_HEIGHT;
    format.deflateLevel = scaled ? KEPT_SCALED_PNG_DEFLATE_LEVEL : KEPT_PNG_DEFLATE_LEVEL;
    // Rows repeated twice or more are smaller as "up"; a picture less than twice as tall, whose
    // repeats are single rows, is smaller without.
    format.upForRepeatedRows = height >= 2 * Frame::FRAME_HEIGHT;
    return writePngRows(fd, width, height, format, ScaledColourRows::packRow, &rows, error);
}

bool writeKeptPagePng(const std::string& path, int width, int height, std::string& error) {
    return writeNamedPicture(
        path,
        [&](int fd, std::string& writeError) {
            return writeKeptPagePngToFile(fd, width, height, writeError);
        },
        error);
}

std::string pageText(uint8_t page) {
    std::string text;
    // A code page 437 character takes at most three bytes in UTF-8, and each row adds a line feed:
    // 25 * (80 * 3 + 1) = 6025 bytes, enough for the whole page.
    text.reserve(PC_TEXT_ROWS * (PC_TEXT_COLUMNS * 3 + 1));
    for (int row = 0; row < PC_TEXT_ROWS; row++) {
        for (int column = 0; column < PC_TEXT_COLUMNS; column++)
            appendCp437Utf8(text, pcCellChar(page, row, column));
        text += '\n';
    }
    return text;
}

// The two files are independent: the text is still tried when the picture fails, and the result is
// true only if both were written. Each message is printed at once because error is reused.
bool writeShot(const char* name) {
    uint8_t page = pcDisplayedPage();
    std::string error;
    bool pictureWritten = writePagePng(std::string(name) + ".png", error);
    if (!pictureWritten) std::fprintf(stderr, "kalvo: shot: %s\n", error.c_str());
    bool textWritten = writeNamedOutput(std::string(name) + ".txt", pageText(page), error);
    if (!textWritten) std::fprintf(stderr, "kalvo: shot: %s\n", error.c_str());
    return pictureWritten && textWritten;
}

bool writeNumberedShot(const std::string& stem, int& number, std::string& writtenPath,
                       std::string& error) {
    Frame frame;
    frame.update();
    PendingFile file;
    std::vector<std::string> paths;
    if (!file.create("", stem + ".png", error)) return false;
    // The final name is not chosen yet, so the message names no path.
    if (!writeColourPngToFile(frame.pixels(), Frame::FRAME_WIDTH, Frame::FRAME_HEIGHT, file.fd(),
                              error, frame.palette())) {
        error = "cannot write a screenshot: " + error;
        return false;
    }
    // The order matters: the file is closed successfully before it is given a name, so an
    // incomplete picture is never published. With stem "shot", number 7 gives shot-007.png.
    if (!file.close("a screenshot", false, error) ||
        !publishNumbered("", (stem + "-%03d").c_str(), number, 9999, {&file}, {".png"}, paths,
                         error))
        return false;
    // Reached only after publishing: if 7 was taken and 8 used, the next call starts at 9.
    ++number;
    writtenPath = paths[0];
    return true;
}
