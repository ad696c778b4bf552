// The program's own PDF writer for a printed page: one page of the paper's size covered exactly
// by a one-bit picture of its dots, unsmoothed, so that it prints dot for dot at its true size.
// The bytes depend only on the picture (no dates, no names), so the same page gives the same file.
#pragma once

#include <cstdint>
#include <string>

// Fills row y of a one-bit picture: (width + 7) / 8 bytes, the first pixel in the high bit,
// 1 for paper white and 0 for black ink.
using PdfPackRow = void (*)(const void* context, int y, uint8_t* out);

// Writes into the open file fd a one-page PDF of widthPt x heightPt points (1/72 inch) showing
// the width x height one-bit picture over the whole page (compressed, see rowdeflate.h). Returns
// false with the system's reason when the file cannot be written.
bool writeOneBitPdfPage(int fd, int width, int height, double widthPt, double heightPt,
                        PdfPackRow packRow, const void* context, std::string& error);
