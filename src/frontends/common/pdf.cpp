// The one-page PDF: catalog, page tree, the page, the picture as a one-bit image mask (FlateDecode
// with the PNG predictor: the bytes of the page's PNG image data), and the page's drawing: white
// paper, then the mask in black over the whole page. The vector pictures' PDF is built on the
// same page skeleton.
#include "frontends/common/pdf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

} // namespace

std::string onePagePdf(const std::string& pageEntries, const std::vector<std::string>& objects) {
    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(file.size());
        file += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R " + pageEntries + " >>");
    for (const std::string& body : objects) object(body);

    size_t xref = file.size();
    file += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        file += entry;
    }
    file += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
            " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

bool writeOneBitPdfPage(int fd, int width, int height, double widthPt, double heightPt,
                        const std::vector<uint8_t>& pngRows, std::string& error) {
    const std::vector<uint8_t>& image = pngRows;

    const std::string w = points(widthPt), h = points(heightPt);
    // Paper white over the whole page, then black through the picture's 0 bits as a stencil (an
    // image mask is drawn dot for dot by readers that would smooth a grey image).
    const std::string drawing =
        "1 g 0 0 " + w + " " + h + " re f 0 g q " + w + " 0 0 " + h + " 0 0 cm /Page Do Q\n";
    const std::string file = onePagePdf(
        "/MediaBox [ 0 0 " + w + " " + h +
            " ] /Resources << /XObject << /Page 4 0 R >> >> /Contents 5 0 R",
        {"<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
             std::to_string(height) +
             " /ImageMask true /BitsPerComponent 1 /Interpolate false /Filter /FlateDecode"
             " /DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 1 /Columns " +
             std::to_string(width) + " >> /Length " + std::to_string(image.size()) +
             " >>\nstream\n" + std::string(image.begin(), image.end()) + "\nendstream",
         "<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing + "endstream"});
    if (!writeAllBytes(fd, file.data(), file.size())) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
