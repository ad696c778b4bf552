// The batch chart, the program's second entry beside main: the chart phase run straight from a
// data file to its pictures (and printouts), without menus, set-up or a person at the keyboard,
// on the machine main() built with the batch front-end.
#pragma once

#include "batch/batchjob.h"

// Exit status when a picture could not be written or the printer reported a failure; the
// program's own 0 and 55 (a refused data file) keep their meaning.
constexpr int BATCH_EXIT_OUTPUT_FAILED = 4;

// Runs the job: charts each of its data files in turn, in the order given, each with its own job
// (batchChartJob) on a machine and program as a run starts them. For each: reads the data file (a
// missing, unreadable or refused file: one line on standard error, "kalvo: data file 'NAME'" with
// the name as given, then "not found", or ": " and the system's reason or the reader's message;
// no key is asked for, and the next data file is charted), draws the first drawing and, for each
// view, turns the chart to it as the rotate and perspective commands do, writing each picture as
// the chart screen shows it (with its command line), and printing it when the job says so (a
// failed print: "kalvo: printing failed: " and the failure line's message, and the next picture
// is still drawn and printed). A picture that cannot be written is one line, and that chart's
// further outputs are not written. Ends with status BATCH_EXIT_OUTPUT_FAILED when any picture or
// printout failed, else 55 when any data file was refused, else 0; never returns.
[[noreturn]] void runBatchChart(const BatchJob& job);

// Turns the chart on display to view as the perspective and rotate commands do, with one redraw.
void turnBatchChart(const BatchView& view);
