// The attribute sets of the text-phase screens: three variables that every screen reads, and the
// three sets the start-up and the set-up choose from.
#include "textscreen/attributes.h"

int16_t messageAttr = 0x17;
int16_t normalAttr = 0x07;
int16_t highlightAttr = 0x47;

static void useAttributes(int16_t message, int16_t normal, int16_t highlight) {
    messageAttr = message;
    normalAttr = normal;
    highlightAttr = highlight;
}

void useColourAttributes() {
    useAttributes(0x17, 0x07, 0x47);
}

void useReverseVideoAttributes() {
    useAttributes(0x70, 0x07, 0x70);
}

void useMonochromeAttributes() {
    useAttributes(0x07, 0x07, 0x70);
}

void attributeStartValues() {
    useColourAttributes();
}
