// Shots of the PC's screen: the picture a monitor would show, as a PNG in the EGA default
// palette (so that every pixel's colour number can be read back), and the characters of the
// cells as 25 lines of 80 UTF-8 characters.
#pragma once

#include <cstdint>
#include <string>

#include "frontends/common/palette.h"

// Packs row y of width x height colour numbers (0-15, row by row) as a 4-bit PNG keeps it: two
// pixels to a byte, the first in the high half.
void packColourRow(const uint8_t* pixels, int width, int y, uint8_t* out);
// Writes width x height colour numbers (0-15, row by row) as a 4-bit PNG with the EGA palette in
// its PLTE (colour number n is palette entry n) and the monitor's pixel shape in its pHYs, into an
// open file. Returns false with the reason when the file cannot be written.
bool writeColourPngToFile(const uint8_t* pixels, int width, int height, int fd, std::string& error);
// The same PNG at a path the user named, as writeNamedOutput writes it: a file is put there only
// once complete (through a symlink, its target), a device or a pipe gets it straight. Returns
// false with a one-line reason when it cannot be written.
bool writeColourPng(const uint8_t* pixels, int width, int height, const std::string& path,
                    std::string& error);
// The displayed page's picture as writeColourPng writes it (pcRenderPage's colour numbers).
bool writePagePng(const std::string& path, std::string& error);
// The text of a page: 25 lines of 80 characters, each ended by a line feed. Text modes give the
// cells' characters; graphics modes the character last written into each cell (0 as a blank).
std::string pageText(uint8_t page);
// Writes NAME.png and NAME.txt of the displayed page, each as writeNamedOutput writes a name the
// user gave. A file that cannot be written gets a message on standard error and false; the run
// goes on.
bool writeShot(const char* name);
