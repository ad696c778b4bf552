// Batch charts: kalvo --render against the interactive program. Every picture must be the very
// screen a person reaches through the menus and the chart screen's commands, and every printout
// the stream the print command sends there; bad switches end the run at once, and so do outputs
// that are one file; a refused file is one line and the run's other data files are still charted,
// each as it is charted alone; a picture goes where its name leads (a device or FIFO straight, a
// link to its target).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "batch/outputs.h"
#include "support/picture.h"
#include "support/run.h"

namespace {

const std::string EXAMPLES = std::string(KALVO_SOURCE_DIR) + "/examples";

std::string lowerCase(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// The number of pixels in which two pictures differ (all of them when the sizes differ).
int differences(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return 640 * 350;
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
    return count;
}

// The interactive run: the main menu, Retrieve a File, Retrieve a Data File, the name and its
// extension typed in the dialog, then `keys` on the chart screen.
RunResult runInteractive(const TempDir& dir, const std::string& file, const std::string& keys) {
    writeSetupFile(dir, 0, 0);
    copyExample(dir, file);
    size_t dot = file.find('.');
    std::string extension = dot == std::string::npos ? "" : file.substr(dot + 1);
    // Three characters close the extension field by themselves.
    std::string typed = "<Enter><Enter>" + file.substr(0, dot) + "<Enter>" + extension +
                        (extension.size() < 3 ? "<Enter>" : "");
    return runKalvo(dir, {"--headless", "--keys", typed + keys});
}

class RenderExample : public ::testing::TestWithParam<std::string> {};

TEST_P(RenderExample, GivesTheInteractiveFirstDrawing) {
    const std::string& file = GetParam();
    TempDir shown;
    RunResult interactive = runInteractive(shown, file, "<shot chart>");
    ASSERT_EQ(interactive.status, 3) << interactive.stderrText;

    // Named from another directory and in lower case: the lookup without case finds it. No
    // setup file is there, and none is written.
    TempDir batch;
    std::filesystem::create_directory(batch.file("data"));
    writeFile(batch, "data/" + file, readFile(EXAMPLES + "/" + file));
    RunResult run = runKalvo(batch, {"--render", "data/" + lowerCase(file), "--png", "drawn.png"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");
    EXPECT_FALSE(fileExists(batch.file("kalvo.sys")));
    EXPECT_EQ(
        differences(readShotPng(batch.file("drawn.png")), readShotPng(shown.file("chart.png"))), 0);
}

INSTANTIATE_TEST_SUITE_P(Examples, RenderExample, ::testing::ValuesIn(exampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Rotate both ways to 60 and 40 and perspective 5; then both ways to 5 and 90 and perspective 0:
// two views, two pictures, each the screen after those commands.
TEST(Render, ViewsGiveTheScreensAfterTheSameCommands) {
    TempDir shown;
    RunResult interactive = runInteractive(
        shown, "SALES.DAT", "2360<Enter>40<Enter>35<shot first>235<Enter>90<Enter>30<shot second>");
    ASSERT_EQ(interactive.status, 3) << interactive.stderrText;

    TempDir batch;
    copyExample(batch, "SALES.DAT");
    RunResult run = runKalvo(batch, {"--render", "SALES.DAT", "--png", "view.PNG", "--view",
                                     "60,40,5", "--view", "5,90,0"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(
        differences(readShotPng(batch.file("view.PNG")), readShotPng(shown.file("first.png"))), 0);
    EXPECT_EQ(
        differences(readShotPng(batch.file("view-2.PNG")), readShotPng(shown.file("second.png"))),
        0);
    EXPECT_FALSE(fileExists(batch.file("view-3.PNG")));
}

// The print command at the first drawing, then after turning to 60, 40 and 5: the same two
// printouts, one page each, in the directory --print names.
TEST(Render, PrintSendsWhatThePrintCommandSends) {
    TempDir shown;
    RunResult interactive =
        runInteractive(shown, "SALES.DAT", "12360<Enter>40<Enter>351<shot end>");
    ASSERT_EQ(interactive.status, 3) << interactive.stderrText;
    std::string printed = readFile(shown.file("kalvo-lpt1.prn"));
    ASSERT_EQ(printed.size(), 2u * 215361u);

    TempDir batch;
    copyExample(batch, "SALES.DAT");
    RunResult run = runKalvo(batch, {"--render", "SALES.DAT", "--png", "p.png", "--print", "out",
                                     "--view", "30,18,0", "--view", "60,40,5"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(readFile(batch.file("out/kalvo-lpt1.prn")) == printed);
    for (const char* page : {"kalvo-print-001.png", "kalvo-print-001.pdf", "kalvo-print-002.png"}) {
        EXPECT_TRUE(fileExists(batch.file(std::string("out/") + page))) << page;
        EXPECT_NE(run.stderrText.find(page), std::string::npos) << page;
    }
    EXPECT_FALSE(fileExists(batch.file("out/kalvo-print-003.png")));
    EXPECT_FALSE(fileExists(batch.file("kalvo-lpt1.prn")));
}

TEST(Render, FailingPrinterIsReportedAndEveryPictureIsStillWritten) {
    // The capture file cannot be opened where a directory has its name: the printer reports an
    // I/O error at the first byte.
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    std::filesystem::create_directories(dir.file("out/kalvo-lpt1.prn"));
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "--png", "p.png", "--print", "out",
                                   "--view", "30,18,0", "--view", "60,40,5"});
    EXPECT_EQ(run.status, 4);
    // Each print's line says why, and the printer's failure is told once more at the end.
    const std::string why =
        "LPT1 print stream was not written: cannot write out/kalvo-lpt1.prn: Is a directory";
    const std::string failed = "kalvo: printing failed: Error:  Printer Reports an I/O Error. (";
    EXPECT_EQ(run.stderrText, failed + why + ")\n" + failed + why + ")\n" + "kalvo: " + why + "\n");
    EXPECT_EQ(readShotPng(dir.file("p-2.png")).width, 640);
}

TEST(Render, RefusedFileEndsWithTheReadersMessage) {
    struct Case {
        const char* content;
        const char* message;
    };
    const Case cases[] = {
        {"junk\n", "ERROR1 -- Input File has Improper Format."},
        {"Heading\nCols  1  2  3  4  5  6  7  8  9  10  11  12  13  14  15  16\n",
         "ERROR4 -- Input File has more than 15 Columns."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir, "BAD.DAT", c.content);
        RunResult run = runKalvo(dir, {"--render", "bad.dat", "--png", "bad.png"});
        EXPECT_EQ(run.status, 55) << c.content;
        EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
        // One line, with the name as it was given, and no request for a key that nothing reads.
        EXPECT_EQ(run.stderrText, std::string("kalvo: data file 'bad.dat': ") + c.message + "\n");
        EXPECT_FALSE(fileExists(dir.file("bad.png")));
    }
    TempDir empty;
    RunResult missing = runKalvo(empty, {"--render", "none.dat", "--png", "none.png"});
    EXPECT_EQ(missing.status, 55);
    EXPECT_EQ(missing.stderrText, "kalvo: data file 'none.dat' not found\n");
}

// A name that is no data file: one line with the name as given and the reason (the system's, or
// the reader's refusal), status 55 as for a missing file, and nothing waits.
TEST(Render, NamesThatAreNoDataFileGiveTheirReason) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("charts/q1"));
    std::filesystem::create_symlink("loop.dat", dir.file("loop.dat"));
    ASSERT_EQ(mkfifo(dir.file("pipe.dat").c_str(), 0644), 0);
    const std::string tooLong(300, 'n');
    const std::string cannot = "') -- Input File cannot be Read (";
    const std::pair<std::string, std::string> cases[] = {
        {"charts/q1", "ERROR15 ('charts/q1" + cannot + "Is a directory)."},
        {"pipe.dat", "ERROR15 ('pipe.dat" + cannot + "Not a regular file)."},
        {"loop.dat", "Too many levels of symbolic links"},
        {tooLong + ".dat", "File name too long"},
    };
    for (const auto& [name, reason] : cases) {
        RunResult run = runKalvo(dir, {"--render", name, "--png", "none.png"});
        EXPECT_EQ(run.status, 55) << name;
        EXPECT_EQ(run.stderrText, "kalvo: data file '" + name + "': " + reason + "\n");
        EXPECT_FALSE(fileExists(dir.file("none.png")));
    }
}

TEST(Render, BadSwitchesStopBeforeAnythingIsDrawn) {
    const std::vector<std::vector<std::string>> cases = {
        {"--render", "SALES.DAT"},
        {"--png", "x.png"},
        {"--view", "1,2,3"},
        {"--render", "SALES.DAT", "--png"},
        {"--render", "SALES.DAT", "--render", "SALES.DAT", "--png", "x.png"},
        {"--render", "", "--png", "x.png"},
        {"--render", "SALES.DAT", "--png", "x.png", "--headless"},
        {"--render", "SALES.DAT", "--png", "x.png", "--lpt1", "none"},
        {"--render", "SALES.DAT", "--png", "x.png", "--print", "SALES.DAT"},
    };
    const char* const badViews[] = {"91,0,0", "0,91,0", "0,0,10", "1,2",  "1,2,3,4",
                                    "a,b,c",  "",       "-1,0,0", "1,,2", "1000,0,0"};
    std::vector<std::vector<std::string>> all = cases;
    for (const char* view : badViews)
        all.push_back(
            {"--render", "SALES.DAT", "--png", "x.png", "--view", "30,18,0", "--view", view});
    for (const auto& args : all) {
        TempDir dir;
        copyExample(dir, "SALES.DAT");
        RunResult run = runKalvo(dir, args);
        std::string shown = args.back();
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.stderrText.rfind("kalvo: ", 0), 0u) << shown << ": " << run.stderrText;
        EXPECT_NE(run.stderrText.find("Try 'kalvo --help'."), std::string::npos) << shown;
        EXPECT_FALSE(fileExists(dir.file("x.png"))) << shown;
    }
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Render, OutputsThatAreOneFileAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        // The two names the line gives, each with its switch.
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {{"--render", "SALES.DAT", "--png", "SALES.DAT"},
         "'SALES.DAT' (--png)",
         "'SALES.DAT' (--render)"},
        // The data file found without regard to case, and through a link.
        {{"--render", "sales.dat", "--pdf", "SALES.DAT"},
         "'SALES.DAT' (--pdf)",
         "'sales.dat' (--render)"},
        {{"--render", "SALES.DAT", "--svg", "./link.dat"},
         "'./link.dat' (--svg)",
         "'SALES.DAT' (--render)"},
        {{"--render", "SALES.DAT", "--svg", "out.x", "--pdf", "out.x"},
         "'out.x' (--pdf)",
         "'out.x' (--svg)"},
        {{"--render", "SALES.DAT", "--png", "same.png", "--animate", "./same.png"},
         "'./same.png' (--animate)",
         "'same.png' (--png)"},
        {{"--render", "SALES.DAT", "--png", "c.png", "--animate", "c-2.png", "--view", "10,10,1",
          "--view", "80,60,9"},
         "'c-2.png' (--animate)",
         "'c-2.png' (--png, view 2)"},
        {{"--render", "SALES.DAT", "--svg", "v.svg", "--pdf", "v-3.svg", "--view", "1,1,1",
          "--view", "2,2,2", "--view", "3,3,3"},
         "'v-3.svg' (--pdf)",
         "'v-3.svg' (--svg, view 3)"},
        {{"--render", "SALES.DAT", "--png", "p.png", "--print", "p.png"},
         "'p.png' (--print)",
         "'p.png' (--png)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        TempDir dir;
        copyExample(dir, "SALES.DAT");
        std::string data = readFile(dir.file("SALES.DAT"));
        std::filesystem::create_symlink("SALES.DAT", dir.file("link.dat"));
        RunResult run = runKalvo(dir, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.stderrText, "kalvo: " + c.first + " and " + c.second + " are one file\n");
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"SALES.DAT", "link.dat"}));
        EXPECT_EQ(readFile(dir.file("SALES.DAT")), data);
    }
}

// A device node of the test's own, in its scratch folder: the machine's /dev is never named.
TEST(Render, DevicesAndPipesAreWrittenStraight) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "--png", "plain.png"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    Picture plain = readShotPng(dir.file("plain.png"));

    std::string reason;
    ASSERT_TRUE(makeCharDevice(dir.file("null"), 1, 3, reason)) << reason;
    run = runKalvo(dir, {"--render", "SALES.DAT", "--png", "null", "--svg", "null.svg"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    struct stat node;
    ASSERT_EQ(lstat(dir.file("null").c_str(), &node), 0);
    EXPECT_TRUE(S_ISCHR(node.st_mode));
    EXPECT_EQ(node.st_rdev, makedev(1, 3));

    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    {
        FifoReader reader(dir.file("fifo"));
        run = runKalvo(dir, {"--render", "SALES.DAT", "--png", "fifo"});
        EXPECT_EQ(run.status, 0) << run.stderrText;
        writeFile(dir, "from-fifo.png", reader.bytes());
    }
    EXPECT_EQ(differences(readShotPng(dir.file("from-fifo.png")), plain), 0);
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode));

    // Standard output as a user names it: the child's own pipe, never the machine's /dev.
    run = runKalvo(dir, {"--render", "SALES.DAT", "--svg", "/proc/self/fd/1"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.stdoutText.rfind("<?xml", 0), 0u) << run.stdoutText.substr(0, 80);
    EXPECT_NE(run.stdoutText.find("</svg>"), std::string::npos);

    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"SALES.DAT", "fifo", "from-fifo.png", "null",
                                                      "null.svg", "plain.png"}));
}

TEST(Render, ALinkLeadsToItsTargetAndADirectoryIsRefused) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    writeFile(dir, "sub/old.png", "not a picture");
    std::filesystem::create_symlink("sub/old.png", dir.file("link.png"));
    std::filesystem::create_symlink("sub/new.svg", dir.file("link.svg"));
    RunResult run =
        runKalvo(dir, {"--render", "SALES.DAT", "--png", "link.png", "--svg", "link.svg"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.png")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.svg")));
    EXPECT_EQ(readShotPng(dir.file("sub/old.png")).width, 640);
    EXPECT_NE(readFile(dir.file("sub/new.svg")).find("</svg>"), std::string::npos);

    for (const char* option : {"--png", "--svg", "--pdf", "--animate"}) {
        SCOPED_TRACE(option);
        run = runKalvo(dir, {"--render", "SALES.DAT", option, "sub"});
        EXPECT_EQ(run.status, 4);
        EXPECT_NE(
            run.stderrText.find("kalvo: cannot write sub: " + std::string(std::strerror(EISDIR))),
            std::string::npos)
            << run.stderrText;
    }
    std::vector<std::string> inSub;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("sub")))
        inSub.push_back(entry.path().filename().string());
    std::sort(inSub.begin(), inSub.end());
    EXPECT_EQ(inSub, (std::vector<std::string>{"new.svg", "old.png"}));
}

// "-" is standard input as the data file and standard output as an output: the bytes a pipe
// carries are those the named file gets, and no file "-" is made.
TEST(Render, DashReadsStandardInputAndWritesStandardOutput) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    const std::string data = readFile(dir.file("SALES.DAT"));
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
        const BatchOutput& output = BATCH_OUTPUTS[row];
        SCOPED_TRACE(output.switchName);
        std::string named = "named" + std::to_string(row) + output.suffix;
        RunResult file = runKalvo(dir, {"--render", "SALES.DAT", output.switchName, named});
        ASSERT_EQ(file.status, 0) << file.stderrText;
        RunResult piped = runKalvoFed(dir, {"--render", "-", output.switchName, "-"}, data);
        ASSERT_EQ(piped.status, 0) << piped.stderrText;
        EXPECT_EQ(piped.stderrText, "");
        EXPECT_TRUE(piped.stdoutText == readFile(dir.file(named)))
            << piped.stdoutText.size() << " bytes piped";
    }
    writeFile(dir, "piped.png", runKalvoFed(dir, {"--render", "-", "--png", "-"}, data).stdoutText);
    EXPECT_EQ(differences(readShotPng(dir.file("piped.png")), readShotPng(dir.file("named0.png"))),
              0);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"SALES.DAT", "named0.png", "named1.svg",
                                                      "named2.pdf", "named3.png", "piped.png"}));

    RunResult refused = runKalvoFed(dir, {"--render", "-", "--svg", "-"}, "junk\n");
    EXPECT_EQ(refused.status, 55);
    EXPECT_EQ(refused.stderrText,
              "kalvo: data file on standard input: ERROR1 -- Input File has Improper Format.\n");
    EXPECT_EQ(refused.stdoutText, "");
}

// Standard output takes one file: two outputs on it, or one output of every view with more than
// one view, are refused before anything is read or written.
TEST(Render, StandardOutputTakesOneFile) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--png", "-", "--animate", "-"},
         "'--animate -' and '--png -' both write standard output, which takes one file"},
        {{"--svg", "-", "--pdf", "-", "--png", "x.png"},
         "'--pdf -' and '--svg -' both write standard output, which takes one file"},
        {{"--png", "-", "--view", "1,1,1", "--view", "2,2,2"},
         "option '--png': standard output takes one picture, not one for each of 2 views"},
        // The name of what standard output is open on is that file too.
        {{"--svg", "-", "--pdf", "/proc/self/fd/1"},
         "'/proc/self/fd/1' (--pdf) and standard output (--svg) are one file"},
    };
    for (const auto& [outputs, refusal] : cases) {
        SCOPED_TRACE(refusal);
        TempDir dir;
        copyExample(dir, "SALES.DAT");
        std::vector<std::string> args = {"--render", "SALES.DAT"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        RunResult run = runKalvo(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.stderrText, "kalvo: " + refusal + "\n");
        EXPECT_EQ(run.stdoutText, "");
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"SALES.DAT"});
    }
    // The animation is one file whatever the views.
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    RunResult turned = runKalvo(
        dir, {"--render", "SALES.DAT", "--animate", "-", "--view", "1,1,1", "--view", "2,2,2"});
    EXPECT_EQ(turned.status, 0) << turned.stderrText;
    EXPECT_EQ(turned.stdoutText.substr(1, 3), "PNG");
}

// Standard input is read only as far as a data file may be long: an endless one (a zero device
// of the test's own) is refused, not held.
TEST(Render, EndlessStandardInputIsRefusedAsTooLarge) {
    TempDir dir;
    std::string reason;
    if (!makeCharDevice(dir.file("zero"), 1, 5, reason)) GTEST_SKIP() << reason;
    RunResult run = runKalvoReading(dir, {"--render", "-", "--png", "out.png"}, dir.file("zero"));
    EXPECT_EQ(run.status, 55);
    EXPECT_EQ(run.stderrText, "kalvo: data file on standard input: ERROR15 ('-') -- Input File "
                              "cannot be Read (" +
                                  std::string(std::strerror(EFBIG)) + ").\n");
    EXPECT_FALSE(fileExists(dir.file("out.png")));
}

// A name whose suffix says another format is one warning; the picture is still written.
TEST(Render, ANameOfAnotherFormatIsWarnedOfAndStillWritten) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    RunResult run =
        runKalvo(dir, {"--render", "SALES.DAT", "--png", "chart.svg", "--svg", "v.img"});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText,
              "kalvo: warning: 'chart.svg' (--png) is written as PNG, though its name says SVG\n");
    EXPECT_EQ(readShotPng(dir.file("chart.svg")).width, 640);
    EXPECT_NE(readFile(dir.file("v.img")).find("</svg>"), std::string::npos);
}

} // namespace

namespace {

// The files written by charting each of `names` (in dir) alone with the outputs of `outputs`,
// whose names hold {name}: each file's bytes by its name, as one run of several must write them.
std::map<std::string, std::string> chartedAlone(const TempDir& dir,
                                                const std::vector<std::string>& names,
                                                const std::vector<std::string>& outputs) {
    std::map<std::string, std::string> files;
    TempDir alone;
    for (const std::string& name : names) {
        std::filesystem::remove_all(alone.file("out"));
        std::filesystem::create_directory(alone.file("out"));
        std::vector<std::string> args = {"--render", dir.file(name)};
        args.insert(args.end(), outputs.begin(), outputs.end());
        RunResult run = runKalvo(alone, args);
        EXPECT_EQ(run.status, 0) << name << ": " << run.stderrText;
        for (const auto& entry : std::filesystem::directory_iterator(alone.file("out")))
            files[entry.path().filename().string()] = readFile(entry.path().string());
    }
    return files;
}

std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

} // namespace

// The turning chart leaves the view at its last frame and the first chart's table in memory: the
// next data file's chart must start from nothing of it, and so must the one after a refused file.
TEST(Render, EachChartOfARunIsTheChartOfItsFileAlone) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    copyExample(dir, "BUDGET.DAT");
    copyExample(dir, "GRID14.DAT");
    writeFile(dir, "BAD.DAT", "junk\n");
    const std::vector<std::string> outputs = {
        "--png", "out/{name}.png", "--svg", "out/{name}.svg", "--animate", "out/{name}-turn.png"};
    std::filesystem::create_directory(dir.file("out"));
    std::vector<std::string> args = {"--render", "GRID14.DAT", "SALES.DAT", "BAD.DAT",
                                     "BUDGET.DAT"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    RunResult run = runKalvo(dir, args);
    EXPECT_EQ(run.status, 55);
    EXPECT_EQ(run.stderrText, "kalvo: data file 'BAD.DAT': ERROR1 -- Input File has Improper "
                              "Format.\n");
    std::map<std::string, std::string> expected =
        chartedAlone(dir, {"GRID14.DAT", "SALES.DAT", "BUDGET.DAT"}, outputs);
    EXPECT_EQ(expected.size(), 9u);
    EXPECT_TRUE(filesIn(dir.file("out")) == expected);
}

// 200 data files, copies of the examples under names of their own, one refused among them: one
// line for it, status 55, and every other file's picture as its example's alone.
TEST(Render, TwoHundredFilesInOneRunWithOneRefused) {
    TempDir dir;
    std::vector<std::string> examples = exampleFiles();
    const std::vector<std::string> outputs = {"--png", "out/{name}.png"};
    TempDir originals;
    for (const std::string& example : examples) copyExample(originals, example);
    std::map<std::string, std::string> pictures = chartedAlone(originals, examples, outputs);
    std::vector<std::string> args = {"--render"};
    std::map<std::string, std::string> expected;
    for (int number = 0; number < 200; number++) {
        char name[16];
        std::snprintf(name, sizeof name, "C%03d", number);
        args.push_back(std::string(name) + ".DAT");
        if (number == 123) {
            writeFile(dir, args.back(), "Heading\nCols 1 2\n");
            continue;
        }
        const std::string& example = examples[number % examples.size()];
        writeFile(dir, args.back(), readFile(originals.file(example)));
        expected[std::string(name) + ".png"] =
            pictures[example.substr(0, example.find('.')) + ".png"];
    }
    args.insert(args.end(), outputs.begin(), outputs.end());
    std::filesystem::create_directory(dir.file("out"));
    RunResult run = runKalvo(dir, args);
    EXPECT_EQ(run.status, 55);
    EXPECT_EQ(run.stderrText.rfind("kalvo: data file 'C123.DAT': ", 0), 0u) << run.stderrText;
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1);
    std::map<std::string, std::string> written = filesIn(dir.file("out"));
    EXPECT_EQ(written.size(), 199u);
    EXPECT_TRUE(written == expected);
}

// A picture that cannot be written and a refused file in one run: both are told, the files after
// them are still charted, and the status is that of the failed output.
TEST(Render, AFailedPictureOutranksARefusedFile) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    copyExample(dir, "BUDGET.DAT");
    writeFile(dir, "BAD.DAT", "junk\n");
    std::filesystem::create_directory(dir.file("BUDGET"));
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "BAD.DAT", "BUDGET.DAT", "--png",
                                   "{name}/chart.png", "--svg", "{name}.svg"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.stderrText,
              "kalvo: cannot write SALES/chart.png: No such file or directory\n"
              "kalvo: data file 'BAD.DAT': ERROR1 -- Input File has Improper Format.\n");
    // The chart whose picture failed writes none of its further outputs.
    EXPECT_FALSE(fileExists(dir.file("SALES.svg")));
    EXPECT_EQ(readShotPng(dir.file("BUDGET/chart.png")).width, 640);
    EXPECT_TRUE(fileExists(dir.file("BUDGET.svg")));
}

// Without {name} every chart of the run would write the same files: nothing is charted.
TEST(Render, SeveralFilesWithoutTheirNameInAnOutputAreRefused) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    copyExample(dir, "BUDGET.DAT");
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "BUDGET.DAT", "--png", "chart.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.stderrText, "kalvo: 2 data files, and no output's name holds '{name}': every "
                              "chart would write the same files\n");
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"BUDGET.DAT", "SALES.DAT"}));
}
