// The batch chart's table of outputs as the rest of the batch run reads it: every row's switch
// reaches that row's file in the job, its lines of --help are in the help, and the check that no
// two outputs are one file numbers only the outputs written for every view.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "batch/batchjob.h"
#include "batch/outputs.h"
#include "frontends/frontend.h"
#include "shell/startup.h"

namespace {

// Parses the command line as main() does and has the batch front-end read its switches.
bool readJob(std::vector<std::string> args, BatchJob& job, std::string& error) {
    args.insert(args.begin(), "kalvo");
    std::vector<char*> argv;
    for (std::string& word : args) argv.push_back(word.data());
    MachineSwitches switches;
    if (!parseMachineSwitches(static_cast<int>(argv.size()), argv.data(), switches, error))
        return false;
    std::vector<PcSwitch> own;
    for (const FrontendSwitch& one : switches.frontendSwitches)
        own.push_back({one.name, one.value.c_str()});
    std::string printDirectory;
    return batchReadSwitches(own.data(), own.size(), job, printDirectory, error);
}

// The line batchOutputsDistinct refuses the job of that command line with; "" when it takes it.
std::string outputsRefusal(const std::vector<std::string>& args) {
    BatchJob job;
    std::string error;
    EXPECT_TRUE(readJob(args, job, error)) << error;
    if (batchOutputsDistinct(job, "", error)) return "";
    EXPECT_NE(error, "");
    return error;
}

TEST(BatchOutputsTest, EachRowsSwitchSetsThatRowsFileAndItsHelpIsShown) {
    resetProgram();
    const std::string help = machineUsage();
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
        const BatchOutput& output = BATCH_OUTPUTS[row];
        SCOPED_TRACE(output.switchName);
        std::string file = std::string("out") + output.suffix;
        BatchJob job;
        std::string error;
        ASSERT_TRUE(readJob({"--render", "S.DAT", output.switchName, file}, job, error)) << error;
        for (size_t other = 0; other < BATCH_OUTPUT_COUNT; other++)
            EXPECT_EQ(job.outputs[other], other == row ? file : "");
        EXPECT_EQ(batchOutputPath(job, output.switchName), file);
        EXPECT_NE(help.find(output.usage), std::string::npos);
        // Its lines begin with the switch and its value, as the help's other lines do.
        EXPECT_EQ(
            std::string(output.usage)
                .rfind(std::string("  ") + output.switchName + " " + output.valueName + " ", 0),
            0u);
    }
    // A job with no output names every row's switch in its refusal.
    BatchJob job;
    std::string error;
    EXPECT_FALSE(readJob({"--render", "S.DAT", "--view", "1,2,3"}, job, error));
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++)
        EXPECT_NE(error.find(std::string("'") + BATCH_OUTPUTS[row].switchName + " FILE'"),
                  std::string::npos)
            << error;
}

TEST(BatchOutputsTest, OnlyTheOutputsOfEveryViewAreNumbered) {
    resetProgram();
    const BatchOutput* picture = findBatchOutput("--png");
    const BatchOutput* turning = findBatchOutput("--animate");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(turning, nullptr);
    ASSERT_TRUE(picture->everyView);
    ASSERT_FALSE(turning->everyView);
    struct Case {
        std::vector<std::string> args;
        const char* refusal; // nullptr: the outputs are distinct
    };
    const Case cases[] = {
        // The animation is one file: no "-2" of it meets the second view's picture.
        {{"--png", "t-2.png", "--animate", "t.png", "--view", "1,2,3", "--view", "4,5,6"}, nullptr},
        // The second view's picture is numbered and meets the animation.
        {{"--png", "t.png", "--animate", "t-2.png", "--view", "1,2,3", "--view", "4,5,6"},
         "'t-2.png' (--animate) and 't-2.png' (--png, view 2) are one file"},
        // Each vector picture is numbered with its own suffix.
        {{"--svg", "v.svg", "--pdf", "v-2.svg", "--view", "1,2,3", "--view", "4,5,6"},
         "'v-2.svg' (--pdf) and 'v-2.svg' (--svg, view 2) are one file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--render", "S.DAT"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[1] + " " + c.args[3]);
        EXPECT_EQ(outputsRefusal(args), c.refusal == nullptr ? "" : c.refusal);
    }
}

TEST(BatchOutputsTest, EachDataFileOfARunGetsItsOwnOutputNames) {
    resetProgram();
    BatchJob job;
    std::string error;
    // The further data files follow --render's, wherever they stand.
    ASSERT_TRUE(readJob({"U.DAT", "--render", "data/S.DAT", "--png", "out/{name}.png", "--svg",
                         "{name}-{name}.svg", "T.v2.dat"},
                        job, error))
        << error;
    ASSERT_EQ(job.dataFiles, (std::vector<std::string>{"data/S.DAT", "U.DAT", "T.v2.dat"}));
    EXPECT_EQ(job.dataFile, "data/S.DAT");
    const char* const pngs[] = {"out/S.png", "out/U.png", "out/T.v2.png"};
    const char* const svgs[] = {"S-S.svg", "U-U.svg", "T.v2-T.v2.svg"};
    for (size_t index = 0; index < 3; index++) {
        BatchJob chart = batchChartJob(job, index);
        EXPECT_EQ(chart.dataFile, job.dataFiles[index]);
        EXPECT_EQ(chart.dataFiles, std::vector<std::string>{job.dataFiles[index]});
        EXPECT_EQ(batchOutputPath(chart, "--png"), pngs[index]);
        EXPECT_EQ(batchOutputPath(chart, "--svg"), svgs[index]);
        EXPECT_EQ(batchOutputPath(chart, "--pdf"), "");
    }
    // As xargs gives them: --render followed by a switch, the data files last.
    ASSERT_TRUE(readJob({"--render", "--png", "{name}.png", "A.DAT", "B.DAT"}, job, error))
        << error;
    EXPECT_EQ(job.dataFiles, (std::vector<std::string>{"A.DAT", "B.DAT"}));
    EXPECT_EQ(batchOutputPath(job, "--png"), "{name}.png");
    const std::pair<const char*, const char*> names[] = {
        {"SALES.DAT", "SALES"}, {"a.b/c", "c"},   {"a.b/c.d.e", "c.d"},
        {".DAT", ".DAT"},       {"dir/A.", "A."}, {"x/y/", ""},
    };
    for (const auto& [dataFile, name] : names) EXPECT_EQ(batchFileName(dataFile), name) << dataFile;
}

// The outputs of every data file's chart against each other and against every data file.
TEST(BatchOutputsTest, SeveralDataFilesWriteDistinctFiles) {
    resetProgram();
    struct Case {
        std::vector<std::string> args;
        const char* refusal; // nullptr: the outputs are distinct
    };
    const Case cases[] = {
        {{"A.DAT", "B.DAT", "--png", "{name}.png", "--animate", "t-{name}.png"}, nullptr},
        // One data file under two names is read twice; only its outputs must differ.
        {{"A.DAT", "./A.DAT", "--png", "{name}.png"},
         "'A.png' (--png, of './A.DAT') and 'A.png' (--png, of 'A.DAT') are one file"},
        {{"A.DAT", "B.DAT", "--png", "x.png"},
         "2 data files, and no output's name holds '{name}': every chart would write the same "
         "files"},
        // One output with the mark is not enough when another has none.
        {{"A.DAT", "B.DAT", "--png", "{name}.png", "--svg", "all.svg"},
         "'all.svg' (--svg, of 'B.DAT') and 'all.svg' (--svg, of 'A.DAT') are one file"},
        // The first chart's picture would replace the second data file.
        {{"A.DAT", "A.png", "--png", "{name}.png"},
         "'A.png' (--render) and 'A.png' (--png, of 'A.DAT') are one file"},
        {{"A.DAT", "B.DAT", "--png", "{name}.DAT"},
         "'A.DAT' (--png, of 'A.DAT') and 'A.DAT' (--render) are one file"},
        {{"A.DAT", "B.DAT", "--png", "p/{name}.png", "--view", "1,2,3", "--view", "4,5,6", "--pdf",
          "p/B-2.png"},
         "'p/B-2.png' (--png, view 2, of 'B.DAT') and 'p/B-2.png' (--pdf, of 'A.DAT') are one "
         "file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[1] + " " + c.args[3]);
        EXPECT_EQ(outputsRefusal(args), c.refusal == nullptr ? "" : c.refusal);
    }
}

// A name that ends in another output's suffix says another format than the one written; one of the
// output's own suffix (of any case), of no output's or of none says nothing wrong.
TEST(BatchOutputsTest, ANameOfAnotherFormatsSuffixIsWarnedOf) {
    resetProgram();
    struct Case {
        const char* option;
        const char* path;
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"--png", "chart.svg",
         "warning: 'chart.svg' (--png) is written as PNG, though its name says SVG"},
        {"--svg", "out/Chart.PNG",
         "warning: 'out/Chart.PNG' (--svg) is written as SVG, though its name says PNG"},
        {"--pdf", "x.png", "warning: 'x.png' (--pdf) is written as PDF, though its name says PNG"},
        {"--animate", "turn.pdf",
         "warning: 'turn.pdf' (--animate) is written as PNG, though its name says PDF"},
        {"--png", "chart.PNG", ""},
        {"--animate", "turn.png", ""},
        {"--png", "out.img", ""},
        {"--svg", "drawing", ""},
        {"--pdf", "-", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        const BatchOutput* output = findBatchOutput(c.option);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(batchSuffixWarning(*output, c.path), c.warning);
    }
}

// --size takes W and H of 1 to 8192 with an x between, sets the job's picture size, and is refused
// in one line for anything else, given twice, or without a PNG output to scale.
TEST(BatchOutputsTest, SizeIsReadWithinItsBoundsAndNeedsAPngOutput) {
    struct Accepted {
        const char* text;
        int width, height;
    } accepted[] = {{"640x480", 640, 480},
                    {"1x1", 1, 1},
                    {"8192x8192", 8192, 8192},
                    {"2560X1920", 2560, 1920},
                    {"00640x0480", 640, 480}};
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.text);
        BatchJob job;
        std::string error;
        ASSERT_TRUE(readJob({"--render", "A.DAT", "--png", "a.png", "--size", c.text}, job, error))
            << error;
        EXPECT_EQ(job.pictureWidth, c.width);
        EXPECT_EQ(job.pictureHeight, c.height);
    }
    BatchJob plain;
    std::string error;
    ASSERT_TRUE(readJob({"--render", "A.DAT", "--png", "a.png"}, plain, error)) << error;
    EXPECT_EQ(plain.pictureWidth, 640);
    EXPECT_EQ(plain.pictureHeight, 350);

    for (const char* text : {"0x480", "640x0", "8193x10", "10x8193", "640", "640x", "x480",
                             "640x480x2", "-640x480", "640 x480", "6.4x4", "999999x1", ""}) {
        SCOPED_TRACE(text);
        BatchJob job;
        std::string refusal;
        EXPECT_FALSE(
            readJob({"--render", "A.DAT", "--png", "a.png", "--size", text}, job, refusal));
        EXPECT_EQ(refusal.find('\n'), std::string::npos);
        EXPECT_NE(refusal.find("size"), std::string::npos) << refusal;
    }
    BatchJob job;
    EXPECT_FALSE(readJob({"--render", "A.DAT", "--svg", "a.svg", "--size", "640x480"}, job, error));
    EXPECT_EQ(error, "option '--size' needs '--png FILE' or '--animate FILE'");
    EXPECT_TRUE(
        readJob({"--render", "A.DAT", "--animate", "t.png", "--size", "640x480"}, job, error))
        << error;
    EXPECT_FALSE(
        readJob({"--render", "A.DAT", "--png", "a.png", "--size", "640x480", "--size", "640x480"},
                job, error));
    EXPECT_EQ(error, "option '--size' given twice");
}

} // namespace
