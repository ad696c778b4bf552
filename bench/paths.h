// The measured paths of the program and their plain baselines, shared by the benchmarks and by the
// instruction-count driver: a machine in its start state with a null printer on LPT1, a chart
// read and built from a data file, and the same work done the plainest way for comparison.
#pragma once

#include <cstdint>
#include <string>

// The program on a fresh machine: every module's start values, mode 16 on page 0 with page 0
// current, LPT1 chosen in the set-up and attached to a sink that takes every byte and drops it.
void benchStartMachine();
// examples/<name> in the source tree.
std::string benchExamplePath(const char* name);
// Reads a data file and builds its chart (the list obtained on the first call), as the main menu
// and the chart phase do; the view is the start view, nothing projected yet.
void benchReadAndBuild(const std::string& path);
// Builds a 15-by-15 chart with a scale of 100 steps and the longest prefix and suffix, which
// fills the vertex list to its limit (the full-list screen's key is pushed first).
void benchBuildFullList();
// The vertices a projection of the current list visits (vertex 1 up to the end marker).
int benchProjectedVertices();

// The projection's arithmetic as one plain loop over the list's arrays, with the same double
// products rounded to float on storing and the same depth guard, the bounds kept in locals.
void benchProjectBaseline();

// Draws the projected list once and returns the pixels it painted into the page.
int64_t benchCountDrawnPixels();
// Writes count pixels into page 0 through biosWritePixel, row by row over the 640x335 drawing
// area (again from the top once it is full), the colour changing with each pixel.
void benchWritePixels(int64_t count);

// Writes count pixels the same way into a plain array of 640x350 bytes, one byte a pixel as the
// adapter keeps them: the memory traffic alone, without the write-pixel service.
extern uint8_t benchPixelMemory[640 * 350];
void benchWritePixelMemory(int64_t count);

// The page image obtained once (as the first print does) and cleared.
void benchPreparePrintBitmap();
// The printer stream's bytes (215,361) straight through biosPrintChar to LPT1's null sink.
void benchPrintCharBaseline();
