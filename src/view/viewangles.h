// The sines and cosines of the view's whole-degree angles, kept as a table so that turning the
// view computes none of them.
#pragma once

#include <cstdint>

constexpr int16_t VIEW_ANGLE_MAX = 90;

struct ViewAngleRatios {
    float horizontalSin, horizontalCos;
    float verticalSin, verticalCos;
};

// Entry n: the sine and cosine of minus n degrees (the horizontal turn) and of n degrees (the
// vertical tilt), in radians from the program's value of pi, as the library computes them in
// double, rounded to single precision.
extern const ViewAngleRatios VIEW_ANGLE_RATIOS[VIEW_ANGLE_MAX + 1];
