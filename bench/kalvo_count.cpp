// Runs one measured path of the program once, for an instruction count that does not drift with
// the machine's load: under valgrind --tool=callgrind --toggle-collect=kalvoMeasuredPath only the
// path itself is counted, not the set-up around it. Prints the units the path worked through.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/vertexlist.h"
#include "paths.h"
#include "print/printout.h"
#include "print/rasterize.h"
#include "view/projection.h"
#include "view/render.h"

namespace {

const char* const GRID14 = "GRID14.DAT";
int64_t pixelCount = 0;

void readBuild() {
    benchReadAndBuild(benchExamplePath(GRID14));
}
void project() {
    projectVertexList();
}
void projectBaseline() {
    benchProjectBaseline();
}
void draw() {
    drawVertexList();
}
void drawBaseline() {
    benchWritePixels(pixelCount);
}
void drawMemoryBaseline() {
    benchWritePixelMemory(pixelCount);
}
void redraw() {
    projectVertexList();
    drawVertexList();
}
void rasterize() {
    rasterizeForPrint();
}
void send() {
    sendBitmap();
}
void sendBaseline() {
    benchPrintCharBaseline();
}
void print() {
    printPage();
}

enum class Setup { NONE, GRID14_BUILT, GRID14_PROJECTED, FULL_LIST, PRINT_READY };

struct Path {
    const char* name;
    void (*run)();
    Setup setup;
    const char* unit;
};

const Path PATHS[] = {
    {"read-build", readBuild, Setup::NONE, "vertices"},
    {"project", project, Setup::FULL_LIST, "vertices"},
    {"project-baseline", projectBaseline, Setup::FULL_LIST, "vertices"},
    {"project-grid14", project, Setup::GRID14_BUILT, "vertices"},
    {"draw", draw, Setup::GRID14_PROJECTED, "pixels"},
    {"draw-baseline", drawBaseline, Setup::GRID14_PROJECTED, "pixels"},
    {"draw-memory-baseline", drawMemoryBaseline, Setup::GRID14_PROJECTED, "pixels"},
    {"redraw", redraw, Setup::GRID14_BUILT, "redraws"},
    {"rasterize", rasterize, Setup::PRINT_READY, "pages"},
    {"send", send, Setup::PRINT_READY, "bytes"},
    {"send-baseline", sendBaseline, Setup::PRINT_READY, "bytes"},
    {"print", print, Setup::PRINT_READY, "pages"},
};

} // namespace

// The one function callgrind counts; kept out of line so that its entry and exit are seen.
extern "C" __attribute__((noinline)) void kalvoMeasuredPath(void (*run)()) {
    run();
}

int main(int argc, char** argv) {
    const Path* path = nullptr;
    for (const Path& p : PATHS)
        if (argc == 2 && std::strcmp(argv[1], p.name) == 0) path = &p;
    if (path == nullptr) {
        std::fprintf(stderr, "usage: kalvo_count PATH, where PATH is one of:");
        for (const Path& p : PATHS) std::fprintf(stderr, " %s", p.name);
        std::fprintf(stderr, "\n");
        return 2;
    }

    benchStartMachine();
    if (path->setup == Setup::FULL_LIST) {
        benchBuildFullList();
        projectVertexList();
    } else if (path->setup != Setup::NONE) {
        benchReadAndBuild(benchExamplePath(GRID14));
        if (path->setup != Setup::GRID14_BUILT) projectVertexList();
        if (path->setup == Setup::GRID14_PROJECTED) {
            // Counting the pixels draws once, so the measured drawing is a redraw of the same
            // page, as every drawing but the first is.
            pixelCount = benchCountDrawnPixels();
        }
        if (path->setup == Setup::PRINT_READY) {
            benchPreparePrintBitmap();
            rasterizeForPrint();
        }
    }

    kalvoMeasuredPath(path->run);

    double units = 1;
    if (std::strcmp(path->unit, "vertices") == 0 && path->run != readBuild)
        units = benchProjectedVertices();
    else if (path->run == readBuild)
        units = vertexList.count;
    else if (std::strcmp(path->unit, "pixels") == 0)
        units = static_cast<double>(pixelCount);
    else if (std::strcmp(path->unit, "bytes") == 0)
        units = PRINT_STREAM_BYTES;
    std::printf("%s %.0f %s\n", path->name, units, path->unit);
    return 0;
}
