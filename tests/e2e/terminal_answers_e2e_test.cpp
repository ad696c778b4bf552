// The terminal front-end against a terminal that answers what it is told to: the real binary on a
// pseudo-terminal of the test's own, whose other side answers the start-up questions with sizes
// and lengths no real terminal gives, split as it is told, early or late, and sends signals while
// the questions wait. The program's memory, its pictures' sizes, its status and the terminal's
// mode afterwards are what is checked.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e.h"
#include "frontends/terminal/terminal.h"
#include "support/run.h"

namespace {

// Whatever a hostile terminal sends, the program stays within this.
constexpr long MEMORY_LIMIT_KB = 200 * 1024;
constexpr int COLUMNS = 120;
constexpr int LINES = 40;

// The program on a pseudo-terminal of COLUMNS x LINES cells and the given size in pixels. The
// test holds both sides: it reads what the program writes, types what it is given as fast as the
// program takes it, and reads the terminal's mode once the program is gone.
class PtyProgram {
  public:
    PtyProgram(const TempDir& dir, int pixelWidth, int pixelHeight) {
        struct winsize size = {};
        size.ws_col = COLUMNS;
        size.ws_row = LINES;
        size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
        size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave, &startMode);
        // Closed by the exec: once it reads as closed, the process is the program, and its
        // memory is the program's own, not that of this test's copy.
        int execed[2];
        if (pipe2(execed, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(execed[0]);
            // A session of its own with the pseudo-terminal as its terminal, so that Ctrl+C
            // typed into it reaches the program.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
            close(master);
            close(slave);
            if (chdir(dir.path().c_str()) != 0) _exit(126);
            for (const char* name : {"TMUX", "DISPLAY", "WAYLAND_DISPLAY", "LC_ALL"})
                unsetenv(name);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            // The sanitizers' own bookkeeping is not the program's memory: freed blocks are
            // kept for a short while only.
            setenv("ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=16", 1);
            int log = open("kalvo.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 2);
            execl(KALVO_BINARY, KALVO_BINARY, "--terminal", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(execed[1]);
        char unused;
        while (pid > 0 && read(execed[0], &unused, 1) < 0 && errno == EINTR) {
        }
        close(execed[0]);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyProgram() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return pid > 0; }

    // Queues bytes to type; with oneByOne each goes in a write of its own, a little apart.
    void type(const std::string& bytes, bool oneByOne = false) {
        if (!oneByOne) {
            pending.push_back(bytes);
            return;
        }
        for (char byte : bytes) pending.emplace_back(1, byte);
        spaced = true;
    }

    // Reads and types until text appears in the output after what was searched before, the
    // program ends, or timeoutMs passes. Returns whether the text came.
    bool waitFor(const std::string& text, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            size_t found = output.find(text, searched);
            if (found != std::string::npos) {
                searched = found + text.size();
                return true;
            }
            if (output.size() >= text.size()) searched = output.size() - text.size() + 1;
            if (ended || std::chrono::steady_clock::now() >= deadline) return false;
            pump(20);
        }
    }

    // Reads and types for ms, or until the program ends.
    void pumpFor(int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!ended && std::chrono::steady_clock::now() < deadline) pump(20);
    }

    // Reads and types until the program ends or timeoutMs passes; true when it ended.
    bool waitForEnd(int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ended && std::chrono::steady_clock::now() < deadline) pump(20);
        return ended;
    }

    void signal(int number) { kill(pid, number); }
    // The next waitFor looks from this place in the output on.
    void searchFrom(size_t place) { searched = place; }

    std::string output;
    bool ended = false;
    int status = -1;       // the exit status, once ended by exit
    int killedBy = 0;      // the signal that killed it, if one did
    long peakMemoryKb = 0; // its largest resident size, as last seen while it ran
    struct termios startMode = {};
    int slave = -1;

  private:
    // One round: the end of the program, what it wrote, what can be typed.
    void pump(int waitMs) {
        int raw;
        if (!ended) peakMemoryKb = std::max(peakMemoryKb, residentPeakKb());
        if (!ended && waitpid(pid, &raw, WNOHANG) == pid) {
            ended = true;
            if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
            if (WIFSIGNALED(raw)) killedBy = WTERMSIG(raw);
        }
        struct pollfd ready = {master, POLLIN, 0};
        if (!pending.empty() && !spacedWait()) ready.events |= POLLOUT;
        if (!pending.empty() && spacedWait()) waitMs = 1;
        if (poll(&ready, 1, waitMs) <= 0) return;
        if (ready.revents & POLLIN) {
            char buffer[65536];
            ssize_t got;
            while ((got = read(master, buffer, sizeof buffer)) > 0)
                output.append(buffer, static_cast<size_t>(got));
        }
        if ((ready.revents & POLLOUT) && !pending.empty()) {
            std::string& next = pending.front();
            ssize_t put = write(master, next.data() + offset, next.size() - offset);
            if (put > 0) offset += static_cast<size_t>(put);
            if (offset == next.size()) {
                pending.erase(pending.begin());
                offset = 0;
                lastSpaced = std::chrono::steady_clock::now();
            }
        }
    }
    // The program's own high-water mark. The one that wait4 reports is not: it counts the forked
    // copy of this test process as it was at the exec, which grows with every program's output.
    long residentPeakKb() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        return 0;
    }
    // Typing byte by byte leaves a few milliseconds between the bytes, so that each is read alone.
    bool spacedWait() const {
        return spaced &&
               std::chrono::steady_clock::now() - lastSpaced < std::chrono::milliseconds(3);
    }

    int master = -1;
    pid_t pid = -1;
    std::vector<std::string> pending;
    size_t offset = 0;
    bool spaced = false;
    std::chrono::steady_clock::time_point lastSpaced;
    size_t searched = 0;
};

// The device attributes' query, last of the questions: the answers may go once it came.
const std::string QUESTIONS_END = "\033[c";
// From the main menu to the chart of SALES.DAT.
const std::string TO_THE_CHART = "\r\rsales\rdat";

const char* const SIXEL_PICTURE = "\033P0;0;0q";
const char* const RGB_PICTURE = "\033_Ga=T";

// A picture's size as its sequence declares it: sixel's raster attributes ("1;1;W;H) or the RGB
// picture's s=W,v=H. {0, 0} when there is none in text.
std::pair<int, int> pictureSize(const std::string& text) {
    size_t at = text.find("\033P0;0;0q\"1;1;");
    if (at != std::string::npos) {
        int width = 0, height = 0;
        std::sscanf(text.c_str() + at + 13, "%d;%d", &width, &height);
        return {width, height};
    }
    at = text.find("\033_Ga=T,f=24,s=");
    if (at != std::string::npos) {
        int width = 0, height = 0;
        std::sscanf(text.c_str() + at + 15, "%d,v=%d", &width, &height);
        return {width, height};
    }
    return {0, 0};
}

std::string deviceAttributes(size_t length) {
    std::string answer = "\033[?62";
    while (answer.size() + 3 < length) answer += ";1";
    return answer + ";4c";
}

class TerminalAnswersEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        writeSetupFile(dir, 0, 0);
        copyExample(dir, "SALES.DAT");
    }
    TempDir dir;
};

// Sizes in pixels no terminal has, from the kernel and in the answers, and numbers too long for
// any: the chart screen comes, in a picture no larger than the largest sent or in half blocks,
// the run ends as it should, and the memory stays small.
TEST_F(TerminalAnswersEndToEnd, HugeSizesInTheAnswersAreCappedOrIgnored) {
    const std::string SIXEL = "\033[?62;4c";
    struct Case {
        const char* name;
        int pixelWidth, pixelHeight; // TIOCGWINSZ
        std::string answers;
        bool oneByOne;
        int largestSide;               // of the picture sent; 0: none (half blocks)
        const char* picture = nullptr; // how the picture begins
    } cases[] = {
        {"kernel 65535 px, sixel limit 100000 ignored", 65535, 65535,
         "\033[?2;0;100000;100000S" + SIXEL, false, 1000, SIXEL_PICTURE},
        {"kernel 65535 px, sixel limit 65535", 65535, 65535, "\033[?2;0;65535;65535S" + SIXEL,
         false, TERMINAL_LARGEST_PICTURE_PX, SIXEL_PICTURE},
        {"the same, byte by byte", 65535, 65535, "\033[?2;0;65535;65535S" + SIXEL, true,
         TERMINAL_LARGEST_PICTURE_PX, SIXEL_PICTURE},
        {"kernel 65535 px, RGB pictures", 65535, 65535, "\033_Gi=31;OK\033\\" + SIXEL, false,
         TERMINAL_LARGEST_PICTURE_PX, RGB_PICTURE},
        {"cells of 100000 px", 0, 0, "\033[6;100000;100000t" + SIXEL, false, 0},
        {"text area of 99999999999 px", 0, 0, "\033[4;99999999999;99999999999t" + SIXEL, false, 0},
        {"cells of 30000000 px, byte by byte", 0, 0, "\033[6;30000000;30000000t" + SIXEL, true, 0},
        {"cells of 65535 px", 0, 0, "\033[6;65535;65535t\033[?2;0;65535;65535S" + SIXEL, false,
         TERMINAL_LARGEST_PICTURE_PX, SIXEL_PICTURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProgram program(dir, c.pixelWidth, c.pixelHeight);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitFor(QUESTIONS_END, 10000));
        program.type(c.answers, c.oneByOne);
        ASSERT_TRUE(program.waitFor("Retrieve a File", 10000));
        size_t chartFrom = program.output.size();
        program.type(TO_THE_CHART);
        // The chart is drawn when its command line shows; a picture comes with it, or does not
        // come at all.
        ASSERT_TRUE(program.waitFor("Rotate", 20000)) << readFile(dir.file("kalvo.err"));
        if (c.picture != nullptr) {
            program.searchFrom(chartFrom);
            ASSERT_TRUE(program.waitFor(c.picture, 20000));
        }
        program.pumpFor(500);
        auto [width, height] = pictureSize(program.output.substr(chartFrom));
        if (c.largestSide == 0) {
            EXPECT_EQ(width, 0);
        } else {
            EXPECT_GT(width, 0);
            EXPECT_LE(width, c.largestSide);
            EXPECT_LE(height, c.largestSide);
        }
        program.type("5");
        ASSERT_TRUE(program.waitForEnd(20000));
        EXPECT_EQ(program.status, 0)
            << "killed by " << program.killedBy << ": " << readFile(dir.file("kalvo.err"));
        EXPECT_LT(program.peakMemoryKb, MEMORY_LIMIT_KB);
    }
}

// An answer that comes after the questions' wait, once the main menu reads keys, is dropped
// whole, however long: the menu stays as it is (nothing is typed, nothing drawn) and then takes
// keys as before.
TEST_F(TerminalAnswersEndToEnd, LateAnswersOfAnyLengthAreNeverTyped) {
    struct Case {
        const char* name;
        std::string late;
        bool oneByOne;
    } cases[] = {
        {"device attributes of 300 bytes", deviceAttributes(300), false},
        {"the same, byte by byte", deviceAttributes(300), true},
        {"device attributes of 1 MB", deviceAttributes(1 << 20), false},
        {"a picture answer of 1 MB", "\033_Gi=31;" + std::string(1 << 20, 'x') + "\033\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProgram program(dir, 0, 0);
        ASSERT_TRUE(program.started());
        // No answer within the wait: the late one comes at the main menu.
        ASSERT_TRUE(program.waitFor("Retrieve a File", 10000));
        program.pumpFor(300);
        size_t before = program.output.size();
        program.type(c.late, c.oneByOne);
        program.pumpFor(c.oneByOne ? 3000 : 1500);
        ASSERT_FALSE(program.ended) << "status " << program.status;
        EXPECT_EQ(program.output.size(), before)
            << "drawn after the answer: " << program.output.substr(before, 200);
        // Escape at the main menu ends the run.
        program.type("\033");
        ASSERT_TRUE(program.waitForEnd(10000));
        EXPECT_EQ(program.status, 0) << readFile(dir.file("kalvo.err"));
        EXPECT_LT(program.peakMemoryKb, MEMORY_LIMIT_KB);
    }
}

// Ctrl+C, Ctrl+\ and SIGTERM while the questions wait for their answers: the run ends with
// 128 + the signal, before the screen is taken, with the terminal's mode as it was.
TEST_F(TerminalAnswersEndToEnd, SignalsDuringTheQuestionsRestoreTheTerminal) {
    struct Case {
        const char* name;
        std::string typed; // empty: the signal is sent
        int signal;
    } cases[] = {
        {"Ctrl+C", "\003", SIGINT},
        {"Ctrl+\\", "\034", SIGQUIT},
        {"SIGTERM", "", SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProgram program(dir, 0, 0);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitFor(QUESTIONS_END, 10000));
        if (c.typed.empty())
            program.signal(c.signal);
        else
            program.type(c.typed);
        ASSERT_TRUE(program.waitForEnd(10000));
        EXPECT_EQ(program.killedBy, 0);
        EXPECT_EQ(program.status, 128 + c.signal);
        struct termios after;
        ASSERT_EQ(tcgetattr(program.slave, &after), 0);
        EXPECT_NE(after.c_lflag & ECHO, 0u);
        EXPECT_NE(after.c_lflag & ICANON, 0u);
        EXPECT_EQ(after.c_lflag, program.startMode.c_lflag);
        EXPECT_EQ(std::memcmp(after.c_cc, program.startMode.c_cc, sizeof after.c_cc), 0);
        // The alternate screen was never taken (or was given back).
        size_t taken = program.output.find("\033[?1049h");
        if (taken != std::string::npos) {
            EXPECT_NE(program.output.find("\033[?1049l", taken), std::string::npos);
        }
    }
}

} // namespace
