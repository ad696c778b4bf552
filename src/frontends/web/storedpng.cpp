// The browser build's PNG and PDF writers. Both are byte-for-byte functions of the picture, so a
// printout gives the same files every time.
#include "frontends/web/storedpng.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

// Table-driven CRC-32 in the reflected form (polynomial 0xEDB88320, low bit first), as PNG chunks
// need it. The table is built on the first call and reused. The register starts at all ones and is
// inverted at the end, so zero bytes gives 0.
uint32_t crc32Of(const uint8_t* bytes, size_t length) {
    static uint32_t table[256];
    static bool filled = false;
    if (!filled) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            // Eight shifts, one per bit of the index, leave in c what that byte value contributes
            // to the remainder.
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        filled = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Appends one PNG chunk: data length, four-letter type, data, CRC. The length counts the data
// alone while the CRC covers type and data, so an empty chunk still takes 12 bytes.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian32(out, static_cast<uint32_t>(data.size()));
    // Kept as an index, not a pointer, because the inserts below may move the vector's storage.
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian32(out, crc32Of(out.data() + typeAt, out.size() - typeAt));
}

void append(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

std::vector<uint8_t> storedZlibStream(const std::vector<uint8_t>& bytes) {
    // A stored block holds at most 65535 bytes.
    constexpr size_t BLOCK_BYTES = 65535;
    std::vector<uint8_t> out{0x78, 0x01};
    // Each block costs 5 bytes beyond its data. The 16 covers the 2-byte header, the last block's
    // 5 and the 4-byte checksum.
    out.reserve(bytes.size() + bytes.size() / BLOCK_BYTES * 5 + 16);
    size_t at = 0;
    // The body runs once even for empty input, since the stream needs a block marked final: 01 00
    // 00 FF FF.
    do {
        size_t length = std::min(BLOCK_BYTES, bytes.size() - at);
        bool last = at + length == bytes.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        // The length is followed by its complement, both low byte first: a length of 5 gives 05 00
        // FA FF.
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + length);
        at += length;
    } while (at < bytes.size());
    // Adler-32 runs over the uncompressed bytes. b sums the successive values of a, so a must be
    // updated first. The single byte 97 gives a = 98 and b = 98, stored as 00 62 00 62.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian32(out, (b << 16) | a);
    return out;
}

std::vector<uint8_t> storedPng(int width, int height, int bitDepth, int dotsPerInch,
                               const std::vector<uint8_t>& packedRows) {
    PngFormat format;
    format.bitDepth = bitDepth;
    if (dotsPerInch > 0) {
        // pHYs counts pixels per metre (unit 1), rounded to nearest: 300 dots per inch becomes
        // 11811.
        format.physX = format.physY = static_cast<uint32_t>(dotsPerInch / 0.0254 + 0.5);
        format.physUnit = 1;
    }
    return storedPng(width, height, format, packedRows);
}

std::vector<uint8_t> storedPng(int width, int height, const PngFormat& format,
                               const std::vector<uint8_t>& packedRows) {
    // Rows are padded to whole bytes: 9 pixels at 1 bit take 2 bytes, 640 at 4 bits take 320.
    // packedRows must hold this many bytes for each of the height rows.
    size_t rowBytes = (static_cast<size_t>(width) * format.bitDepth + 7) / 8;
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian32(header, static_cast<uint32_t>(width));
    putBigEndian32(header, static_cast<uint32_t>(height));
    header.push_back(static_cast<uint8_t>(format.bitDepth));
    header.push_back(format.palette.empty() ? 0 : 3); // greyscale or palette
    header.insert(header.end(), {0, 0, 0});           // deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", header);
    if (!format.palette.empty()) {
        std::vector<uint8_t> palette;
        for (uint32_t rgb : format.palette)
            palette.insert(palette.end(),
                           {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb)});
        // PLTE and pHYs both have to come before the picture data in IDAT.
        putChunk(out, "PLTE", palette);
    }
    if (format.physX != 0 || format.physY != 0) {
        std::vector<uint8_t> phys;
        putBigEndian32(phys, format.physX);
        putBigEndian32(phys, format.physY);
        phys.push_back(format.physUnit);
        putChunk(out, "pHYs", phys);
    }
    // Each row behind its filter byte 0 (none).
    std::vector<uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; y++) {
        filtered.push_back(0);
        auto row = packedRows.begin() + static_cast<ptrdiff_t>(rowBytes * y);
        filtered.insert(filtered.end(), row, row + static_cast<ptrdiff_t>(rowBytes));
    }
    putChunk(out, "IDAT", storedZlibStream(filtered));
    putChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> oneBitPdf(int width, int height, double widthPt, double heightPt,
                               const std::vector<uint8_t>& packedRows) {
    std::vector<uint8_t> out;
    std::vector<size_t> offsets;
    char text[256];
    append(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Numbers each object by its place in offsets, so the order of the calls must match the fixed
    // references: 1 catalog, 2 pages, 3 page, 4 contents, 5 picture.
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        append(out, std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::snprintf(text, sizeof text,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.4f %.4f] /Resources << "
                  "/XObject << /Page 5 0 R >> >> /Contents 4 0 R >>",
                  widthPt, heightPt);
    object(text);
    // PDF draws an image into a unit square; the matrix stretches that square over the whole page.
    std::snprintf(text, sizeof text, "q %.4f 0 0 %.4f 0 0 cm /Page Do Q", widthPt, heightPt);
    std::string contents = text;
    // Length counts the drawing commands only, not the line break before endstream.
    object("<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents +
           "\nendstream");
    // Object 5 is written without the helper so that the picture bytes go straight into the
    // output. Its offset is still recorded first, which keeps the table in step.
    offsets.push_back(out.size());
    std::snprintf(text, sizeof text,
                  "5 0 obj\n<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace "
                  "/DeviceGray /BitsPerComponent 1 /Interpolate false /Length %zu >>\nstream\n",
                  width, height, packedRows.size());
    append(out, text);
    out.insert(out.end(), packedRows.begin(), packedRows.end());
    append(out, "\nendstream\nendobj\n");
    size_t xrefAt = out.size();
    // The count includes entry 0, the head of the free list, so five objects give 6 here and in
    // the trailer's Size.
    append(out, "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (size_t offset : offsets) {
        // A cross-reference entry must be exactly 20 bytes, so the zero padding and the space
        // before the line feed matter.
        std::snprintf(text, sizeof text, "%010zu 00000 n \n", offset);
        append(out, text);
    }
    append(out, "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
                    " /Root 1 0 R >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n");
    return out;
}
