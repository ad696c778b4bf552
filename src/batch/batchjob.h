// The batch job and the batch front-end that reads it: no screen and no person at the keyboard.
// The console goes to standard error and every key asked for is Escape. The job (the data file,
// the outputs, the views) is read from the front-end's switches as it opens and run by the batch
// chart (batch/batchchart.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/outputs.h"
#include "pc/machine.h"
#include "pc/video.h"

// A batch run that keeps asking for keys (only a failure screen asks for one) is stopped after
// this many, with PC_EXIT_SCRIPT_DONE.
constexpr int BATCH_MAX_KEYS = 100;

// A view as the chart screen's commands set it: angles 0-90, perspective number 0-9.
struct BatchView {
    int16_t horizontal;
    int16_t vertical;
    int16_t perspective;
};

// The mark in an output's name that stands for the data file's name (batchFileName).
constexpr const char* BATCH_NAME_MARK = "{name}";

struct BatchJob {
    // The data file as the user named it, any directory; the DOS lookup without case applies.
    // In a job of several data files, the first; "-" is standard input.
    std::string dataFile;
    // Every data file of the run, in the order given (dataFile first); each is charted with the
    // job batchChartJob makes for it.
    std::vector<std::string> dataFiles;
    // The file of each output, one for each row of BATCH_OUTPUTS in its order; empty: that output
    // is not written; "-": standard output. An output of every view names the picture of the
    // first drawing, or of the first view; see batchPicturePath for the others. BATCH_NAME_MARK
    // in a name is replaced by each data file's name (batchChartJob).
    std::vector<std::string> outputs = std::vector<std::string>(BATCH_OUTPUT_COUNT);
    // Empty: one picture of the first drawing. Else one picture per view, in order.
    std::vector<BatchView> views;
    // The size of the PNG pictures (--png, --animate), scaled from the screen's 640x350 by the
    // nearest pixel; --size WxH.
    int pictureWidth = PC_PIXEL_WIDTH;
    int pictureHeight = PC_PIXEL_HEIGHT;
    // Prints every picture's drawing on LPT1 (the sink attached there) after writing it.
    bool print = false;
};

// The batch chart's lines of --help: --render, each output's lines, --view and --print.
const char* batchUsage();

// The file the job writes for the output of that switch ("--png"); empty when none.
const std::string& batchOutputPath(const BatchJob& job, const std::string& switchName);

// The batch front-end. Its open reads the job from its switches (batchReadSwitches), refuses
// outputs that are one file (batchOutputsDistinct, FAILED: the refusal is its whole message),
// warns on standard error of each output's name that says another format (batchSuffixWarning)
// and, for --print DIR, makes DIR (one level) when it does not exist and puts the virtual printer
// writing into it on LPT1, so installVirtualPrinter must have run.
extern const PcFrontend batchFrontend;

// The name a data file gives its outputs: its last path part without its extension
// ("data/SALES.DAT" gives "SALES", "notes.v2.dat" "notes.v2", ".DAT" and "A." keep theirs).
std::string batchFileName(const std::string& dataFile);
// The job of the run's data file `index`: that file as its only one, BATCH_NAME_MARK in every
// output's name replaced by its batchFileName, the views and print as in job.
BatchJob batchChartJob(const BatchJob& job, size_t index);

// Starts the batch front-end's count of keys asked anew: each chart of a run may ask for
// BATCH_MAX_KEYS.
void batchCountKeysAnew();

// Reads the batch front-end's own switches into job: --render DATAFILE (each one more data file),
// each output's switch of BATCH_OUTPUTS with its file, --view H,V,P (each one more view, in order),
// --size WxH and --print DIR (into printDirectory; empty without it). False with the one-line
// reason for a bad view or size, a size without a PNG output, or a job without an output.
bool batchReadSwitches(const PcSwitch* switches, size_t count, BatchJob& job,
                       std::string& printDirectory, std::string& error);
// The job the batch front-end opened with.
const BatchJob& batchJob();

// The largest picture --size gives, across and down.
constexpr int BATCH_MAX_PICTURE_SIDE = 8192;
// Parses "WxH" (each 1 to BATCH_MAX_PICTURE_SIDE, digits only, x or X between). Returns false for
// anything else.
bool parseBatchSize(const std::string& text, int& width, int& height);
// Parses "H,V,P" (each 1-3 digits, H and V at most 90, P at most 9). Returns false for anything
// else.
bool parseBatchView(const std::string& text, BatchView& view);
// Checks that no two of the job's outputs are one file and that none is a data file: every
// output's file of every data file's job (batchChartJob), each of those of every view with its
// -N name, and printDirectory (--print's folder, empty for none), compared as outputIdentity
// tells them (so a link, a "./" or the data file's other case does not hide it). An output "-" is
// standard output, one with any name for what standard output is open on; it takes one file, so
// an output of every view may not be "-" with more than one view, nor any output with more than
// one data file. False with one line naming both, as the user gave them, with the switch, view
// and data file of each; or, for several data files and no output name holding BATCH_NAME_MARK,
// one line saying so.
bool batchOutputsDistinct(const BatchJob& job, const std::string& printDirectory,
                          std::string& error);
// The path of picture `index` (0 first): the path itself for 0, else "-N" (N = index + 1) put
// before a final `ending` (an output's suffix: ".png", ".svg" ...) of any case, or appended when
// there is none: chart.png, chart-2.png ...
std::string batchPicturePath(const std::string& picturePath, size_t index,
                             const std::string& ending = ".png");
