// The screen renderer: fits the last projection into 640 by 335 pixels of the EGA page currentPage
// and draws the vertex list through the shared walk, every pixel through the BIOS write-pixel
// service.
#include "view/render.h"

#include <algorithm>

#include "pc/video.h"
#include "textscreen/screen.h"
#include "view/projection.h"

float screenOffsetX, screenOffsetY, screenScale;

void renderStartValues() {
    screenOffsetX = 0.0f;
    screenOffsetY = 0.0f;
    screenScale = 0.0f;
    walkerStartValues();
}

// The EGA's pixels are taller than wide: horizontal distances are stretched by this much.
static constexpr double ASPECT_STRETCH = 1.33;

static PixelMapping currentScreenMapping() {
    return PixelMapping{screenOffsetX, screenOffsetY, screenScale, ASPECT_STRETCH, false};
}

void setScreenMapping() {
    ProjectionRanges range;
    PixelMapping mapping = mappingFromBounds(projectionBounds, ASPECT_STRETCH, false, &range);
    screenOffsetX = mapping.offsetX;
    screenOffsetY = mapping.offsetY;
    // The drawing area is 639 by 334 pixel steps: whichever range fills its side first limits.
    if (range.x * ASPECT_STRETCH <= range.y * 639.0 / 334.0)
        screenScale = static_cast<float>(334.0 / range.y);
    else
        screenScale = static_cast<float>(639.0 / (range.x * ASPECT_STRETCH));
}

PixelPoint screenPoint(float projectedX, float projectedY) {
    return mapPoint(currentScreenMapping(), projectedX, projectedY);
}

// The EGA page as a pixel sink. The page is currentPage when the sink is made (nothing changes it
// while a drawing runs), so that it is not read again from the program's state at every pixel.
// Each span and each line is one run of the pixel service, whose state then stays in registers.
namespace {
struct ScreenSink;
void screenLine(ScreenSink sink, int x1, int y1, int x2, int y2, int16_t colour);

// One pixel of the drawing area; y counts up from the bottom of the area, and 335 to 349 would lie
// above the screen's top row, where the adapter drops them.
[[gnu::always_inline]] inline void plotOnPage(PcPixelRun& run, int x, int y, uint8_t value) {
    if (x < 0 || y < 0 || x > 639 || y > 334) return;
    run.write(static_cast<uint16_t>(x), static_cast<uint16_t>(334 - y), value);
}

struct ScreenSink {
    uint8_t page = static_cast<uint8_t>(currentPage);
    void plot(int x, int y, int16_t colour) {
        PcPixelRun run(page);
        plotOnPage(run, x, y, static_cast<uint8_t>(colour & 0xFF));
    }
    // The span's pixels are those of the line from xFrom to xTo, each painted once: they are
    // written left to right, the part off the drawing area left out.
    void fillSpan(int xFrom, int xTo, int y, int16_t colour) {
        if (y < 0 || y > 334) return;
        int from = std::max(std::min(xFrom, xTo), 0);
        int to = std::min(std::max(xFrom, xTo), 639);
        auto row = static_cast<uint16_t>(334 - y);
        auto value = static_cast<uint8_t>(colour & 0xFF);
        PcPixelRun run(page);
        for (int x = from; x <= to; ++x) run.write(static_cast<uint16_t>(x), row, value);
    }
    // A line in a procedure of its own: inlined into the walk, its stepping shares too few
    // registers with the walk's and goes through the stack at every pixel.
    void line(int x1, int y1, int x2, int y2, int16_t colour) {
        screenLine(*this, x1, y1, x2, y2, colour);
    }
    // The adapter's pixel write already lets the front-end poll.
    void stepDone() {}
};

[[gnu::noinline]] void screenLine(ScreenSink sink, int x1, int y1, int x2, int y2, int16_t colour) {
    const auto value = static_cast<uint8_t>(colour & 0xFF);
    PcPixelRun run(sink.page);
    stepLinePoints(x1, y1, x2, y2, [&run, value](int x, int y) { plotOnPage(run, x, y, value); });
}
} // namespace

void plotPixel(int16_t x, int16_t y, int16_t colour) {
    ScreenSink sink;
    sink.plot(x, y, colour);
}

void drawLine(PixelPoint p1, PixelPoint p2, int16_t colour) {
    ScreenSink sink;
    sinkLine(sink, p1.x, p1.y, p2.x, p2.y, colour);
}

void fillQuad(int16_t colour) {
    ScreenSink sink;
    sinkFace(sink, colour);
}

void drawVertexList() {
    setScreenMapping();
    ScreenSink sink;
    walkVertexList(currentScreenMapping(), sink);
}

void traceScreenDrawing(const ExactPainter& painter) {
    // Pixel row 334 - trunc(y) covers 334 - trunc(y) to 335 - trunc(y): 335 - y lies in it.
    struct FromTop {
        const ExactPainter& painter;
        static ExactPoint flip(ExactPoint p) { return ExactPoint{p.x, 335.0 - p.y}; }
        static void line(void* context, ExactPoint from, ExactPoint to, int16_t colour) {
            const ExactPainter& inner = static_cast<FromTop*>(context)->painter;
            inner.line(inner.context, flip(from), flip(to), colour);
        }
        static void face(void* context, const ExactPoint corners[4], int16_t colour) {
            const ExactPainter& inner = static_cast<FromTop*>(context)->painter;
            ExactPoint flipped[4];
            for (int c = 0; c < 4; ++c) flipped[c] = flip(corners[c]);
            inner.face(inner.context, flipped, colour);
        }
    };
    FromTop fromTop{painter};
    walkVertexListExact(currentScreenMapping(),
                        ExactPainter{&fromTop, FromTop::line, FromTop::face});
}
