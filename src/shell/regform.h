// The registration form: a fixed paper form printed as plain text on the printer the set-up chose.
#pragma once

#include <cstdint>

// Returns -1 when the user cancelled, 0 after printing, -2 when the set-up has no printer or the
// printer did not take the text (the user is told so and presses a key).
int16_t printRegistrationForm();
