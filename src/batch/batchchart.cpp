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
#include "pc/files.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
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
void turnBatchChart(const BatchView& view) {
    setPerspectiveNumber(view.perspective);
    setHorizontalAngle(view.horizontal);
    setVerticalAngle(view.vertical);
    redrawChart();
    hasPreviousDrawing = 1;
}

// Writes one output's file; a failure is one line on standard error. Returns false for one.
static bool writeOutput(const BatchJob& job, const BatchOutput& output, const std::string& path) {
    std::string error;
    if (writeBatchOutput(output, job, path, error)) return true;
    std::fprintf(stderr, "kalvo: %s\n", error.c_str());
    return false;
}

// The data file, opened and read as the file dialog does; a refusal is one line on standard
// error, with the name as the user gave it, and nothing waits for a key. Returns false for one.
static bool readBatchDataFile(const std::string& dataFile) {
    const char* name = dataFile.c_str();
    DosReadFile file;
    if (!openBatchDataFile(name, file)) return false;
    setCurrentFileName(name);
    DataFileRefusal refusal;
    if (loadDataFile(file, name, refusal) == DATA_FILE_ACCEPTED) return true;
    std::fprintf(stderr, "kalvo: %s: %s\n", dataFileShown(name).c_str(), refusal.message);
    return false;
}

// Charts one data file's job on a machine as a run starts it: mode 3 on page 0, nothing in the
// keyboard's buffer, and every module of the program at its start values, so that no chart sees
// what the one before left. Returns 0, DATA_FILE_EXIT_STATUS or BATCH_EXIT_OUTPUT_FAILED; a
// failed output ends that chart's outputs there.
static int runOneChart(const BatchJob& job) {
    pcVideoReset(PcStartState{}.videoMode, PcStartState{}.displayedPage);
    pcKeyboardReset();
    batchCountKeysAnew();
    showStartupLines();
    // No setup file is read: the chart is drawn in mode 16 whatever it says, and the printer is
    // LPT1, as the start values have it.
    giveStartValues();
    initVideo();
    if (!readBatchDataFile(job.dataFile)) return DATA_FILE_EXIT_STATUS;
    drawFirstChart();

    int status = 0;
    size_t pictures = job.views.empty() ? 1 : job.views.size();
    for (size_t index = 0; index < pictures; index++) {
        if (!job.views.empty()) turnBatchChart(job.views[index]);
        showCommandLine();
        for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
            const BatchOutput& output = BATCH_OUTPUTS[row];
            if (output.everyView && !job.outputs[row].empty() &&
                !writeOutput(job, output, batchPicturePath(job.outputs[row], index, output.suffix)))
                return BATCH_EXIT_OUTPUT_FAILED;
        }
        if (job.print && !printDrawing()) status = BATCH_EXIT_OUTPUT_FAILED;
    }
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++)
        if (!BATCH_OUTPUTS[row].everyView && !job.outputs[row].empty() &&
            !writeOutput(job, BATCH_OUTPUTS[row], job.outputs[row]))
            return BATCH_EXIT_OUTPUT_FAILED;
    return status;
}

void runBatchChart(const BatchJob& job) {
    int status = 0;
    size_t dataFiles = job.dataFiles.empty() ? 1 : job.dataFiles.size();
    for (size_t index = 0; index < dataFiles; index++) {
        int chartStatus = runOneChart(batchChartJob(job, index));
        // A picture or printout not written outranks a refused data file: a file that cannot
        // be written may be so for every chart after it, and the data is not at fault.
        if (chartStatus == BATCH_EXIT_OUTPUT_FAILED ||
            (chartStatus == DATA_FILE_EXIT_STATUS && status == 0))
            status = chartStatus;
    }
    pcExit(status);
}
