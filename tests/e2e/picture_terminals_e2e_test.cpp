// The terminal front-end in terminals that show pictures, each on an X server of its own: xterm
// as a VT340 (sixel) and kitty (its PNG pictures). Keys are typed with xdotool through the menus
// to the chart screen; the screen is read back and the picture compared with the headless shots of
// the same keys scaled to its size (snapped to the EGA palette for sixel, whose registers hold
// percents; exact for kitty); TAB to the previous drawing and back; a larger window and the
// smallest, where the picture is smaller than the screen; the quit; and kitty's own log, free of
// any sequence it could not take.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e.h"
#include "frontends/common/frame.h"
#include "frontends/common/palette.h"
#include "frontends/terminal/terminal.h"
#include "pc/video.h"
#include "support/picture.h"
#include "support/run.h"

namespace {

constexpr int START_COLUMNS = 120;
constexpr int START_LINES = 40;
constexpr int DRAWING_ROWS = 336;

// The palette colour nearest to a screen colour.
uint8_t nearestEga(uint32_t rgb) {
    int best = 0, bestDistance = 1 << 30;
    for (int colour = 0; colour < 16; ++colour) {
        int distance = 0;
        for (int shift : {16, 8, 0}) {
            int d = static_cast<int>(rgb >> shift & 0xFF) -
                    static_cast<int>(egaPalette[colour] >> shift & 0xFF);
            distance += d * d;
        }
        if (distance < bestDistance) best = colour, bestDistance = distance;
    }
    return static_cast<uint8_t>(best);
}

enum class Kind { XTERM, KITTY };

class PictureTerminalEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            ASSERT_TRUE(haveProgram(tool)) << tool << " is missing: run scripts/install-deps.sh";
        xServer = startXServer(dir.path(), 190 + getpid() % 100, 1280, 1024, displayName);
        ASSERT_GT(xServer, 0) << "Xvfb did not start";
    }

    void TearDown() override {
        if (terminal > 0) {
            kill(terminal, SIGTERM);
            waitForExit(terminal, 5000);
        }
        if (xServer > 0) {
            kill(xServer, SIGTERM);
            waitForExit(xServer, 5000);
        }
    }

    std::string x(const std::string& command) {
        return runCommand("DISPLAY=" + displayName + " " + command + " 2>/dev/null");
    }

    // The terminal at the top left, without border or padding, START_COLUMNS x START_LINES; the
    // program in it, its exit status written to a file when it ends. kitty that cannot start
    // here (it draws with OpenGL) skips the test, saying why.
    void startTerminal(Kind which) {
        kind = which;
        waits = KeyWaits(dir.path());
        std::string command = "ASAN_OPTIONS=detect_leaks=0 " + waits.environment().first + "=" +
                              waits.environment().second + " " + KALVO_TEST_BINARY +
                              " --terminal 2> kalvo.err; echo $? > status";
        std::string size = std::to_string(START_COLUMNS) + "x" + std::to_string(START_LINES);
        auto startXterm = [&] {
            return startProcess(dir.path(),
                                {"xterm", "-ti", "vt340", "-b", "0", "-bw", "0", "+sb", "-geometry",
                                 size + "+0+0", "-e", "sh", "-c", command},
                                {{"DISPLAY", displayName}}, "terminal.log");
        };
        if (kind == Kind::XTERM) {
            ASSERT_TRUE(haveProgram("xterm")) << "xterm is missing: run scripts/install-deps.sh";
            terminal = startXterm();
        } else {
            if (!haveProgram("kitty"))
                GTEST_SKIP() << "kitty is not installed (scripts/install-deps.sh installs it)";
            // Without a graphics card: Mesa's software renderer.
            terminal = startProcess(
                dir.path(),
                {"kitty", "--config", "NONE", "-o", "linux_display_server=x11", "-o",
                 "initial_window_width=" + std::to_string(START_COLUMNS) + "c", "-o",
                 "initial_window_height=" + std::to_string(START_LINES) + "c", "-o",
                 "remember_window_size=no", "-o", "window_padding_width=0", "-o",
                 "placement_strategy=top-left", "sh", "-c", command},
                {{"DISPLAY", displayName}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}, "terminal.log");
        }
        const char* windowClass = kind == Kind::XTERM ? "xterm" : "kitty";
        // The terminal's window once it is shown: kitty makes and drops a window of its class
        // while it sets up its drawing, so a window found may be gone the moment after.
        auto findWindow = [&] {
            pollUntil(15000, [&] {
                std::istringstream found(
                    x("xdotool search --onlyvisible --class " + std::string(windowClass)));
                for (std::string id; window.empty() && std::getline(found, id);)
                    if (x("xdotool getwindowgeometry " + id).find("Geometry: ") !=
                        std::string::npos)
                        window = id;
                return !window.empty();
            });
        };
        // A log not yet written is no failure of its own.
        auto logOf = [&](const char* name) {
            std::ifstream in(dir.file(name));
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        findWindow();
        // An xterm that shows no window at all on the X server just started (seen once in many
        // runs, with nothing of the program's yet on it) is started once more, from the start:
        // what it said the first time goes with a failure.
        std::string firstLog;
        if (window.empty() && kind == Kind::XTERM) {
            firstLog = "first xterm: " + logOf("terminal.log") + "\n";
            kill(terminal, SIGKILL);
            waitForExit(terminal, 5000);
            std::remove(dir.file("status").c_str());
            waits = KeyWaits(dir.path());
            terminal = startXterm();
            findWindow();
        }
        if (window.empty() && kind == Kind::KITTY)
            GTEST_SKIP() << "kitty cannot start on this X server: "
                         << readFile(dir.file("terminal.log"));
        ASSERT_FALSE(window.empty()) << "no " << windowClass << " appeared: " << firstLog
                                     << logOf("terminal.log") << logOf("xvfb.log");
        // Without a window manager the keyboard goes where the pointer is.
        x("xdotool mousemove 100 100");
        x("xdotool windowfocus " + window);
        measure();
        cellWidth = pixelWidth / START_COLUMNS;
        cellHeight = pixelHeight / START_LINES;
        ASSERT_GT(cellWidth, 0);
        ASSERT_GT(cellHeight, 0);
    }

    // The window's size in pixels.
    void measure() {
        std::string geometry = x("xdotool getwindowgeometry " + window);
        size_t at = geometry.find("Geometry: ");
        ASSERT_NE(at, std::string::npos) << geometry;
        pixelWidth = std::stoi(geometry.substr(at + 10));
        pixelHeight = std::stoi(geometry.substr(geometry.find('x', at) + 1));
    }

    // Makes the window columns x lines and waits until it is.
    void resize(int columns, int lines) {
        x("xdotool windowsize " + window + " " + std::to_string(columns * cellWidth) + " " +
          std::to_string(lines * cellHeight));
        pollUntil(5000, [&] {
            measure();
            return pixelWidth / cellWidth == columns && pixelHeight / cellHeight == lines;
        });
        ASSERT_EQ(pixelWidth / cellWidth, columns);
        ASSERT_EQ(pixelHeight / cellHeight, lines);
    }

    // A key once the program waits for it: it throws away keys typed ahead of its prompts.
    void key(const std::string& name) {
        waits.ready();
        x("xdotool key " + name);
        waits.given();
    }
    void type(const std::string& text) {
        for (char character : text) key(std::string(1, character));
    }

    // Where the program puts the picture in the window as it is now: the largest sixel picture
    // is xterm's default, 1000x1000; kitty has no limit of that size.
    TerminalPicturePlace place() const {
        int limit = kind == Kind::XTERM ? 1000 : 1 << 14;
        return terminalPicturePlace(pixelWidth / cellWidth, pixelHeight / cellHeight, cellWidth,
                                    cellHeight, limit, limit);
    }

    // How many pixels of the picture as the terminal shows it differ from the drawing area of the
    // headless shot scaled to the picture's size as every picture is scaled (each pixel of a
    // smaller one the colour its block of the shot leaves, of a larger one the nearest pixel).
    // -1 when the screen cannot hold the picture.
    int differences(const Picture& shot) {
        std::string path = dir.file("screen.xwd");
        x("xwd -root -silent -out " + path);
        RgbImage screen = readXwd(path);
        TerminalPicturePlace at = place();
        int left = at.left * cellWidth, top = at.top * cellHeight;
        if (screen.width < left + at.width || screen.height < top + at.height ||
            shot.pixels.size() < 640u * DRAWING_ROWS)
            return -1;
        std::vector<uint8_t> wanted =
            scaleColourPicture(shot.pixels.data(), 640, DRAWING_ROWS, at.width, at.height);
        int count = 0;
        for (int y = 0; y < at.height; ++y) {
            for (int column = 0; column < at.width; ++column) {
                uint32_t rgb = screen.at(left + column, top + y);
                uint8_t colour = wanted[static_cast<size_t>(y) * at.width + column];
                count +=
                    kind == Kind::XTERM ? nearestEga(rgb) != colour : rgb != egaPalette[colour];
            }
        }
        return count;
    }

    void expectDrawing(const Picture& shot, const std::string& what) {
        int last = -1;
        if (pollUntil(15000, [&] { return (last = differences(shot)) == 0; })) return;
        ADD_FAILURE() << what << ": " << last << " pixels differ from the headless shot";
    }

    // Through the menus to the chart, a rotation, TAB and back, a larger window, the quit.
    void chartScreenThroughAResize() {
        copyExample(dir, "SALES.DAT");
        copyExample(reference, "SALES.DAT");
        RunResult headless = runKalvo(
            reference, {"--headless", "--keys",
                        "<Enter><Enter><Enter><Enter>sales<Enter>dat<shot chart>2145<Enter>"
                        "<shot rotated><Tab><shot previous><Tab>5"});
        ASSERT_EQ(headless.status, 0) << headless.stderrText;
        Picture chart = readShotPng(reference.file("chart.png"));
        Picture rotated = readShotPng(reference.file("rotated.png"));
        Picture previous = readShotPng(reference.file("previous.png"));

        for (int enter = 0; enter < 4; ++enter) key("Return");
        type("sales");
        key("Return");
        type("dat");
        // The picture is large enough that scaling it back loses nothing.
        ASSERT_GE(place().width, 640);
        ASSERT_GE(place().height, DRAWING_ROWS);
        expectDrawing(chart, "first drawing");

        type("2145");
        key("Return");
        expectDrawing(rotated, "rotated drawing");
        // TAB shows the previous drawing from the other page, and back.
        key("Tab");
        expectDrawing(previous, "previous drawing");
        key("Tab");
        expectDrawing(rotated, "rotated drawing again");

        // A larger window: the picture is drawn again at the new size.
        resize(150, 50);
        expectDrawing(rotated, "rotated drawing after the resize");

        // The smallest window the program works in: the picture is made smaller than the screen,
        // and keeps every line and letter stroke of it.
        resize(PC_TEXT_COLUMNS, TERMINAL_MIN_LINES);
        ASSERT_LT(place().width, 640);
        expectDrawing(rotated, "rotated drawing in an 80x24 window");

        type("5");
        std::string status;
        pollUntil(10000, [&] {
            status = runCommand("cat " + dir.file("status") + " 2>/dev/null");
            return !status.empty();
        });
        EXPECT_EQ(status, "0\n") << readFile(dir.file("kalvo.err"));
    }

    TempDir dir;
    TempDir reference;
    KeyWaits waits{dir.path()};
    Kind kind = Kind::XTERM;
    std::string displayName;
    pid_t xServer = -1;
    pid_t terminal = -1;
    std::string window;
    int pixelWidth = 0, pixelHeight = 0, cellWidth = 0, cellHeight = 0;
};

TEST_F(PictureTerminalEndToEnd, XtermAsAVt340ShowsTheChartScreenAsOneSixelPicture) {
    ASSERT_NO_FATAL_FAILURE(startTerminal(Kind::XTERM));
    chartScreenThroughAResize();
}

TEST_F(PictureTerminalEndToEnd, KittyShowsTheChartScreenAsOnePictureInExactColours) {
    ASSERT_NO_FATAL_FAILURE(startTerminal(Kind::KITTY));
    if (IsSkipped()) return;
    chartScreenThroughAResize();
    // kitty logs every sequence it cannot parse (a question it does not know): none, from the
    // questions at the start to the quit.
    std::string log = readFile(dir.file("terminal.log"));
    EXPECT_EQ(log.find("PARSE ERROR"), std::string::npos) << log;
}

} // namespace
