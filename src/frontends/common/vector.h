// Vector pictures of the chart screen's drawing: its lines and filled faces in the order they were
// drawn, in the EGA colours on black, as SVG or PDF pages of 640x480 units (the 640x350 page shown
// at the monitor's 4:3 shape). No raster image and no font; the same drawing gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The page of a vector picture, in units: the screen's columns across, its rows scaled by
// VECTOR_HEIGHT / 350 down.
constexpr int VECTOR_WIDTH = 640;
constexpr int VECTOR_HEIGHT = 480;

// One line (two points, both ends drawn) or one face (four corners, its inside filled), in the
// screen's pixel coordinates without rounding: x columns from the left, y rows down from the top
// of the 640x350 page.
struct VectorShape {
    bool face = false;
    uint8_t colour = 0; // EGA colour number 0-15
    double x[4] = {};
    double y[4] = {};
};

// A drawing, its shapes in painting order: later ones cover earlier ones.
struct VectorDrawing {
    std::vector<VectorShape> shapes;
};

// The drawing as an SVG document: a black ground, then each face filled and each line stroked 1
// unit wide with square ends (a line of no length is a 1-unit square, as a pixel is), consecutive
// lines of one colour in one path.
std::string svgOfDrawing(const VectorDrawing& drawing);
// The drawing as a one-page PDF of the same picture, its page 640 by 480 points, the page
// description compressed. Returns false with a reason when the compressor fails.
bool pdfOfDrawing(const VectorDrawing& drawing, std::string& pdf, std::string& error);
// Each written at path as writeNamedOutput writes a name the user gave (a file put there only
// once complete, a device or pipe written straight). False with a one-line
// reason (naming the path) when it cannot be written.
bool writeSvgFile(const VectorDrawing& drawing, const std::string& path, std::string& error);
bool writePdfFile(const VectorDrawing& drawing, const std::string& path, std::string& error);
