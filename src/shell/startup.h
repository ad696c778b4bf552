// The program's spine: the start-up lines, the video start-up that picks an attribute set, every
// module's start values and the one reset, the set-up check, the main loop and the chart phase,
// and the normal way out of the text phase.
#pragma once

#include <cstdint>

#include "pc/machine.h"

// The program as it always ran, on the machine built by main(). Never returns.
[[noreturn]] void kalvoMain();
// The chart phase up to the first drawing, for the chart of the data file just read: the title
// screen while the chart is built and projected, then mode 16 and the drawing on page 0. Also the
// batch chart's way to its first picture.
void drawFirstChart();
// The calculation behind the title screen: the vertex list obtained (or failVertexListMemory), the
// chart of chartData built, the full-list screen with its wait for a key when the list filled,
// and the view turned to the start angles. The chart is then ready to be projected.
void buildFirstChart();
// The out-of-memory screen on a cleared screen, a wait for one key, then exit status 55.
[[noreturn]] void failVertexListMemory();
// The three start-up lines on page 0, characters only: blanks, "Please Wait...  ", blanks.
void showStartupLines();
// Shows page 0 and takes the current mode: 7 and 15 keep it with the reverse-video set, 3 keeps it
// with the colour set, any other mode is replaced by mode 2 with the colour set.
void initVideo();
// Gives every module of the program its start values: the text layer (page 0, the colour set,
// the set-up's EGA and LPT1, videoMode 0), the reader, the chart build, the view, the print path
// and the shell. Touches neither the screen nor the machine, so it comes before initVideo.
void giveStartValues();
// A fresh program on a fresh machine: pcReset(start), then giveStartValues. The one reset of the
// tests, the fuzz targets and the benchmarks.
void resetProgram(const PcStartState& start = PcStartState{});
