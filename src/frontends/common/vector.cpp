// The vector picture writers: SVG text and a small PDF written by hand, both from one list of
// shapes, with numbers printed to a thousandth of a unit, so that a drawing always gives the same
// bytes (no dates, no counters, no names that change from run to run).
#include "frontends/common/vector.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>

#include "frontends/common/pdf.h"
#include "frontends/common/screenshot.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

namespace {

// The screen's rows to the vector page's units down.
constexpr double ROW_UNITS = static_cast<double>(VECTOR_HEIGHT) / PC_PIXEL_HEIGHT;

// A number to a thousandth, without trailing zeros and never "-0".
void putNumber(std::string& out, double value) {
    double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded == 0.0) rounded = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", rounded);
    std::string number = text;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    out += number;
}

// A point of a shape on the vector page.
void putPoint(std::string& out, const VectorShape& shape, int corner) {
    putNumber(out, shape.x[corner]);
    out += ' ';
    putNumber(out, shape.y[corner] * ROW_UNITS);
}

uint32_t rgbOf(uint8_t colour) {
    return egaPalette[colour & 0x0F];
}

std::string svgColour(uint8_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgbOf(colour)));
    return text;
}

// The drawing in the pieces both formats write, in painting order: each face alone, and each run
// of consecutive lines of one colour (first to end - 1) as one path.
template <typename Face, typename Lines>
void forEachPiece(const VectorDrawing& drawing, Face face, Lines lines) {
    const std::vector<VectorShape>& shapes = drawing.shapes;
    for (size_t first = 0; first < shapes.size();) {
        size_t end = first + 1;
        if (shapes[first].face) {
            face(shapes[first]);
        } else {
            while (end < shapes.size() && !shapes[end].face &&
                   shapes[end].colour == shapes[first].colour)
                ++end;
            lines(shapes.data() + first, shapes.data() + end);
        }
        first = end;
    }
}

// A PDF colour operand: a channel 0-255 as its fraction to a thousandth, which is near enough to
// give each of the 256 levels back.
void putChannel(std::string& out, uint32_t channel) {
    putNumber(out, channel / 255.0);
}

void putPdfColour(std::string& out, uint8_t colour, const char* op) {
    uint32_t rgb = rgbOf(colour);
    putChannel(out, (rgb >> 16) & 0xFF);
    out += ' ';
    putChannel(out, (rgb >> 8) & 0xFF);
    out += ' ';
    putChannel(out, rgb & 0xFF);
    out += ' ';
    out += op;
    out += '\n';
}

// The page description: the page turned so that y runs down from the top as on the screen, a
// black ground, then the shapes.
std::string pdfContent(const VectorDrawing& drawing) {
    std::string out = "1 0 0 -1 0 480 cm\n0 0 0 rg\n0 0 640 480 re f\n1 w 2 J 0 j\n";
    auto face = [&](const VectorShape& shape) {
        putPdfColour(out, shape.colour, "rg");
        for (int c = 0; c < 4; ++c) {
            putPoint(out, shape, c);
            out += c == 0 ? " m\n" : " l\n";
        }
        out += "h f\n";
    };
    auto lines = [&](const VectorShape* first, const VectorShape* end) {
        putPdfColour(out, first->colour, "RG");
        for (const VectorShape* line = first; line < end; ++line) {
            putPoint(out, *line, 0);
            out += " m ";
            putPoint(out, *line, 1);
            out += " l\n";
        }
        out += "S\n";
    };
    forEachPiece(drawing, face, lines);
    return out;
}

} // namespace

std::string svgOfDrawing(const VectorDrawing& drawing) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"640\" "
                      "height=\"480\" viewBox=\"0 0 640 480\">\n"
                      "<rect width=\"640\" height=\"480\" fill=\"#000000\"/>\n"
                      "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\">\n";
    auto face = [&](const VectorShape& shape) {
        out += "<path fill=\"" + svgColour(shape.colour) + "\" d=\"M";
        for (int c = 0; c < 4; ++c) {
            if (c > 0) out += 'L';
            putPoint(out, shape, c);
        }
        out += "Z\"/>\n";
    };
    auto lines = [&](const VectorShape* first, const VectorShape* end) {
        out += "<path stroke=\"" + svgColour(first->colour) + "\" d=\"";
        for (const VectorShape* line = first; line < end; ++line) {
            out += 'M';
            putPoint(out, *line, 0);
            out += 'L';
            putPoint(out, *line, 1);
        }
        out += "\"/>\n";
    };
    forEachPiece(drawing, face, lines);
    out += "</g>\n</svg>\n";
    return out;
}

bool pdfOfDrawing(const VectorDrawing& drawing, std::string& pdf, std::string& error) {
    std::string content = pdfContent(drawing);
    uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) != Z_OK) {
        error = "the compressor failed";
        return false;
    }
    packed.resize(packedSize);

    pdf = onePagePdf("/MediaBox [0 0 640 480] /Resources << >> /Contents 4 0 R",
                     {"<< /Length " + std::to_string(packed.size()) +
                      " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream"});
    return true;
}

bool writeSvgFile(const VectorDrawing& drawing, const std::string& path, std::string& error) {
    return writeNamedOutput(path, svgOfDrawing(drawing), error);
}

bool writePdfFile(const VectorDrawing& drawing, const std::string& path, std::string& error) {
    std::string pdf;
    if (!pdfOfDrawing(drawing, pdf, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return writeNamedOutput(path, pdf, error);
}
