// The vertex list as plain records, for the tests of the chart build and the lettering: what
// was stored from one index up to the end marker, comparable as a whole.
#pragma once

#include <cstdint>
#include <vector>

#include "model/vertexlist.h"

struct Vertex {
    float x, y, z;
    int16_t code, pen;
    bool operator==(const Vertex&) const = default;
};

// Vertices first .. count - 1 of the vertex list.
inline std::vector<Vertex> verticesFrom(int first) {
    std::vector<Vertex> list;
    for (int i = first; i < vertexList.count; ++i)
        list.push_back({vertexList.x[i], vertexList.y[i], vertexList.z[i], vertexList.code[i],
                        vertexList.pen[i]});
    return list;
}
