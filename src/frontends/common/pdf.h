// The program's own PDF writer for a printed page: one page of the paper's size covered exactly
// by a one-bit picture of its dots, unsmoothed, so that it prints dot for dot at its true size.
// The bytes depend only on the picture (no dates, no names), so the same page gives the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A one-page PDF file: the catalog (object 1), the page tree (2), the page (3: "<< /Type /Page
// /Parent 2 0 R " and pageEntries, such as its /MediaBox, /Resources and /Contents), then objects
// numbered from 4 on, each a body as it stands between "N 0 obj" and "endobj", and the
// cross-reference table with every object's byte offset, as readers expect it exactly.
std::string onePagePdf(const std::string& pageEntries, const std::vector<std::string>& objects);

// Writes into the open file fd a one-page PDF of widthPt x heightPt points (1/72 inch) showing
// the width x height one-bit picture over the whole page, its 0 bits black ink and its 1 bits
// white paper. pngRows is the picture's data as a one-bit greyscale PNG's IDAT holds it
// (compressPngRows in png.h): the image reads those very bytes, through the PNG predictor. Returns
// false with the system's reason when the file cannot be written.
bool writeOneBitPdfPage(int fd, int width, int height, double widthPt, double heightPt,
                        const std::vector<uint8_t>& pngRows, std::string& error);
