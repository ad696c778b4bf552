// Running the real binary in a real window (under Xvfb) or a real terminal (under tmux): host
// processes started in the background, commands whose output the test reads, and screenshots of
// the X server read back as pixels.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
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
// The state of a process's first thread as the system shows it: 'R' running or ready to run, 'S'
// asleep in a wait, and so on; '?' when it cannot be read.
char processState(pid_t pid);
void sleepMs(int ms);
// The length of one poll of a screen or a file, the longest a test sleeps at a time.
constexpr int POLL_MS = 50;
// Polls `done` every POLL_MS for up to timeoutMs; whether it became true.
bool pollUntil(int timeoutMs, const std::function<bool()>& done);

// The key waits of a run of the test build of the binary (KALVO_TEST_BINARY), which appends a byte
// to a file each time it begins to wait for a key. The program throws away keys typed ahead of
// its prompts, so a test gives each key once the program waits for it, as a person types after
// looking at the screen.
class KeyWaits {
  public:
    // The count is kept in dir/key-waits, which starts empty.
    explicit KeyWaits(const std::string& dir);
    // The variable that tells the program where to count.
    std::pair<std::string, std::string> environment() const {
        return {"KALVO_TEST_KEY_WAITS", path_};
    }
    // The waits the program has begun.
    long count() const;
    // Waits up to timeoutMs until the program waits for one key more than it was given (a
    // front-end's own keys, such as the window's F12, end no wait and are not counted).
    // Reports a failure and gives false when it does not.
    bool ready(int timeoutMs = 15000) const;
    // Notes that a key the program reads was sent.
    void given() { ++given_; }

  private:
    std::string path_;
    long given_ = 0;
};

// An X server of our own (Xvfb) on the first free display from firstDisplay on, with a screen of
// width x height at 24 bits; its log in dir/xvfb.log. Waits up to 10 s for its socket. Returns its
// process id and sets displayName (":N"), or -1 when it did not start.
pid_t startXServer(const std::string& dir, int firstDisplay, int width, int height,
                   std::string& displayName);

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
