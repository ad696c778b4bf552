// The vector picture writers: SVG text and a small PDF written by hand, both from one list of
// shapes, with numbers printed to a thousandth of a unit, so that a drawing always gives the same
// bytes (no dates, no counters, no names that change from run to run).
#include "frontends/common/vector.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>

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

// Consecutive lines of one colour: shapes[first] to shapes[end - 1].
size_t endOfLineRun(const VectorDrawing& drawing, size_t first) {
    size_t end = first + 1;
    while (end < drawing.shapes.size() && !drawing.shapes[end].face &&
           drawing.shapes[end].colour == drawing.shapes[first].colour)
        ++end;
    return end;
}

// A PDF colour operand: a channel 0-255 as its fraction to four places.
void putChannel(std::string& out, uint32_t channel) {
    putNumber(out, std::round(channel / 255.0 * 10000.0) / 10000.0);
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
    for (size_t i = 0; i < drawing.shapes.size();) {
        const VectorShape& shape = drawing.shapes[i];
        if (shape.face) {
            putPdfColour(out, shape.colour, "rg");
            for (int c = 0; c < 4; ++c) {
                putPoint(out, shape, c);
                out += c == 0 ? " m\n" : " l\n";
            }
            out += "h f\n";
            ++i;
            continue;
        }
        size_t end = endOfLineRun(drawing, i);
        putPdfColour(out, shape.colour, "RG");
        for (; i < end; ++i) {
            putPoint(out, drawing.shapes[i], 0);
            out += " m ";
            putPoint(out, drawing.shapes[i], 1);
            out += " l\n";
        }
        out += "S\n";
    }
    return out;
}

} // namespace

std::string svgOfDrawing(const VectorDrawing& drawing) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"640\" "
                      "height=\"480\" viewBox=\"0 0 640 480\">\n"
                      "<rect width=\"640\" height=\"480\" fill=\"#000000\"/>\n"
                      "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\">\n";
    for (size_t i = 0; i < drawing.shapes.size();) {
        const VectorShape& shape = drawing.shapes[i];
        if (shape.face) {
            out += "<path fill=\"" + svgColour(shape.colour) + "\" d=\"M";
            for (int c = 0; c < 4; ++c) {
                if (c > 0) out += 'L';
                putPoint(out, shape, c);
            }
            out += "Z\"/>\n";
            ++i;
            continue;
        }
        size_t end = endOfLineRun(drawing, i);
        out += "<path stroke=\"" + svgColour(shape.colour) + "\" d=\"";
        for (; i < end; ++i) {
            out += 'M';
            putPoint(out, drawing.shapes[i], 0);
            out += 'L';
            putPoint(out, drawing.shapes[i], 1);
        }
        out += "\"/>\n";
    }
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

    pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    size_t offsets[4];
    const std::string objects[3] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 640 480] /Resources << >> /Contents 4 0 R "
        ">>",
    };
    for (int i = 0; i < 3; ++i) {
        offsets[i] = pdf.size();
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    offsets[3] = pdf.size();
    pdf += "4 0 obj\n<< /Length " + std::to_string(packed.size()) +
           " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream\nendobj\n";
    size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return true;
}

bool writeSvgFile(const VectorDrawing& drawing, const std::string& path, std::string& error) {
    return writeFileReplacing(path, svgOfDrawing(drawing), error);
}

bool writePdfFile(const VectorDrawing& drawing, const std::string& path, std::string& error) {
    std::string pdf;
    if (!pdfOfDrawing(drawing, pdf, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return writeFileReplacing(path, pdf, error);
}
