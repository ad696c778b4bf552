// The rows of the batch chart's outputs and the writers of the program's own formats: the
// screen's picture, the drawing as vector lines and faces (SVG, PDF) and the chart turning as an
// animated PNG.
#include "batch/outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "batch/batchchart.h"
#include "batch/check.h"
#include "frontends/common/apng.h"
#include "frontends/common/screenshot.h"
#include "frontends/common/vector.h"
#include "pc/savedfiles.h"
#include "pc/video.h"
#include "shell/chartscreen.h"
#include "view/render.h"

// The picture a shot takes: the displayed page as the monitor shows it, at the job's size.
static bool writeScreenPicture(const BatchJob& job, int fd, std::string& error) {
    return writeKeptPagePngToFile(fd, job.pictureWidth, job.pictureHeight, error);
}

// The vector pictures: the drawing on display, its lines and faces as the screen's walk placed
// them before rounding to pixels (the command line is text, not part of the drawing).
static void collectLine(void* context, ExactPoint from, ExactPoint to, int16_t colour) {
    VectorShape shape;
    shape.colour = static_cast<uint8_t>(colour & 0x0F);
    shape.x[0] = from.x, shape.y[0] = from.y, shape.x[1] = to.x, shape.y[1] = to.y;
    static_cast<VectorDrawing*>(context)->shapes.push_back(shape);
}
static void collectFace(void* context, const ExactPoint corners[4], int16_t colour) {
    VectorShape shape;
    shape.face = true;
    shape.colour = static_cast<uint8_t>(colour & 0x0F);
    for (int c = 0; c < 4; ++c) shape.x[c] = corners[c].x, shape.y[c] = corners[c].y;
    static_cast<VectorDrawing*>(context)->shapes.push_back(shape);
}
static VectorDrawing screenDrawing() {
    VectorDrawing drawing;
    traceScreenDrawing(ExactPainter{&drawing, collectLine, collectFace});
    return drawing;
}
static bool writeBytes(int fd, const std::string& bytes, std::string& error) {
    if (writeAllBytes(fd, bytes.data(), bytes.size())) return true;
    error = std::strerror(errno);
    return false;
}
static bool writeSvgPicture(const BatchJob&, int fd, std::string& error) {
    return writeBytes(fd, svgOfDrawing(screenDrawing()), error);
}
static bool writePdfPicture(const BatchJob&, int fd, std::string& error) {
    std::string pdf;
    return pdfOfDrawing(screenDrawing(), pdf, error) && writeBytes(fd, pdf, error);
}

// The turning chart: horizontal angles 0, 10 ... 90 and back down to 10, one frame each, at the
// first view's vertical angle and perspective (else the start's 18 and 0), every frame the screen
// that --view gives for it; then it loops.
constexpr int16_t TURN_STEP_DEGREES = 10;
constexpr int TURN_FRAME_DELAY_MS = 100;
static bool writeTurningChart(const BatchJob& job, int fd, std::string& error) {
    BatchView view = job.views.empty() ? BatchView{0, 18, 0} : job.views[0];
    std::vector<int16_t> angles;
    for (int16_t angle = 0; angle <= 90; angle += TURN_STEP_DEGREES) angles.push_back(angle);
    for (int16_t angle = 90 - TURN_STEP_DEGREES; angle > 0; angle -= TURN_STEP_DEGREES)
        angles.push_back(angle);
    std::vector<std::vector<uint8_t>> frames;
    for (int16_t angle : angles) {
        view.horizontal = angle;
        turnBatchChart(view);
        showCommandLine();
        frames.emplace_back(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
        pcRenderPage(pcDisplayedPage(), frames.back().data());
    }
    return writeAnimatedPngToFile(frames, PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, job.pictureWidth,
                                  job.pictureHeight, TURN_FRAME_DELAY_MS, fd, error);
}

// In the order of --help; the views' files are written in this order too.
const BatchOutput BATCH_OUTPUTS[] = {
    {"--png", "OUT.png", ".png", true,
     "  --png OUT.png       the picture: the chart screen, 640x350 (or --size) in EGA\n"
     "                      colours\n",
     writeScreenPicture},
    {"--svg", "OUT.svg", ".svg", true,
     "  --svg OUT.svg       the same drawing as vector lines and faces, 640x480 units,\n"
     "                      without the command line\n",
     writeSvgPicture},
    {"--pdf", "OUT.pdf", ".pdf", true, "  --pdf OUT.pdf       that vector drawing as a PDF page\n",
     writePdfPicture},
    {"--animate", "TURN.png", ".png", false,
     "  --animate TURN.png  an animated PNG of the chart turning from 0 to 90 degrees\n"
     "                      and back, at the first view's vertical angle and\n"
     "                      perspective (default 18 and 0), looping\n",
     writeTurningChart},
};
const size_t BATCH_OUTPUT_COUNT = sizeof BATCH_OUTPUTS / sizeof BATCH_OUTPUTS[0];

const BatchOutput* findBatchOutput(const std::string& switchName) {
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++)
        if (switchName == BATCH_OUTPUTS[row].switchName) return &BATCH_OUTPUTS[row];
    return nullptr;
}

bool writeBatchOutput(const BatchOutput& output, const BatchJob& job, const std::string& path,
                      std::string& error) {
    bool toStandardOutput = path == STANDARD_STREAM_NAME;
    std::string shown = toStandardOutput ? std::string("standard output") : path;
    auto fill = [&](int fd, std::string& why) {
        if (output.write(job, fd, why)) return true;
        why = "cannot write " + shown + ": " + why;
        return false;
    };
    if (toStandardOutput) return writeOutputToDescriptor(STDOUT_FILENO, fill, error);
    return writeNamedOutput(path, fill, error);
}

static bool endsWith(const std::string& path, const std::string& ending) {
    if (path.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); i++) {
        char ch = path[path.size() - ending.size() + i];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != ending[i]) return false;
    }
    return true;
}

// A suffix as the name of its format: ".svg" is SVG.
static std::string formatName(const char* suffix) {
    std::string name;
    for (const char* ch = suffix + 1; *ch != '\0'; ch++)
        name += *ch >= 'a' && *ch <= 'z' ? static_cast<char>(*ch - 'a' + 'A') : *ch;
    return name;
}

std::string batchSuffixWarning(const BatchOutput& output, const std::string& path) {
    if (endsWith(path, output.suffix)) return "";
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
        const char* suffix = BATCH_OUTPUTS[row].suffix;
        if (!endsWith(path, suffix)) continue;
        return "warning: '" + path + "' (" + output.switchName + ") is written as " +
               formatName(output.suffix) + ", though its name says " + formatName(suffix);
    }
    return "";
}
