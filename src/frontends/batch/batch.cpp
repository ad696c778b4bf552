// The batch chart: the program's chart phase run straight from the data file to its pictures. The
// views are reached with the same procedures the chart screen's commands call, so every picture is
// the screen a person would see after typing those commands.
#include "frontends/batch/batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "datafile/datafile.h"
#include "frontends/common/apng.h"
#include "frontends/common/screenshot.h"
#include "frontends/common/vector.h"
#include "pc/console.h"
#include "pc/files.h"
#include "pc/keyboard.h"
#include "pc/video.h"
#include "print/printout.h"
#include "shell/mainmenu.h"
#include "shell/screen.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "view/chartscreen.h"
#include "view/projection.h"
#include "view/render.h"

static BatchJob batchJob;
static int keysAsked = 0;
static int exitStatus = 0;
// Row 24 of the screen when a key was last asked for: the failure screens put their message there.
static std::string lastPrompt;

// Every console line is one of the batch run's messages.
static void copyConsoleToStderr(const char* bytes, size_t length) {
    std::fwrite(bytes, 1, length, stderr);
}

static bool batchOpen(std::string&) {
    pcSetConsoleCopy(copyConsoleToStderr);
    return true;
}

static void batchPresent() {}

// Only a failure screen asks for a key ("Press Any Key..."): Escape answers it, and cancels
// wherever it would be read as a choice.
static void batchWaitInput() {
    if (++keysAsked > BATCH_MAX_KEYS) {
        std::fprintf(stderr, "kalvo: the program kept asking for keys\n");
        pcExit(PC_EXIT_SCRIPT_DONE);
    }
    lastPrompt.clear();
    for (int column = 0; column < PC_TEXT_COLUMNS; column++) {
        uint8_t ch = pcCellChar(pcDisplayedPage(), COMMAND_ROW, column);
        lastPrompt += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ' ';
    }
    pcPushKey(static_cast<uint8_t>(KEY_ESCAPE));
}

static void batchClose() {
    pcSetConsoleCopy(nullptr);
}

const PcFrontend batchFrontend = {
    "batch", batchOpen, batchPresent, batchWaitInput, batchClose, nullptr,
};

static bool parseViewNumber(const std::string& text, int16_t maximum, int16_t& number) {
    if (text.empty() || text.size() > 3) return false;
    int value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    if (value > maximum) return false;
    number = static_cast<int16_t>(value);
    return true;
}

bool parseBatchView(const std::string& text, BatchView& view) {
    size_t first = text.find(',');
    if (first == std::string::npos) return false;
    size_t second = text.find(',', first + 1);
    if (second == std::string::npos) return false;
    return parseViewNumber(text.substr(0, first), 90, view.horizontal) &&
           parseViewNumber(text.substr(first + 1, second - first - 1), 90, view.vertical) &&
           parseViewNumber(text.substr(second + 1), 9, view.perspective);
}

std::string batchPicturePath(const std::string& picturePath, size_t index,
                             const std::string& ending) {
    if (index == 0) return picturePath;
    std::string suffix(1, '-');
    suffix += std::to_string(index + 1);
    size_t length = picturePath.size();
    size_t endingLength = ending.size();
    if (length >= endingLength) {
        std::string end = picturePath.substr(length - endingLength);
        for (char& ch : end)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (end == ending) {
            std::string path = picturePath.substr(0, length - endingLength);
            path += suffix;
            path += picturePath.substr(length - endingLength);
            return path;
        }
    }
    std::string path = picturePath;
    path += suffix;
    return path;
}

void batchSetJob(const BatchJob& job) {
    batchJob = job;
}

// The picture a shot takes: the displayed page as the monitor shows it.
static void writePicture(size_t index) {
    std::string path = batchPicturePath(batchJob.picturePath, index);
    std::vector<uint8_t> pixels(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
    pcRenderPage(pcDisplayedPage(), pixels.data());
    std::string error;
    if (!writeColourPng(pixels.data(), PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, path, error)) {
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
static void writeVectorPictures(size_t index) {
    if (batchJob.svgPath.empty() && batchJob.pdfPath.empty()) return;
    VectorDrawing drawing;
    traceScreenDrawing(ExactPainter{&drawing, collectLine, collectFace});
    std::string error;
    bool ok = (batchJob.svgPath.empty() ||
               writeSvgFile(drawing, batchPicturePath(batchJob.svgPath, index, ".svg"), error)) &&
              (batchJob.pdfPath.empty() ||
               writePdfFile(drawing, batchPicturePath(batchJob.pdfPath, index, ".pdf"), error));
    if (!ok) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        pcExit(BATCH_EXIT_OUTPUT_FAILED);
    }
}

// The print command as the chart screen runs it. A failure shows its message on row 24 and asks
// for a key, which is how the batch run learns of it; the message is passed on, and the next
// picture is still drawn and printed.
static void printDrawing() {
    int keysBefore = keysAsked;
    printChart();
    if (keysAsked == keysBefore) return;
    std::string row = lastPrompt;
    size_t prompt = row.find(PRINT_PRESS_KEY_TEXT);
    if (prompt != std::string::npos) row.erase(prompt);
    size_t end = row.find_last_not_of(' ');
    row.erase(end == std::string::npos ? 0 : end + 1);
    std::fprintf(stderr, "kalvo: printing failed: %s\n", row.c_str());
    exitStatus = BATCH_EXIT_OUTPUT_FAILED;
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
static void writeTurningChart() {
    if (batchJob.animationPath.empty()) return;
    BatchView view = batchJob.views.empty() ? BatchView{0, 18, 0} : batchJob.views[0];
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
                          batchJob.animationPath, error)) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        pcExit(BATCH_EXIT_OUTPUT_FAILED);
    }
}

// The data file, opened and read as the file dialog does; a refusal is one line on standard
// error, with the name as the user gave it, and nothing waits for a key.
static void readBatchDataFile() {
    const char* name = batchJob.dataFile.c_str();
    DosReadFile file = dosOpenForReading(name);
    if (!file.found) {
        if (file.error == ENOENT)
            std::fprintf(stderr, "kalvo: data file '%s' not found\n", name);
        else
            std::fprintf(stderr, "kalvo: data file '%s': %s\n", name, file.reason.c_str());
        pcExit(DATA_FILE_EXIT_STATUS);
    }
    setCurrentFileName(name);
    DataFileRefusal refusal;
    if (loadDataFile(file, name, refusal) != DATA_FILE_ACCEPTED) {
        std::fprintf(stderr, "kalvo: data file '%s': %s\n", name, refusal.message);
        pcExit(DATA_FILE_EXIT_STATUS);
    }
}

void runBatchChart() {
    showStartupLines();
    initVideo();
    giveStartValues();
    // No setup file is read: the chart is drawn in mode 16 whatever it says, and the printer is
    // LPT1.
    setupStartValues();
    readBatchDataFile();
    drawFirstChart();

    size_t pictures = batchJob.views.empty() ? 1 : batchJob.views.size();
    for (size_t index = 0; index < pictures; index++) {
        if (!batchJob.views.empty()) turnTo(batchJob.views[index]);
        showCommandLine();
        if (!batchJob.picturePath.empty()) writePicture(index);
        writeVectorPictures(index);
        if (batchJob.print) printDrawing();
    }
    writeTurningChart();
    pcExit(exitStatus);
}
