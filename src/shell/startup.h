// The program's spine: the start-up lines, the video start-up with its three attribute sets, every
// module's start values, the set-up check, the main loop and the chart phase, and the normal way
// out of the text phase.
#pragma once

#include <cstdint>

extern int16_t videoMode;
extern int16_t messageAttr;
extern int16_t normalAttr;
extern int16_t highlightAttr;

// The program as it always ran, on the machine built by main(). Never returns.
[[noreturn]] void kalvoMain();
void initVideo();
// Gives every module its start values (also the reset the tests use).
void giveStartValues();
// Clears the screen to attribute 0x07 and ends the program with status 0. Text phase only.
[[noreturn]] void quitProgram();
