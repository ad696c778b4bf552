// The program's own PDF writer for a printed page: one page of the paper's size covered exactly
// by a one-bit picture of its dots, unsmoothed, so that it prints dot for dot at its true size.
// The bytes depend only on the picture (no dates, no names), so the same page gives the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fills row y of a one-bit picture: (width + 7) / 8 bytes, the first pixel in the high bit,
// 1 for paper white and 0 for black ink.
using PdfPackRow = void (*)(const void* context, int y, uint8_t* out);

// A one-page PDF file: the catalog (object 1), the page tree (2), the page (3: "<< /Type /Page
// /Parent 2 0 R " and pageEntries, such as its /MediaBox, /Resources and /Contents), then objects
// numbered from 4 on, each a body as it stands between "N 0 obj" and "endobj", and the
// cross-reference table with every object's byte offset, as readers expect it exactly.
std::string onePagePdf(const std::string& pageEntries, const std::vector<std::string>& objects);

// Writes into the open file fd a one-page PDF of widthPt x heightPt points (1/72 inch) showing
// the width x height one-bit picture over the whole page (compressed with zlib). Returns false
// with the system's reason when the file cannot be written.
bool writeOneBitPdfPage(int fd, int width, int height, double widthPt, double heightPt,
                        PdfPackRow packRow, const void* context, std::string& error);
