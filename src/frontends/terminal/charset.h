// What the terminal shows for a code page 437 byte where its locale cannot show Unicode: a
// character of the terminal's line-drawing set for boxes, lines, arrows and blocks, and the
// nearest ASCII character for the rest.
#pragma once

#include <cstdint>

// lineDrawing: ch is the key of the line-drawing character in the terminal's alternate character
// set (the VT100 letters ncurses' ACS map is indexed by: 'q' a horizontal line, 'l' the upper left
// corner, '0' a solid block); else ch is a printable ASCII character.
struct TerminalGlyph {
    bool lineDrawing;
    char ch;
};
TerminalGlyph terminalNarrowGlyph(uint8_t cp437);
