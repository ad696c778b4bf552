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

// Start values: count 0, current point, pivot and colour 0, not full. Arrays already obtained are
// kept, zero-filled again; at program start there are none.
void vertexListStartValues();
// Obtains the seven zero-filled arrays of VERTEX_CAPACITY slots, all in one block; arrays obtained
// by an earlier call are kept as they are. Returns false when the block cannot be obtained (the
// caller tells the user and ends the program); the list is then not usable.
bool allocateVertexList();
// Vertex 0 (the pivot) and vertex 1 at (0, 0, 1000), count 2, the end marker at 2; the list is no
// longer full.
void startVertexList();
// The pen of the vertices stored from now on. Inline, as the writers call it for every stroke.
inline void setColor(int16_t color) {
    vertexList.currentColor = color;
}
// The current point, rounded to single precision; nothing is stored. Inline, as setColor.
inline void moveTo(double x, double y, double z) {
    vertexList.currentPoint[0] = static_cast<float>(x);
    vertexList.currentPoint[1] = static_cast<float>(y);
    vertexList.currentPoint[2] = static_cast<float>(z);
}
// Stores a vertex (a pen-up vertex first when the current point is not the last stored vertex).
// Returns the new count, or ADD_VERTEX_REFUSED when the list is full (count above
// VERTEX_ADD_LIMIT): nothing is stored, nothing changes, and the list counts as full until the
// next startVertexList. The writers go on all the same; their caller tells the user once.
int16_t addVertex(int16_t code, double x, double y, double z);
// Whether an addVertex has been refused since startVertexList.
bool vertexListFull();
