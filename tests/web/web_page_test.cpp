// The browser page in a real headless Chromium against the native program run headless with the
// same keys: every screen of a first start, a chart, a rotation, the previous drawing and a print
// equals the native shot pixel for pixel, the printed page equals the virtual printer's, a reload
// keeps the set-up, and the page says when the program has ended.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/picture.h"
#include "support/run.h"

extern char** environ;

namespace {

struct BrowserRun {
    int status = -1;
    std::string stderrText;
};

// Opens the page once for each key script (one browser profile for all of them) and leaves what
// the page held in dir (see tests/web/browser.js).
BrowserRun runBrowser(const TempDir& dir, const std::vector<std::string>& visits) {
    std::vector<std::string> args = {KALVO_NODE, KALVO_BROWSER_DRIVER, KALVO_CHROMIUM,
                                     KALVO_WEB_PAGE, dir.path()};
    args.insert(args.end(), visits.begin(), visits.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string errors = dir.file("browser.stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    BrowserRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.stderrText = readFile(errors);
    return run;
}

// The first line of a visit's state file: the page's state and the exit status, if any.
std::string visitState(const TempDir& dir, int visit) {
    std::string text = readFile(dir.file("visit-" + std::to_string(visit) + ".state"));
    return text.substr(0, text.find('\n'));
}

void expectSamePicture(const std::string& webPath, const std::string& nativePath) {
    Picture web = readShotPng(webPath), native = readShotPng(nativePath);
    ASSERT_GT(native.width, 0) << nativePath;
    ASSERT_EQ(web.width, native.width) << webPath;
    ASSERT_EQ(web.height, native.height) << webPath;
    size_t differences = 0, first = 0;
    for (size_t i = 0; i < web.pixels.size(); i++)
        if (web.pixels[i] != native.pixels[i] && differences++ == 0) first = i;
    EXPECT_EQ(differences, 0u) << webPath << " against " << nativePath << ", first at x "
                               << first % native.width << " y " << first / native.width;
}

// A printed page's dots: true for ink (a dark pixel); empty when the file is no PNG.
std::vector<bool> pageInk(const std::string& path, int& width) {
    std::vector<bool> ink;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    width = 0;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(png);
        width = cairo_image_surface_get_width(png);
        int height = cairo_image_surface_get_height(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        int strideBytes = cairo_image_surface_get_stride(png);
        for (int y = 0; y < height; y++) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * strideBytes);
            for (int x = 0; x < width; x++) ink.push_back((row[x] & 0xFF) < 128);
        }
    }
    cairo_surface_destroy(png);
    return ink;
}

// A first start: both set-up questions answered (EGA, LPT1), the sample chart, turned, the
// previous drawing and back, and printed.
const char* const FIRST_START = "<shot video><Enter><shot printer><Enter><shot menu>"
                                "<Enter><Enter>SALES<Enter>DAT<Enter><shot chart>"
                                "2240<Enter><shot rotated><Tab><shot tab><Tab>1<shot printed>1";

class WebPageTest : public ::testing::Test {
  protected:
    // One native run and one browser visit with the same keys, and a second visit (a reload),
    // shared by the tests below.
    static void SetUpTestSuite() {
        native_ = new TempDir;
        web_ = new TempDir;
        copyExample(*native_, "SALES.DAT");
        nativeRun_ = runKalvo(*native_, {"--headless", "--keys", FIRST_START});
        // The second native run starts with the kalvo.sys the first one wrote.
        runKalvo(*native_, {"--headless", "--keys", "<shot reloaded>"});
        browserRun_ = runBrowser(*web_, {FIRST_START, ""});
    }
    static void TearDownTestSuite() {
        delete native_;
        delete web_;
    }
    void SetUp() override {
        ASSERT_EQ(nativeRun_.status, 3) << nativeRun_.stderrText;
        ASSERT_EQ(browserRun_.status, 0) << browserRun_.stderrText;
    }
    static TempDir* native_;
    static TempDir* web_;
    static RunResult nativeRun_;
    static BrowserRun browserRun_;
};

TempDir* WebPageTest::native_ = nullptr;
TempDir* WebPageTest::web_ = nullptr;
RunResult WebPageTest::nativeRun_;
BrowserRun WebPageTest::browserRun_;

TEST_F(WebPageTest, EveryScreenEqualsTheHeadlessShot) {
    for (const char* name : {"video", "printer", "menu", "chart", "rotated", "tab", "printed"}) {
        SCOPED_TRACE(name);
        expectSamePicture(web_->file(std::string(name) + ".png"),
                          native_->file(std::string(name) + ".png"));
    }
    // With the script done the page waits for the keyboard, its canvas still the last screen.
    EXPECT_EQ(visitState(*web_, 1), "waiting ");
    expectSamePicture(web_->file("visit-1.png"), native_->file("printed.png"));
}

TEST_F(WebPageTest, EachPrintoutEqualsTheVirtualPrintersPage) {
    // The chart printed twice: the second page takes the next free name in the browser's files
    // too, which have no hard links.
    for (const char* page : {"kalvo-print-001", "kalvo-print-002"}) {
        SCOPED_TRACE(page);
        int webWidth = 0, nativeWidth = 0;
        std::vector<bool> web = pageInk(web_->file(std::string(page) + ".png"), webWidth);
        std::vector<bool> native = pageInk(native_->file(std::string(page) + ".png"), nativeWidth);
        EXPECT_EQ(nativeWidth, 1836);
        EXPECT_EQ(webWidth, nativeWidth);
        ASSERT_EQ(web.size(), native.size());
        EXPECT_TRUE(web == native) << "the printed pages differ";
        // The chart was printed: a page with ink on it.
        EXPECT_GT(std::count(native.begin(), native.end(), true), 10000);
        std::string pdf = readFile(web_->file(std::string(page) + ".pdf"));
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
        // 8.5 by 11 inches in points.
        EXPECT_NE(pdf.find("/MediaBox [0 0 612.0000 792.0000]"), std::string::npos);
        EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    }
}

TEST_F(WebPageTest, AReloadKeepsTheSetUp) {
    // No set-up question the second time: the main menu, as the native program shows it with the
    // kalvo.sys its first run wrote.
    EXPECT_EQ(visitState(*web_, 2), "waiting ");
    expectSamePicture(web_->file("visit-2.png"), native_->file("reloaded.png"));
}

TEST(WebPageKeyboardTest, KeysTypedOnThePageReachThePcAsTheirScriptNames) {
    // After the set-up by script, the keyboard: the focus is on the screen from the start, the
    // arrows and Tab are the PC's (the focus stays), letters are typed, F12 saves a shot.
    const char* keys = R"(type:["ArrowDown","ArrowUp","Tab","Enter","Enter","s","a","l","e","s",)"
                       R"("Enter","d","a","t","Enter"])";
    TempDir web, native;
    copyExample(native, "SALES.DAT");
    // F12 shoots the screen as it is when pressed: typed once the chart is up.
    BrowserRun run = runBrowser(web, {"<Enter><Enter>", keys, R"(type:["F12"])"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    RunResult nativeRun =
        runKalvo(native, {"--headless", "--keys",
                          "<Enter><Enter><Down><Up><Tab><Enter><Enter>sales<Enter>"
                          "dat<Enter><shot typed>"});
    ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
    std::string state = readFile(web.file("visit-2.state"));
    EXPECT_EQ(state.substr(0, state.find('\n')), "waiting ");
    EXPECT_NE(state.find("\nfocus=screen\n"), std::string::npos) << state;
    expectSamePicture(web.file("visit-2.png"), native.file("typed.png"));
    expectSamePicture(web.file("kalvo-shot-001.png"), native.file("typed.png"));
}

TEST(WebPageFilesTest, AChosenOrDroppedFileIsInTheProgramsFolderUnderItsDosName) {
    for (const char* way : {"file:", "drop:"}) {
        SCOPED_TRACE(way);
        TempDir web, native;
        writeFile(web, "My Sales.data",
                  readFile(std::string(KALVO_SOURCE_DIR) + "/examples/SALES.DAT"));
        copyExample(native, "SALES.DAT");
        ASSERT_EQ(std::rename(native.file("SALES.DAT").c_str(), native.file("MYSALES.DAT").c_str()),
                  0);
        BrowserRun run = runBrowser(
            web,
            {"<Enter><Enter>", way + web.file("My Sales.data"),
             R"(type:["Enter","Enter","m","y","s","a","l","e","s","Enter","d","a","t","Enter"])"});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        RunResult nativeRun =
            runKalvo(native, {"--headless", "--keys",
                              "<Enter><Enter><Enter><Enter>mysales<Enter>dat<Enter>"
                              "<shot chart>"});
        ASSERT_EQ(nativeRun.status, 3) << nativeRun.stderrText;
        EXPECT_NE(
            readFile(web.file("visit-2.state")).find("\nadded=MYSALES.DAT (from My Sales.data)"),
            std::string::npos);
        expectSamePicture(web.file("visit-3.png"), native.file("chart.png"));
    }
}

TEST(WebPageEndTest, TheEndOfTheProgramIsShownWithItsStatus) {
    TempDir web;
    // EGA, LPT1, then Escape in the main menu: the program's own way out, status 0.
    BrowserRun run = runBrowser(web, {"<Enter><Enter><Esc>"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(visitState(web, 1), "ended 0");
}

TEST(WebPageEndTest, ABadKeyScriptIsReportedAndTheKeyboardStillWorks) {
    TempDir web;
    BrowserRun run = runBrowser(web, {"<Nope>"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::string state = readFile(web.file("visit-1.state"));
    EXPECT_EQ(state.substr(0, state.find('\n')), "waiting ");
    EXPECT_NE(state.find("unknown key <Nope>"), std::string::npos) << state;
}

} // namespace
