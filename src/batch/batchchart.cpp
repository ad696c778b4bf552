// The batch chart: the program's chart phase run straight from the data file to its pictures. The
// views are reached with the same procedures the chart screen's commands call, so every picture is
// the screen a person would see after typing those commands, and every printout the stream the
// print command sends there.
#include "batch/batchchart.h"

#include <cstdio>
#include <string>
#include <vector>

#include "batch/check.h"
#include "datafile/datafile.h"
#include "frontends/common/apng.h"
#include "frontends/common/screenshot.h"
#include "frontends/common/vector.h"
#include "pc/files.h"
#include "pc/printer.h"
#include "pc/video.h"
#include "print/printout.h"
#include "shell/chartscreen.h"
#include "shell/mainmenu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "textscreen/hardware.h"
#include "view/projection.h"
#include "view/redraw.h"
#include "view/render.h"

// The picture a shot takes: the displayed page as the monitor shows it.
static void writePicture(const BatchJob& job, size_t index) {
    std::string path = batchPicturePath(job.picturePath, index);
    std::string error;
    if (!writePagePng(path, error)) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        pcExit(BATCH_EXIT_OUTPUT_FAILED);
    }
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
static void writeVectorPictures(const BatchJob& job, size_t index) {
    if (job.svgPath.empty() && job.pdfPath.empty()) return;
    VectorDrawing drawing;
    traceScreenDrawing(ExactPainter{&drawing, collectLine, collectFace});
    std::string error;
    bool ok = (job.svgPath.empty() ||
               writeSvgFile(drawing, batchPicturePath(job.svgPath, index, ".svg"), error)) &&
              (job.pdfPath.empty() ||
               writePdfFile(drawing, batchPicturePath(job.pdfPath, index, ".pdf"), error));
    if (!ok) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        pcExit(BATCH_EXIT_OUTPUT_FAILED);
    }
}

// The print command as the chart screen runs it. A failure (its line answered by the batch
// front-end's Escape) is passed on, with the printer's own words on it where it has them (the
// file or folder and the system's reason); the run goes on to the next picture. Returns false
// for one.
static bool printDrawing() {
    PrintOutcome outcome = printChart();
    if (outcome.kind != PrintOutcome::FAILED) return true;
    PrinterSink* printer = pcPrinter(hardwareConfig.printerPort);
    std::string why = printer != nullptr ? printer->failure() : "";
    if (!why.empty()) why = " (" + why + ")";
    std::fprintf(stderr, "kalvo: printing failed: %s%s\n", outcome.failure, why.c_str());
    return false;
}

// The perspective command's change and the rotate command's two angles, then one redraw: the
// drawing depends only on the view, and the old page's caption names the view it holds.
static void turnTo(const BatchView& view) {
    setPerspectiveNumber(view.perspective);
    setHorizontalAngle(view.horizontal);
    setVerticalAngle(view.vertical);
    redrawChart();
    hasPreviousDrawing = 1;
}

// The turning chart: horizontal angles 0, 10 ... 90 and back down to 10, one frame each, at the
// first view's vertical angle and perspective (else the start's 18 and 0), every frame the screen
// that --view gives for it; then it loops.
constexpr int16_t TURN_STEP_DEGREES = 10;
constexpr int TURN_FRAME_DELAY_MS = 100;
static void writeTurningChart(const BatchJob& job) {
    if (job.animationPath.empty()) return;
    BatchView view = job.views.empty() ? BatchView{0, 18, 0} : job.views[0];
    std::vector<int16_t> angles;
    for (int16_t angle = 0; angle <= 90; angle += TURN_STEP_DEGREES) angles.push_back(angle);
    for (int16_t angle = 90 - TURN_STEP_DEGREES; angle > 0; angle -= TURN_STEP_DEGREES)
        angles.push_back(angle);
    std::vector<std::vector<uint8_t>> frames;
    for (int16_t angle : angles) {
        view.horizontal = angle;
        turnTo(view);
        showCommandLine();
        frames.emplace_back(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
        pcRenderPage(pcDisplayedPage(), frames.back().data());
    }
    std::string error;
    if (!writeAnimatedPng(frames, PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, TURN_FRAME_DELAY_MS,
                          job.animationPath, error)) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        pcExit(BATCH_EXIT_OUTPUT_FAILED);
    }
}

// The data file, opened and read as the file dialog does; a refusal is one line on standard
// error, with the name as the user gave it, and nothing waits for a key.
static void readBatchDataFile(const std::string& dataFile) {
    const char* name = dataFile.c_str();
    DosReadFile file;
    if (!openBatchDataFile(name, file)) pcExit(DATA_FILE_EXIT_STATUS);
    setCurrentFileName(name);
    DataFileRefusal refusal;
    if (loadDataFile(file, name, refusal) != DATA_FILE_ACCEPTED) {
        std::fprintf(stderr, "kalvo: data file '%s': %s\n", name, refusal.message);
        pcExit(DATA_FILE_EXIT_STATUS);
    }
}

void runBatchChart(const BatchJob& job) {
    showStartupLines();
    // No setup file is read: the chart is drawn in mode 16 whatever it says, and the printer is
    // LPT1, as the start values have it.
    giveStartValues();
    initVideo();
    readBatchDataFile(job.dataFile);
    drawFirstChart();

    int status = 0;
    size_t pictures = job.views.empty() ? 1 : job.views.size();
    for (size_t index = 0; index < pictures; index++) {
        if (!job.views.empty()) turnTo(job.views[index]);
        showCommandLine();
        if (!job.picturePath.empty()) writePicture(job, index);
        writeVectorPictures(job, index);
        if (job.print && !printDrawing()) status = BATCH_EXIT_OUTPUT_FAILED;
    }
    writeTurningChart(job);
    pcExit(status);
}
