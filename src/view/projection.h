// The view: two whole-degree angles and a perspective number, the texts of the current and the
// previous view for the chart screen's messages, and the projection of the vertex list.
#pragma once

#include <cstdint>

constexpr int ANGLE_TEXT_SIZE = 4;
// The divisor of a vertex at or behind the eye plane, or whose depth is not a number: it is drawn
// as if it lay this far in front of the plane.
constexpr double EYE_PLANE_GUARD_DEPTH = 1.0;

struct ViewSettings {
    float horizontalSin, horizontalCos;
    float verticalSin, verticalCos;
    char horizontalText[ANGLE_TEXT_SIZE];
    char previousHorizontalText[ANGLE_TEXT_SIZE];
    char savedHorizontalText[ANGLE_TEXT_SIZE];
    char verticalText[ANGLE_TEXT_SIZE];
    char previousVerticalText[ANGLE_TEXT_SIZE];
    int16_t perspectiveNumber;
    int16_t previousPerspectiveNumber;
    float perspectiveOffset;
    float startHorizontalAngle;
    float startVerticalAngle;
};

struct ProjectionBounds {
    float minX, maxX, minY, maxY;
};

extern ViewSettings viewSettings;
extern ProjectionBounds projectionBounds;

// Start values of the view: angle texts "30" and "18", start angles 30 and 18, perspective 0, the
// sines and cosines 0 (valid only after the first setHorizontalAngle and setVerticalAngle), and
// the bounds of an empty projection.
void initViewSettings();
// Sine and cosine of minus the angle; the angle texts move on: saved = previous, previous =
// current, current = the decimal text of degrees.
void setHorizontalAngle(int16_t degrees);
// Sine and cosine of the angle; previous = current, current = the decimal text of degrees.
void setVerticalAngle(int16_t degrees);
// n from 0 to 9: the eye plane moves n tenths of (1000 - chartDepth) towards the chart; the
// current angle texts and perspective number become the previous ones.
void setPerspectiveNumber(int16_t n);
// Turns every vertex after the pivot about the pivot (horizontal angle, then vertical tilt),
// divides it by its depth in front of the eye plane into screenX and screenY, and collects the
// extremes in projectionBounds (29000 and -29000 when nothing is projected).
void projectVertexList();
// The perspective division of a rotated point: x and y over the depth z - perspectiveOffset as it
// stands when it is above 0, however small; over EYE_PLANE_GUARD_DEPTH when it is 0 or below or
// not a number.
void projectPoint(float x, float y, float z, float* screenX, float* screenY);
