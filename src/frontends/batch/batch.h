// The batch front-end: no screen and no person at the keyboard. The console goes to standard
// error and every key asked for is Escape. Its job (the data file, the pictures, the views) is
// read from its switches as it opens and run by the batch chart entry (batch/batchchart.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

// A batch run that keeps asking for keys (only a failure screen asks for one) is stopped after
// this many, with PC_EXIT_SCRIPT_DONE.
constexpr int BATCH_MAX_KEYS = 100;

// The batch chart's lines of --help.
inline constexpr char BATCH_USAGE[] =
    "Batch charts (no screen, no keys, no kalvo.sys):\n"
    "  --render DATAFILE   draws the chart of DATAFILE as the program first shows it\n"
    "  --png OUT.png       the picture: the chart screen, 640x350 in EGA colours\n"
    "  --svg OUT.svg       the same drawing as vector lines and faces, 640x480 units,\n"
    "  --pdf OUT.pdf       without the command line (any mix of the three)\n"
    "  --view H,V,P        instead, the chart turned to horizontal angle H, vertical\n"
    "                      angle V (0 to 90) and perspective number P (0 to 9); each\n"
    "                      further --view writes OUT-2.png, OUT-3.png ...\n"
    "  --animate TURN.png  an animated PNG of the chart turning from 0 to 90 degrees\n"
    "                      and back, at the first view's vertical angle and\n"
    "                      perspective (default 18 and 0), looping\n"
    "  --print DIR         prints each picture's chart too, on the virtual printer,\n"
    "                      into DIR (made if missing): kalvo-print-NNN.png and .pdf\n"
    "                      pages, and the raw stream appended to kalvo-lpt1.prn\n";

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

// The batch front-end. Its open reads the job from its switches (batchReadSwitches), refuses
// outputs that are one file (batchOutputsDistinct, FAILED: the refusal is its whole message) and,
// for --print DIR, makes DIR (one level) when it does not exist and puts the virtual printer
// writing into it on LPT1, so installVirtualPrinter must have run.
extern const PcFrontend batchFrontend;

// Reads the batch front-end's own switches into job: --render DATAFILE, --png, --svg, --pdf and
// --animate with their files, --view H,V,P (each one more view, in order) and --print DIR (into
// printDirectory; empty without it). False with the one-line reason for a bad view or a job
// without an output.
bool batchReadSwitches(const PcSwitch* switches, size_t count, BatchJob& job,
                       std::string& printDirectory, std::string& error);
// The job the batch front-end opened with.
const BatchJob& batchJob();

// Parses "H,V,P" (each 1-3 digits, H and V at most 90, P at most 9). Returns false for anything
// else.
bool parseBatchView(const std::string& text, BatchView& view);
// Checks that no two of the job's outputs are one file and that none is its data file: every
// picture of every view (their -N names), the vector pictures, the animation and printDirectory
// (--print's folder, empty for none), compared as outputIdentity tells them (so a link, a "./" or
// the data file's other case does not hide it). False with one line naming both, as the user
// gave them, with the switch and view of each.
bool batchOutputsDistinct(const BatchJob& job, const std::string& printDirectory,
                          std::string& error);
// The path of picture `index` (0 first): the path itself for 0, else "-N" (N = index + 1) put
// before a final `ending` (".png", ".svg", ".pdf") of any case, or appended when there is none:
// chart.png, chart-2.png ...
std::string batchPicturePath(const std::string& picturePath, size_t index,
                             const std::string& ending = ".png");
