// The three attributes every text-phase screen is drawn in: the header and help lines, the menu
// items, and the highlight bar. The start-up picks a set for the screen it finds, the setup file's
// video configuration may pick another; the three sets are kept here, once.
#pragma once

#include <cstdint>

extern int16_t messageAttr;
extern int16_t normalAttr;
extern int16_t highlightAttr;

// The colour set: white on blue help lines, grey items, a red highlight (0x17, 0x07, 0x47).
void useColourAttributes();
// The reverse-video set of a monochrome screen found at start: the header, the help lines and the
// highlight in reverse video (0x70, 0x07, 0x70).
void useReverseVideoAttributes();
// The monochrome set a Hercules or "Other" set-up chooses: plain help lines, the highlight in
// reverse video (0x07, 0x07, 0x70).
void useMonochromeAttributes();
// Start values: the colour set.
void attributeStartValues();
