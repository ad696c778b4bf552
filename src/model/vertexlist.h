// The program's one display list: seven parallel arrays of 3-D vertices with their primitive
// codes and pens, written like a plotter (a current point and a current colour) and read by the
// projection, the screen renderer and the print rasteriser.
#pragma once

#include <cstdint>

constexpr int16_t VERTEX_CAPACITY = 7500;
constexpr int16_t VERTEX_ADD_LIMIT = 7496;
constexpr int16_t ADD_VERTEX_REFUSED = 907;

constexpr int16_t CODE_PIVOT = 0;
constexpr int16_t CODE_LINE = 1;
constexpr int16_t CODE_FACE = 4;
constexpr int16_t CODE_PANEL = 12;
constexpr int16_t CODE_END = 99;
constexpr int16_t PEN_UP = static_cast<int16_t>(0xFF00);

struct VertexList {
    float* x;
    float* y;
    float* z;
    float* screenX;
    float* screenY;
    int16_t* code;
    int16_t* pen;
    int16_t count;
    float currentPoint[3];
    int16_t currentColor;
    float pivot[3];
};

extern VertexList vertexList;

// Start values: count 0, current point, pivot and colour 0, the full-list screen armed. Arrays
// already obtained are kept, zero-filled again; at program start there are none.
void vertexListStartValues();
// Obtains the seven zero-filled arrays of VERTEX_CAPACITY slots; arrays obtained by an earlier
// call are kept as they are. When one cannot be obtained: failVertexListMemory.
void allocateVertexList();
// The out-of-memory screen on a cleared screen, a wait for one key, then exit status 55.
[[noreturn]] void failVertexListMemory();
// Vertex 0 (the pivot) and vertex 1 at (0, 0, 1000), count 2, the end marker at 2; the full-list
// screen is armed again for the build that follows.
void startVertexList();
void setColor(int16_t color);
void moveTo(double x, double y, double z);
// Stores a vertex (a pen-up vertex first when the current point is not the last stored vertex).
// Returns the new count, or ADD_VERTEX_REFUSED when the list is full (count above
// VERTEX_ADD_LIMIT): nothing changes, and the first refusal since startVertexList shows the
// full-list screen and waits for a key; later ones of the same build are silent.
int16_t addVertex(int16_t code, double x, double y, double z);
