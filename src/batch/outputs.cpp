// The rows of the batch chart's outputs and the writers of the program's own formats: the
// screen's picture, the drawing as vector lines and faces (SVG, PDF) and the chart turning as an
// animated PNG.
#include "batch/outputs.h"

#include <cstdint>
#include <vector>

#include "batch/batchchart.h"
#include "frontends/common/apng.h"
#include "frontends/common/screenshot.h"
#include "frontends/common/vector.h"
#include "pc/video.h"
#include "shell/chartscreen.h"
#include "view/render.h"

// The picture a shot takes: the displayed page as the monitor shows it, at the job's size.
static bool writeScreenPicture(const BatchJob& job, const std::string& path, std::string& error) {
    return writeKeptPagePng(path, job.pictureWidth, job.pictureHeight, error);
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
static bool writeSvgPicture(const BatchJob&, const std::string& path, std::string& error) {
    return writeSvgFile(screenDrawing(), path, error);
}
static bool writePdfPicture(const BatchJob&, const std::string& path, std::string& error) {
    return writePdfFile(screenDrawing(), path, error);
}

// The turning chart: horizontal angles 0, 10 ... 90 and back down to 10, one frame each, at the
// first view's vertical angle and perspective (else the start's 18 and 0), every frame the screen
// that --view gives for it; then it loops.
constexpr int16_t TURN_STEP_DEGREES = 10;
constexpr int TURN_FRAME_DELAY_MS = 100;
static bool writeTurningChart(const BatchJob& job, const std::string& path, std::string& error) {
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
    return writeAnimatedPng(frames, PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, job.pictureWidth,
                            job.pictureHeight, TURN_FRAME_DELAY_MS, path, error);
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
