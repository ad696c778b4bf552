// Running the real binary in a real window (under Xvfb) or a real terminal (under tmux): host
// processes started in the background, commands whose output the test reads, and screenshots of
// the X server read back as pixels.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Starts a program in the background in dir, with extra environment variables; stdin from
// /dev/null, stdout and stderr into dir/<logName>. Returns its process id.
pid_t startProcess(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::string& logName);
// Waits up to timeoutMs for the process to end; its exit status, or -1 when it did not end
// (it is then killed) or died by a signal.
int waitForExit(pid_t pid, int timeoutMs);
// Runs a shell command line and gives its standard output; status receives the exit status.
std::string runCommand(const std::string& commandLine, int* status = nullptr);
// Whether a program is on PATH.
bool haveProgram(const std::string& name);
// CPU time (user + system) a process has used, in milliseconds.
long processCpuMs(pid_t pid);
void sleepMs(int ms);

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
// (tests/e2e/x11.cpp: linked, with libX11, into the window's test only.)
bool askWindowToClose(const std::string& display, unsigned long window);
// The 32-bit items of a window's property (as WM_NORMAL_HINTS or _NET_WM_ICON); empty when the
// window has no such property.
std::vector<unsigned long> windowCardinals(const std::string& display, unsigned long window,
                                           const std::string& property);

// An X server screenshot (xwd's format) as 0xRRGGBB pixels.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Reads an xwd file of a 24- or 32-bit TrueColor screen. Returns an empty image when it cannot.
RgbImage readXwd(const std::string& path);
