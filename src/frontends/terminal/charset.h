// What the terminal shows for what it cannot show as it is: for a code page 437 byte where its
// locale cannot show Unicode, a character of its line-drawing set or the nearest ASCII one; for
// the chart's EGA colours where it has fewer than sixteen colours or none, bold or a character.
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

// What a terminal can show of colour: none, the eight or sixteen named colours, the 256 of the
// xterm palette, or any colour (the terminal's RGB capability).
enum class TerminalColours { NONE, EIGHT, SIXTEEN, PALETTE_256, DIRECT };
// What the chart's cells are drawn with. boldIsBright: bold text shows in the bright half of the
// palette (taken where an eight-colour terminal has bold, as xterm, the Linux console and screen
// show it). unicode: the locale is UTF-8; else only ASCII is used.
struct TerminalKind {
    TerminalColours colours;
    bool boldIsBright;
    bool unicode;
};

// How one cell of the chart looks: a character in a foreground on a background colour, in bold
// or not. The colours are EGA colour numbers (0-7 where the terminal has eight colours), -1 for
// the terminal's own where it has none.
struct TerminalCellLook {
    char32_t character;
    int8_t foreground;
    int8_t background;
    bool bold;
    bool operator==(const TerminalCellLook&) const = default;
};

// Whether a cell of the chart shows two colours, its upper and its lower half (an upper half block
// in one colour on the other): with Unicode, where the terminal has sixteen colours or more, or
// eight and bold for the bright ones. Elsewhere a cell shows one colour.
bool terminalCellHalves(const TerminalKind& kind);
// The look of a cell whose upper half is EGA colour `upper` and lower half `lower`. Where cells
// show one colour (terminalCellHalves false) the cell shows `upper`, and `lower` is not looked
// at. Two cells whose colours differ never look alike: with eight colours a bright colour is the
// bold of its dark one (as the foreground, the half block turned over where the lower half is
// the bright one), or a shade character where bold is not bright; without colour each colour is a
// character of its own, the chart's in shades (blue, red, light red, grey from light to full).
TerminalCellLook terminalCellLook(const TerminalKind& kind, uint8_t upper, uint8_t lower);
