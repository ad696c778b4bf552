// The program's one display list, filled like a plotter: every stored vertex is a stroke from the
// current point, and a pen-up vertex goes in by itself wherever a stroke does not begin at the last
// stored vertex. Coordinates arrive in double and are rounded to single precision on storing.
#include "model/vertexlist.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "datafile/datafile.h"
#include "pc/machine.h"
#include "shell/screen.h"

VertexList vertexList;

// Whether the full-list screen has been shown since the build began: it is shown once, at the
// first refused vertex, and the build then finishes with what was stored.
static bool fullListShown;

template <typename T> static void clearArray(T* array) {
    if (array != nullptr) std::memset(array, 0, sizeof(T) * VERTEX_CAPACITY);
}

void vertexListStartValues() {
    clearArray(vertexList.x);
    clearArray(vertexList.y);
    clearArray(vertexList.z);
    clearArray(vertexList.screenX);
    clearArray(vertexList.screenY);
    clearArray(vertexList.code);
    clearArray(vertexList.pen);
    vertexList.count = 0;
    for (int k = 0; k < 3; ++k) {
        vertexList.currentPoint[k] = 0.0f;
        vertexList.pivot[k] = 0.0f;
    }
    vertexList.currentColor = 0;
    fullListShown = false;
}

void failVertexListMemory() {
    clearScreen(7);
    showCentred(11, "ERROR:  Not Enough RAM Memory.");
    showCentred(17, "Press Any Key...");
    getKey();
    pcExit(DATA_FILE_EXIT_STATUS);
}

template <typename T> static bool obtainArray(T** array) {
    if (*array == nullptr) *array = static_cast<T*>(std::calloc(VERTEX_CAPACITY, sizeof(T)));
    return *array != nullptr;
}

void allocateVertexList() {
    bool obtained = obtainArray(&vertexList.x) && obtainArray(&vertexList.y) &&
                    obtainArray(&vertexList.z) && obtainArray(&vertexList.screenX) &&
                    obtainArray(&vertexList.screenY) && obtainArray(&vertexList.code) &&
                    obtainArray(&vertexList.pen);
    if (!obtained) failVertexListMemory();
}

void startVertexList() {
    for (int i = 0; i < 2; ++i) {
        vertexList.x[i] = 0.0f;
        vertexList.y[i] = 0.0f;
        vertexList.z[i] = 1000.0f;
    }
    vertexList.code[0] = CODE_PIVOT;
    vertexList.code[1] = CODE_LINE;
    vertexList.pivot[0] = vertexList.x[0];
    vertexList.pivot[1] = vertexList.y[0];
    vertexList.pivot[2] = vertexList.z[0];
    vertexList.count = 2;
    vertexList.code[2] = CODE_END;
    fullListShown = false;
}

void setColor(int16_t color) {
    vertexList.currentColor = color;
}

void moveTo(double x, double y, double z) {
    vertexList.currentPoint[0] = static_cast<float>(x);
    vertexList.currentPoint[1] = static_cast<float>(y);
    vertexList.currentPoint[2] = static_cast<float>(z);
}

static void showFullListScreen() {
    clearScreen(7);
    showCentred(11, "ERROR:  Not Enough Memory");
    showCentred(13, "Try Again with smaller input file");
    showCentred(18, "Press Any Key...");
    getKey();
}

int16_t addVertex(int16_t code, double x, double y, double z) {
    if (vertexList.count > VERTEX_ADD_LIMIT) {
        if (!fullListShown) {
            fullListShown = true;
            showFullListScreen();
        }
        return ADD_VERTEX_REFUSED;
    }
    assert(vertexList.count >= 1 && vertexList.x != nullptr);

    int i = vertexList.count;
    const float* point = vertexList.currentPoint;
    // Exact single-precision comparison (0.0 equals -0.0): a stroke that starts on the last stored
    // vertex continues the polyline without a pen-up vertex.
    if (vertexList.x[i - 1] != point[0] || vertexList.y[i - 1] != point[1] ||
        vertexList.z[i - 1] != point[2]) {
        vertexList.x[i] = point[0];
        vertexList.y[i] = point[1];
        vertexList.z[i] = point[2];
        vertexList.pen[i] = PEN_UP;
        ++i;
    }
    vertexList.x[i] = static_cast<float>(x);
    vertexList.y[i] = static_cast<float>(y);
    vertexList.z[i] = static_cast<float>(z);
    vertexList.pen[i] = vertexList.currentColor;
    // The code goes into the slot before as well, so the code at an index always names the
    // primitive that begins there (a pen-up vertex takes the code of the stroke it starts).
    vertexList.code[i - 1] = code;
    vertexList.code[i] = code;

    vertexList.count = static_cast<int16_t>(i + 1);
    vertexList.code[vertexList.count] = CODE_END;
    vertexList.pen[vertexList.count] = PEN_UP;
    moveTo(x, y, z);
    return vertexList.count;
}
