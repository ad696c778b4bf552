// Shots of the PC's screen: the frame a monitor would show, as a 4-bit PNG in the palette of its
// video mode (so that every pixel's colour number can be read back), and the characters of the
// cells as 25 lines of 80 UTF-8 characters. Every front-end's shot is written here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/frame.h"
#include "frontends/common/palette.h"

// Writes width x height colour numbers (0-15, row by row) as a 4-bit PNG with palette (16
// colours) in its PLTE (colour number n is palette entry n) and the monitor's pixel shape in its
// pHYs, into an open file. Returns false with the reason when the file cannot be written.
bool writeColourPngToFile(const uint8_t* pixels, int width, int height, int fd, std::string& error,
                          const uint32_t* palette = egaPalette);
// The same PNG made in memory: out holds the whole file. False with the reason only when zlib
// fails.
bool colourPngInMemory(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out,
                       std::string& error, const uint32_t* palette = egaPalette);
// The same PNG in the EGA palette at a path the user named, as writeNamedOutput writes it: a file
// is put there only once complete (through a symlink, its target), a device or a pipe gets it
// straight. Returns false with a one-line reason when it cannot be written.
bool writeColourPng(const uint8_t* pixels, int width, int height, const std::string& path,
                    std::string& error);
// The frame of the displayed page as it is now, in its mode's palette, written as writeColourPng
// writes a path.
bool writePagePng(const std::string& path, std::string& error);
// The frame of the displayed page as a picture the user keeps: scaled to width x height as
// ScaledColourRows scales (640x350 is the frame itself), its pixel shape on the monitor's
// 4:3 in pHYs, compressed at KEPT_PNG_DEFLATE_LEVEL (scaled: KEPT_SCALED_PNG_DEFLATE_LEVEL, rows
// repeated twice or more as filter "up"), written as writeColourPng writes a path.
bool writeKeptPagePng(const std::string& path, int width, int height, std::string& error);
// The same picture into an open file; false with the reason alone.
bool writeKeptPagePngToFile(int fd, int width, int height, std::string& error);
// The text of a page: 25 lines of 80 characters, each ended by a line feed. Text modes give the
// cells' characters; graphics modes the character last written into each cell (0 as a blank).
std::string pageText(uint8_t page);
// Writes NAME.png (writePagePng) and NAME.txt of the displayed page, each as writeNamedOutput
// writes a name the user gave. A file that cannot be written gets a message on standard error and
// false; the run goes on.
bool writeShot(const char* name);
// The frame of the displayed page as writePagePng writes it, under the first free name
// STEM-NNN.png (NNN from number on, three digits or more) in the current directory:
// the picture is written whole under a hidden name first and then given its name, so that no
// existing file (readable or not) and no second copy of the program loses its shot. number is
// advanced past the name taken. Returns false with a one-line reason; writtenPath gets the name.
bool writeNumberedShot(const std::string& stem, int& number, std::string& writtenPath,
                       std::string& error);
