// The view settings (two whole-degree angles, a perspective number and the texts the chart screen
// shows) and the projection: every vertex turned about the pivot, tilted, and divided by its depth
// in front of the eye plane, with the extremes collected for the renderers' mappings.
#include "view/projection.h"

#include <cmath>

#include "model/chart.h"
#include "model/vertexlist.h"
#include "view/viewangles.h"

ViewSettings viewSettings;
ProjectionBounds projectionBounds;

// Degrees to radians with the program's own value of pi.
static constexpr double PI_VALUE = 3.1415926535;

static void copyAngleText(char* target, const char* source) {
    int k = 0;
    for (; k < ANGLE_TEXT_SIZE - 1 && source[k] != '\0'; ++k) target[k] = source[k];
    target[k] = '\0';
}

// The angles are 0 to 90, so the text has one or two digits; anything longer is cut to fit.
static void setAngleText(char* text, int16_t degrees) {
    // The decimal text of the angle, written from its end.
    char digits[8];
    char* start = digits + sizeof digits - 1;
    *start = '\0';
    int rest = degrees < 0 ? -static_cast<int>(degrees) : degrees;
    do {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (degrees < 0) *--start = '-';
    copyAngleText(text, start);
}

void initViewSettings() {
    viewSettings = ViewSettings{};
    viewSettings.horizontalSin = 0.0f;
    viewSettings.horizontalCos = 0.0f;
    viewSettings.verticalSin = 0.0f;
    viewSettings.verticalCos = 0.0f;
    copyAngleText(viewSettings.horizontalText, "30");
    copyAngleText(viewSettings.verticalText, "18");
    viewSettings.previousHorizontalText[0] = '\0';
    viewSettings.savedHorizontalText[0] = '\0';
    viewSettings.previousVerticalText[0] = '\0';
    viewSettings.perspectiveNumber = 0;
    viewSettings.previousPerspectiveNumber = 0;
    viewSettings.perspectiveOffset = 0.0f;
    viewSettings.startHorizontalAngle = 30.0f;
    viewSettings.startVerticalAngle = 18.0f;
    projectionBounds = ProjectionBounds{29000.0f, -29000.0f, 29000.0f, -29000.0f};
}

void setHorizontalAngle(int16_t degrees) {
    // The turn is by minus the angle, so a positive angle brings the right-hand side nearer. The
    // angles of the commands come from the table, which holds what this computation gives.
    if (degrees >= 0 && degrees <= VIEW_ANGLE_MAX) {
        viewSettings.horizontalSin = VIEW_ANGLE_RATIOS[degrees].horizontalSin;
        viewSettings.horizontalCos = VIEW_ANGLE_RATIOS[degrees].horizontalCos;
    } else {
        double r = -static_cast<double>(degrees) * PI_VALUE / 180.0;
        viewSettings.horizontalSin = static_cast<float>(std::sin(r));
        viewSettings.horizontalCos = static_cast<float>(std::cos(r));
    }
    copyAngleText(viewSettings.savedHorizontalText, viewSettings.previousHorizontalText);
    copyAngleText(viewSettings.previousHorizontalText, viewSettings.horizontalText);
    setAngleText(viewSettings.horizontalText, degrees);
}

void setVerticalAngle(int16_t degrees) {
    if (degrees >= 0 && degrees <= VIEW_ANGLE_MAX) {
        viewSettings.verticalSin = VIEW_ANGLE_RATIOS[degrees].verticalSin;
        viewSettings.verticalCos = VIEW_ANGLE_RATIOS[degrees].verticalCos;
    } else {
        double r = static_cast<double>(degrees) * PI_VALUE / 180.0;
        viewSettings.verticalSin = static_cast<float>(std::sin(r));
        viewSettings.verticalCos = static_cast<float>(std::cos(r));
    }
    copyAngleText(viewSettings.previousVerticalText, viewSettings.verticalText);
    setAngleText(viewSettings.verticalText, degrees);
}

void setPerspectiveNumber(int16_t n) {
    copyAngleText(viewSettings.previousHorizontalText, viewSettings.horizontalText);
    copyAngleText(viewSettings.previousVerticalText, viewSettings.verticalText);
    viewSettings.previousPerspectiveNumber = viewSettings.perspectiveNumber;
    viewSettings.perspectiveNumber = n;
    viewSettings.perspectiveOffset =
        static_cast<float>((n / 10.0) * (1000.0 - static_cast<double>(chartDepth)));
}

// The perspective division, with the eye plane's offset as the caller holds it.
static inline void divideByDepth(float x, float y, float z, double offset, float* screenX,
                                 float* screenY) {
    // A point at or behind the eye plane has no proper picture (the division would fault or
    // mirror it through the eye). It is drawn as if it lay EYE_PLANE_GUARD_DEPTH in front of the
    // plane, and a depth that is not a number the same way. Any depth in front of the plane is
    // divided as it stands, however small; a quotient beyond the float range becomes infinite,
    // which the pixel mappings turn into defined points.
    double depth = static_cast<double>(z) - offset;
    if (!(depth > 0.0)) depth = EYE_PLANE_GUARD_DEPTH;
    *screenX = static_cast<float>(static_cast<double>(x) / depth);
    *screenY = static_cast<float>(static_cast<double>(y) / depth);
}

void projectPoint(float x, float y, float z, float* screenX, float* screenY) {
    divideByDepth(x, y, z, viewSettings.perspectiveOffset, screenX, screenY);
}

void projectVertexList() {
    float minX = 29000.0f, minY = 29000.0f, maxX = -29000.0f, maxY = -29000.0f;
    if (vertexList.code == nullptr) {
        projectionBounds = ProjectionBounds{minX, maxX, minY, maxY};
        return;
    }

    // The arrays and the view are held here, so that the compiler knows that storing a projected
    // point changes none of them.
    const float* xs = vertexList.x;
    const float* ys = vertexList.y;
    const float* zs = vertexList.z;
    const int16_t* codes = vertexList.code;
    float* screenXs = vertexList.screenX;
    float* screenYs = vertexList.screenY;
    const double cx = vertexList.pivot[0];
    const double cy = vertexList.pivot[1];
    const double cz = vertexList.pivot[2];
    const double hs = viewSettings.horizontalSin;
    const double hc = viewSettings.horizontalCos;
    const double vs = viewSettings.verticalSin;
    const double vc = viewSettings.verticalCos;
    const double offset = viewSettings.perspectiveOffset;

    // The vertices before the end marker are counted first: a turning loop without an exit of
    // its own is one the compiler can run on several vertices at once.
    int end = 1;
    while (end < VERTEX_CAPACITY && codes[end] != CODE_END) ++end;

    // Each named quantity is a float: the products and sums of one formula are taken in double
    // and rounded once, on storing.
    for (int i = 1; i < end; ++i) {
        float dx = static_cast<float>(static_cast<double>(xs[i]) - cx);
        float dz = static_cast<float>(static_cast<double>(zs[i]) - cz);
        float x1 = static_cast<float>(dx * hc - dz * hs + cx);
        float z1 = static_cast<float>(dx * hs + dz * hc + cz);

        float dz1 = static_cast<float>(z1 - cz);
        float dy = static_cast<float>(static_cast<double>(ys[i]) - cy);
        float z2 = static_cast<float>(dz1 * vc - dy * vs + cz);
        float y2 = static_cast<float>(dz1 * vs + dy * vc + cy);

        divideByDepth(x1, y2, z2, offset, &screenXs[i], &screenYs[i]);
    }
    // The extremes in list order: only a greater (or smaller) value replaces one, so a quotient
    // that is not a number never becomes one, and of two zeros the first found stays.
    for (int i = 1; i < end; ++i) {
        float sx = screenXs[i], sy = screenYs[i];
        maxX = sx > maxX ? sx : maxX;
        maxY = sy > maxY ? sy : maxY;
        minX = sx < minX ? sx : minX;
        minY = sy < minY ? sy : minY;
    }
    projectionBounds = ProjectionBounds{minX, maxX, minY, maxY};
}
