// The rotate command: a one-line menu on row 24 for the horizontal angle, the vertical angle or
// both, a two-digit angle field, and the undo of a cancelled both-ways rotation.
#pragma once

#include <cstdint>

constexpr int16_t ANGLE_FIELD_COLUMN = 64;
constexpr int16_t ANGLE_CANCELLED = -1;

// 1 from the choice of both ways until the end of that rotate command, else 0.
extern int16_t rotateBothWays;

// Start values: rotateBothWays 0.
void rotateStartValues();
// The menu on row 24 (a key that is not one of its choices is ignored and another read), the
// angle entries, and the redraw. Returns 1 after the redraw, -1 when cancelled; a cancelled
// command leaves the view and both pages as they were.
int16_t rotateChart();
// Shows the prompt for the horizontal (vertical == false) or the vertical angle and runs the
// field at ANGLE_FIELD_COLUMN: two digits at most, Backspace takes one back, Enter or any key after
// a second digit closes it; an empty field or a value above 90 shows the prompt again. A one-digit
// angle text gets a blank appended, in viewSettings itself, so that the field stays at its column.
// Returns 0 to 90, or ANGLE_CANCELLED on Escape.
int16_t enterAngle(bool vertical);
