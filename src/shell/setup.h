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
// A setup file that cannot be opened, read or written ends the program with this status, after
// its message on a cleared screen: distinct from the normal 0 and the data file's 55.
constexpr int SETUP_FAILURE_EXIT_STATUS = 1;

struct HardwareSetup {
    int16_t videoConfig;
    int16_t printerPort;
    int16_t spareSetting;
};

extern HardwareSetup hardwareConfig;

// Start values: EGA, LPT1, spare 0 (replaced by loadSetup at start-up).
void setupStartValues();
// The two set-up screens, then the file is written. Returns only after an EGA choice and a
// successful write; Escape at the video question and a non-EGA choice end the program with 0.
void hardwareSetup();
// Reads the setup file into hardwareConfig and applies its video configuration (mode and
// attribute set). Returns only on success; a file shorter than 82 bytes is refused, a longer one
// is read without complaint.
void loadSetup();
