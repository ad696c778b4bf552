// The batch chart: the chart of one data file drawn with the program's own chart phase, without
// menus, set-up or a person at the keyboard, and its pictures (and printouts) written as files. Its
// front-end never waits: the console goes to standard error and every key asked for is Escape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

// Exit status when a picture could not be written or the printer reported a failure; the
// program's own 0 and 55 (a refused data file) keep their meaning.
constexpr int BATCH_EXIT_OUTPUT_FAILED = 4;
// A batch run that keeps asking for keys (only a failure screen asks for one) is stopped after
// this many, with PC_EXIT_SCRIPT_DONE.
constexpr int BATCH_MAX_KEYS = 100;

// A view as the chart screen's commands set it: angles 0-90, perspective number 0-9.
struct BatchView {
    int16_t horizontal;
    int16_t vertical;
    int16_t perspective;
};

struct BatchJob {
    // The data file as the user named it, any directory; the DOS lookup without case applies.
    std::string dataFile;
    // The picture of the first drawing, or of the first view; see batchPicturePath for the others.
    // Empty: no PNG pictures.
    std::string picturePath;
    // The same pictures as vector drawings (.svg, .pdf), numbered alike; empty: none.
    std::string svgPath;
    std::string pdfPath;
    // The chart turning, as one animated PNG after the pictures; empty: none.
    std::string animationPath;
    // Empty: one picture of the first drawing. Else one picture per view, in order.
    std::vector<BatchView> views;
    // Prints every picture's drawing on LPT1 (the sink attached there) after writing it.
    bool print = false;
};

extern const PcFrontend batchFrontend;

// Parses "H,V,P" (each 1-3 digits, H and V at most 90, P at most 9). Returns false for anything
// else.
bool parseBatchView(const std::string& text, BatchView& view);
// The path of picture `index` (0 first): the path itself for 0, else "-N" (N = index + 1) put
// before a final `ending` (".png", ".svg", ".pdf") of any case, or appended when there is none:
// chart.png, chart-2.png ...
std::string batchPicturePath(const std::string& picturePath, size_t index,
                             const std::string& ending = ".png");
// The job the batch front-end runs; set before runBatchChart.
void batchSetJob(const BatchJob& job);
// Runs the job on the machine built by main() with batchFrontend: reads the data file (a missing,
// unreadable or refused file: one line on standard error, "kalvo: data file 'NAME'" with the name
// as given, then "not found", or ": " and the system's reason or the reader's message; status
// 55, and no key is asked for), draws the first drawing and, for each
// view, turns the chart to it as the rotate and perspective commands do, writing each picture as
// the chart screen shows it (with its command line). Ends with status 0, 55, or
// BATCH_EXIT_OUTPUT_FAILED; never returns.
[[noreturn]] void runBatchChart();
