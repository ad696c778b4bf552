// The window front-end end to end: the real binary in a real window on an X server of its own,
// keys typed with xdotool, the window's pixels read from the X server and scaled back, compared
// with the headless shots of the same keys.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/e2e.h"
#include "frontends/common/screenshot.h"
#include "support/picture.h"
#include "support/run.h"

namespace {

constexpr int WINDOW_WIDTH = 1280; // twice the 640 columns
constexpr int WINDOW_HEIGHT = 960; // 4:3

class WindowEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            ASSERT_TRUE(haveProgram(tool)) << tool << " is missing: run scripts/install-deps.sh";
        for (display = 90 + getpid() % 100;; ++display) {
            struct stat info;
            if (stat(("/tmp/.X11-unix/X" + std::to_string(display)).c_str(), &info) != 0 &&
                stat(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), &info) != 0)
                break;
        }
        displayName = ":" + std::to_string(display);
        xServer = startProcess(
            dir.path(), {"Xvfb", displayName, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            {}, "xvfb.log");
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        for (int waited = 0; waited < 10000; waited += 50) {
            struct stat info;
            if (stat(socket.c_str(), &info) == 0) return;
            sleepMs(50);
        }
        FAIL() << "Xvfb did not start";
    }

    void TearDown() override {
        if (program > 0) waitForExit(program, 0);
        if (xServer > 0) {
            kill(xServer, SIGTERM);
            waitForExit(xServer, 5000);
        }
    }

    std::string x(const std::string& command) {
        return runCommand("DISPLAY=" + displayName + " " + command + " 2>/dev/null");
    }

    void startWindow() {
        // The display's own libraries (D-Bus, the GL driver) keep memory to the end of the
        // process; a sanitizer build must not count that against the program.
        program = startProcess(dir.path(), {KALVO_BINARY, "--window"},
                               {{"DISPLAY", displayName}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                               "kalvo.log");
        std::string found = x("timeout 10 xdotool search --sync --name '^KALVO'");
        window = found.substr(0, found.find('\n'));
        ASSERT_FALSE(window.empty()) << "no window appeared";
        x("xdotool windowsize " + window + " " + std::to_string(WINDOW_WIDTH) + " " +
          std::to_string(WINDOW_HEIGHT));
        x("xdotool windowmove " + window + " 0 0");
    }

    // One key at a time, as a person types after looking at the screen: the program throws
    // away keys typed ahead of its prompts.
    void key(const std::string& name) {
        x("xdotool key --window " + window + " " + name);
        sleepMs(250);
    }
    void type(const std::string& text) {
        for (char character : text) key(std::string(1, character));
    }

    // The window's picture scaled back to 640x350 colour numbers: each pixel is read in the
    // middle of the block of window pixels it was stretched over; 0xFF where the colour is not
    // one of the palette's.
    Picture windowPicture() {
        Picture picture;
        std::string path = dir.file("screen.xwd");
        x("xwd -root -silent -out " + path);
        RgbImage screen = readXwd(path);
        if (screen.width < WINDOW_WIDTH || screen.height < WINDOW_HEIGHT) return picture;
        picture.width = 640;
        picture.height = 350;
        picture.pixels.resize(640 * 350);
        for (int y = 0; y < 350; ++y) {
            int row = (2 * y + 1) * WINDOW_HEIGHT / (2 * 350);
            for (int column = 0; column < 640; ++column) {
                uint32_t rgb = screen.at(2 * column + 1, row);
                uint8_t colour = 0xFF;
                for (int i = 0; i < 16; ++i)
                    if (egaPalette[i] == rgb) colour = static_cast<uint8_t>(i);
                picture.pixels[y * 640 + column] = colour;
            }
        }
        return picture;
    }

    static int differences(const Picture& a, const Picture& b) {
        if (a.pixels.size() != b.pixels.size()) return -1;
        int count = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
        return count;
    }

    // Waits until the window shows the picture (drawing takes a moment), then compares.
    void expectWindowShows(const Picture& expected, const std::string& what) {
        int last = -1;
        for (int waited = 0; waited < 15000; waited += 200) {
            last = differences(windowPicture(), expected);
            if (last == 0) return;
            sleepMs(200);
        }
        ADD_FAILURE() << what << ": " << last << " pixels differ from the headless shot";
    }

    TempDir dir;
    TempDir reference;
    int display = 0;
    std::string displayName;
    pid_t xServer = -1;
    pid_t program = -1;
    std::string window;
};

TEST_F(WindowEndToEnd, MenusChartAndRotationMatchTheHeadlessShots) {
    for (const TempDir* where : {&dir, &reference}) {
        writeSetupFile(*where, 0, 0);
        copyExample(*where, "SALES.DAT");
    }
    RunResult headless =
        runKalvo(reference, {"--headless", "--keys",
                             "<shot menu><Enter><Enter>sales<Enter>dat<shot chart>2160<Enter>"
                             "<shot rotated>5"});
    ASSERT_EQ(headless.status, 0) << headless.stderrText;
    Picture menu = readShotPng(reference.file("menu.png"));
    Picture chart = readShotPng(reference.file("chart.png"));
    Picture rotated = readShotPng(reference.file("rotated.png"));

    startWindow();
    expectWindowShows(menu, "main menu");
    // The title names the data file once one is read.
    EXPECT_EQ(x("xdotool getwindowname " + window), "KALVO\n");
    key("Return");
    key("Return");
    type("sales");
    key("Return");
    type("dat");
    expectWindowShows(chart, "first drawing");
    EXPECT_EQ(x("xdotool getwindowname " + window), "KALVO - SALES.DAT\n");

    // Waiting for a key costs next to nothing.
    long before = processCpuMs(program);
    sleepMs(5000);
    long used = processCpuMs(program) - before;
    EXPECT_LT(used, 50) << "ms of CPU while idle for 5 s";

    type("2160");
    key("Return");
    expectWindowShows(rotated, "rotated drawing");

    // F12 writes the screen as the headless shot does, and the program never sees the key. The
    // picture appears whole under the first counting name that nothing has: a directory and a
    // symlink with the first two names are passed by, and the link's target is not made.
    ASSERT_EQ(mkdir(dir.file("kalvo-screen-001.png").c_str(), 0755), 0);
    ASSERT_EQ(symlink("missing", dir.file("kalvo-screen-002.png").c_str()), 0);
    key("F12");
    std::string shot = dir.file("kalvo-screen-003.png");
    for (int waited = 0; waited < 5000 && !fileExists(shot); waited += 100) sleepMs(100);
    ASSERT_TRUE(fileExists(shot));
    EXPECT_EQ(differences(readShotPng(shot), rotated), 0);
    EXPECT_FALSE(fileExists(dir.file("missing")));

    // Closing the window ends the program as its own quit does.
    ASSERT_TRUE(askWindowToClose(displayName, std::stoul(window)));
    EXPECT_EQ(waitForExit(program, 5000), 0) << readFile(dir.file("kalvo.log"));
    program = -1;
}

} // namespace
