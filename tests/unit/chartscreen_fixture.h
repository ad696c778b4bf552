// A chart screen for the view tests, on the shared fresh program (support/fixture.h): mode 16, a
// small chart in the vertex list drawn on page 0, and a typist who notes the command row as it was
// seen at every wait for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/chartscreen.h"
#include "shell/rotate.h"
#include "support/fixture.h"
#include "support/typist.h"
#include "textscreen/hardware.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/redraw.h"
#include "view/render.h"

namespace chartscreen_test {

constexpr int16_t KEY_ESC = 27;

// What the person saw when the program asked for a key: the page on display and its row 24.
struct Look {
    int page;
    std::string row24;
};

using typing::script;
using typing::type;
using typing::typist;
inline std::vector<Look> looks;
// Set in death tests: each look is also written on standard error, so the parent can match it.
inline bool echoLooks = false;

// What the typist does at each wait: note the page on display and its row 24.
inline void noteLook() {
    int page = pcDisplayedPage();
    looks.push_back({page, rowText(page, COMMAND_ROW)});
    if (echoLooks) std::fprintf(stderr, "[%d:%s]", page, looks.back().row24.c_str());
    if (script.empty()) std::fprintf(stderr, "[keys used up]\n");
}

using PagePixels = std::vector<uint8_t>;

inline int paintedPixels(int page) {
    int painted = 0;
    for (int y = 0; y < 335; ++y)
        for (int x = 0; x < PC_PIXEL_WIDTH; ++x)
            painted += pcPixel(static_cast<uint8_t>(page), x, y) != 0;
    return painted;
}

inline void putVertex(int16_t i, int16_t code, float x, float y, float z, int16_t pen) {
    vertexList.code[i] = code;
    vertexList.x[i] = x;
    vertexList.y[i] = y;
    vertexList.z[i] = z;
    vertexList.pen[i] = pen;
}

// The pivot, a green face across the front, a yellow line going back in depth, the end marker;
// the view as a newly built chart has it, projected and drawn on page 0.
class ChartScreenTest : public ProgramTest {
  protected:
    void SetUp() override {
        start({16, 0});
        typing::onWait = noteLook;
        looks.clear();
        echoLooks = false;

        allocateVertexList();
        putVertex(0, CODE_PIVOT, 0, 0, 1000, PEN_UP);
        putVertex(1, CODE_FACE, -100, -50, 1000, PEN_UP);
        putVertex(2, CODE_FACE, 100, -50, 1000, 2);
        putVertex(3, CODE_FACE, 100, 50, 1000, 2);
        putVertex(4, CODE_FACE, -100, 50, 1000, 2);
        putVertex(5, CODE_LINE, -100, 50, 950, PEN_UP);
        putVertex(6, CODE_LINE, 100, 50, 1050, 14);
        putVertex(7, CODE_END, 0, 0, 0, PEN_UP);
        vertexList.count = 7;
        chartDepth = 100;
        vertexList.pivot[0] = 0;
        vertexList.pivot[1] = 0;
        vertexList.pivot[2] = 1000;
        setHorizontalAngle(static_cast<int16_t>(viewSettings.startHorizontalAngle));
        setVerticalAngle(static_cast<int16_t>(viewSettings.startVerticalAngle));
        projectVertexList();
        drawVertexList();
    }
};

} // namespace chartscreen_test
