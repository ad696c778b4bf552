// The animated PNG writer: signature, IHDR (4-bit palette), PLTE, acTL, then for each frame its
// fcTL and its rows (IDAT for the first frame, fdAT with sequence numbers for the rest), and
// IEND, all through the PNG writer's chunks and compression of rows. Frames are whole pictures
// replacing the one before, so a player needs no disposal or blending.
#include "frontends/common/apng.h"

#include "frontends/common/png.h"
#include "frontends/common/screenshot.h"
#include "pc/savedfiles.h"

namespace {

// The frames are kept long, so they are compressed as small as zlib can.
constexpr int FRAME_DEFLATE_LEVEL = 9;

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void putShort(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The frames of width x height colour numbers, scaled to outWidth x outHeight.
bool writeFrames(const std::vector<std::vector<uint8_t>>& frames, int width, int height,
                 int outWidth, int outHeight, int frameDelayMs, int fd, std::string& error) {
    PngFormat format = colourPngFormat(egaPalette, outWidth, outHeight);
    format.deflateLevel = FRAME_DEFLATE_LEVEL;
    PngChunks out(fd);
    out.start(outWidth, outHeight, format);
    std::vector<uint8_t> control;
    putBigEndian(control, static_cast<uint32_t>(frames.size()));
    putBigEndian(control, 0); // plays: for ever
    out.chunk("acTL", control);

    // fcTL and fdAT chunks share one sequence, from 0.
    uint32_t sequence = 0;
    for (size_t index = 0; index < frames.size(); ++index) {
        std::vector<uint8_t> frameControl;
        putBigEndian(frameControl, sequence++);
        putBigEndian(frameControl, static_cast<uint32_t>(outWidth));
        putBigEndian(frameControl, static_cast<uint32_t>(outHeight));
        putBigEndian(frameControl, 0); // x offset
        putBigEndian(frameControl, 0); // y offset
        putShort(frameControl, static_cast<uint16_t>(frameDelayMs));
        putShort(frameControl, 1000); // the delay in thousandths of a second
        frameControl.push_back(0);    // dispose: none (the next frame covers it all)
        frameControl.push_back(0);    // blend: source
        out.chunk("fcTL", frameControl);
        ScaledColourRows rows(frames[index].data(), width, height, outWidth, outHeight);
        if (!out.imageData(outWidth, outHeight, format, ScaledColourRows::packRow, &rows,
                           index == 0 ? nullptr : &sequence, error))
            return false;
    }
    return out.end(error);
}

} // namespace

// What is wrong with the frames for one animation, or nullptr.
static const char* framesWrong(const std::vector<std::vector<uint8_t>>& frames, int width,
                               int height) {
    if (frames.empty()) return "an animation needs a frame";
    for (const std::vector<uint8_t>& frame : frames)
        if (frame.size() != static_cast<size_t>(width) * height)
            return "the frames of an animation differ in size";
    return nullptr;
}

bool writeAnimatedPngToFile(const std::vector<std::vector<uint8_t>>& frames, int width, int height,
                            int outWidth, int outHeight, int frameDelayMs, int fd,
                            std::string& error) {
    if (const char* wrong = framesWrong(frames, width, height)) {
        error = wrong;
        return false;
    }
    return writeFrames(frames, width, height, outWidth, outHeight, frameDelayMs, fd, error);
}

bool writeAnimatedPng(const std::vector<std::vector<uint8_t>>& frames, int width, int height,
                      int outWidth, int outHeight, int frameDelayMs, const std::string& path,
                      std::string& error) {
    // Nothing is made at path for frames that make no animation.
    if (const char* wrong = framesWrong(frames, width, height)) {
        error = "cannot write " + path + ": " + wrong;
        return false;
    }
    return writeNamedOutput(
        path,
        [&](int fd, std::string& writeError) {
            if (writeFrames(frames, width, height, outWidth, outHeight, frameDelayMs, fd,
                            writeError))
                return true;
            writeError = "cannot write " + path + ": " + writeError;
            return false;
        },
        error);
}
