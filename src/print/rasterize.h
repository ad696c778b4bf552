// The print page image: the current projection painted once more, by the walk the screen uses,
// into a one-bit bitmap of 1728 by 960 pixels, with ink and paper by colour and a sparse stipple
// for colour-4 faces.
#pragma once

#include <cstdint>

#include "view/walker.h"

constexpr int PRINT_ROWS = 960;
constexpr int PRINT_ROW_BYTES = 216;
constexpr int PRINT_BITMAP_BYTES = PRINT_ROWS * PRINT_ROW_BYTES; // 207,360

// PrintBitmap: row r begins at byte r * 216; the pixel (X, Y) is row 959 - Y, bit 1727 - X, bit 0
// of a row being the most significant bit of its first byte. A set bit is ink.
extern uint8_t* printBitmap;
// 1 once the page image has been obtained (it is then kept to the end of the run).
extern int16_t printBitmapReady;
// Bitmap pixels per projected unit along Y for the current print (along X: times 1727 / 959).
extern float printScale;

// Start values of the page image: none and printBitmapReady 0. At start-up there is none yet; as
// the reset of the tests it gives back an image obtained before.
void printStartValues();
// Sets every byte of printBitmap to 0.
void clearPrintBitmap();
// Paints the current projection of the whole vertex list into a blank printBitmap, fitted to
// projectionBounds so that the larger range spans its whole side, in list order as on the screen.
void rasterizeForPrint();
// Colours 0, 1, 4 and 12 clear the pixel's bit (paper), every other colour sets it (ink). Returns
// -2, painting nothing, outside 0..1727 by 0..959; otherwise 0.
int16_t printPlot(int16_t x, int16_t y, int16_t colour);
// The line from p1 to p2 inclusive with the screen's integer stepping.
void printLine(PixelPoint p1, PixelPoint p2, int16_t colour);
// Fills the inside of the face in quadCorners (outline, top and bottom rows untouched); colour 4
// is the stipple.
void printFillQuad(int16_t colour);
// Fills the face in quadCorners with the stipple: inside it, ink only at Y mod 6 = 0 with
// X mod 8 = 7 and at Y mod 6 = 3 with X mod 8 = 3 (for spans drawn left to right), paper elsewhere.
void printStippleQuad();
// One row of the stipple: the stepping of printLine, the start point not painted, every pass
// painting its point in ink or paper by the pattern of column p1.x + pass.
void printStippleSpan(PixelPoint p1, PixelPoint p2);
