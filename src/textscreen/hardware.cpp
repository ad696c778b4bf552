// The hardware choice of the set-up, read by the set-up file, the chart screen and the print path.
#include "textscreen/hardware.h"

HardwareSetup hardwareConfig;

void setupStartValues() {
    hardwareConfig = {VIDEO_EGA, PRINTER_LPT1, 0};
}
