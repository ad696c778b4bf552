// Printing from the whole program: the sample chart's printer stream against a golden stream and
// its page from the virtual printer against a golden picture, the registration form as a page of
// text, and sinks that fail while the chart is printed.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "support/printstream.h"
#include "support/run.h"

namespace {

const std::string TO_CHART = "<Enter><Enter>sales<Enter>dat<Enter>";

// A printed page read back: true for ink (a dark pixel).
struct Page {
    int width = 0, height = 0;
    std::vector<bool> ink;
    bool at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

Page readPage(const std::string& path) {
    Page page;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(png);
        page.width = cairo_image_surface_get_width(png);
        page.height = cairo_image_surface_get_height(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < page.height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < page.width; ++x) page.ink.push_back((row[x] & 0xFF) < 128);
        }
    }
    cairo_surface_destroy(png);
    return page;
}

// Compares a printed page with tests/golden/<name>.png, ink for ink. A missing golden is copied
// from the page and the test fails: look at it, then commit it.
void expectPageMatchesGolden(const std::string& path, const std::string& name) {
    std::string golden = std::string(KALVO_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    if (!fileExists(golden)) {
        std::string bytes = readFile(path);
        FILE* out = std::fopen(golden.c_str(), "wb");
        ASSERT_NE(out, nullptr) << golden;
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        FAIL() << "golden " << golden << " written: look at it, then commit it";
    }
    Page actual = readPage(path), expected = readPage(golden);
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    int differences = 0;
    for (size_t i = 0; i < actual.ink.size(); ++i) differences += actual.ink[i] != expected.ink[i];
    EXPECT_EQ(differences, 0) << path << " against " << golden;
}

struct Extent {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Extent inkExtent(const Page& page) {
    Extent e;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

TEST(PrintScenario, SampleChartStreamAndItsPage) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    copyExample(dir, "SALES.DAT");
    RunResult run = runKalvo(dir, {"--headless", "--keys", TO_CHART + "1<shot after>5"});
    ASSERT_EQ(run.status, 0) << run.stderrText;

    std::string stream = readFile(dir.file("kalvo-lpt1.prn"));
    // The comparison first: its report names the first differing offset and the printer command
    // there, which a failed length alone would hide.
    expectStreamMatchesGolden(stream, "print_sales_chart");
    EXPECT_EQ(stream.size(), 215361u);
    // The user is told where the printout went once the screen is given back.
    for (const char* file : {"kalvo-lpt1.prn", "kalvo-print-001.png", "kalvo-print-001.pdf"})
        EXPECT_NE(run.stderrText.find(file), std::string::npos) << file;

    // One page, 8.5 by 11 inches at 216 pixels per inch. The picture lies turned in an 8-inch
    // square from the print line's start: the chart's larger extent, its width, runs down the
    // paper over the whole 8 inches (1728 dot rows), with no gap between the bands of 24 rows.
    ASSERT_FALSE(fileExists(dir.file("kalvo-print-002.png")));
    Page page = readPage(dir.file("kalvo-print-001.png"));
    ASSERT_EQ(page.width, 1836);
    ASSERT_EQ(page.height, 2376);
    Extent e = inkExtent(page);
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.bottom, 1727);
    EXPECT_GE(e.left, 54);
    EXPECT_LE(e.right, 54 + 1727);
    expectPageMatchesGolden(dir.file("kalvo-print-001.png"), "print_sales_chart");

    // Printing leaves the chart screen with its command line.
    std::string shot = readFile(dir.file("after.txt"));
    EXPECT_NE(shot.find("1=Print  2=Rotate"), std::string::npos);
}

// The paper sink prints the same stream with round dots: every dot of the exact page is inked,
// centred where it was, and the ink spreads less than a dot's radius past the exact page's, so
// that the pins' rows run together as on paper.
TEST(PrintScenario, PaperSinkLaysRoundDotsWhereTheExactPageHasItsDots) {
    TempDir exact, paper;
    for (const TempDir* dir : {&exact, &paper}) {
        writeSetupFile(*dir, 0, 0);
        copyExample(*dir, "SALES.DAT");
    }
    RunResult exactRun = runKalvo(exact, {"--headless", "--keys", TO_CHART + "15"});
    ASSERT_EQ(exactRun.status, 0) << exactRun.stderrText;
    RunResult paperRun =
        runKalvo(paper, {"--headless", "--lpt1", "paper", "--keys", TO_CHART + "15"});
    ASSERT_EQ(paperRun.status, 0) << paperRun.stderrText;
    // The same bytes went to the printer.
    EXPECT_TRUE(readFile(paper.file("kalvo-lpt1.prn")) == readFile(exact.file("kalvo-lpt1.prn")));

    Page dots = readPage(exact.file("kalvo-print-001.png"));
    Page round = readPage(paper.file("kalvo-print-001.png"));
    ASSERT_EQ(round.width, dots.width);
    ASSERT_EQ(round.height, dots.height);
    int lost = 0, far = 0, added = 0;
    for (int y = 0; y < dots.height; ++y)
        for (int x = 0; x < dots.width; ++x) {
            if (dots.at(x, y) && !round.at(x, y)) ++lost;
            if (!round.at(x, y) || dots.at(x, y)) continue;
            ++added;
            bool nearDot = false;
            for (int dy = -1; dy <= 1 && !nearDot; ++dy)
                for (int dx = -1; dx <= 1 && !nearDot; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    nearDot = nx >= 0 && ny >= 0 && nx < dots.width && ny < dots.height &&
                              dots.at(nx, ny);
                }
            far += !nearDot;
        }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(far, 0);
    EXPECT_GT(added, 10000);
    expectPageMatchesGolden(paper.file("kalvo-print-001.png"), "print_sales_chart_round_dots");
}

TEST(PrintScenario, RegistrationFormIsAPageOfText) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    RunResult run = runKalvo(dir, {"--headless", "--keys", "<Up><Enter><Enter><Esc>"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    Page page = readPage(dir.file("kalvo-print-001.png"));
    ASSERT_EQ(page.height, 2376);
    // 48 lines at 6 to the inch, the first four empty: the text lies between lines 5 and 48.
    Extent e = inkExtent(page);
    EXPECT_GE(e.top, 4 * 36);
    EXPECT_LT(e.bottom, 48 * 36);
    EXPECT_LE(e.right, 54 + 62 * 216 / 10);
    expectPageMatchesGolden(dir.file("kalvo-print-001.png"), "print_registration_form");
}

// A printer's folder that is missing is made (one level), so the page lands in it; a name that is
// no folder, or one whose parent is missing, is refused before the program starts.
TEST(PrintScenario, PrinterFolderIsMadeWhenMissing) {
    for (const char* kind : {"printer", "paper"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        copyExample(dir, "SALES.DAT");
        RunResult run = runKalvo(
            dir, {"--headless", "--lpt1", std::string(kind) + ":pages", "--keys", TO_CHART + "15"});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_EQ(readPage(dir.file("pages/kalvo-print-001.png")).height, 2376);
        EXPECT_TRUE(fileExists(dir.file("pages/kalvo-lpt1.prn")));

        writeFile(dir, "plain", "not a folder");
        const std::pair<std::string, std::string> refused[] = {
            {"plain", "not a directory"},
            {"gone/pages", "cannot make the directory: No such file or directory"},
        };
        for (const auto& [folder, why] : refused) {
            std::string sink = std::string(kind) + ":" + folder;
            run = runKalvo(dir, {"--headless", "--lpt1", sink, "--keys", "<Esc>"});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.stderrText.substr(0, run.stderrText.find('\n')),
                      "kalvo: option '--lpt1': " + sink + ": " + why);
        }
        EXPECT_EQ(readFile(dir.file("plain")), "not a folder");
        EXPECT_FALSE(fileExists(dir.file("gone")));
    }
}

TEST(PrintScenario, FailingSinkIsShownAndTheChartScreenGoesOn) {
    for (const char* sink : {"pipe:true", "file:full"}) {
        TempDir dir;
        std::string reason;
        if (sink == std::string("file:full") &&
            !makeCharDevice(dir.file("full"), FULL_DEVICE_MAJOR, FULL_DEVICE_MINOR, reason)) {
            GTEST_SKIP() << reason; // the device is the last case
        }
        writeSetupFile(dir, 0, 0);
        copyExample(dir, "SALES.DAT");
        RunResult run = runKalvo(dir, {"--headless", "--lpt1", sink, "--keys",
                                       TO_CHART + "1<shot failed>x<shot after>5"});
        EXPECT_EQ(run.status, 0) << sink << ": " << run.stderrText;
        std::string failed = readFile(dir.file("failed.txt"));
        std::string after = readFile(dir.file("after.txt"));
        EXPECT_NE(failed.find("Error:  Printer Reports an I/O Error.      Press Any Key to "
                              "Continue..."),
                  std::string::npos)
            << sink;
        EXPECT_NE(after.find("1=Print  2=Rotate"), std::string::npos) << sink;
        EXPECT_EQ(after.find("Error:"), std::string::npos) << sink;
    }
}

} // namespace
