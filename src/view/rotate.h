// The rotate command: a one-line menu on row 24 for the horizontal angle, the vertical angle or
// both, a two-digit angle field, and the undo of a cancelled both-ways rotation.
#pragma once

#include <cstdint>

constexpr int16_t ANGLE_FIELD_COLUMN = 64;
constexpr int16_t ANGLE_CANCELLED = -1;

extern int16_t rotateBothWays;

// Start values: rotateBothWays 0.
void rotateStartValues();
int16_t rotateChart();
// Shows the prompt for the horizontal (vertical == false) or the vertical angle and runs the
// field. Returns 0 to 90, or ANGLE_CANCELLED on Escape.
int16_t enterAngle(bool vertical);
