// Host processes and X screenshots for the end-to-end tests of the window and terminal
// front-ends.
#include "e2e/e2e.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// Runs other programs for tests and turns what they leave behind into values a test can check.
// Background children are forked with their output sent to a log, and the caller keeps the process
// id to wait for, signal or measure them; startXServer is built on that same start and wait. Short
// shell commands go through a pipe that is read to its end. Progress is found by polling: child
// status, the /proc entry, the size of a key-wait file, the X socket. Screenshots are decoded from
// raw bytes into plain RGB pixels.
pid_t startProcess(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::string& logName) {
    // The child opens this path after it has changed into dir, so dir has to be absolute.
    std::string logPath = dir + "/" + logName;
    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves with _exit, so it does not flush stdio buffers copied from the parent.
        // Status 126 means dir could not be entered, 127 that the program could not be executed.
        if (chdir(dir.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(log, 1);
        dup2(log, 2);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // execvp needs a null-terminated array; the pointers stay valid because args outlives the
        // call.
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int waitForExit(pid_t pid, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        sleepMs(20);
    }
    // SIGKILL cannot be caught, so the blocking waitpid that follows returns and leaves no zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string runCommand(const std::string& commandLine, int* status) {
    std::string output;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) *status = -1;
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // pclose gives a wait status, not an exit code, so it is decoded; a shell ended by a signal
    // gives -1.
    int result = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

bool haveProgram(const std::string& name) {
    int status;
    runCommand("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

// The fields of /proc/PID/stat after the command name (which is in parentheses and may hold
// blanks), from the state on: field 3 of the table is the first.
static std::vector<std::string> statFields(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    // The last parenthesis is taken because the command name may itself contain one.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return fields;
    std::istringstream in(text.substr(close + 2));
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

long processCpuMs(pid_t pid) {
    std::vector<std::string> fields = statFields(pid);
    if (fields.size() < 13) return -1;
    // Fields 14 and 15 are user and system time in clock ticks, found at indexes 11 and 12 because
    // the vector starts at field 3. At 100 ticks a second, 250 ticks give 2500 ms.
    long user = std::stol(fields[14 - 3]), system = std::stol(fields[15 - 3]);
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

char processState(pid_t pid) {
    std::vector<std::string> fields = statFields(pid);
    return fields.empty() ? '?' : fields[0][0];
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep.
bool pollUntil(int timeoutMs, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        sleepMs(POLL_MS);
    }
}

KeyWaits::KeyWaits(const std::string& dir) : path_(dir + "/key-waits") {
    unlink(path_.c_str());
}

// One byte stands for one wait, so the file size is the count; a file not yet created counts as 0.
long KeyWaits::count() const {
    struct stat info;
    return stat(path_.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

// After three given keys this needs a count of at least 4. Without a call to given() after each
// key, the next call would succeed on the old wait.
bool KeyWaits::ready(int timeoutMs) const {
    if (pollUntil(timeoutMs, [&] { return count() > given_; })) return true;
    ADD_FAILURE() << "the program did not wait for key " << given_ + 1 << " (it began " << count()
                  << " waits)";
    return false;
}

namespace {

// The bytes are widened to unsigned first, since a high byte shifted by 24 would not fit a signed
// int.
uint32_t bigEndian32(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

} // namespace

RgbImage readXwd(const std::string& path) {
    RgbImage image;
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 100) return image;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The header is 25 big-endian words, then the window name, then the colour map.
    auto word = [&](int index) { return bigEndian32(bytes + 4 * index); };
    uint32_t headerSize = word(0), format = word(2), width = word(4), height = word(5);
    uint32_t byteOrder = word(7), bitsPerPixel = word(11), bytesPerLine = word(12);
    uint32_t redMask = word(14), greenMask = word(15), blueMask = word(16), colours = word(19);
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)) return image;
    // Pixels start after the header, whose size includes the window name, and 12 bytes for each
    // colour map entry.
    size_t offset = headerSize + static_cast<size_t>(colours) * 12;
    if (data.size() < offset + static_cast<size_t>(bytesPerLine) * height) return image;
    // Counts the zero bits below a channel's mask: 0xFF00 gives 8. The test for 0 keeps an empty
    // mask from looping forever.
    auto shiftOf = [](uint32_t mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    int redShift = shiftOf(redMask), greenShift = shiftOf(greenMask), blueShift = shiftOf(blueMask);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width) * height);
    int pixelBytes = static_cast<int>(bitsPerPixel / 8);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are stepped by bytesPerLine, not width times pixel size, because they may be
        // padded.
        const unsigned char* row = bytes + offset + static_cast<size_t>(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + static_cast<size_t>(x) * pixelBytes;
            uint32_t value = 0;
            for (int i = 0; i < pixelBytes; ++i) {
                // Byte order 0 puts the lowest byte first: in a 32-bit pixel byte 0 is shifted by
                // 0, otherwise by 24.
                int shift = byteOrder == 0 ? 8 * i : 8 * (pixelBytes - 1 - i);
                value |= uint32_t(p[i]) << shift;
            }
            uint32_t red = (value & redMask) >> redShift;
            uint32_t green = (value & greenMask) >> greenShift;
            uint32_t blue = (value & blueMask) >> blueShift;
            image.pixels[static_cast<size_t>(y) * width + x] = (red << 16) | (green << 8) | blue;
        }
    }
    return image;
}

pid_t startXServer(const std::string& dir, int firstDisplay, int width, int height,
                   std::string& displayName) {
    auto taken = [](const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    };
    // A socket or a lock file marks a display as taken, so with 190 in use the search moves on to
    // 191.
    int display = firstDisplay;
    while (taken("/tmp/.X11-unix/X" + std::to_string(display)) ||
           taken("/tmp/.X" + std::to_string(display) + "-lock"))
        ++display;
    displayName = ":" + std::to_string(display);
    pid_t server = startProcess(dir,
                                {"Xvfb", displayName, "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24",
                                 "-nolisten", "tcp"},
                                {}, "xvfb.log");
    // Time is counted in sleeps, 200 tries of 50 ms; the socket's appearance is the sign that
    // clients can connect.
    for (int waited = 0; waited < 10000; waited += 50) {
        if (taken("/tmp/.X11-unix/X" + std::to_string(display))) return server;
        sleepMs(50);
    }
    kill(server, SIGTERM);
    waitForExit(server, 5000);
    return -1;
}
