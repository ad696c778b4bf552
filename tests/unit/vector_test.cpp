// The vector pictures: the trace of the chart screen's drawing against the screen's own walk (the
// same lines and faces in the same order, at the points the walk rounds to its pixels), and the
// SVG and PDF writers on a small drawing: painting order, lines of one colour in one path, the
// rows scaled to the 480-unit page, numbers to a thousandth, a PDF whose table points at its
// objects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontends/common/vector.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "support/fixture.h"
#include "support/png_reader.h"
#include "support/samples.h"
#include "view/projection.h"
#include "view/render.h"
#include "view/walker.h"

namespace {

// A shape of the pixel walk: its points as the screen's pixels (x from the left, y rows down).
struct PixelShape {
    bool face;
    int16_t colour;
    std::vector<PixelPoint> points;
};

std::vector<PixelShape> screenWalk() {
    struct Recorder {
        std::vector<PixelShape> shapes;
        static PixelPoint pixel(int i) {
            PixelPoint p = screenPoint(vertexList.screenX[i], vertexList.screenY[i]);
            return PixelPoint{p.x, static_cast<int16_t>(334 - p.y)};
        }
        void line(int from, int to, int16_t colour) {
            shapes.push_back({false, colour, {pixel(from), pixel(to)}});
        }
        void face(int first, int16_t colour) {
            PixelShape shape{true, colour, {}};
            for (int c = 0; c < 4; ++c) shape.points.push_back(pixel(first + c));
            shapes.push_back(shape);
        }
        void stepDone() {}
    } recorder;
    visitVertexList(recorder);
    return recorder.shapes;
}

VectorDrawing traced() {
    VectorDrawing drawing;
    auto line = [](void* context, ExactPoint from, ExactPoint to, int16_t colour) {
        VectorShape shape;
        shape.colour = static_cast<uint8_t>(colour);
        shape.x[0] = from.x, shape.y[0] = from.y, shape.x[1] = to.x, shape.y[1] = to.y;
        static_cast<VectorDrawing*>(context)->shapes.push_back(shape);
    };
    auto face = [](void* context, const ExactPoint corners[4], int16_t colour) {
        VectorShape shape;
        shape.face = true;
        shape.colour = static_cast<uint8_t>(colour);
        for (int c = 0; c < 4; ++c) shape.x[c] = corners[c].x, shape.y[c] = corners[c].y;
        static_cast<VectorDrawing*>(context)->shapes.push_back(shape);
    };
    traceScreenDrawing(ExactPainter{&drawing, line, face});
    return drawing;
}

class VectorTraceTest : public ProgramTest {
  protected:
    void SetUp() override {
        start({16, 0});
        ASSERT_TRUE(allocateVertexList());
    }
};

// Every point of the trace is the one the screen's walk truncates to its pixel, and most have a
// fraction across and down: the trace is the walk before rounding, in the walk's order.
TEST_F(VectorTraceTest, TraceIsTheScreenWalkBeforeRounding) {
    struct View {
        int16_t horizontal, vertical, perspective;
    };
    for (View view : {View{30, 18, 0}, View{64, 40, 9}, View{0, 90, 3}}) {
        fillChartTable(3, 4, ">0-40/10", "$", "K");
        ASSERT_EQ(buildChart(), 0);
        setHorizontalAngle(view.horizontal);
        setVerticalAngle(view.vertical);
        setPerspectiveNumber(view.perspective);
        projectVertexList();
        drawVertexList();
        std::vector<PixelShape> pixels = screenWalk();
        VectorDrawing drawing = traced();
        const std::string what = std::to_string(view.horizontal) + "," +
                                 std::to_string(view.vertical) + "," +
                                 std::to_string(view.perspective);
        ASSERT_GT(pixels.size(), 50u) << what;
        ASSERT_EQ(drawing.shapes.size(), pixels.size()) << what;
        int faces = 0, points = 0, fractional = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const VectorShape& shape = drawing.shapes[i];
            ASSERT_EQ(shape.face, pixels[i].face) << what << " shape " << i;
            ASSERT_EQ(shape.colour, pixels[i].colour) << what << " shape " << i;
            faces += shape.face;
            for (size_t c = 0; c < pixels[i].points.size(); ++c) {
                PixelPoint pixel = pixels[i].points[c];
                // The walk truncates toward zero, its y counting up from row 334's bottom edge.
                double up = 335.0 - shape.y[c];
                ASSERT_EQ(std::trunc(shape.x[c]), pixel.x) << what << " shape " << i;
                ASSERT_EQ(334 - std::trunc(up), pixel.y) << what << " shape " << i;
                ++points;
                fractional += shape.x[c] != std::trunc(shape.x[c]) && up != std::trunc(up);
            }
        }
        EXPECT_GT(faces, 10) << what;
        EXPECT_GT(fractional, points * 9 / 10) << what;
    }
}

// A face, two lines of one colour, a line of another, a face, a line: the writers keep that
// order, join the two lines of one colour, and scale only the rows (175 rows: 240 units).
VectorDrawing smallDrawing() {
    VectorDrawing drawing;
    auto add = [&](bool face, uint8_t colour, std::vector<double> xy) {
        VectorShape shape;
        shape.face = face;
        shape.colour = colour;
        for (size_t c = 0; c < xy.size() / 2; ++c)
            shape.x[c] = xy[2 * c], shape.y[c] = xy[2 * c + 1];
        drawing.shapes.push_back(shape);
    };
    add(true, 4, {10, 0, 20.5, 0, 20.5, 175, 10, 175});
    add(false, 15, {0.12351, 350, 639.9996, 350});
    add(false, 15, {-0.0004, 35, 1, 35});
    add(false, 14, {5, 5, 5, 5});
    add(true, 12, {1, 1, 2, 1, 2, 2, 1, 2});
    add(false, 15, {3, 3, 4, 4});
    return drawing;
}

TEST(VectorWriterTest, SvgPaintsInOrderAndJoinsLinesOfOneColour) {
    EXPECT_EQ(svgOfDrawing(smallDrawing()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"640\" "
              "height=\"480\" viewBox=\"0 0 640 480\">\n"
              "<rect width=\"640\" height=\"480\" fill=\"#000000\"/>\n"
              "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\">\n"
              "<path fill=\"#AA0000\" d=\"M10 0L20.5 0L20.5 240L10 240Z\"/>\n"
              "<path stroke=\"#FFFFFF\" d=\"M0.124 480L640 480M0 48L1 48\"/>\n"
              "<path stroke=\"#FFFF55\" d=\"M5 6.857L5 6.857\"/>\n"
              "<path fill=\"#FF5555\" d=\"M1 1.371L2 1.371L2 2.743L1 2.743Z\"/>\n"
              "<path stroke=\"#FFFFFF\" d=\"M3 4.114L4 5.486\"/>\n"
              "</g>\n</svg>\n");
}

// The PDF of the same drawing: its page description, once inflated, in the same order and
// numbers, with the page turned so that y runs down; every object where the table says.
TEST(VectorWriterTest, PdfDescribesTheSamePageAndItsTableIsExact) {
    std::string pdf, error;
    ASSERT_TRUE(pdfOfDrawing(smallDrawing(), pdf, error)) << error;
    size_t streamAt = pdf.find("stream\n") + 7;
    size_t streamEnd = pdf.find("\nendstream", streamAt);
    ASSERT_NE(streamEnd, std::string::npos);
    std::string content;
    ASSERT_TRUE(inflateAll(pdf.substr(streamAt, streamEnd - streamAt), content));
    EXPECT_EQ(content, "1 0 0 -1 0 480 cm\n0 0 0 rg\n0 0 640 480 re f\n1 w 2 J 0 j\n"
                       "0.667 0 0 rg\n10 0 m\n20.5 0 l\n20.5 240 l\n10 240 l\nh f\n"
                       "1 1 1 RG\n0.124 480 m 640 480 l\n0 48 m 1 48 l\nS\n"
                       "1 1 0.333 RG\n5 6.857 m 5 6.857 l\nS\n"
                       "1 0.333 0.333 rg\n1 1.371 m\n2 1.371 l\n2 2.743 l\n1 2.743 l\nh f\n"
                       "1 1 1 RG\n3 4.114 m 4 5.486 l\nS\n");
    EXPECT_NE(pdf.find("/MediaBox [0 0 640 480]"), std::string::npos);

    size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    EXPECT_EQ(pdf.compare(xref, 9, "xref\n0 5\n"), 0);
    for (int object = 1; object <= 4; ++object) {
        size_t offset = std::stoul(pdf.substr(xref + 9 + 20 * object, 10));
        std::string head = std::to_string(object) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << object;
    }
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

} // namespace
