// Text in the 3-D model: a label is laid out glyph by glyph from a point in one of four
// orientations and every stroke goes into the vertex list as a line, so lettering turns, projects,
// draws and prints like the bars. The axis titles are fitted to the chart, centred on their sides
// and set on filled panels.
#include "lettering/labels.h"

#include "datafile/datafile.h"
#include "lettering/strokefont.h"
#include "model/vertexlist.h"

float letterScale;
float titleBaseY;

// The single-precision number nearest 8/11: the 11-unit cell of the font is 8 world units.
static const float LETTER_SCALE = static_cast<float>(8.0 / 11.0);
// The axis titles: a gap of 2.0 per character when measuring (not scaled), a margin of three
// gaps, the top of the panels, the baseline above the title base level, and the room left free
// along the chart's extent.
static constexpr double TITLE_GAP = 2.0;
static constexpr double TITLE_MARGIN = 3.0 * TITLE_GAP;
static constexpr double PANEL_TOP_Y = -3.0;
static constexpr double TITLE_BASELINE_RISE = 2.0;
static constexpr double TITLE_FIT_ROOM = 10.0;
static constexpr double BACK_PLANE_Z = 1000.0;

// The point at which the next glyph is placed, and the glyph found last.
static float labelOrigin[3];
static int16_t currentGlyph;

void labelStartValues() {
    letterScale = LETTER_SCALE;
    titleBaseY = -15.0f;
    for (float& coordinate : labelOrigin) coordinate = 0.0f;
    currentGlyph = GLYPH_NONE;
}

// The model point of the glyph point (gx, gy) at the label origin; false for an orientation
// outside the four.
static bool glyphPoint(int16_t orientation, int gx, int gy, float* point) {
    double s = letterScale;
    double x = labelOrigin[0], y = labelOrigin[1], z = labelOrigin[2];
    switch (orientation) {
    case LABEL_FLAT_X:
        x += gx * s;
        z += gy * s;
        break;
    case LABEL_UPRIGHT_X:
        x += gx * s;
        y += gy * s;
        break;
    case LABEL_FLAT_Z:
        // The constant is 11 scaled units, scaled once more: the baseline lies 11*s*s beyond the
        // origin in x, and the chart build's positions for this orientation count on it.
        x += (11.0 * s - gy) * s;
        z += gx * s;
        break;
    case LABEL_UPRIGHT_Z:
        y += gy * s;
        z += gx * s;
        break;
    default:
        return false;
    }
    point[0] = static_cast<float>(x);
    point[1] = static_cast<float>(y);
    point[2] = static_cast<float>(z);
    return true;
}

void drawGlyph(int16_t orientation) {
    int16_t strokeCount = 0;
    const uint16_t* strokes = glyphStrokes(currentGlyph, &strokeCount);
    for (int k = 0; k < strokeCount; ++k) {
        StrokePoint start, end;
        decodeStroke(strokes[k], &start, &end);
        float from[3], to[3];
        if (!glyphPoint(orientation, start.x, start.y, from)) return;
        glyphPoint(orientation, end.x, end.y, to);
        moveTo(from[0], from[1], from[2]);
        addVertex(CODE_LINE, to[0], to[1], to[2]);
    }
}

// Moves the origin along the reading direction; the origin is held in single precision, so each
// advance is rounded before the next character.
static void advanceOrigin(int axis, double amount) {
    labelOrigin[axis] = static_cast<float>(labelOrigin[axis] + amount);
}

void drawLabel(const char* text, const float* position, int16_t orientation, int16_t spacing) {
    double s = letterScale;
    for (int k = 0; k < 3; ++k) labelOrigin[k] = position[k];
    int length = 0;
    while (text[length] != '\0') ++length;

    if (orientation < LABEL_FLAT_Z) {
        for (int i = 0; i < length; ++i) {
            int16_t glyph = glyphIndex(text[i]);
            if (glyph == GLYPH_SPACE) {
                advanceOrigin(0, SPACE_ADVANCE * s);
            } else if (glyph != GLYPH_NONE) {
                currentGlyph = glyph;
                drawGlyph(orientation);
                advanceOrigin(0, (glyphWidth(glyph) + spacing) * s);
            }
        }
    } else {
        // Read backwards from the given z, so that the text reads in +z and ends there.
        for (int i = length - 1; i >= 0; --i) {
            int16_t glyph = glyphIndex(text[i]);
            if (glyph == GLYPH_SPACE) {
                advanceOrigin(2, -SPACE_ADVANCE * s);
            } else if (glyph != GLYPH_NONE) {
                advanceOrigin(2, -(glyphWidth(glyph) + spacing) * s);
                currentGlyph = glyph;
                drawGlyph(orientation);
            }
        }
    }
}

// What one character adds to a title's measure: the gap is not scaled.
static double measureOf(char character, bool* isGlyph) {
    int16_t glyph = glyphIndex(character);
    *isGlyph = glyph >= 0;
    // The titles are fitted at the lettering's own scale, which drawAxisTitles sets before it
    // measures: a fitting asked for apart from a build measures the same.
    if (glyph == GLYPH_SPACE) return TITLE_GAP + SPACE_ADVANCE * static_cast<double>(LETTER_SCALE);
    if (glyph == GLYPH_NONE) return 0.0;
    return glyphWidth(glyph) * static_cast<double>(LETTER_SCALE) + TITLE_GAP;
}

// Measures a title and fits it to the limit: the measure with its margin, or, when that is over
// the limit, the running width at the glyph where it first reached the limit, the title being cut
// right after that glyph. With lastGlyphOut the measure of a cut title leaves out the glyph kept
// last. The title is changed in place.
static float fitTitle(char* title, double limit, bool lastGlyphOut) {
    float m = 0.0f;
    bool isGlyph;
    for (int i = 0; title[i] != '\0'; ++i)
        m = static_cast<float>(m + measureOf(title[i], &isGlyph));
    m = static_cast<float>(m + TITLE_MARGIN);
    if (m <= limit) return m;

    float r = static_cast<float>(TITLE_MARGIN);
    for (int i = 0; title[i] != '\0'; ++i) {
        double amount = measureOf(title[i], &isGlyph);
        r = static_cast<float>(r + amount);
        // A title that reaches the limit exactly is cut as well: the characters after that glyph
        // would stand beyond the panel and the chart.
        if (isGlyph && r >= limit) {
            title[i + 1] = '\0';
            return lastGlyphOut ? static_cast<float>(r - amount) : r;
        }
    }
    return r;
}

// The limits that the titles are fitted to, and whether a cut title's measure leaves out its last
// glyph, for the column axis title (along the depth) and the row axis title (along the width).
static double columnTitleLimit(float depth) {
    return depth - TITLE_FIT_ROOM;
}
static double rowTitleLimit(float width) {
    return width - TITLE_FIT_ROOM;
}
static constexpr bool COLUMN_TITLE_LAST_GLYPH_OUT = false;
static constexpr bool ROW_TITLE_LAST_GLYPH_OUT = true;

// The length that fitTitle leaves of a copy of title.
static size_t keptLength(const char* title, double limit, bool lastGlyphOut) {
    char copy[sizeof chartData.columnAxisTitle];
    size_t length = 0;
    while (title[length] != '\0' && length < sizeof copy - 1) {
        copy[length] = title[length];
        ++length;
    }
    copy[length] = '\0';
    fitTitle(copy, limit, lastGlyphOut);
    length = 0;
    while (copy[length] != '\0') ++length;
    return length;
}

size_t columnAxisTitleKept(const char* title, float depth) {
    return keptLength(title, columnTitleLimit(depth), COLUMN_TITLE_LAST_GLYPH_OUT);
}

size_t rowAxisTitleKept(const char* title, float width) {
    return keptLength(title, rowTitleLimit(width), ROW_TITLE_LAST_GLYPH_OUT);
}

void drawAxisTitles(float width, float depth) {
    letterScale = LETTER_SCALE;
    double w = width, d = depth, base = titleBaseY;
    float position[3];

    // The column axis title runs along the depth, upright in the plane x = W.
    char* title = chartData.columnAxisTitle;
    float m = fitTitle(title, columnTitleLimit(depth), COLUMN_TITLE_LAST_GLYPH_OUT);
    float z0 = static_cast<float>((d - m) / 2.0 - d + BACK_PLANE_Z);
    float z1 = static_cast<float>(z0 + static_cast<double>(m));
    moveTo(w, base, z0);
    addVertex(CODE_PANEL, w, PANEL_TOP_Y, z0);
    addVertex(CODE_PANEL, w, PANEL_TOP_Y, z1);
    addVertex(CODE_PANEL, w, base, z1);
    position[0] = static_cast<float>(w);
    position[1] = static_cast<float>(base + TITLE_BASELINE_RISE);
    position[2] = static_cast<float>(z1 - TITLE_GAP);
    drawLabel(title, position, LABEL_UPRIGHT_Z, 2);

    // The row axis title runs along the width, upright in the front plane.
    title = chartData.rowAxisTitle;
    m = fitTitle(title, rowTitleLimit(width), ROW_TITLE_LAST_GLYPH_OUT);
    float x0 = static_cast<float>((w - m) / 2.0);
    float x1 = static_cast<float>(x0 + static_cast<double>(m));
    double front = BACK_PLANE_Z - d;
    moveTo(x0, base, front);
    addVertex(CODE_PANEL, x0, PANEL_TOP_Y, front);
    addVertex(CODE_PANEL, x1, PANEL_TOP_Y, front);
    addVertex(CODE_PANEL, x1, base, front);
    position[0] = static_cast<float>((5.0 * TITLE_GAP - m + w) / 2.0);
    position[1] = static_cast<float>(base + TITLE_BASELINE_RISE);
    position[2] = static_cast<float>(front);
    drawLabel(title, position, LABEL_UPRIGHT_X, 2);

    letterScale = LETTER_SCALE;
}
