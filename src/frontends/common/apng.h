// Animated PNG pictures of the screen: whole 640x350 pages, scaled to the size asked, of EGA colour
// numbers as the frames of one looping animation, each frame a 4-bit palette picture in the EGA
// palette, which browsers and common picture viewers play (and others show as its first frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the PNG of the frames (each width * height colour numbers 0-15, row by row, all of one
// size), scaled to outWidth x outHeight as ScaledColourRows scales (no line lost) with their pixel
// shape on the monitor's 4:3 in pHYs, every one shown for frameDelayMs, looping for ever, at path
// as writeNamedOutput writes a name the user gave (a file put there only once complete, a device
// or pipe written straight). Its first frame is the PNG's own picture. False with a one-line
// reason (naming the path) when there is no frame, the frames differ in size, or the file cannot
// be written.
bool writeAnimatedPng(const std::vector<std::vector<uint8_t>>& frames, int width, int height,
                      int outWidth, int outHeight, int frameDelayMs, const std::string& path,
                      std::string& error);
// The same PNG written into an open file (a temporary file, a pipe, standard output). False with
// the reason alone (no name) for no frame, frames of differing sizes or a failed write.
bool writeAnimatedPngToFile(const std::vector<std::vector<uint8_t>>& frames, int width, int height,
                            int outWidth, int outHeight, int frameDelayMs, int fd,
                            std::string& error);
