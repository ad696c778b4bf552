// The chart build: ChartData becomes the 3-D bar chart in the vertex list. A back wall, a left
// wall and a floor on a base slab, grid lines at the scale steps with their numbers, separators
// and labels for the rows (along x) and the columns (along z), the axis titles on their panels,
// and one box per value; then everything is shifted so that the chart's centre lies on the pivot.
#include "model/chart.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "model/vertexlist.h"

float chartWidth;
float chartDepth;
float chartHeight;
int16_t scaleSteps;
float baseBottomY;

static constexpr double BACK_Z = 1000.0;
static constexpr int16_t CELL_UNITS = static_cast<int16_t>(CELL_SIZE);
static constexpr double LABEL_GAP = 3.0;
static constexpr int16_t MAX_SCALE_STEPS = 15;
static constexpr double MIN_CHART_HEIGHT = 100.0;
static constexpr double HEIGHT_PER_STEP = 16.0;
// A bar's right edge lies this far into its cell, and a scale label this far below its height.
static constexpr double BAR_RIGHT_IN_CELL = 19.0;
static constexpr double BAR_FRONT_IN_CELL = 6.0;
static constexpr double SCALE_LABEL_DROP = 4.0;
// The grid never draws more lines than a readable scale has steps; a finer step would only fill
// the vertex list (and a step too small to change the value would never end the loop).
static constexpr int MAX_GRID_LINES = 1000;

static constexpr int16_t COLOR_FRAME = 7;
static constexpr int16_t COLOR_BAR_LIGHT = 12;
static constexpr int16_t COLOR_BAR_FRONT = 4;

// Bar positions, [column][row]: x is the right edge of the bar, z its front face. An x or z of
// -90 or less marks the end of the used part; every row and column of the data has an entry, so
// a chart of 15 rows or 15 columns shows them all and the loops end at the table's edge.
struct BarPosition {
    float x, z;
};
static constexpr float NO_POSITION = -99.0f;
static constexpr float END_OF_POSITIONS = -90.0f;
static BarPosition barPositions[MAX_COLUMNS][MAX_ROWS];

// The counts of the data, kept within the table.
static int16_t rowsShown;
static int16_t columnsShown;
// Whether the scale has a step and a range to divide by; without them there is no grid and the
// bars stay flat, rather than dividing by zero.
static bool scaleUsable;

// Scale labels are composed here: a prefix and a suffix of up to 19 characters each and a number
// of up to 64 digits all fit, so a label is never cut.
static constexpr int SCALE_LABEL_SIZE = 128;
static constexpr int NUMBER_TEXT_SIZE = 64;
static char scaleLabel[SCALE_LABEL_SIZE];

struct Point {
    double x, y, z;
};

void chartStartValues() {
    chartWidth = 0.0f;
    chartDepth = 0.0f;
    chartHeight = 0.0f;
    scaleSteps = 0;
    baseBottomY = -18.0f;
    rowsShown = 0;
    columnsShown = 0;
    scaleUsable = false;
}

static void polyline(std::initializer_list<Point> points) {
    const Point* point = points.begin();
    moveTo(point->x, point->y, point->z);
    for (++point; point != points.end(); ++point)
        addVertex(CODE_LINE, point->x, point->y, point->z);
}

static void face(const Point& a, const Point& b, const Point& c, const Point& d) {
    moveTo(a.x, a.y, a.z);
    addVertex(CODE_FACE, b.x, b.y, b.z);
    addVertex(CODE_FACE, c.x, c.y, c.z);
    addVertex(CODE_FACE, d.x, d.y, d.z);
}

static void label(const char* text, double x, double y, double z, int16_t orientation) {
    float position[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    drawLabel(text, position, orientation, 2);
}

static int16_t countWithinTable(int16_t count, int16_t capacity) {
    if (count < 0) return 0;
    return count > capacity ? capacity : count;
}

// The powers of ten that the scale's decimals give, each exact in double.
static constexpr double DECIMAL_FACTORS[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The decimal digits of a whole number that is not negative, as "%.0f" writes them: below 2^53
// from the integer it is exactly, beyond that by the library. Returns their count.
static int wholeNumberDigits(double whole, char* digits) {
    constexpr double EXACT_INTEGERS_END = 9007199254740992.0;
    if (whole < EXACT_INTEGERS_END) {
        uint64_t rest = static_cast<uint64_t>(whole);
        char reversed[20];
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        for (int k = 0; k < count; ++k) digits[k] = reversed[count - 1 - k];
        digits[count] = '\0';
        return count;
    }
    int length = std::snprintf(digits, NUMBER_TEXT_SIZE, "%.0f", whole);
    return length < 0 || length >= NUMBER_TEXT_SIZE ? NUMBER_TEXT_SIZE - 1 : length;
}

// The number of a scale value: rounded half away from zero to the scale's decimals, fixed point
// without sign; the whole part is left out when it is 0 (0.5 with 1 decimal is ".5").
static void scaleNumberText(double value, int16_t decimals, char* text) {
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    double rounded = std::round(std::fabs(value) * DECIMAL_FACTORS[decimals]);
    char digits[NUMBER_TEXT_SIZE];
    int length = wholeNumberDigits(rounded, digits);
    // Leading zeros so that the decimals have their digits (5 with 2 decimals is "05").
    char padded[NUMBER_TEXT_SIZE + 10];
    int zeros = decimals > length ? decimals - length : 0;
    std::memset(padded, '0', zeros);
    std::memcpy(padded + zeros, digits, length);
    length += zeros;
    padded[length] = '\0';

    int wholeLength = length - decimals;
    bool wholeIsZero = wholeLength == 1 && padded[0] == '0';
    int out = 0;
    if (!wholeIsZero) {
        std::memcpy(text, padded, wholeLength);
        out = wholeLength;
    }
    if (decimals > 0) {
        text[out++] = '.';
        std::memcpy(text + out, padded + wholeLength, decimals);
        out += decimals;
    }
    text[out] = '\0';
}

// prefix + " " + number + " " + suffix, without the blanks that an empty prefix or suffix would
// leave at the ends.
static void composeScaleLabel(const char* number) {
    std::snprintf(scaleLabel, sizeof scaleLabel, "%s %s %s", chartData.valuePrefix, number,
                  chartData.valueSuffix);
    trimSpaces(scaleLabel);
}

// The composed label at one height: on the right side first, standing on the back plane, then on
// the left side, standing before the front plane.
static void drawScaleLabels(double labelY) {
    int16_t side = chartData.labelSide;
    if (side == SIDE_RIGHT || side == SIDE_BOTH)
        label(scaleLabel, chartWidth + LABEL_GAP, labelY, BACK_Z, LABEL_UPRIGHT_X);
    if (side == SIDE_LEFT || side == SIDE_BOTH)
        label(scaleLabel, 0.0, labelY, BACK_Z - chartDepth - LABEL_GAP, LABEL_UPRIGHT_Z);
}

// Grid lines at every step above the scale's minimum and more than a tenth of a step below its
// maximum, at the heights where bars of the same value end. The scale runs from its minimum at
// the floor to its maximum at the top of the walls.
static void buildGrid() {
    if (!scaleUsable) return;
    double step = chartData.scaleStep;
    double range = static_cast<double>(chartData.scaleMax) - chartData.scaleMin;
    double w = chartWidth, front = BACK_Z - chartDepth;
    float spacing = static_cast<float>(step / range * chartHeight);
    float value = static_cast<float>(chartData.scaleMin + step);
    float y = spacing;
    double stop = chartData.scaleMax - step / 10.0;
    char number[NUMBER_TEXT_SIZE + 12];
    for (int lines = 0; value < stop && lines < MAX_GRID_LINES; ++lines) {
        polyline({{0.0, y, front}, {0.0, y, BACK_Z}, {w, y, BACK_Z}});
        scaleNumberText(value, chartData.scaleDecimals, number);
        composeScaleLabel(number);
        drawScaleLabels(y - SCALE_LABEL_DROP);
        value = static_cast<float>(value + step);
        y = static_cast<float>(y + static_cast<double>(spacing));
    }
}

float chartExtentOf(int16_t count, int16_t capacity) {
    // The sizes come from 16-bit products of the counts.
    return static_cast<int16_t>(CELL_UNITS * countWithinTable(count, capacity));
}

void buildFrameAndScale() {
    parseScaleLine();
    rowsShown = countWithinTable(chartData.rowCount, MAX_ROWS);
    columnsShown = countWithinTable(chartData.columnCount, MAX_COLUMNS);

    double minimum = chartData.scaleMin, maximum = chartData.scaleMax;
    double step = chartData.scaleStep;
    scaleUsable = std::isfinite(minimum) && std::isfinite(maximum) && std::isfinite(step) &&
                  step > 0.0 && maximum > minimum;
    scaleSteps = 0;
    if (scaleUsable) {
        double steps = (maximum - minimum) / step + 0.5;
        scaleSteps = steps >= MAX_SCALE_STEPS ? MAX_SCALE_STEPS : static_cast<int16_t>(steps);
    }
    chartWidth = chartExtentOf(chartData.rowCount, MAX_ROWS);
    chartDepth = chartExtentOf(chartData.columnCount, MAX_COLUMNS);
    double stepsHeight = HEIGHT_PER_STEP * scaleSteps;
    chartHeight =
        static_cast<float>(stepsHeight > MIN_CHART_HEIGHT ? stepsHeight : MIN_CHART_HEIGHT);

    double w = chartWidth, h = chartHeight, front = BACK_Z - chartDepth, base = baseBottomY;
    startVertexList();
    setColor(COLOR_FRAME);
    // The back wall, then the left wall; the first point is vertex 1, so no pen-up is stored.
    polyline({{0, 0, BACK_Z},
              {0, h, BACK_Z},
              {w, h, BACK_Z},
              {w, 0, BACK_Z},
              {0, 0, BACK_Z},
              {0, 0, front},
              {0, h, front},
              {0, h, BACK_Z}});
    // The right and front edges of the floor and the base slab.
    polyline({{w, 0, BACK_Z},
              {w, 0, front},
              {0, 0, front},
              {0, base, front},
              {w, base, front},
              {w, base, BACK_Z},
              {w, 0, BACK_Z}});
    polyline({{w, 0, front}, {w, base, front}});

    layoutFloor();
    buildGrid();

    // The floor and the top of the walls carry the scale's ends as written in the scale line.
    composeScaleLabel(chartData.scaleMinText);
    drawScaleLabels(-SCALE_LABEL_DROP);
    composeScaleLabel(chartData.scaleMaxText);
    drawScaleLabels(h - SCALE_LABEL_DROP);

    drawAxisTitles(chartWidth, chartDepth);
}

void layoutFloor() {
    for (auto& column : barPositions) {
        for (BarPosition& position : column) position = {NO_POSITION, NO_POSITION};
    }
    double w = chartWidth, d = chartDepth, base = baseBottomY, front = BACK_Z - d;
    int16_t columns = columnsShown, rows = rowsShown;

    // Column separators run across the floor and down the right face of the base; each column's
    // label lies flat to the right of its band.
    for (int j = 1; j < columns; ++j) {
        float zj = static_cast<float>(BACK_Z - j * d / columns);
        for (int k = 0; k < MAX_ROWS; ++k)
            barPositions[j - 1][k].z = static_cast<float>(zj + BAR_FRONT_IN_CELL);
        polyline({{0, 0, zj}, {w, 0, zj}, {w, base, zj}});
        label(chartData.columnLabels[j - 1], w + LABEL_GAP, base, zj + 8.5, LABEL_FLAT_X);
    }
    if (columns >= 1) {
        for (int k = 0; k < MAX_ROWS; ++k)
            barPositions[columns - 1][k].z = static_cast<float>(BACK_Z + BAR_FRONT_IN_CELL - d);
        label(chartData.columnLabels[columns - 1], w + LABEL_GAP, base, BACK_Z + 8.5 - d,
              LABEL_FLAT_X);
    }

    // Row separators run across the floor and down the front face of the base; each row's label
    // lies flat before the front, reading in depth.
    if (rows >= 1) {
        for (int k = 0; k < MAX_COLUMNS; ++k)
            barPositions[k][0].x = static_cast<float>(BAR_RIGHT_IN_CELL);
    }
    for (int i = 1; i < rows; ++i) {
        float xi = static_cast<float>(i * w / rows);
        for (int k = 0; k < MAX_COLUMNS; ++k)
            barPositions[k][i].x = static_cast<float>(xi + BAR_RIGHT_IN_CELL);
        polyline({{xi, 0, BACK_Z}, {xi, 0, front}, {xi, base, front}});
        label(chartData.rowLabels[i - 1], xi - 14.5, base, front - LABEL_GAP, LABEL_FLAT_Z);
    }
    if (rows >= 1)
        label(chartData.rowLabels[rows - 1], w - 14.5, base, front - LABEL_GAP, LABEL_FLAT_Z);
}

// The height of a value's bar: the scale's minimum at the floor and its maximum at the top of the
// walls; a value below the minimum lies flat on the floor.
static float barHeight(float value) {
    if (!scaleUsable) return 0.0f;
    double range = static_cast<double>(chartData.scaleMax) - chartData.scaleMin;
    float h = static_cast<float>((value - static_cast<double>(chartData.scaleMin)) *
                                 (chartHeight / range));
    return h > 0.0f ? h : 0.0f;
}

void buildBars() {
    // The columns back to front, within each the rows left to right: nearer bars are stored
    // later and so cover farther ones.
    for (int c = 0; c < MAX_COLUMNS && barPositions[c][0].z > END_OF_POSITIONS; ++c) {
        for (int r = 0; r < MAX_ROWS && barPositions[0][r].x > END_OF_POSITIONS; ++r) {
            double x0 = barPositions[c][r].x, z0 = barPositions[c][r].z;
            double h = barHeight(chartData.values[r][c]);
            float xl = static_cast<float>(x0 - BAR_SIZE);
            float zk = static_cast<float>(z0 + BAR_SIZE);
            setColor(COLOR_BAR_LIGHT);
            face({x0, h, z0}, {xl, h, z0}, {xl, h, zk}, {x0, h, zk});
            setColor(COLOR_FRAME);
            polyline({{xl, h, z0}, {xl, h, zk}, {x0, h, zk}});
            setColor(COLOR_BAR_FRONT);
            face({xl, 0, z0}, {xl, h, z0}, {x0, h, z0}, {x0, 0, z0});
            setColor(COLOR_BAR_LIGHT);
            face({x0, 0, zk}, {x0, h, zk}, {x0, h, z0}, {x0, 0, z0});
            setColor(COLOR_FRAME);
            polyline({{xl, 0, z0}, {xl, h, z0}, {x0, h, z0}, {x0, 0, z0}, {xl, 0, z0}});
            polyline({{x0, 0, zk}, {x0, h, zk}, {x0, h, z0}});
            polyline({{x0, 0, z0}, {x0, 0, zk}});
        }
    }
}

void centreChart() {
    float hx = static_cast<float>(chartWidth / 2.0);
    float hy = static_cast<float>(chartHeight / 2.0);
    float hz = static_cast<float>(chartDepth / 2.0);
    // Vertex 0, the pivot, stays where it is.
    for (int i = 1; i < vertexList.count; ++i) {
        vertexList.x[i] = static_cast<float>(static_cast<double>(vertexList.x[i]) - hx);
        vertexList.y[i] = static_cast<float>(static_cast<double>(vertexList.y[i]) - hy);
        vertexList.z[i] = static_cast<float>(static_cast<double>(vertexList.z[i]) + hz);
    }
}

int16_t buildChart() {
    buildFrameAndScale();
    buildBars();
    centreChart();
    return vertexListFull() ? ADD_VERTEX_REFUSED : 0;
}
