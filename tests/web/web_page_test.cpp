// The browser page in real headless browsers (Chromium, and Firefox where it is installed)
// against the native program run headless with the same keys: every screen of a first start, a
// chart, a rotation, the previous drawing and a print equals the native shot pixel for pixel, the
// printout downloaded equals the virtual printer's page, a reload keeps the set-up, the screen is
// shown sharp at 4:3 as large as the window allows, and the page says when the program has ended.
// A hostile address, shot name or file is said on the page and harms nothing; a kept set-up the
// program cannot read can be forgotten. The page fits narrow windows too, lists the samples,
// checks each file added as --check does, and shows information and errors apart. A chart's
// link opened in a fresh profile shows that chart, and on a touch screen the page's own keys
// drive the program.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/common/frame.h"
#include "frontends/common/palette.h"
#include "support/picture.h"
#include "support/run.h"

extern char** environ;

namespace {

struct Browser {
    const char* name;
    const char* program;
};

void PrintTo(const Browser& browser, std::ostream* out) {
    *out << browser.name;
}

std::vector<Browser> browsers() {
    std::vector<Browser> found;
#ifdef KALVO_CHROMIUM
    found.push_back({"chromium", KALVO_CHROMIUM});
#endif
#ifdef KALVO_FIREFOX
    found.push_back({"firefox", KALVO_FIREFOX});
#endif
    return found;
}

struct BrowserRun {
    int status = -1;
    std::string stderrText;
};

// Starts a program with its standard error into a file; returns its process id, or -1.
pid_t spawnLogged(std::vector<std::string> args, const std::string& errors) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A string as a JSON string: quoted, with quotes, backslashes and control characters escaped.
std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

// One browser kept running by tests/web/browser.js --serve for the sessions of a test program:
// each session is a line to it and a line back. A session that failed ends the driver, and the
// next session starts another.
class BrowserDriver {
  public:
    // With touch, every session's page is on a touch screen with no keyboard or mouse.
    explicit BrowserDriver(const Browser& browser, bool touch = false) {
        // A driver that has ended must not end this program when it is written to.
        signal(SIGPIPE, SIG_IGN);
        int toDriver[2], fromDriver[2];
        if (pipe2(toDriver, O_CLOEXEC) != 0) return;
        if (pipe2(fromDriver, O_CLOEXEC) != 0) {
            close(toDriver[0]);
            close(toDriver[1]);
            return;
        }
        std::vector<std::string> args = {KALVO_NODE, KALVO_BROWSER_DRIVER};
        if (touch) args.push_back("--touch");
        for (const char* arg : {browser.name, browser.program, "--serve"}) args.push_back(arg);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toDriver[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromDriver[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errorsPath().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toDriver[0]);
        close(fromDriver[1]);
        to_ = fdopen(toDriver[1], "w");
        from_ = fdopen(fromDriver[0], "r");
    }
    BrowserDriver(const BrowserDriver&) = delete;
    BrowserDriver& operator=(const BrowserDriver&) = delete;
    // The end of its input ends the driver, which closes the browser.
    ~BrowserDriver() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    // Whether it can take another session.
    bool running() const { return pid_ > 0 && to_ && from_ && !ended_; }

    // Runs one session; its status is the driver's word on it, or the driver's own exit status
    // when it ended without one (-1 if it did not end normally).
    BrowserRun session(const TempDir& dir, const std::vector<std::string>& visits,
                       const std::string& page) {
        std::string line = "[" + jsonString(page) + "," + jsonString(dir.path());
        for (const std::string& visit : visits) line += "," + jsonString(visit);
        line += "]\n";
        BrowserRun run;
        if (!running()) {
            run.stderrText = "the browser driver did not start\n" + readFile(errorsPath());
            return run;
        }
        size_t errorsBefore = readFile(errorsPath()).size();
        char reply[64] = "";
        bool answered = std::fputs(line.c_str(), to_) >= 0 && std::fflush(to_) == 0 &&
                        std::fgets(reply, sizeof reply, from_) != nullptr &&
                        std::sscanf(reply, "{\"status\":%d}", &run.status) == 1;
        if (!answered || run.status != 0) {
            // A session that failed ends the driver: its status, then all it said.
            ended_ = true;
            std::fclose(to_);
            to_ = nullptr;
            int status = 0;
            if (waitpid(pid_, &status, 0) == pid_ && !answered)
                run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        run.stderrText = readFile(errorsPath()).substr(errorsBefore);
        return run;
    }

  private:
    std::string errorsPath() const { return logDir_.file("driver.stderr"); }

    TempDir logDir_;
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    bool ended_ = false;
};

// The driver of each browser, started by its first session and ended with the test program's
// suite (see WebPageTest::TearDownTestSuite).
std::map<std::string, std::unique_ptr<BrowserDriver>>& browserDrivers() {
    static std::map<std::string, std::unique_ptr<BrowserDriver>> drivers;
    return drivers;
}

// Opens the page (a file or an http: address) once for each visit, in a session of its own
// (the visits share its storage, which starts empty), and leaves what the page showed and
// downloaded in dir (see tests/web/browser.js).
BrowserRun runBrowser(const Browser& browser, const TempDir& dir,
                      const std::vector<std::string>& visits,
                      const std::string& page = KALVO_WEB_PAGE) {
    std::unique_ptr<BrowserDriver>& driver = browserDrivers()[browser.name];
    if (!driver || !driver->running()) driver = std::make_unique<BrowserDriver>(browser);
    return driver->session(dir, visits, page);
}

// A line of a visit's state file: the first line (the page's state and the exit status, if
// any) for an empty key, else the text after "key=".
std::string visitLine(const TempDir& dir, int visit, const std::string& key = "") {
    std::istringstream text(readFile(dir.file("visit-" + std::to_string(visit) + ".state")));
    std::string line;
    std::getline(text, line);
    if (key.empty()) return line;
    while (std::getline(text, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    ADD_FAILURE() << "no " << key << "= in visit " << visit;
    return "";
}

// The lines of a visit's state file after its keyed lines: the page's messages.
std::string visitMessages(const TempDir& dir, int visit) {
    std::string text = readFile(dir.file("visit-" + std::to_string(visit) + ".state"));
    size_t setup = text.find("\nsetup=");
    size_t end = setup == std::string::npos ? std::string::npos : text.find('\n', setup + 1);
    return end == std::string::npos ? "" : text.substr(end + 1);
}

std::vector<double> visitNumbers(const TempDir& dir, int visit, const std::string& key) {
    std::istringstream line(visitLine(dir, visit, key));
    std::vector<double> numbers;
    for (double number; line >> number;) numbers.push_back(number);
    return numbers;
}

// Two pictures' colour numbers, as many of each, width to a row, the same; what names them.
void expectSamePixels(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& wanted,
                      int width, const std::string& what) {
    ASSERT_EQ(shown.size(), wanted.size()) << what;
    size_t differences = 0, first = 0;
    for (size_t i = 0; i < shown.size(); i++)
        if (shown[i] != wanted[i] && differences++ == 0) first = i;
    EXPECT_EQ(differences, 0u) << what << ", first at x " << first % width << " y "
                               << first / width;
}

void expectSamePicture(const std::string& webPath, const std::string& nativePath) {
    Picture web = readShotPng(webPath), native = readShotPng(nativePath);
    ASSERT_GT(native.width, 0) << nativePath;
    ASSERT_EQ(web.width, native.width) << webPath;
    ASSERT_EQ(web.height, native.height) << webPath;
    EXPECT_EQ(web.palette, native.palette)
        << webPath << " is in another palette than " << nativePath;
    expectSamePixels(web.pixels, native.pixels, native.width, webPath + " against " + nativePath);
}

// A visit's canvas is the native shot as the page shows it: the shot itself where the canvas is
// shown on at least 640x350 pixels, else the shot scaled to the size shown as every smaller
// picture is (the driver's windows have one device pixel to a CSS pixel).
void expectCanvasShowsTheShot(const TempDir& dir, int visit, const std::string& nativePath) {
    std::string canvasPath = dir.file("visit-" + std::to_string(visit) + ".png");
    std::vector<double> box = visitNumbers(dir, visit, "canvas");
    ASSERT_EQ(box.size(), 4u);
    int width = static_cast<int>(std::lround(box[2])),
        height = static_cast<int>(std::lround(box[3]));
    if (width >= PC_PIXEL_WIDTH && height >= PC_PIXEL_HEIGHT) {
        expectSamePicture(canvasPath, nativePath);
        return;
    }
    Picture shown = readShotPng(canvasPath, width, height);
    Picture shot = readShotPng(nativePath);
    ASSERT_GT(shown.width, 0);
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shown.palette, shot.palette);
    expectSamePixels(shown.pixels,
                     scaleColourPicture(shot.pixels.data(), shot.width, shot.height, width, height),
                     width, canvasPath + " against " + nativePath + " made smaller");
}

// A PNG's pixels as 0xRRGGBB, row by row; width 0 when the file is no PNG.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

RgbPicture readRgbPng(const std::string& path) {
    RgbPicture picture;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(png);
        picture.width = cairo_image_surface_get_width(png);
        picture.height = cairo_image_surface_get_height(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        int strideBytes = cairo_image_surface_get_stride(png);
        for (int y = 0; y < picture.height; y++) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * strideBytes);
            for (int x = 0; x < picture.width; x++) picture.pixels.push_back(row[x] & 0xFFFFFF);
        }
    }
    cairo_surface_destroy(png);
    return picture;
}

// A printed page's dots: true for ink (a dark pixel); empty when the file is no PNG.
std::vector<bool> pageInk(const std::string& path, int& width) {
    RgbPicture page = readRgbPng(path);
    width = page.width;
    std::vector<bool> ink;
    for (uint32_t rgb : page.pixels) ink.push_back((rgb & 0xFF) < 128);
    return ink;
}

// The canvas of a visit as the browser showed it in its window: inside the canvas's box, each
// pixel of the window has the colour of the native shot's pixel it stands for when the picture is
// scaled to the box by the nearest pixel, or of one next to that (where the browser rounds an
// edge between two the other way). A smoothed picture has colours of its own between two.
void expectShownSharply(const TempDir& dir, int visit, const std::string& nativePath) {
    RgbPicture window = readRgbPng(dir.file("visit-" + std::to_string(visit) + "-window.png"));
    Picture native = readShotPng(nativePath);
    std::vector<double> box = visitNumbers(dir, visit, "canvas");
    ASSERT_EQ(box.size(), 4u);
    ASSERT_GT(window.width, 0);
    ASSERT_GT(native.width, 0);
    double left = box[0], top = box[1], width = box[2], height = box[3];
    int wrong = 0, looked = 0;
    std::string firstWrong;
    for (int y = static_cast<int>(std::ceil(top)) + 1; y < top + height - 2; y++) {
        for (int x = static_cast<int>(std::ceil(left)) + 1; x < left + width - 2; x++) {
            if (x >= window.width || y >= window.height) continue;
            looked++;
            uint32_t shown = window.pixels[static_cast<size_t>(y) * window.width + x];
            int sourceX = static_cast<int>((x + 0.5 - left) * native.width / width);
            int sourceY = static_cast<int>((y + 0.5 - top) * native.height / height);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; dy++)
                for (int dx = -1; dx <= 1 && !found; dx++) {
                    uint8_t colour = native.at(sourceX + dx, sourceY + dy);
                    found = colour < 16 && egaPalette[colour] == shown;
                }
            if (!found && wrong++ == 0) {
                char where[80];
                std::snprintf(where, sizeof where, "x %d y %d shows %06x", x, y, shown);
                firstWrong = where;
            }
        }
    }
    EXPECT_GT(looked, 100000);
    EXPECT_EQ(wrong, 0) << "of " << looked << " pixels, first at " << firstWrong;
}

// The whole page fits its window (nothing to scroll), and the canvas is in it at 4:3.
void expectScreenInWindow(const TempDir& dir, int visit) {
    std::vector<double> box = visitNumbers(dir, visit, "canvas");
    std::vector<double> window = visitNumbers(dir, visit, "window");
    std::vector<double> page = visitNumbers(dir, visit, "page");
    ASSERT_EQ(box.size(), 4u);
    ASSERT_EQ(window.size(), 2u);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_LE(page[0], window[0]);
    EXPECT_LE(page[1], window[1]);
    EXPECT_GE(box[0], 0);
    EXPECT_GE(box[1], 0);
    EXPECT_LE(box[0] + box[2], window[0]);
    EXPECT_LE(box[1] + box[3], window[1]);
    EXPECT_NEAR(box[2] * 3, box[3] * 4, 2.0) << box[2] << " by " << box[3];
}

// A first start: both set-up questions answered (EGA, LPT1), the sample chart, turned, the
// previous drawing and back, and printed twice.
const char* const TO_THE_CHART = "<shot video><Enter><shot printer><Enter><shot menu>"
                                 "<Enter><Enter>SALES<Enter>DAT<Enter><shot chart>";
const std::string FIRST_START =
    std::string(TO_THE_CHART) + "2240<Enter><shot rotated><Tab><shot tab><Tab>1<shot printed>1";

// The native runs the browser's are held against: the first start, then a second start with
// the kalvo.sys it wrote.
struct NativeRuns {
    TempDir dir;
    RunResult first;
    RunResult second;
};

// The browser's visits that several tests read: the first start (visit 1), a reload (2), the
// main menu then in a wide window (3) and in a tall one (4).
struct PageRuns {
    TempDir dir;
    BrowserRun run;
};

// Each browser's tests run in one process (one ctest test for each browser), so that what they
// share is made once: the native runs when the suite starts, and each browser's shared visits
// when the first test that reads them runs. Both are removed when the suite ends.
class WebPageTest : public ::testing::TestWithParam<Browser> {
  public:
    static void SetUpTestSuite() {
        nativeRuns = std::make_unique<NativeRuns>();
        copyExample(nativeRuns->dir, "SALES.DAT");
        nativeRuns->first = runKalvo(nativeRuns->dir, {"--headless", "--keys", FIRST_START});
        nativeRuns->second = runKalvo(nativeRuns->dir, {"--headless", "--keys", "<shot reloaded>"});
    }
    static void TearDownTestSuite() {
        browserDrivers().clear();
        pageRuns.clear();
        nativeRuns.reset();
    }

  protected:
    void SetUp() override {
        ASSERT_EQ(nativeRuns->first.status, 3) << nativeRuns->first.stderrText;
        ASSERT_EQ(nativeRuns->second.status, 3) << nativeRuns->second.stderrText;
    }
    const Browser& browser() const { return GetParam(); }
    const TempDir& native() const { return nativeRuns->dir; }
    // The shared visits of this test's browser, which must have run through.
    const TempDir& web() {
        std::unique_ptr<PageRuns>& runs = pageRuns[browser().name];
        if (!runs) {
            runs = std::make_unique<PageRuns>();
            runs->run = runBrowser(browser(), runs->dir,
                                   {FIRST_START, "", "size:1280x720", "size:800x1000"});
        }
        EXPECT_EQ(runs->run.status, 0) << runs->run.stderrText;
        return runs->dir;
    }

  private:
    static std::unique_ptr<NativeRuns> nativeRuns;
    static std::map<std::string, std::unique_ptr<PageRuns>> pageRuns;
};

std::unique_ptr<NativeRuns> WebPageTest::nativeRuns;
std::map<std::string, std::unique_ptr<PageRuns>> WebPageTest::pageRuns;

TEST_P(WebPageTest, EveryScreenEqualsTheHeadlessShot) {
    const TempDir& page = web();
    // Each shot is the download the page offered, with its own name.
    for (const char* name : {"video", "printer", "menu", "chart", "rotated", "tab", "printed"}) {
        SCOPED_TRACE(name);
        expectSamePicture(page.file(std::string(name) + ".png"),
                          native().file(std::string(name) + ".png"));
    }
    // With the script done the page waits for the keyboard, which is on the screen from the
    // start, and its canvas is still the last screen.
    EXPECT_EQ(visitLine(page, 1), "waiting ");
    EXPECT_EQ(visitLine(page, 1, "focus"), "screen");
    expectSamePicture(page.file("visit-1.png"), native().file("printed.png"));
}

TEST_P(WebPageTest, EachPrintoutDownloadedEqualsTheVirtualPrintersPage) {
    const TempDir& page = web();
    // The chart printed twice: the second page takes the next free name in the browser's files
    // too, which have no hard links.
    for (const char* name : {"kalvo-print-001", "kalvo-print-002"}) {
        SCOPED_TRACE(name);
        int webWidth = 0, nativeWidth = 0;
        std::vector<bool> webInk = pageInk(page.file(std::string(name) + ".png"), webWidth);
        std::vector<bool> nativeInk =
            pageInk(native().file(std::string(name) + ".png"), nativeWidth);
        EXPECT_EQ(nativeWidth, 1836);
        EXPECT_EQ(webWidth, nativeWidth);
        ASSERT_EQ(webInk.size(), nativeInk.size());
        EXPECT_TRUE(webInk == nativeInk) << "the printed pages differ";
        // The chart was printed: a page with ink on it.
        EXPECT_GT(std::count(nativeInk.begin(), nativeInk.end(), true), 10000);
        std::string pdf = readFile(page.file(std::string(name) + ".pdf"));
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
        // 8.5 by 11 inches in points.
        EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
        EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
        // The browser writes its pages with the native program's writers, only its compression
        // of the rows is its own (the native program's kept pages go through zlib): the PNGs'
        // chunks before the image data are the same bytes.
        std::string webPng = readFile(page.file(std::string(name) + ".png"));
        std::string nativePng = readFile(native().file(std::string(name) + ".png"));
        size_t header = nativePng.find("IDAT");
        ASSERT_NE(header, std::string::npos);
        EXPECT_EQ(webPng.substr(0, header - 4), nativePng.substr(0, header - 4));
    }
}

TEST_P(WebPageTest, AReloadKeepsTheSetUp) {
    const TempDir& page = web();
    // No set-up question the second time: the main menu, as the native program shows it with the
    // kalvo.sys its first run wrote.
    EXPECT_EQ(visitLine(page, 2), "waiting ");
    expectSamePicture(page.file("visit-2.png"), native().file("reloaded.png"));
}

TEST_P(WebPageTest, TheScreenIsShownSharpAtFourByThreeAsLargeAsTheWindowAllows) {
    const TempDir& page = web();
    // 1100 by 950, 1280 by 720 and 800 by 1000.
    for (int visit : {1, 2, 3, 4}) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        expectScreenInWindow(page, visit);
        expectShownSharply(page, visit, native().file(visit == 1 ? "printed.png" : "reloaded.png"));
    }
    // A wide window gives the screen nearly its whole height, a tall one nearly its whole width.
    std::vector<double> wide = visitNumbers(page, 3, "canvas");
    std::vector<double> tall = visitNumbers(page, 4, "canvas");
    ASSERT_EQ(wide.size(), 4u);
    ASSERT_EQ(tall.size(), 4u);
    EXPECT_GE(wide[3], 0.9 * 720);
    EXPECT_GE(tall[2], 0.9 * 800);
}

// In a window 480 wide the page shows the canvas narrower than the screen: its pixels are then the
// headless shot of the same keys scaled to the size shown as every smaller picture is (each pixel
// the colour its block's lines leave), so that no line or letter stroke is dropped as the browser
// would drop whole columns shrinking it. Made narrow while the program waits, opened narrow, and
// widened again, when the canvas is the screen itself.
TEST_P(WebPageTest, ACanvasShownNarrowerThanTheScreenKeepsEveryLine) {
    TempDir web, native;
    copyExample(native, "SALES.DAT");
    const std::string toTheChart = "<Enter><Enter><Enter><Enter>SALES<Enter>DAT<Enter>";
    RunResult nativeRun =
        runKalvo(native, {"--headless", "--keys", "<shot video>" + toTheChart + "<shot chart>"});
    ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
    BrowserRun run = runBrowser(browser(), web, {"", "size:480x800", toTheChart, "size:1100x950"});
    ASSERT_EQ(run.status, 0) << run.stderrText;

    struct Visit {
        int number;
        const char* shot;
    } narrow[] = {{2, "video.png"}, {3, "chart.png"}};
    for (const Visit& visit : narrow) {
        SCOPED_TRACE("visit " + std::to_string(visit.number));
        std::vector<double> box = visitNumbers(web, visit.number, "canvas");
        ASSERT_EQ(box.size(), 4u);
        ASSERT_LT(box[2], 640);
        expectCanvasShowsTheShot(web, visit.number, native.file(visit.shot));
    }
    expectSamePicture(web.file("visit-4.png"), native.file("chart.png"));
}

// The port of a TCP socket on this computer that was free a moment ago.
int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

TEST_P(WebPageTest, ThePageServedByTheServingScriptRunsAndKeepsItsSetUp) {
    TempDir page;
    int port = freePort();
    ASSERT_GT(port, 0);
    pid_t server =
        spawnLogged({"/bin/bash", std::string(KALVO_SOURCE_DIR) + "/scripts/serve-web.sh",
                     std::to_string(port)},
                    page.file("server.stderr"));
    ASSERT_GT(server, 0);
    auto started = std::chrono::steady_clock::now();
    while (!accepts(port) && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    BrowserRun run = runBrowser(browser(), page, {TO_THE_CHART, ""},
                                "http://127.0.0.1:" + std::to_string(port) + "/kalvo.html");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    ASSERT_EQ(run.status, 0) << run.stderrText << readFile(page.file("server.stderr"));
    expectSamePicture(page.file("chart.png"), native().file("chart.png"));
    EXPECT_EQ(visitLine(page, 2), "waiting ");
    expectSamePicture(page.file("visit-2.png"), native().file("reloaded.png"));
}

TEST_P(WebPageTest, KeysTypedOnThePageReachThePcAsTheirScriptNames) {
    // After the set-up by script, the keyboard: the arrows and Tab are the PC's (the focus stays
    // on the screen), letters are typed and Backspace corrects them; the other keys without a
    // character, which the name field does not take, type nothing into it either; F12 and the
    // button save a shot. No key is the browser's own: none of them reloads the page or leaves
    // it.
    const char* keys =
        R"(type:["ArrowDown","ArrowUp","Tab","Enter","Enter","s","a","l","x","Backspace","e",)"
        R"("Home","End","PageUp","PageDown","Insert","Delete","F1","F2","F3","F4","F5","F6","F7",)"
        R"("F8","F9","F10","s","Enter","d","a","t","Enter"])";
    TempDir web, native;
    copyExample(native, "SALES.DAT");
    // F12 shoots the screen as it is when pressed: typed once the chart is up. So does the
    // button, which gives the keyboard back to the screen.
    BrowserRun run =
        runBrowser(browser(), web, {"<Enter><Enter>", keys, R"(type:["F12"])", "click:shot"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    RunResult nativeRun = runKalvo(
        native, {"--headless", "--keys",
                 "<Enter><Enter><Down><Up><Tab><Enter><Enter>salx<Bksp>e<Home><End><PgUp><PgDn>"
                 "<Ins><Del><F1><F2><F3><F4><F5><F6><F7><F8><F9><F10>s<Enter>dat<Enter>"
                 "<shot typed>"});
    ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
    EXPECT_EQ(visitLine(web, 2), "waiting ");
    EXPECT_EQ(visitLine(web, 2, "focus"), "screen");
    expectSamePicture(web.file("visit-2.png"), native.file("typed.png"));
    expectSamePicture(web.file("kalvo-shot-001.png"), native.file("typed.png"));
    expectSamePicture(web.file("kalvo-shot-002.png"), native.file("typed.png"));
    EXPECT_EQ(visitLine(web, 4, "focus"), "screen");
}

// Mode 7 on the page is the monochrome monitor's green, as in every front-end: the canvas, and
// the shot the button saves, are the headless shots of the same keys.
TEST_P(WebPageTest, ModeSevenIsShownAndShotInTheMonochromeMonitorsColours) {
    TempDir web, native;
    // A set-up file of a Hercules card: the program runs in mode 7.
    writeSetupFile(native, 1, 0);
    writeFile(web, "hercules.sys", readFile(native.file("kalvo.sys")));
    RunResult nativeRun =
        runKalvo(native, {"--headless", "--keys", "<shot menu><Down><shot down><Esc>"});
    ASSERT_EQ(nativeRun.status, 0) << nativeRun.stderrText;
    ASSERT_EQ(readShotPng(native.file("menu.png")).palette, monochromePalette);
    BrowserRun run = runBrowser(browser(), web,
                                {"", "store:kalvo.sys=" + web.file("hercules.sys"), "",
                                 R"(type:["ArrowDown"])", "click:shot"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    expectSamePicture(web.file("visit-3.png"), native.file("menu.png"));
    expectSamePicture(web.file("visit-4.png"), native.file("down.png"));
    expectSamePicture(web.file("kalvo-shot-001.png"), native.file("down.png"));
}

TEST_P(WebPageTest, AChosenOrDroppedFileIsInTheProgramsFolderUnderItsDosName) {
    for (const char* way : {"file:", "drop:"}) {
        SCOPED_TRACE(way);
        TempDir web, native;
        writeFile(web, "My Sales.data",
                  readFile(std::string(KALVO_SOURCE_DIR) + "/examples/SALES.DAT"));
        copyExample(native, "SALES.DAT");
        ASSERT_EQ(std::rename(native.file("SALES.DAT").c_str(), native.file("MYSALES.DAT").c_str()),
                  0);
        BrowserRun run = runBrowser(
            browser(), web,
            {"<Enter><Enter>", way + web.file("My Sales.data"),
             R"(type:["Enter","Enter","m","y","s","a","l","e","s","Enter","d","a","t","Enter"])"});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        RunResult nativeRun =
            runKalvo(native, {"--headless", "--keys",
                              "<Enter><Enter><Enter><Enter>mysales<Enter>dat<Enter>"
                              "<shot chart>"});
        ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
        EXPECT_EQ(visitLine(web, 2, "added"), "MYSALES.DAT (from My Sales.data)");
        expectSamePicture(web.file("visit-3.png"), native.file("chart.png"));
    }
}

TEST_P(WebPageTest, TheEndOfTheProgramIsShownWithItsStatusAndHowToStartAgain) {
    TempDir web;
    // EGA, LPT1, then Escape in the main menu: the program's own way out, status 0. The shot
    // after it is never taken, and the page says so.
    // F12 and the shot button then save the program's last screen.
    BrowserRun run = runBrowser(
        browser(), web, {"<Enter><Enter><Esc><shot late>", R"(type:["F12"])", "click:shot"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(visitLine(web, 1), "ended 0");
    EXPECT_EQ(visitLine(web, 1, "ended"),
              "The program has ended (status 0). Reload the page to start again.");
    EXPECT_EQ(visitMessages(web, 1), "kalvo: shot late not taken: the program ended first\n");
    TempDir native;
    RunResult nativeRun =
        runKalvo(native, {"--headless", "--final-shot", "end", "--keys", "<Enter><Enter><Esc>"});
    ASSERT_EQ(nativeRun.status, 0) << nativeRun.stderrText;
    expectSamePicture(web.file("kalvo-shot-001.png"), native.file("end.png"));
    expectSamePicture(web.file("kalvo-shot-002.png"), native.file("end.png"));
}

TEST_P(WebPageTest, ABadKeyScriptIsReportedAndTheKeyboardStillWorks) {
    TempDir web;
    BrowserRun run = runBrowser(browser(), web, {"<Nope>", R"(type:["Enter"])"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(visitLine(web, 1), "waiting ");
    EXPECT_NE(readFile(web.file("visit-1.state")).find("unknown key <Nope>"), std::string::npos);
    // Enter answers the first set-up question: the printer's comes next.
    TempDir native;
    RunResult nativeRun = runKalvo(native, {"--headless", "--keys", "<Enter><shot printer>"});
    ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
    expectSamePicture(web.file("visit-2.png"), native.file("printer.png"));
}

// The files in a folder whose names end in .png, but for the visits' own pictures.
std::vector<std::string> downloadedPngs(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png" &&
            name.rfind("visit-", 0) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(WebPageTest, AnAddressOrAShotNameThatCannotBeUsedIsSaidAndAScriptOfAnySizeIsTyped) {
    TempDir web;
    // The name field holds S throughout: every x typed and taken back again, a hundred thousand
    // keys, so that one key lost or doubled leaves a name that is no file.
    std::string typed = "<Enter><Enter><Enter><Enter>S";
    for (int i = 0; i < 50000; i++) typed += "x<Bksp>";
    typed += "ALES<Enter>DAT<Enter>";
    writeFile(web, "typed.keys", typed);
    struct BadName {
        std::string name;
        std::string why;
    };
    const std::vector<BadName> badNames = {
        {std::string(300, 'a'),
         "the name is 300 bytes long, more than the 240 a download's name may have"},
        {"a/b", "a download's name cannot hold /"},
        {"a:b", "a download's name cannot hold :"},
        {"50%", "a download's name cannot hold %"},
        {"x\x01y", "a download's name cannot hold U+0001"},
        {".hidden", "a download's name may not begin with \".\""},
    };
    std::string shots = "<Enter>";
    for (const BadName& bad : badNames) shots += "<shot " + bad.name + ">";
    shots += "<shot fine>";
    BrowserRun run = runBrowser(browser(), web,
                                {"address:#keys=%", "address:#keys=%3CEnter%3E%E0%A4%A", shots,
                                 "script:" + web.file("typed.keys")});
    ASSERT_EQ(run.status, 0) << run.stderrText;

    // A malformed address is shown as it is, and the program starts without any of it (the
    // Enter before the bad escape is not typed either): the first set-up question.
    for (int visit : {1, 2}) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        EXPECT_EQ(visitLine(web, visit), "waiting ");
        expectSamePicture(web.file("visit-" + std::to_string(visit) + ".png"),
                          native().file("video.png"));
    }
    EXPECT_EQ(visitMessages(web, 1),
              "kalvo: the key script in the address is not URL-encoded text: % at character 1 of "
              "#keys=%; the program starts without it\n");
    EXPECT_EQ(visitMessages(web, 2),
              "kalvo: the key script in the address is not URL-encoded text: %E0%A4%A at "
              "character 12 of #keys=%3CEnter%3E%E0%A4%A; the program starts without it\n");

    // Each shot whose name the browser would change or drop is said, and not offered; the one
    // with a good name is.
    std::string messages = visitMessages(web, 3);
    for (const BadName& bad : badNames) {
        std::string shown =
            bad.name.size() > 60 ? std::string(40, 'a') + "... (300 characters)" : bad.name;
        EXPECT_NE(messages.find("kalvo: shot " + shown + " not saved: " + bad.why + "\n"),
                  std::string::npos)
            << messages;
    }
    EXPECT_EQ(downloadedPngs(web), std::vector<std::string>{"fine.png"});
    expectSamePicture(web.file("fine.png"), native().file("printer.png"));

    // The hundred thousand keys all arrived, in order: the chart of SALES.DAT.
    EXPECT_EQ(visitLine(web, 4), "waiting ");
    expectSamePicture(web.file("visit-4.png"), native().file("chart.png"));
}

TEST_P(WebPageTest, EveryFileAddedIsListedWithWhatBecameOfIt) {
    TempDir web, native;
    const std::string examples = std::string(KALVO_SOURCE_DIR) + "/examples/";
    std::string budget = readFile(examples + "BUDGET.DAT");
    std::string survey = readFile(examples + "SURVEY.DAT");
    for (const char* name : {"kalvo.sys", "KALVO.SYSTEM", "..."}) writeFile(web, name, budget);
    writeFile(web, "sales.dat", budget);
    writeFile(web, "Sales.Dat", survey);
    // Far more than a data file may hold, and never read: it takes no room on the disk.
    writeFile(web, "big.dat", "");
    ASSERT_EQ(truncate(web.file("big.dat").c_str(), 1536LL << 20), 0);
    // One drop of all of them, in this order, then the big file again in the file picker; then
    // SALES.DAT is loaded.
    std::string drop = "drop:[";
    for (const char* name : {"kalvo.sys", "KALVO.SYSTEM", "...", "big.dat", "sales.dat"})
        drop += "\"" + web.file(name) + "\",";
    drop += "[\"" + web.file("sales.dat") + "\",\"../x\"],\"" + web.file("Sales.Dat") + "\"]";
    BrowserRun run =
        runBrowser(browser(), web,
                   {"<Enter><Enter>", drop, "file:" + web.file("big.dat"),
                    R"(type:["Enter","Enter","s","a","l","e","s","Enter","d","a","t","Enter"])"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(visitLine(web, 3, "added"),
              "kalvo.sys: not added, its DOS name KALVO.SYS is the program's own set-up file | "
              "KALVO.SYSTEM: not added, its DOS name KALVO.SYS is the program's own set-up file | "
              "...: not added, it has no DOS name | "
              "big.dat: not added, 1.5 GiB is more than the 16 MiB a data file may hold | "
              "SALES.DAT (from sales.dat): replaces the SALES.DAT there before | "
              "../x: not added, it has no DOS name | "
              "SALES.DAT (from Sales.Dat): replaces the SALES.DAT there before | "
              "big.dat: not added, 1.5 GiB is more than the 16 MiB a data file may hold");
    // The file that came last is the one the program reads, and nothing refused harmed it.
    writeFile(native, "SALES.DAT", survey);
    RunResult nativeRun =
        runKalvo(native, {"--headless", "--keys", std::string(TO_THE_CHART) + "<shot survey>"});
    ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
    EXPECT_EQ(visitLine(web, 4), "waiting ");
    expectSamePicture(web.file("visit-4.png"), native.file("survey.png"));
}

TEST_P(WebPageTest, AKeptSetUpTheProgramCannotReadIsSaidWithAButtonThatForgetsIt) {
    TempDir web;
    writeFile(web, "empty.sys", "");
    writeFile(web, "short.sys", "0123456789");
    // For each file: kept, the page started with it, the button pressed, the page started again.
    std::vector<std::string> visits = {""};
    for (const char* file : {"empty.sys", "short.sys"})
        for (const std::string& visit : {"store:kalvo.sys=" + web.file(file), std::string(""),
                                         std::string("click:forget"), std::string("")})
            visits.push_back(visit);
    BrowserRun run = runBrowser(browser(), web, visits);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    int visit = 2;
    for (const char* size : {"0 bytes", "10 bytes"}) {
        SCOPED_TRACE(size);
        // The program's own refusal, and the page's word on it with the button.
        EXPECT_EQ(visitLine(web, visit + 1), "ended 1");
        EXPECT_NE(visitMessages(web, visit + 1).find("error reading setup file"),
                  std::string::npos);
        EXPECT_EQ(visitLine(web, visit + 1, "setup"),
                  std::string("The program could not read the set-up this browser keeps "
                              "(kalvo.sys, ") +
                      size + ").");
        EXPECT_EQ(visitLine(web, visit + 2, "setup"),
                  "The kept set-up is forgotten: reload the page to answer the set-up questions "
                  "again.");
        // The next start asks the set-up again.
        EXPECT_EQ(visitLine(web, visit + 3), "waiting ");
        EXPECT_EQ(visitLine(web, visit + 3, "setup"), "");
        expectSamePicture(web.file("visit-" + std::to_string(visit + 3) + ".png"),
                          native().file("video.png"));
        visit += 4;
    }
}

// A keyed line of a visit's state file that lists things, split at its " | ".
std::vector<std::string> visitList(const TempDir& dir, int visit, const std::string& key) {
    std::string line = visitLine(dir, visit, key);
    std::vector<std::string> items;
    for (size_t start = 0; !line.empty();) {
        size_t end = line.find(" | ", start);
        items.push_back(line.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 3;
    }
    return items;
}

// The lines of text a program wrote, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs one session in a browser of its own, started for it with a fresh profile and ended after
// it; with touch, on a touch screen with no keyboard or mouse.
BrowserRun runFreshBrowser(const Browser& browser, const TempDir& dir,
                           const std::vector<std::string>& visits, bool touch = false) {
    BrowserDriver driver(browser, touch);
    return driver.session(dir, visits, KALVO_WEB_PAGE);
}

// A line of what a visit's page showed of its link and its on-screen keys (visit-N.share): the
// text after "key=".
std::string shareLine(const TempDir& dir, int visit, const std::string& key) {
    std::istringstream text(readFile(dir.file("visit-" + std::to_string(visit) + ".share")));
    for (std::string line; std::getline(text, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    ADD_FAILURE() << "no " << key << "= in visit " << visit;
    return "";
}

// Bytes in base64url without padding (RFC 4648, section 5).
std::string base64url(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t bits = 0;
        for (size_t i = 0; i < 3; i++)
            bits = bits << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        for (size_t c = 0; c <= count; c++) text += digits[(bits >> (18 - 6 * c)) & 63];
    }
    return text;
}

TEST_P(WebPageTest, ASharedLinkOpenedInAFreshProfileShowsTheChartOfItsFile) {
    TempDir web, fresh, native;
    // A data file that is no sample (the heading, which is not shown, gives "-" and "_" in
    // base64url, where plain base64 has "+" and "/").
    std::string grid = readFile(std::string(KALVO_SOURCE_DIR) + "/examples/GRID14.DAT");
    std::string shared = "Shared by a link: ~~~ ???\n" + grid.substr(grid.find('\n') + 1);
    const std::string encoded = base64url(shared);
    ASSERT_NE(encoded.find('-'), std::string::npos);
    ASSERT_NE(encoded.find('_'), std::string::npos);
    writeFile(web, "shared.dat", shared);
    writeFile(native, "SHARED.DAT", shared);

    // The file added and charted, then the link copied.
    BrowserRun run =
        runBrowser(browser(), web,
                   {"<Enter><Enter>", "file:" + web.file("shared.dat"),
                    R"(type:["Enter","Enter","s","h","a","r","e","d","Enter","d","a","t"])",
                    "click:copy-link"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(shareLine(web, 1, "link"), "");
    EXPECT_EQ(shareLine(web, 3, "link-note"), "The link to SHARED.DAT:");
    std::string link = shareLine(web, 3, "link");
    size_t hash = link.find('#');
    ASSERT_NE(hash, std::string::npos) << link;
    EXPECT_EQ(link.substr(0, 7), "file://");
    EXPECT_EQ(link.substr(hash - 11, 11), "/kalvo.html");
    EXPECT_EQ(link.substr(hash), "#data=SHARED.DAT:" + encoded);
    EXPECT_EQ(shareLine(web, 4, "link"), link);
    EXPECT_EQ(shareLine(web, 4, "link-note"), "The link is copied:");
    EXPECT_EQ(visitLine(web, 4, "focus"), "screen");
    // A mouse and a keyboard: no on-screen keys.
    EXPECT_EQ(shareLine(web, 1, "touch-keys"), "hidden");

    // Opened where nothing is kept, the set-up is answered and the file charted; opened again,
    // with the set-up kept now, the file is charted without it, and the keys after it typed.
    RunResult first =
        runKalvo(native, {"--headless", "--keys",
                          "<Enter><Enter><Enter><Enter>SHARED<Enter>DAT<shot chart>"});
    ASSERT_EQ(first.status, 3) << first.stderrText;
    RunResult second = runKalvo(native, {"--headless", "--keys",
                                         "<Enter><Enter>SHARED<Enter>DAT2240<Enter>"
                                         "<shot rotated>"});
    ASSERT_EQ(second.status, 3) << second.stderrText;
    run = runFreshBrowser(
        browser(), fresh,
        {"address:" + link.substr(hash), "address:" + link.substr(hash) + "#keys=2240%3CEnter%3E"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    for (int visit : {1, 2}) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        EXPECT_EQ(visitLine(fresh, visit), "waiting ");
        EXPECT_EQ(visitLine(fresh, visit, "added"), "SHARED.DAT (from the link)");
        // ... and not among the samples.
        std::vector<std::string> samples = visitList(fresh, visit, "samples");
        EXPECT_EQ(std::find_if(
                      samples.begin(), samples.end(),
                      [](const std::string& sample) { return sample.rfind("SHARED.DAT", 0) == 0; }),
                  samples.end());
        EXPECT_FALSE(samples.empty());
        EXPECT_EQ(visitMessages(fresh, visit), "");
        // The page charted the file it was given: its own link is the one it was opened with.
        EXPECT_EQ(shareLine(fresh, visit, "link").substr(hash), link.substr(hash));
    }
    expectSamePicture(fresh.file("visit-1.png"), native.file("chart.png"));
    expectSamePicture(fresh.file("visit-2.png"), native.file("rotated.png"));
}

TEST_P(WebPageTest, ALinkIsBoundedAndOneThatCannotBeUsedIsSaidInOneLine) {
    TempDir web;
    // Exactly the most a link may carry, and one byte more: neither need be a good data file.
    writeFile(web, "edge.dat", std::string(8192, 'x'));
    writeFile(web, "over.dat", std::string(8193, 'x'));
    const std::string retrieve = R"(type:["Enter","Enter","Enter","Enter",)";
    const std::string sales =
        base64url(readFile(std::string(KALVO_SOURCE_DIR) + "/examples/SALES.DAT"));
    struct BadLink {
        std::string hash;
        std::string why;
    };
    const std::string nameRule = ": a data file's name is 1 to 8 of the characters A-Z 0-9 _ $ ~ ! "
                                 "& @ ^ ' ( ) { } -, then perhaps a dot and 1 to 3 of them";
    const std::vector<BadLink> badLinks = {
        {"#data=BIG.DAT:" + std::string(10924, 'A'),
         "its 10924 characters of base64url are more than the 10923 of the 8 KiB a link may "
         "carry"},
        {"#data=../SALES.DAT:" + sales, "the name ../SALES.DAT" + nameRule},
        {"#data=..%2FSALES.DAT:" + sales, "the name ..%2FSALES.DAT" + nameRule},
        {"#data=LONGERNAME.DAT:" + sales, "the name LONGERNAME.DAT" + nameRule},
        {"#data=SALES.DATA:" + sales, "the name SALES.DATA" + nameRule},
        {"#data=:" + sales, "the name " + nameRule},
        {"#data=kalvo.sys:" + sales, "the name kalvo.sys: it is the program's own set-up file"},
        {"#data=SALES.DAT:QUJD+w",
         "+ at character 5 of its bytes is no base64url (A-Z a-z 0-9 - _, no padding)"},
        {"#data=SALES.DAT:QQ==",
         "= at character 3 of its bytes is no base64url (A-Z a-z 0-9 - _, no padding)"},
        {"#data=SALES.DAT:QUJDR",
         "its 5 characters of base64url are cut short (no number of bytes gives 4n + 1 of them)"},
        {"#data=SALES.DAT", "there is no \":\" after its name"},
        {"#data=SALES.DAT:QUJD#nope", "after its bytes comes #nope, not #keys="},
    };
    // The set-up kept first; then each link that cannot be used, and one at the bound.
    std::vector<std::string> visits = {"<Enter><Enter>",
                                       "file:" + web.file("edge.dat"),
                                       retrieve + R"("e","d","g","e","Enter","d","a","t"])",
                                       "",
                                       "file:" + web.file("over.dat"),
                                       retrieve + R"("o","v","e","r","Enter","d","a","t"])"};
    for (const BadLink& bad : badLinks) visits.push_back("address:" + bad.hash);
    // (its name percent-encoded in part, as a mail program may pass a link on)
    visits.push_back("address:#data=%45dge.DAT:" + std::string(10923, 'A'));
    BrowserRun run = runBrowser(browser(), web, visits);
    ASSERT_EQ(run.status, 0) << run.stderrText;

    // A file of 8 KiB gets its link, a larger one a line that says why not.
    EXPECT_EQ(shareLine(web, 3, "link-note"), "The link to EDGE.DAT:");
    std::string link = shareLine(web, 3, "link");
    EXPECT_EQ(link.substr(link.find('#')), "#data=EDGE.DAT:" + base64url(std::string(8192, 'x')));
    EXPECT_EQ(shareLine(web, 6, "link-note"),
              "No link to OVER.DAT: 8 KiB is more than the 8 KiB a link may carry.");
    EXPECT_EQ(shareLine(web, 6, "link"), "");

    // Each is said in one line, and the program starts without it: the main menu, the kept
    // set-up untouched, no file added.
    int visit = 7;
    for (const BadLink& bad : badLinks) {
        SCOPED_TRACE(bad.why);
        EXPECT_EQ(visitLine(web, visit), "waiting ");
        EXPECT_EQ(visitMessages(web, visit),
                  "kalvo: the data file in the address cannot be used: " + bad.why +
                      "; the program starts without it\n");
        EXPECT_EQ(visitLine(web, visit, "added"), "");
        expectSamePicture(web.file("visit-" + std::to_string(visit) + ".png"),
                          native().file("reloaded.png"));
        visit++;
    }
    // At the bound the file is put in the folder (it is then refused as a data file).
    EXPECT_EQ(visitLine(web, visit, "added"), "EDGE.DAT (from the link)");
    EXPECT_EQ(visitMessages(web, visit), "");
}

TEST_P(WebPageTest, OnScreenKeysOfATouchScreenTakeThePageFromTheMainMenuToTheChart) {
    TempDir web, native;
    copyExample(native, "SALES.DAT");
    // No keyboard and no mouse: after the set-up of the address, every key is a tap on the
    // screen's keys or written into their field; the field is tapped to write into it.
    BrowserRun run = runFreshBrowser(
        browser(), web,
        {"<Enter><Enter>", "size:480x900",
         R"(tap:["key-ArrowDown","key-ArrowUp","key-Enter","key-Enter","touch-text"])",
         "write:salx", R"(tap:["key-Backspace"])", "write:es", R"(tap:["key-Enter"])", "write:dat",
         R"(tap:["key-2","key-1","key-4","key-5","key-Enter"])", R"(tap:["key-Tab"])",
         R"(tap:["key-Tab","key-s"])"},
        true);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    RunResult nativeRun =
        runKalvo(native, {"--headless", "--keys",
                          "<Enter><Enter><Down><Up><Enter><Enter>salx<Bksp>es<Enter>dat"
                          "<shot chart>2145<Enter><shot rotated><Tab><shot tab><Tab>s<shot s>"});
    ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
    EXPECT_EQ(shareLine(web, 1, "touch-keys").substr(0, 5), "shown");
    const std::vector<std::pair<int, std::string>> shots = {
        {8, "chart"}, {9, "rotated"}, {10, "tab"}, {11, "s"}};
    for (const auto& [visit, shot] : shots) {
        SCOPED_TRACE(shot);
        EXPECT_EQ(visitLine(web, visit), "waiting ");
        expectCanvasShowsTheShot(web, visit, native.file(shot + ".png"));
    }
    // The row is under the screen.
    std::vector<double> box = visitNumbers(web, 11, "canvas");
    ASSERT_EQ(box.size(), 4u);
    std::istringstream row(shareLine(web, 11, "touch-keys").substr(5));
    double rowTop = 0;
    ASSERT_TRUE(row >> rowTop);
    EXPECT_GE(rowTop, box[1] + box[3] - 1);
}

TEST_P(WebPageTest, ThePageFitsWindowsOf480640And1280PixelsWithEveryControlReachable) {
    TempDir web;
    BrowserRun run = runBrowser(
        browser(), web, {"<Enter><Enter>", "size:480x850", "size:640x900", "size:1280x720"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string absentAtFirst;
    for (int visit : {2, 3, 4}) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        // Nothing to scroll, the screen in the window at 4:3.
        expectScreenInWindow(web, visit);
        std::vector<double> box = visitNumbers(web, visit, "canvas");
        std::vector<double> window = visitNumbers(web, visit, "window");
        ASSERT_EQ(box.size(), 4u);
        ASSERT_EQ(window.size(), 2u);
        if (window[0] <= 640) {
            // A narrow window gives the screen its whole width, the rest of the page below it.
            EXPECT_EQ(box[2], window[0]);
        } else {
            EXPECT_GE(box[2], 640);
        }
        // Where the screen is shown at least as large as the PC's, its own pixels are the PC's,
        // every column among them (smaller, the picture is made for the size shown).
        if (box[2] >= 640) {
            EXPECT_EQ(visitLine(web, visit, "backing"), "640 350");
            expectShownSharply(web, visit, native().file("menu.png"));
        }
        // Every control can be scrolled to and clicked, and none is left out at any width.
        std::string controls = readFile(web.file("visit-" + std::to_string(visit) + ".controls"));
        EXPECT_EQ(controls.find("unreachable"), std::string::npos) << controls;
        EXPECT_NE(controls.find("files reachable"), std::string::npos) << controls;
        EXPECT_NE(controls.find("shot reachable"), std::string::npos) << controls;
        std::string absent;
        for (const std::string& line : linesOf(controls))
            if (line.size() > 7 && line.substr(line.size() - 7) == " absent") absent += line + "\n";
        if (visit == 2) absentAtFirst = absent;
        EXPECT_EQ(absent, absentAtFirst);
    }
}

TEST_P(WebPageTest, TheSamplesAreListedWithTheNamesToTypeForThem) {
    const TempDir& page = web();
    std::vector<std::string> expected;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KALVO_SOURCE_DIR) + "/examples")) {
        std::string name = entry.path().filename().string();
        if (name.size() < 5 || name.substr(name.size() - 4) != ".DAT") continue;
        std::string base = name.substr(0, name.size() - 4);
        std::transform(base.begin(), base.end(), base.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        expected.push_back(name + ": type " + base + ", then dat");
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(visitList(page, 1, "samples"), expected);
}

TEST_P(WebPageTest, AFileChosenOrDroppedIsCheckedAtOnceAsTheCheckerGivesIt) {
    TempDir web, checked;
    const std::string sales = readFile(std::string(KALVO_SOURCE_DIR) + "/examples/SALES.DAT");
    std::string cut = sales;
    ASSERT_NE(cut.find("  25  "), std::string::npos);
    cut.replace(cut.find("  25  "), 6, "  25,5  ");
    // No closing lines: the program refuses it.
    const std::string bad = "X\nA  B\nR\nQ1  1\n";
    for (const TempDir* dir : {&web, &checked}) {
        writeFile(*dir, "CUT.DAT", cut);
        writeFile(*dir, "BAD.DAT", bad);
    }
    // The files come while the chart of SALES.DAT is on the screen: checking them reads them as
    // the program reads a data file, and the chart turned afterwards is still SALES.DAT's.
    BrowserRun run = runBrowser(browser(), web,
                                {"<Enter><Enter><Enter><Enter>SALES<Enter>DAT<Enter>",
                                 "file:" + web.file("CUT.DAT"), "drop:" + web.file("BAD.DAT"),
                                 R"(type:["2","2","4","0","Enter"])"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    RunResult cutCheck = runKalvo(checked, {"--check", "CUT.DAT"});
    RunResult badCheck = runKalvo(checked, {"--check", "BAD.DAT"});
    ASSERT_EQ(cutCheck.status, 0) << cutCheck.stderrText;
    ASSERT_NE(badCheck.status, 0);
    std::vector<std::string> expected = linesOf(cutCheck.stdoutText);
    for (const std::string& line : linesOf(badCheck.stdoutText)) expected.push_back(line);
    ASSERT_NE(cutCheck.stdoutText.find("CUT.DAT:5:9: warning: value '25,5' is not a number"),
              std::string::npos)
        << cutCheck.stdoutText;
    EXPECT_EQ(visitLine(web, 3, "added"), "CUT.DAT | BAD.DAT");
    EXPECT_EQ(visitList(web, 3, "findings"), expected);
    // Warnings, the summary and the error in three colours, the same kind alike.
    std::vector<std::string> colours = visitList(web, 3, "findingColours");
    ASSERT_EQ(colours.size(), expected.size());
    std::map<std::string, std::string> colourOf;
    for (size_t i = 0; i < expected.size(); i++) {
        std::string kind = expected[i].find(": warning: ") != std::string::npos ? "warning"
                           : expected[i].find(": error: ") != std::string::npos ? "error"
                                                                                : "summary";
        if (colourOf.count(kind) == 0) colourOf[kind] = colours[i];
        EXPECT_EQ(colours[i], colourOf[kind]) << expected[i];
    }
    ASSERT_EQ(colourOf.size(), 3u);
    EXPECT_NE(colourOf["warning"], colourOf["error"]);
    EXPECT_NE(colourOf["warning"], colourOf["summary"]);
    EXPECT_NE(colourOf["error"], colourOf["summary"]);
    expectSamePicture(web.file("visit-4.png"), native().file("rotated.png"));
}

TEST_P(WebPageTest, TheEndsMessagesAreInTheColoursOfTheirKindAndThePrinterFileIsDownloaded) {
    TempDir web, native;
    // The chart printed, then 5: the program ends, with the shot after it never taken.
    const std::string keys = "<Enter><Enter><Enter><Enter>SALES<Enter>DAT<Enter>15<shot late>";
    copyExample(native, "SALES.DAT");
    RunResult nativeRun = runKalvo(native, {"--headless", "--keys", keys});
    ASSERT_EQ(nativeRun.status, 0) << nativeRun.stderrText;
    BrowserRun run = runBrowser(browser(), web, {keys});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(visitLine(web, 1), "ended 0");
    EXPECT_EQ(visitMessages(web, 1), "kalvo: shot late not taken: the program ended first\n"
                                     "kalvo: printer output written to kalvo-lpt1.prn\n"
                                     "kalvo: printer output written to kalvo-print-001.png\n"
                                     "kalvo: printer output written to kalvo-print-001.pdf\n");
    std::vector<std::string> colours = visitList(web, 1, "messageColours");
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_NE(colours[0], colours[1]) << "an error and information alike";
    EXPECT_EQ(colours[1], colours[2]);
    EXPECT_EQ(colours[1], colours[3]);
    // The printer's bytes, downloaded whole at the end as the native program writes them.
    std::string prn = readFile(native.file("kalvo-lpt1.prn"));
    ASSERT_GT(prn.size(), 1000u);
    EXPECT_TRUE(readFile(web.file("kalvo-lpt1.prn")) == prn) << "the printer's bytes differ";
}

// Typed on the chart, a print and then 5: the program sleeps between the keys, and at its end
// draws the screen once more and writes its last shot. It ends cleanly, says which files it
// wrote, and the printer's bytes it downloads are the native program's.
TEST_P(WebPageTest, APrintTypedOnTheChartAndThenTheEndEndTheProgramCleanly) {
    TempDir web, native;
    const std::string chart = "<Enter><Enter><Enter><Enter>SALES<Enter>DAT<Enter>";
    copyExample(native, "SALES.DAT");
    RunResult nativeRun = runKalvo(
        native, {"--headless", "--keys", chart + "1<shot printed>5", "--final-shot", "end"});
    ASSERT_EQ(nativeRun.status, 0) << nativeRun.stderrText;
    BrowserRun run = runBrowser(browser(), web, {chart, R"(type:["1"])", R"(type:["5"])"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // The print is done and the chart waits, as the native program's did.
    EXPECT_EQ(visitLine(web, 2), "waiting ");
    expectSamePicture(web.file("visit-2.png"), native.file("printed.png"));
    EXPECT_EQ(visitLine(web, 3), "ended 0");
    EXPECT_EQ(visitMessages(web, 3), "kalvo: printer output written to kalvo-lpt1.prn\n"
                                     "kalvo: printer output written to kalvo-print-001.png\n"
                                     "kalvo: printer output written to kalvo-print-001.pdf\n");
    std::vector<std::string> colours = visitList(web, 3, "messageColours");
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], colours[1]);
    EXPECT_EQ(colours[0], colours[2]);
    std::string prn = readFile(native.file("kalvo-lpt1.prn"));
    ASSERT_GT(prn.size(), 1000u);
    EXPECT_TRUE(readFile(web.file("kalvo-lpt1.prn")) == prn) << "the printer's bytes differ";
    // The screen the program ended on stays on the page, as the native program's last one.
    expectSamePicture(web.file("visit-3.png"), native.file("end.png"));
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPageTest, ::testing::ValuesIn(browsers()),
                         [](const ::testing::TestParamInfo<Browser>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
