// The files printing leaves, seen from outside the program: several copies printing into one folder
// at once each get their own whole pages and whole streams in the capture file, printout names
// taken by symlinks are passed by and their targets left alone, a shot through a link replaces its
// target, and a program killed while it prints leaves no partial file under a page's name.
#include <gtest/gtest.h>

#include <cairo.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/picture.h"
#include "support/run.h"

namespace {

const std::string TO_CHART = "<Enter><Enter>sales<Enter>dat<Enter>";

// The names in a folder, hidden ones too, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A page's PNG decodes whole at the paper's size, its PDF is complete.
void expectWholePage(const std::string& base) {
    cairo_surface_t* png = cairo_image_surface_create_from_png((base + ".png").c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << base;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        EXPECT_EQ(cairo_image_surface_get_width(png), 1836) << base;
        EXPECT_EQ(cairo_image_surface_get_height(png), 2376) << base;
    }
    cairo_surface_destroy(png);
    std::string pdf = readFile(base + ".pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << base;
    EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos) << base;
}

// The pages named in a folder (symlinks left out): every kalvo-print-NNN.png has its .pdf and the
// other way round.
std::vector<std::string> pagesIn(const std::string& folder) {
    std::set<std::string> pngs, pdfs;
    const std::regex page("kalvo-print-([0-9]+)\\.(png|pdf)");
    for (const std::string& name : namesIn(folder)) {
        if (std::filesystem::is_symlink(folder + "/" + name)) continue;
        std::smatch match;
        if (!std::regex_match(name, match, page)) continue;
        (match[2] == "png" ? pngs : pdfs).insert(folder + "/kalvo-print-" + match[1].str());
    }
    EXPECT_EQ(pngs, pdfs);
    return {pngs.begin(), pngs.end()};
}

// The lines "kalvo: printer output written to PATH" of a run's standard error, the PATHs.
std::vector<std::string> reportedFiles(const std::string& stderrText) {
    std::vector<std::string> files;
    const std::string lead = "kalvo: printer output written to ";
    size_t at = 0;
    while ((at = stderrText.find(lead, at)) != std::string::npos) {
        size_t end = stderrText.find('\n', at);
        files.push_back(stderrText.substr(at + lead.size(), end - at - lead.size()));
        at = end;
    }
    return files;
}

// Six batch runs at once, each printing the same view three times into one folder that none of
// them finds: all succeed, the eighteen pages have eighteen numbers, each reported by the run that
// wrote it only, each page whole, and the capture file holds each page's stream in one piece.
TEST(SavedFilesScenario, CopiesPrintingAtOnceGetWholeDistinctPages) {
    constexpr int RUNS = 6;
    constexpr int PRINTS = 3;
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    // One print alone first: the stream every print sends.
    RunResult alone = runKalvo(dir, {"--render", "SALES.DAT", "--png", "alone.png", "--view",
                                     "30,30,5", "--print", "alone"});
    ASSERT_EQ(alone.status, 0) << alone.stderrText;
    const std::string stream = readFile(dir.file("alone/kalvo-lpt1.prn"));
    // The printer is reset after the page's form feed: the page goes to the file at the form
    // feed, the reset with the next page (or at the end).
    const std::string reset = "\x1b@";
    ASSERT_EQ(stream.substr(stream.size() - 3), "\x0c" + reset);
    const std::string page = stream.substr(0, stream.size() - reset.size());

    std::vector<RunResult> runs(RUNS);
    std::vector<std::thread> threads;
    for (int i = 0; i < RUNS; ++i)
        threads.emplace_back([&, i] {
            std::vector<std::string> args = {"--render", "SALES.DAT", "--png",
                                             "run" + std::to_string(i) + ".png"};
            for (int p = 0; p < PRINTS; ++p) args.insert(args.end(), {"--view", "30,30,5"});
            args.insert(args.end(), {"--print", "out"});
            runs[i] = runKalvo(dir, args);
        });
    for (std::thread& thread : threads) thread.join();

    std::multiset<std::string> reported;
    for (const RunResult& run : runs) {
        EXPECT_EQ(run.status, 0) << run.stderrText;
        for (const std::string& file : reportedFiles(run.stderrText))
            if (file != "out/kalvo-lpt1.prn") reported.insert(dir.file(file));
    }
    std::vector<std::string> pages = pagesIn(dir.file("out"));
    ASSERT_EQ(pages.size(), static_cast<size_t>(RUNS * PRINTS));
    std::multiset<std::string> named;
    for (const std::string& base : pages) {
        expectWholePage(base);
        named.insert({base + ".png", base + ".pdf"});
    }
    EXPECT_EQ(reported, named);
    // No temporary file is left over.
    EXPECT_EQ(namesIn(dir.file("out")).size(), pages.size() * 2 + 1);

    // The capture file, read as a sequence of whole pages and resets, with nothing else in it.
    const std::string capture = readFile(dir.file("out/kalvo-lpt1.prn"));
    int pagesSeen = 0, resetsSeen = 0;
    size_t at = 0;
    while (at < capture.size()) {
        if (capture.compare(at, page.size(), page) == 0) {
            ++pagesSeen;
            at += page.size();
        } else if (capture.compare(at, reset.size(), reset) == 0) {
            ++resetsSeen;
            at += reset.size();
        } else {
            ADD_FAILURE() << "a page's stream is broken at byte " << at;
            break;
        }
    }
    EXPECT_EQ(pagesSeen, RUNS * PRINTS);
    EXPECT_EQ(resetsSeen, RUNS * PRINTS);
}

// Printout names that are symlinks are taken: the page goes to the first number where neither
// name exists, and nothing is written where the links point. A capture file that is a symlink is
// not appended to through it: the print fails with the printer's I/O error.
TEST(SavedFilesScenario, SymlinksAtPrintoutNamesAreNeverWrittenThrough) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    writeFile(dir, "theirs", "not a printout");
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
    std::filesystem::create_symlink("../theirs", dir.file("out/kalvo-print-001.png"));
    std::filesystem::create_symlink("../missing", dir.file("out/kalvo-print-002.pdf"));
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "--png", "o.png", "--print", "out"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(pagesIn(dir.file("out")), std::vector<std::string>{dir.file("out/kalvo-print-003")});
    expectWholePage(dir.file("out/kalvo-print-003"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("out/kalvo-print-001.png")));
    EXPECT_EQ(readFile(dir.file("theirs")), "not a printout");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    std::filesystem::remove(dir.file("out/kalvo-lpt1.prn"));
    std::filesystem::create_symlink("../theirs", dir.file("out/kalvo-lpt1.prn"));
    run = runKalvo(dir, {"--render", "SALES.DAT", "--png", "o.png", "--print", "out"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.stderrText.find("I/O Error"), std::string::npos) << run.stderrText;
    EXPECT_EQ(readFile(dir.file("theirs")), "not a printout");
    EXPECT_FALSE(fileExists(dir.file("out/kalvo-print-004.png")));
}

// A shot's name is the user's to choose: a symlink there says where the shot goes, so its target
// is replaced whole (or made, for a link to nothing) and the link stays.
TEST(SavedFilesScenario, AShotThroughASymlinkReplacesItsTarget) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    writeFile(dir, "theirs", "replaced");
    std::filesystem::create_symlink("theirs", dir.file("menu.png"));
    std::filesystem::create_symlink("missing", dir.file("menu.txt"));
    RunResult run = runKalvo(dir, {"--headless", "--keys", "<shot menu><Esc>"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("menu.png")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("menu.txt")));
    EXPECT_EQ(readShotPng(dir.file("theirs")).width, 640);
    EXPECT_NE(readFile(dir.file("missing")).find("Kalvo"), std::string::npos);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"kalvo.sys", "menu.png", "menu.txt", "missing", "theirs"}));
}

// Runs the test build of the program headless in dir with the given key script, its output thrown
// away, to be stopped by its own hook at the stopAt-th write into a page's file (a name holding
// "kalvo-print"). Gives its wait status.
int runStoppedInAPage(const TempDir& dir, const std::string& keys, int stopAt) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        setenv("KALVO_TEST_STOP_IN", ("kalvo-print:" + std::to_string(stopAt)).c_str(), 1);
        execl(KALVO_TEST_BINARY, "kalvo", "--headless", "--keys", keys.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return status;
}

// A program killed while it writes a page leaves only whole pages under page names: what it was
// writing stays under hidden temporary names, and every name a user sees is a whole page or a
// file that was there before. Each run is stopped inside a page's files, at the start of the
// first page's PNG, in the middle of its PNG, in its PDF and in later pages; the next run goes on
// beside what they left.
TEST(SavedFilesScenario, AKilledPrintLeavesNoPartialPage) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    copyExample(dir, "SALES.DAT");
    const std::string keys = TO_CHART + std::string(10, '1') + "5";
    std::set<std::string> hiddenBefore;
    for (int stopAt : {1, 2, 3, 6, 8, 12, 21}) {
        SCOPED_TRACE("stopped at write " + std::to_string(stopAt));
        int status = runStoppedInAPage(dir, keys, stopAt);
        // The stop was reached: the run did not end by itself.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        std::set<std::string> hidden;
        for (const std::string& name : namesIn(dir.path())) {
            if (name[0] == '.') {
                hidden.insert(name);
                continue;
            }
            const std::regex page("kalvo-print-[0-9]+\\.(png|pdf)");
            EXPECT_TRUE(name == "kalvo.sys" || name == "SALES.DAT" || name == "kalvo-lpt1.prn" ||
                        std::regex_match(name, page))
                << "left under a name a user sees: " << name;
        }
        for (const std::string& base : pagesIn(dir.path())) expectWholePage(base);
        // The page being written when the run stopped, its PNG and its PDF, lies under hidden
        // temporary names.
        std::vector<std::string> left;
        std::set_difference(hidden.begin(), hidden.end(), hiddenBefore.begin(), hiddenBefore.end(),
                            std::back_inserter(left));
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].rfind(".kalvo-print.pdf.", 0), 0u) << left[0];
        EXPECT_EQ(left[1].rfind(".kalvo-print.png.", 0), 0u) << left[1];
        hiddenBefore = hidden;
    }
    std::vector<std::string> pages = pagesIn(dir.path());
    EXPECT_FALSE(pages.empty());

    RunResult run = runKalvo(dir, {"--headless", "--keys", TO_CHART + "15"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(pagesIn(dir.path()).size(), pages.size() + 1);
    expectWholePage(pagesIn(dir.path()).back());
    EXPECT_EQ(namesIn(dir.path()).size(), 3 + hiddenBefore.size() + 2 * (pages.size() + 1));
}

} // namespace
