// The one-page PDF: catalog, page tree, the page, the picture as a one-bit image mask (FlateDecode
// with the PNG predictor: the bytes of the page's PNG image data), and the page's drawing: white
// paper, then the mask in black over the whole page. The vector pictures' PDF is built on the
// same page skeleton.
#include "frontends/common/pdf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc/savedfiles.h"

namespace {

// A length in points as PDF writes numbers: no exponent, no more decimals than needed.
std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string number = text;
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    return number;
}

// An object's body for onePageParts: its text, or, for a stream whose data is kept where it
// is, the text before the data, the data and the text after it.
struct PdfObject {
    std::string_view text;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    std::string_view after = {};
};

// A one-page PDF file as the text before the one block of data it holds (if any), the block and
// the text after it: the page's picture is written from where it is, never copied.
struct PdfParts {
    std::string head;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    std::string tail;
};

PdfParts onePageParts(const std::string& pageEntries, const std::vector<PdfObject>& objects) {
    PdfParts parts;
    std::string* text = &parts.head;
    size_t size = 0;
    auto add = [&](std::string_view more) {
        *text += more;
        size += more.size();
    };
    add("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::vector<size_t> offsets;
    auto object = [&](const PdfObject& body) {
        offsets.push_back(size);
        add(std::to_string(offsets.size()) + " 0 obj\n");
        add(body.text);
        if (body.data != nullptr) {
            parts.data = body.data;
            parts.dataSize = body.dataSize;
            size += body.dataSize;
            text = &parts.tail;
            add(body.after);
        }
        add("\nendobj\n");
    };
    object({"<< /Type /Catalog /Pages 2 0 R >>"});
    object({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"});
    object({"<< /Type /Page /Parent 2 0 R " + pageEntries + " >>"});
    for (const PdfObject& body : objects) object(body);

    size_t xref = size;
    add("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        add(entry);
    }
    add("trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    return parts;
}

} // namespace

std::string onePagePdf(const std::string& pageEntries, const std::vector<std::string>& objects) {
    std::vector<PdfObject> bodies;
    for (const std::string& body : objects) bodies.push_back({body});
    return onePageParts(pageEntries, bodies).head;
}

bool writeOneBitPdfPage(int fd, int width, int height, double widthPt, double heightPt,
                        const std::vector<uint8_t>& pngRows, std::string& error) {
    const std::vector<uint8_t>& image = pngRows;

    const std::string w = points(widthPt), h = points(heightPt);
    // Paper white over the whole page, then black through the picture's 0 bits as a stencil (an
    // image mask is drawn dot for dot by readers that would smooth a grey image).
    const std::string drawing =
        "1 g 0 0 " + w + " " + h + " re f 0 g q " + w + " 0 0 " + h + " 0 0 cm /Page Do Q\n";
    const std::string imageHead =
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
        std::to_string(height) +
        " /ImageMask true /BitsPerComponent 1 /Interpolate false /Filter /FlateDecode"
        " /DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 1 /Columns " +
        std::to_string(width) + " >> /Length " + std::to_string(image.size()) + " >>\nstream\n";
    const std::string contents =
        "<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing + "endstream";
    PdfParts file =
        onePageParts("/MediaBox [ 0 0 " + w + " " + h +
                         " ] /Resources << /XObject << /Page 4 0 R >> >> /Contents 5 0 R",
                     {{imageHead, image.data(), image.size(), "\nendstream"}, {contents}});
    if (!writeAllBytes(fd, file.head.data(), file.head.size()) ||
        !writeAllBytes(fd, file.data, file.dataSize) ||
        !writeAllBytes(fd, file.tail.data(), file.tail.size())) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
