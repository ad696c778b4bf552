// The hardware set-up: the video configuration and the printer port, asked on two screens and
// kept between runs in the 82-byte setup file "kalvo.sys" in the current directory.
#pragma once

#include <cstdint>

#include "textscreen/hardware.h"

constexpr int SETUP_NOTICE_LENGTH = 79;
constexpr int SETUP_FILE_LENGTH = 82;
constexpr const char* SETUP_FILE_NAME = "kalvo.sys";
// A setup file that cannot be opened, read or written ends the program with this status, after
// its message on a cleared screen: distinct from the normal 0 and the data file's 55.
constexpr int SETUP_FAILURE_EXIT_STATUS = 1;

// The two set-up screens, then the file is written. Returns only after an EGA choice and a
// successful write; Escape at the video question and a non-EGA choice end the program with 0.
void hardwareSetup();
// Reads the setup file into hardwareConfig and applies its video configuration (mode and
// attribute set). Returns only on success; a file shorter than 82 bytes is refused, a longer one
// is read without complaint.
void loadSetup();
