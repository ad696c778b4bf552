// The program's one display list, filled like a plotter: every stored vertex is a stroke from the
// current point, and a pen-up vertex goes in by itself wherever a stroke does not begin at the last
// stored vertex. Coordinates arrive in double and are rounded to single precision on storing.
#include "model/vertexlist.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

VertexList vertexList;

// Whether a vertex has been refused since the list was started: the build then finishes with what
// was stored, and the chart phase tells the user.
static bool listFull;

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
    listFull = false;
}

// The seven arrays lie back to back in one block, obtained whole: a chart fills most of the list,
// and on a system that can hand out the block with its pages already in place (and zero) one
// request costs less than the fault of every page as the build and the projection first touch it.
constexpr size_t FLOAT_ARRAY_BYTES = sizeof(float) * VERTEX_CAPACITY;
constexpr size_t SHORT_ARRAY_BYTES = sizeof(int16_t) * VERTEX_CAPACITY;
constexpr size_t BLOCK_BYTES = 5 * FLOAT_ARRAY_BYTES + 2 * SHORT_ARRAY_BYTES;

static void* obtainBlock() {
#if defined(MAP_POPULATE)
    void* block = mmap(nullptr, BLOCK_BYTES, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
#else
    return std::calloc(1, BLOCK_BYTES);
#endif
}

template <typename T> static void placeArray(T** array, char*& next, size_t bytes) {
    if (*array == nullptr) *array = reinterpret_cast<T*>(next);
    next += bytes;
}

bool allocateVertexList() {
    if (vertexList.x != nullptr && vertexList.y != nullptr && vertexList.z != nullptr &&
        vertexList.screenX != nullptr && vertexList.screenY != nullptr &&
        vertexList.code != nullptr && vertexList.pen != nullptr)
        return true;
    char* next = static_cast<char*>(obtainBlock());
    if (next == nullptr) return false;
    placeArray(&vertexList.x, next, FLOAT_ARRAY_BYTES);
    placeArray(&vertexList.y, next, FLOAT_ARRAY_BYTES);
    placeArray(&vertexList.z, next, FLOAT_ARRAY_BYTES);
    placeArray(&vertexList.screenX, next, FLOAT_ARRAY_BYTES);
    placeArray(&vertexList.screenY, next, FLOAT_ARRAY_BYTES);
    placeArray(&vertexList.code, next, SHORT_ARRAY_BYTES);
    placeArray(&vertexList.pen, next, SHORT_ARRAY_BYTES);
    return true;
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
    listFull = false;
}

int16_t addVertex(int16_t code, double x, double y, double z) {
    int i = vertexList.count;
    if (i > VERTEX_ADD_LIMIT) {
        listFull = true;
        return ADD_VERTEX_REFUSED;
    }
    assert(i >= 1 && vertexList.x != nullptr);

    // The arrays and the current point are held here: the compiler need not read them again
    // after each store into the list.
    float* xs = vertexList.x;
    float* ys = vertexList.y;
    float* zs = vertexList.z;
    int16_t* codes = vertexList.code;
    int16_t* pens = vertexList.pen;
    const float fromX = vertexList.currentPoint[0];
    const float fromY = vertexList.currentPoint[1];
    const float fromZ = vertexList.currentPoint[2];
    const int16_t pen = vertexList.currentColor;
    // Exact single-precision comparison (0.0 equals -0.0): a stroke that starts on the last stored
    // vertex continues the polyline without a pen-up vertex.
    if (xs[i - 1] != fromX || ys[i - 1] != fromY || zs[i - 1] != fromZ) {
        xs[i] = fromX;
        ys[i] = fromY;
        zs[i] = fromZ;
        pens[i] = PEN_UP;
        ++i;
    }
    const float toX = static_cast<float>(x);
    const float toY = static_cast<float>(y);
    const float toZ = static_cast<float>(z);
    xs[i] = toX;
    ys[i] = toY;
    zs[i] = toZ;
    pens[i] = pen;
    // The code goes into the slot before as well, so the code at an index always names the
    // primitive that begins there (a pen-up vertex takes the code of the stroke it starts).
    codes[i - 1] = code;
    codes[i] = code;
    codes[i + 1] = CODE_END;
    pens[i + 1] = PEN_UP;

    vertexList.count = static_cast<int16_t>(i + 1);
    vertexList.currentPoint[0] = toX;
    vertexList.currentPoint[1] = toY;
    vertexList.currentPoint[2] = toZ;
    return static_cast<int16_t>(i + 1);
}

bool vertexListFull() {
    return listFull;
}
