// The hardware the set-up chose: the video configuration and the printer port, kept in the setup
// file between runs. The set-up (in the shell) asks and stores it; it is declared down here because
// the chart screen and the print path read the printer port and may not use the shell.
#pragma once

#include <cstdint>

constexpr int16_t VIDEO_EGA = 0;
constexpr int16_t VIDEO_HERCULES = 1;
constexpr int16_t VIDEO_OTHER = 2;
constexpr int16_t PRINTER_LPT1 = 0;
constexpr int16_t PRINTER_LPT2 = 1;
constexpr int16_t PRINTER_LPT3 = 2;
constexpr int16_t PRINTER_NONE = 3;

struct HardwareSetup {
    int16_t videoConfig;
    int16_t printerPort;
    int16_t spareSetting;
};

extern HardwareSetup hardwareConfig;

// Start values: EGA, LPT1, spare 0 (replaced by the setup file at start-up).
void setupStartValues();
