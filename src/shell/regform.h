// The registration form: a fixed paper form printed as plain text on the printer the set-up chose.
#pragma once

#include <cstdint>

// Returns -1 when the user cancelled, 0 after printing.
int16_t printRegistrationForm();
