// Text in the 3-D model: labels laid out from a point in one of four orientations, every glyph
// stroke emitted as line vertices, and the two axis titles fitted, centred and put on panels.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t LABEL_FLAT_X = 0;
constexpr int16_t LABEL_UPRIGHT_X = 1;
constexpr int16_t LABEL_FLAT_Z = 2;
constexpr int16_t LABEL_UPRIGHT_Z = 3;

extern float letterScale; // world units per grid unit, the float nearest 8/11
extern float titleBaseY;  // -15

// Start values: letterScale and titleBaseY.
void labelStartValues();
void drawLabel(const char* text, const float* position, int16_t orientation, int16_t spacing);
void drawGlyph(int16_t orientation);
// The two axis titles of chartData, fitted to a chart of the given extents along x and z (cut in
// place when too long), each centred on its side of the base on a panel.
void drawAxisTitles(float width, float depth);
// How many characters of an axis title of at most 49 characters a chart of the given extent
// keeps, as drawAxisTitles cuts it: the column axis title along the chart's depth, the row axis
// title along its width. The whole length when the title fits.
size_t columnAxisTitleKept(const char* title, float depth);
size_t rowAxisTitleKept(const char* title, float width);
