// The hardware set-up: the video configuration and the printer port, asked on two screens and
// kept between runs in the 82-byte setup file "kalvo.sys" in the current directory.
#pragma once

#include <cstdint>

constexpr int16_t VIDEO_EGA = 0;
constexpr int16_t VIDEO_HERCULES = 1;
constexpr int16_t VIDEO_OTHER = 2;
constexpr int16_t PRINTER_LPT1 = 0;
constexpr int16_t PRINTER_LPT2 = 1;
constexpr int16_t PRINTER_LPT3 = 2;
constexpr int16_t PRINTER_NONE = 3;
constexpr int SETUP_NOTICE_LENGTH = 79;
constexpr int SETUP_FILE_LENGTH = 82;
constexpr const char* SETUP_FILE_NAME = "kalvo.sys";

struct HardwareSetup {
    int16_t videoConfig;
    int16_t printerPort;
    int16_t spareSetting;
};

extern HardwareSetup hardwareConfig;

void setupStartValues();
void hardwareSetup();
void loadSetup();
