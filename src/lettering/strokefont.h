// The built-in stroke font: 68 glyphs of 16-bit stroke words on a small integer grid, with their
// advance widths, and the mapping from characters to glyphs.
#pragma once

#include <cstdint>

constexpr int16_t GLYPH_COUNT = 68;
constexpr int16_t GLYPH_SPACE = -1; // a space: no glyph, advance 10 grid units
constexpr int16_t GLYPH_NONE = -2;  // no glyph and no advance: the character is skipped
constexpr int16_t SPACE_ADVANCE = 10;

struct StrokePoint {
    int16_t x, y;
};

// Start values: none to set; the font and the index of its records are constant tables.
void strokeFontStartValues();
// The glyph index 0-67 of a character, or GLYPH_SPACE or GLYPH_NONE.
int16_t glyphIndex(char character);
// The stroke words of a glyph record in drawing order (count excludes the record's own count
// word); an index outside 0-67 gives no strokes (nullptr, count 0).
const uint16_t* glyphStrokes(int16_t glyph, int16_t* strokeCount);
// The advance width in grid units; 0 for an index outside 0-67.
int16_t glyphWidth(int16_t glyph);
// A y code of 0 to 13 is that value; 14 and 15 stand for -2 and -1 (descenders and the
// underscore). An x never goes below 0.
inline int16_t strokeYFromCode(int code) {
    if (code == 14) return -2;
    if (code == 15) return -1;
    return static_cast<int16_t>(code);
}
// Decodes a stroke word into its start and end points. Inline, as the lettering decodes every
// stroke of every label.
inline void decodeStroke(uint16_t word, StrokePoint* start, StrokePoint* end) {
    start->x = static_cast<int16_t>(word >> 12);
    start->y = strokeYFromCode((word >> 8) & 15);
    end->x = static_cast<int16_t>((word >> 4) & 15);
    end->y = strokeYFromCode(word & 15);
}
