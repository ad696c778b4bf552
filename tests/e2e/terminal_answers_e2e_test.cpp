// The terminal front-end against a terminal that answers what it is told to: the real binary on a
// pseudo-terminal of the test's own, whose other side answers the start-up questions with sizes
// and lengths no real terminal gives, split as it is told, early or late, and sends signals while
// the questions wait. The program's memory, its pictures' sizes, its status and the terminal's
// mode afterwards are what is checked; and, answering as a sixel or a PNG picture terminal of
// 1000x750 pixels does, the bytes that each example's chart and a rotation of it cost the line.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e.h"
#include "frontends/common/frame.h"
#include "frontends/common/palette.h"
#include "frontends/common/screenshot.h"
#include "frontends/terminal/terminal.h"
#include "support/base64.h"
#include "support/png_reader.h"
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
    PtyProgram(const TempDir& dir, int pixelWidth, int pixelHeight, int columns = COLUMNS,
               int lines = LINES) {
        struct winsize size = {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(lines);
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

    // Reads and types until nothing came for quietMs (true), the program ends or timeoutMs
    // passes.
    bool waitForQuiet(int quietMs, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t seen = output.size();
        auto since = std::chrono::steady_clock::now();
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pump(20);
            auto now = std::chrono::steady_clock::now();
            if (output.size() != seen) {
                seen = output.size();
                since = now;
            } else if (pending.empty() && now - since >= std::chrono::milliseconds(quietMs)) {
                return true;
            }
        }
        return false;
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
const char* const PNG_PICTURE = "\033_Ga=T";

// The pictures in what the program wrote, each whole: a sixel picture (DCS ... ST) or the chunks
// of a PNG picture, from the one that starts it to the last (m=0).
std::vector<std::string> picturesIn(const std::string& text) {
    std::vector<std::string> pictures;
    for (size_t at = 0; at < text.size();) {
        size_t sixel = text.find(SIXEL_PICTURE, at), png = text.find(PNG_PICTURE, at);
        size_t start = std::min(sixel, png);
        if (start == std::string::npos) break;
        size_t end = start == sixel ? text.find("\033\\", start)
                                    : text.find("\033\\", text.find("m=0;", start));
        if (end == std::string::npos) break;
        pictures.push_back(text.substr(start, end + 2 - start));
        at = end + 2;
    }
    return pictures;
}

// The PNG file that a PNG picture's chunks carry.
std::string pngOf(const std::string& picture) {
    std::string data;
    for (size_t at = 0; (at = picture.find("\033_G", at)) != std::string::npos;) {
        size_t semicolon = picture.find(';', at), end = picture.find("\033\\", at);
        data += picture.substr(semicolon + 1, end - semicolon - 1);
        at = end;
    }
    return decodeBase64(data);
}

// A picture's size as its sequence declares it: sixel's raster attributes ("1;1;W;H) or the PNG
// picture's header. {0, 0} when there is none in text.
std::pair<int, int> pictureSize(const std::string& text) {
    std::vector<std::string> pictures = picturesIn(text);
    if (pictures.empty()) return {0, 0};
    const std::string& picture = pictures.front();
    int width = 0, height = 0;
    if (picture.rfind(SIXEL_PICTURE, 0) == 0) {
        std::sscanf(picture.c_str() + 8, "\"1;1;%d;%d", &width, &height);
        return {width, height};
    }
    std::string png = pngOf(picture);
    if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto number = [&](size_t at) {
        return static_cast<int>(
            static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
    };
    return {number(16), number(20)};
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
         TERMINAL_LARGEST_PICTURE_PX, PNG_PICTURE},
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

// What one example's chart costs the line in one kind of picture terminal.
struct LineBytes {
    size_t toTheChart = 0; // from the start to the first chart, drawn whole
    size_t rotation = 0;   // for one rotation of it
    size_t largestPicture = 0;
    // The whole chart's picture, first drawn and rotated.
    std::string chart, rotated;
    int pictures = 0; // sent while the first chart was drawn
};

// The example's chart in a terminal of 1000x750 pixels (125x50 cells of 8x15) that answers as a
// sixel terminal (its attributes with 4, then its largest sixel picture) or as one that shows PNG
// pictures does; then a rotation; then the quiet chart screen, which must send nothing more.
LineBytes chartOnTheLine(const TempDir& dir, const std::string& example, bool png) {
    LineBytes bytes;
    PtyProgram program(dir, 1000, 750, 125, 50);
    EXPECT_TRUE(program.started());
    EXPECT_TRUE(program.waitFor(QUESTIONS_END, 10000));
    const std::string sizes = "\033[4;750;1000t\033[6;15;8t";
    program.type(png ? "\033_Gi=31;OK\033\\" + sizes + "\033[?62;22c" : sizes + "\033[?62;4;22c");
    if (!png) {
        EXPECT_TRUE(program.waitFor("\033[?2;4;0S\033[c", 10000));
        program.type("\033[?2;0;1000;1000S\033[?62;4;22c");
    }
    EXPECT_TRUE(program.waitFor("Retrieve a File", 10000));
    std::string name = example.substr(0, example.find('.'));
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    size_t chartFrom = program.output.size();
    auto typed = std::chrono::steady_clock::now();
    program.type("\r\r" + name + "\rdat");
    EXPECT_TRUE(program.waitFor("Rotate", 20000)) << readFile(dir.file("kalvo.err"));
    EXPECT_TRUE(program.waitForQuiet(700, 20000));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count();
    bytes.toTheChart = program.output.size();
    std::vector<std::string> drawing = picturesIn(program.output.substr(chartFrom));
    bytes.pictures = static_cast<int>(drawing.size());
    // While the chart builds, at most four pictures a second, and one more for the chart whole.
    EXPECT_LE(bytes.pictures, 4 * seconds + 2) << seconds << " s";
    size_t rotationFrom = program.output.size();
    program.type("2145\r");
    EXPECT_TRUE(program.waitForQuiet(700, 20000));
    bytes.rotation = program.output.size() - rotationFrom;
    // The chart screen waits for a key: nothing changes, so nothing is sent.
    size_t quiet = program.output.size();
    program.pumpFor(1500);
    EXPECT_EQ(program.output.size(), quiet)
        << "sent on a quiet screen: " << program.output.substr(quiet, 200);
    std::vector<std::string> rotating = picturesIn(program.output.substr(rotationFrom));
    EXPECT_FALSE(drawing.empty());
    EXPECT_FALSE(rotating.empty());
    if (!drawing.empty()) bytes.chart = drawing.back();
    if (!rotating.empty()) bytes.rotated = rotating.back();
    for (const auto* pictures : {&drawing, &rotating})
        for (const std::string& picture : *pictures)
            bytes.largestPicture = std::max(bytes.largestPicture, picture.size());
    program.type("5");
    EXPECT_TRUE(program.waitForEnd(20000));
    EXPECT_EQ(program.status, 0) << readFile(dir.file("kalvo.err"));
    return bytes;
}

// The size of a PNG picture's pixels written as the program writes a shot: a 4-bit palette PNG
// at its fastest level. 0 when the picture cannot be read.
size_t shotPngSize(const TempDir& dir, const std::string& picture) {
    writeFile(dir, "sent.png", pngOf(picture));
    PngPixels sent;
    std::string error;
    EXPECT_TRUE(readPngFile(dir.file("sent.png"), sent, error)) << error;
    std::vector<uint8_t> numbers;
    for (uint32_t argb : sent.argb) {
        const uint32_t* found = std::find(egaPalette, egaPalette + 16, argb & 0xFFFFFF);
        EXPECT_NE(found, egaPalette + 16);
        numbers.push_back(static_cast<uint8_t>(found - egaPalette));
    }
    std::vector<uint8_t> shot;
    EXPECT_TRUE(colourPngInMemory(numbers.data(), sent.width, sent.height, shot, error)) << error;
    return shot.size();
}

// How many times the size of the same picture as a shot's PNG a sixel picture may be. Sixel
// pays a run for every change of colour along a band of six rows, where deflate finds the rows
// repeated; the charts full of letters and thin lines come to just over one and a half (the
// 14x14 grid's first drawing 1.57), the others well under.
constexpr double SIXEL_TO_PNG = 1.6;

class PictureBytesEndToEnd : public ::testing::TestWithParam<std::string> {};

// Each example's chart and a rotation at 1000x750: a PNG picture at most 30 KB; a sixel picture at
// most SIXEL_TO_PNG times the size of the same picture as the 4-bit PNG that the program writes
// for a shot (its pixels read from the PNG picture, which shows them exactly); no picture at all
// while the chart screen waits.
TEST_P(PictureBytesEndToEnd, ChartAndRotationStayWithinTheirSizes) {
    const std::string example = GetParam();
    TempDir pngDir, sixelDir;
    for (const TempDir* dir : {&pngDir, &sixelDir}) {
        writeSetupFile(*dir, 0, 0);
        copyExample(*dir, example);
    }
    LineBytes png = chartOnTheLine(pngDir, example, true);
    LineBytes sixel = chartOnTheLine(sixelDir, example, false);
    EXPECT_LE(png.largestPicture, 30000u);
    std::string figures;
    for (auto [sent, shown] :
         {std::pair{&png.chart, &sixel.chart}, {&png.rotated, &sixel.rotated}}) {
        ASSERT_FALSE(sent->empty());
        ASSERT_FALSE(shown->empty());
        EXPECT_EQ(pictureSize(*shown), pictureSize(*sent));
        size_t shot = shotPngSize(pngDir, *sent);
        EXPECT_LE(static_cast<double>(shown->size()), SIXEL_TO_PNG * static_cast<double>(shot));
        char line[160];
        std::snprintf(line, sizeof line, "  PNG %6zu (file %6zu)  shot PNG %6zu  sixel %6zu (%.2f)",
                      sent->size(), pngOf(*sent).size(), shot, shown->size(),
                      static_cast<double>(shown->size()) / static_cast<double>(shot));
        figures += line;
    }
    auto [width, height] = pictureSize(png.chart);
    std::printf("%s %dx%d chart, rotated:%s\n  to the chart: PNG %zu sixel %zu; rotation: PNG %zu "
                "sixel %zu; pictures while drawing: PNG %d sixel %d\n",
                example.c_str(), width, height, figures.c_str(), png.toTheChart, sixel.toTheChart,
                png.rotation, sixel.rotation, png.pictures, sixel.pictures);
}

INSTANTIATE_TEST_SUITE_P(Examples, PictureBytesEndToEnd, ::testing::ValuesIn(exampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.find('.'));
                         });

} // namespace
