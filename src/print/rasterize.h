// The print page image: the current projection painted once more into a one-bit bitmap of 1728 by
// 960 pixels, with ink and paper by colour and a sparse stipple for colour-4 faces.
#pragma once

#include <cstdint>

#include "view/render.h"

constexpr int PRINT_ROWS = 960;
constexpr int PRINT_ROW_BYTES = 216;
constexpr int PRINT_BITMAP_BYTES = PRINT_ROWS * PRINT_ROW_BYTES; // 207,360

extern uint8_t* printBitmap; // PrintBitmap: row r begins at byte r * 216
extern int16_t printBitmapReady;
extern float printScale;

// Start values: printBitmapReady 0 (an obtained page image is kept).
void printStartValues();
void clearPrintBitmap();
void rasterizeForPrint();
int16_t printPlot(int16_t x, int16_t y, int16_t colour);
void printLine(PixelPoint p1, PixelPoint p2, int16_t colour);
void printFillQuad(int16_t colour);
void printStippleQuad();
void printStippleSpan(PixelPoint p1, PixelPoint p2);
