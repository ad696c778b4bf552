// The terminal front-end: the PC's text pages cell for cell in an 80x25 area of the terminal, and
// the chart screen as a picture of Unicode half blocks with its command line as real text beneath.
// It works over ssh and on machines without a display.
#pragma once

#include <cstdint>

#include "pc/machine.h"

extern const PcFrontend terminalFrontend;

// How the chart screen's picture fits a terminal of columns x lines: the picture's size in
// character columns and in half-block rows (two per line), and where it starts. One line is kept
// for the command line under it.
struct TerminalPictureLayout {
    int columns;
    int halfRows;
    int left;
    int top;
};
TerminalPictureLayout terminalPictureLayout(int columns, int lines);

// The colour a block of the 640x336 drawing area shows when it is squeezed into one half-block
// cell: the colour that covers most of the block, background (colour 0) only when nothing else is
// there, so that thin lines survive the reduction.
uint8_t terminalBlockColour(const uint8_t* pixels, int x0, int y0, int x1, int y1);
