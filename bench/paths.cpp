// The measured paths' set-up and their baselines: the machine and the modules brought to the state
// the program is in on its chart screen, and the plain loops the program's own paths are
// compared with.
#include "paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "lettering/strokefont.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "pc/video.h"
#include "print/printout.h"
#include "print/rasterize.h"
#include "shell/mainmenu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/render.h"

// The reset comes first, because the printer port, the video mode and the page set below are laid
// over the start values it leaves. Port 0 is both the one chosen in the configuration and the one
// given the sink, so the two must change together.
void benchStartMachine() {
    resetProgram();
    hardwareConfig.printerPort = 0;
    std::string error;
    std::unique_ptr<PrinterSink> sink = pcMakePrinterSink("none", 0, error);
    if (sink == nullptr) {
        std::fprintf(stderr, "bench: no null printer sink: %s\n", error.c_str());
        std::exit(1);
    }
    pcAttachPrinter(0, std::move(sink));
    setVideoMode(16);
    currentPage = 0;
}

std::string benchExamplePath(const char* name) {
    return std::string(KALVO_SOURCE_DIR) + "/examples/" + name;
}

void benchReadAndBuild(const std::string& path) {
    // The reader upper-cases the name it is given in place.
    char name[512];
    // A path of more than 511 characters is cut here, still with its closing zero.
    std::snprintf(name, sizeof name, "%s", path.c_str());
    readDataFile(name);
    buildFirstChart();
}

void benchBuildFullList() {
    dataFileStartValues();
    std::strcpy(chartData.columnAxisTitle, "Regions");
    std::strcpy(chartData.rowAxisTitle, "Quarter 1986");
    chartData.rowCount = MAX_ROWS;
    chartData.columnCount = MAX_COLUMNS;
    for (int r = 0; r < MAX_ROWS; ++r) {
        std::snprintf(chartData.rowLabels[r], sizeof chartData.rowLabels[r], "Row %d", r + 1);
        // Whole numbers from 0 to 99, so no value leaves the 0 to 100 scale set below: row 2,
        // column 3 gets 14 + 33 = 47.
        for (int c = 0; c < MAX_COLUMNS; ++c)
            chartData.values[r][c] = static_cast<float>((r * 7 + c * 11) % 100);
    }
    for (int c = 0; c < MAX_COLUMNS; ++c)
        std::snprintf(chartData.columnLabels[c], sizeof chartData.columnLabels[c], "C%d", c);
    chartData.labelSide = SIDE_BOTH;
    std::strcpy(chartData.valuePrefix, "WWWWWWWWWWWWWWWWWWW");
    std::strcpy(chartData.scaleLine, ">0-100/1");
    std::strcpy(chartData.valueSuffix, "WWWWWWWWWWWWWWWWWWW");
    // Queued before the build, since the build runs to its end within one call and leaves no later
    // moment to push the key.
    pcPushKey(' ');
    buildFirstChart();
}

// Walks from vertex 1 to the end marker and leaves the marker out: a marker at index 5 gives 4,
// one at index 1 gives 0. The capacity is tested before the code is read, so a list without a
// marker ends at VERTEX_CAPACITY - 1.
int benchProjectedVertices() {
    int i = 1;
    while (i < VERTEX_CAPACITY && vertexList.code[i] != CODE_END) ++i;
    return i - 1;
}

void benchProjectBaseline() {
    // One past the last vertex, so 4 vertices give n = 5 and the loop runs from 1 to 4.
    const int n = benchProjectedVertices() + 1;
    const float* xs = vertexList.x;
    const float* ys = vertexList.y;
    const float* zs = vertexList.z;
    float* outX = vertexList.screenX;
    float* outY = vertexList.screenY;
    const double cx = vertexList.pivot[0];
    const double cy = vertexList.pivot[1];
    const double cz = vertexList.pivot[2];
    const double hs = viewSettings.horizontalSin;
    const double hc = viewSettings.horizontalCos;
    const double vs = viewSettings.verticalSin;
    const double vc = viewSettings.verticalCos;
    const double offset = viewSettings.perspectiveOffset;
    // The bounds start inside out so that the first vertex within this range replaces all four; an
    // empty list leaves them so.
    float minX = 29000.0f, maxX = -29000.0f, minY = 29000.0f, maxY = -29000.0f;
    for (int i = 1; i < n; ++i) {
        float dx = static_cast<float>(static_cast<double>(xs[i]) - cx);
        float dz = static_cast<float>(static_cast<double>(zs[i]) - cz);
        // First turn, in x and z about the pivot: with sine 1 and cosine 0, a point 1 to the right
        // of the pivot (dz 0) lands at x = cx, z = cz + 1.
        float x1 = static_cast<float>(dx * hc - dz * hs + cx);
        float z1 = static_cast<float>(dx * hs + dz * hc + cz);
        float dz1 = static_cast<float>(z1 - cz);
        float dy = static_cast<float>(static_cast<double>(ys[i]) - cy);
        // The second turn, in y and z, starts from the depth the first one gave, so the two can't
        // be swapped.
        float z2 = static_cast<float>(dz1 * vc - dy * vs + cz);
        float y2 = static_cast<float>(dz1 * vs + dy * vc + cy);
        double depth = static_cast<double>(z2) - offset;
        // Written as a negation so that a NaN takes the guard depth too, along with zero and
        // negative depths.
        if (!(depth > 0.0)) depth = EYE_PLANE_GUARD_DEPTH;
        float sx = static_cast<float>(static_cast<double>(x1) / depth);
        float sy = static_cast<float>(static_cast<double>(y2) / depth);
        outX[i] = sx;
        outY[i] = sy;
        if (sx > maxX) maxX = sx;
        if (sy > maxY) maxY = sy;
        if (sx < minX) minX = sx;
        if (sy < minY) minY = sy;
    }
    projectionBounds = ProjectionBounds{minX, maxX, minY, maxY};
}

// Needs a projected list and leaves the chart painted on the page. A pixel painted twice counts
// twice, so the result measures writes, not distinct dots.
int64_t benchCountDrawnPixels() {
    // Each pixel written into a page counts as one change of the adapter, and the drawing changes
    // nothing else.
    uint64_t before = pcVideoChanges();
    drawVertexList();
    return static_cast<int64_t>(pcVideoChanges() - before);
}

void benchWritePixels(int64_t count) {
    constexpr int64_t area = 640 * 335;
    for (int64_t k = 0; k < count; ++k) {
        // Pixel 640 starts row 1, and pixel 214,400 is back at the top left.
        int64_t at = k % area;
        biosWritePixel(0, static_cast<uint16_t>(at % 640), static_cast<uint16_t>(at / 640),
                       static_cast<uint8_t>(k & 15));
    }
}

uint8_t benchPixelMemory[640 * 350];

void benchWritePixelMemory(int64_t count) {
    constexpr int64_t area = 640 * 335;
    for (int64_t k = 0; k < count; ++k) {
        int64_t at = k % area;
        // The index comes to the value of at: 1285 is row 2, column 5, and 2 * 640 + 5 = 1285.
        benchPixelMemory[(at / 640) * 640 + at % 640] = static_cast<uint8_t>(k & 15);
    }
}

void benchPreparePrintBitmap() {
    // The flag is raised only once the memory is there, so later calls reuse the same image and
    // only clear it.
    if (printBitmapReady == 0) {
        printBitmap = static_cast<uint8_t*>(std::calloc(PRINT_BITMAP_BYTES, 1));
        if (printBitmap == nullptr) {
            std::fprintf(stderr, "bench: no memory for the page image\n");
            std::exit(1);
        }
        printBitmapReady = 1;
    }
    clearPrintBitmap();
}

void benchPrintCharBaseline() {
    // The byte values run from 0 to 255 and start over, so k = 256 sends 0 again.
    for (int k = 0; k < PRINT_STREAM_BYTES; ++k) biosPrintChar(0, static_cast<uint8_t>(k & 0xFF));
}
