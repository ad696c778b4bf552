// The window front-end end to end: the real binary in a real window on an X server of its own,
// keys typed with xdotool, the window's pixels read from the X server and scaled back, compared
// with the headless shots of the same keys.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

#include "e2e/e2e.h"
#include "frontends/common/screenshot.h"
#include "support/picture.h"
#include "support/png_reader.h"
#include "support/run.h"

namespace {

// Where the test puts the window: 4:3, one and a half times the 640 columns, away from the
// screen's corner.
constexpr int WINDOW_LEFT = 160;
constexpr int WINDOW_TOP = 100;
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 720;
// The X server's screen.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;

class WindowEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            ASSERT_TRUE(haveProgram(tool)) << tool << " is missing: run scripts/install-deps.sh";
        xServer =
            startXServer(dir.path(), 90 + getpid() % 100, SCREEN_WIDTH, SCREEN_HEIGHT, displayName);
        ASSERT_GT(xServer, 0) << "Xvfb did not start";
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
        waits = KeyWaits(dir.path());
        program = startProcess(
            dir.path(), {KALVO_TEST_BINARY, "--window"},
            {{"DISPLAY", displayName}, {"ASAN_OPTIONS", "detect_leaks=0"}, waits.environment()},
            "kalvo.log");
        std::string found = x("timeout 10 xdotool search --sync --name '^KALVO'");
        window = found.substr(0, found.find('\n'));
        ASSERT_FALSE(window.empty()) << "no window appeared";
        x("xdotool windowsize " + window + " " + std::to_string(WINDOW_WIDTH) + " " +
          std::to_string(WINDOW_HEIGHT));
        x("xdotool windowmove " + window + " " + std::to_string(WINDOW_LEFT) + " " +
          std::to_string(WINDOW_TOP));
    }

    // One key at a time, once the program waits for it, as a person types after looking at the
    // screen: the program throws away keys typed ahead of its prompts.
    void key(const std::string& name) {
        waits.ready();
        x("xdotool key --window " + window + " " + name);
        waits.given();
    }
    // A key the window keeps for itself (F12, full screen), given while the program waits: the
    // program never sees it, and it ends no wait.
    void windowKey(const std::string& name) {
        waits.ready();
        x("xdotool key --window " + window + " " + name);
    }
    void type(const std::string& text) {
        for (char character : text) key(std::string(1, character));
    }

    // Of the length screen pixels that count page pixels are stretched over, the one in the
    // middle of those that show page pixel index (a screen pixel shows the page pixel under its
    // top left corner).
    static int middleOf(int index, int count, int length) {
        int first = (index * length + count - 1) / count;
        int next = ((index + 1) * length + count - 1) / count;
        return (first + next - 1) / 2;
    }

    // The picture shown in the screen's area (left, top, width x height) scaled back to 640x350
    // colour numbers of palette, each pixel read in the middle of the block of screen pixels it
    // was stretched over; 0xFF where the colour is not one of the palette's.
    Picture screenPicture(int left, int top, int width, int height,
                          const uint32_t* palette = egaPalette) {
        Picture picture;
        std::string path = dir.file("screen.xwd");
        x("xwd -root -silent -out " + path);
        RgbImage screen = readXwd(path);
        if (screen.width < left + width || screen.height < top + height) return picture;
        picture.width = 640;
        picture.height = 350;
        picture.pixels.resize(640 * 350);
        picture.palette = palette;
        for (int y = 0; y < 350; ++y) {
            int row = top + middleOf(y, 350, height);
            for (int column = 0; column < 640; ++column)
                picture.pixels[y * 640 + column] =
                    colourNumberIn(palette, screen.at(left + middleOf(column, 640, width), row));
        }
        return picture;
    }
    // The window's picture, where the test placed and sized the window.
    Picture windowPicture() {
        return screenPicture(WINDOW_LEFT, WINDOW_TOP, WINDOW_WIDTH, WINDOW_HEIGHT);
    }

    static int differences(const Picture& a, const Picture& b) {
        if (a.pixels.size() != b.pixels.size()) return -1;
        int count = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
        return count;
    }

    // Waits until the screen's area shows the picture in its palette (drawing takes a moment),
    // then compares.
    void expectShown(const Picture& expected, const std::string& what, int left, int top, int width,
                     int height) {
        int last = -1;
        const uint32_t* palette = expected.palette != nullptr ? expected.palette : egaPalette;
        if (pollUntil(15000, [&] {
                return (last = differences(screenPicture(left, top, width, height, palette),
                                           expected)) == 0;
            }))
            return;
        ADD_FAILURE() << what << ": " << last << " pixels differ from the headless shot";
    }
    void expectWindowShows(const Picture& expected, const std::string& what) {
        expectShown(expected, what, WINDOW_LEFT, WINDOW_TOP, WINDOW_WIDTH, WINDOW_HEIGHT);
    }

    // The window's place and size as the X server has them: "X,Y WIDTHxHEIGHT".
    std::string geometry() {
        std::string found = x("xdotool getwindowgeometry --shell " + window);
        std::map<std::string, std::string> values;
        std::istringstream lines(found);
        for (std::string line; std::getline(lines, line);) {
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return values["X"] + "," + values["Y"] + " " + values["WIDTH"] + "x" + values["HEIGHT"];
    }

    // Opens the window and types the keys up to the first drawing of SALES.DAT; gives the
    // headless shot of the same keys.
    Picture startAtTheChart() {
        for (const TempDir* where : {&dir, &reference}) {
            writeSetupFile(*where, 0, 0);
            copyExample(*where, "SALES.DAT");
        }
        RunResult headless = runKalvo(
            reference, {"--headless", "--keys", "<Enter><Enter>sales<Enter>dat<shot chart>"});
        EXPECT_EQ(headless.status, 3) << headless.stderrText;
        startWindow();
        if (HasFatalFailure()) return {};
        key("Return");
        key("Return");
        type("sales");
        key("Return");
        type("dat");
        return readShotPng(reference.file("chart.png"));
    }

    TempDir dir;
    TempDir reference;
    KeyWaits waits{dir.path()};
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

    // Waiting for a key sleeps: a loop that polls without waiting would take the whole core, and
    // be seen running at nearly every look. What the wait costs is measured by
    // scripts/window-cpu.sh, not here.
    waits.ready();
    long before = processCpuMs(program);
    auto start = std::chrono::steady_clock::now();
    int running = 0;
    constexpr int LOOKS = 10;
    for (int look = 0; look < LOOKS; ++look) {
        sleepMs(POLL_MS);
        running += processState(program) == 'R';
    }
    long spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    long used = processCpuMs(program) - before;
    EXPECT_LT(running, LOOKS / 2) << "of " << LOOKS << " looks found the waiting program running";
    EXPECT_LT(used, spanMs / 2) << "ms of CPU while waiting for a key for " << spanMs << " ms";

    type("2160");
    key("Return");
    expectWindowShows(rotated, "rotated drawing");

    // F12 writes the screen as the headless shot does, and the program never sees the key. The
    // picture appears whole under the first counting name that nothing has: a directory and a
    // symlink with the first two names are passed by, and the link's target is not made.
    ASSERT_EQ(mkdir(dir.file("kalvo-screen-001.png").c_str(), 0755), 0);
    ASSERT_EQ(symlink("missing", dir.file("kalvo-screen-002.png").c_str()), 0);
    windowKey("F12");
    std::string shot = dir.file("kalvo-screen-003.png");
    ASSERT_TRUE(pollUntil(5000, [&] { return fileExists(shot); }));
    EXPECT_EQ(differences(readShotPng(shot), rotated), 0);
    EXPECT_FALSE(fileExists(dir.file("missing")));

    // Closing the window ends the program as its own quit does.
    ASSERT_TRUE(askWindowToClose(displayName, std::stoul(window)));
    EXPECT_EQ(waitForExit(program, 5000), 0) << readFile(dir.file("kalvo.log"));
    program = -1;
}

// Mode 7 in the window is the monochrome monitor's green, pixel for pixel the headless shot of the
// same keys, and F12 writes that shot.
TEST_F(WindowEndToEnd, ModeSevenIsShownAndShotAsTheHeadlessShot) {
    // A set-up file of a Hercules card: the program runs in mode 7.
    for (const TempDir* where : {&dir, &reference}) writeSetupFile(*where, 1, 0);
    RunResult headless =
        runKalvo(reference, {"--headless", "--keys", "<shot menu><Down><shot down><Esc>"});
    ASSERT_EQ(headless.status, 0) << headless.stderrText;
    Picture menu = readShotPng(reference.file("menu.png"));
    Picture down = readShotPng(reference.file("down.png"));
    ASSERT_EQ(menu.palette, monochromePalette);

    startWindow();
    expectWindowShows(menu, "main menu in mode 7");
    key("Down");
    expectWindowShows(down, "the highlight moved down");
    windowKey("F12");
    std::string shot = dir.file("kalvo-screen-001.png");
    ASSERT_TRUE(pollUntil(5000, [&] { return fileExists(shot); }));
    Picture written = readShotPng(shot);
    EXPECT_EQ(written.palette, monochromePalette);
    EXPECT_EQ(differences(written, down), 0);

    key("Escape");
    EXPECT_EQ(waitForExit(program, 5000), 0) << readFile(dir.file("kalvo.log"));
    program = -1;
}

// With no window manager to help: full screen by Alt+Enter and by F11 fills the screen with the
// whole picture (4:3, centred), and leaving it gives back the window as it was, drawn whole. The
// keys are the window's own: the program, on its chart screen, never sees them.
TEST_F(WindowEndToEnd, FullScreenAndBackKeepThePictureWhole) {
    Picture chart = startAtTheChart();
    expectWindowShows(chart, "first drawing");
    std::string windowed = std::to_string(WINDOW_LEFT) + "," + std::to_string(WINDOW_TOP) + " " +
                           std::to_string(WINDOW_WIDTH) + "x" + std::to_string(WINDOW_HEIGHT);
    ASSERT_EQ(geometry(), windowed);
    std::string fullScreen =
        "0,0 " + std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT);
    int fullHeight = SCREEN_WIDTH * 3 / 4;
    for (const char* toggle : {"alt+Return", "F11"}) {
        windowKey(toggle);
        expectShown(chart, std::string(toggle) + ": full screen", 0,
                    (SCREEN_HEIGHT - fullHeight) / 2, SCREEN_WIDTH, fullHeight);
        EXPECT_EQ(geometry(), fullScreen) << toggle;
        windowKey(toggle);
        expectWindowShows(chart, std::string(toggle) + ": back in the window");
        EXPECT_EQ(geometry(), windowed) << toggle;
    }
    // A smaller window shows the picture whole at its own size.
    x("xdotool windowsize " + window + " 640 480");
    expectShown(chart, "640x480 window", WINDOW_LEFT, WINDOW_TOP, 640, 480);
}

// What the window tells a window manager: it is never smaller than 320x240, and its icon is the
// program's own (the desktop icon's pixels).
TEST_F(WindowEndToEnd, TheWindowCarriesItsMinimumSizeAndTheProgramsIcon) {
    startWindow();
    std::vector<unsigned long> hints =
        windowCardinals(displayName, std::stoul(window), "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 7u);
    constexpr unsigned long MINIMUM_SIZE_GIVEN = 1ul << 4;
    EXPECT_NE(hints[0] & MINIMUM_SIZE_GIVEN, 0u);
    EXPECT_EQ(hints[5], 320u);
    EXPECT_EQ(hints[6], 240u);

    PngPixels icon;
    std::string error;
    ASSERT_TRUE(readPngFile(
        std::string(KALVO_SOURCE_DIR) + "/share/icons/hicolor/48x48/apps/kalvo.png", icon, error))
        << error;
    std::vector<unsigned long> shown =
        windowCardinals(displayName, std::stoul(window), "_NET_WM_ICON");
    ASSERT_EQ(shown.size(), 2 + icon.argb.size());
    EXPECT_EQ(shown[0], 48u);
    EXPECT_EQ(shown[1], 48u);
    int differing = 0;
    for (size_t i = 0; i < icon.argb.size(); ++i) differing += shown[2 + i] != icon.argb[i];
    EXPECT_EQ(differing, 0) << "icon pixels differ from the desktop icon";
}

// When the display goes away under it, the program ends by itself at once.
TEST_F(WindowEndToEnd, TheProgramEndsWhenTheDisplayGoesAway) {
    writeSetupFile(dir, 0, 0);
    startWindow();
    waits.ready();
    kill(xServer, SIGTERM);
    waitForExit(xServer, 5000);
    xServer = -1;
    EXPECT_EQ(waitForExit(program, 5000), 1) << readFile(dir.file("kalvo.log"));
    program = -1;
}

} // namespace
