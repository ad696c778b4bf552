// The test build of the binary, on which the end-to-end and killed-print tests rely: it counts one
// wait for every key the program waits for, it stops only inside files of the name it is given,
// and the shipped binary does neither, whatever its environment says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/run.h"

namespace {

long fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The headless front-end gives one key of its script at each wait, so the waits counted are the
// keys read, and one more where the script ran out.
TEST(TestBinary, CountsOneWaitForEveryKeyTheProgramWaitsFor) {
    struct Case {
        const char* keys;
        long waits;
        int status;
    } cases[] = {
        {"<Esc>", 1, 0},
        {"<Enter>", 2, 3},
        // Twelve keys through the file dialog to the chart and its quit.
        {"<Enter><Enter>sales<Enter>dat5", 12, 0},
        // Two extended keys (two bytes each, one wait each) in the menu, and a rotation.
        {"<Down><Up><Enter><Enter>sales<Enter>dat2160<Enter>5", 19, 0},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.keys);
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        copyExample(dir, "SALES.DAT");
        RunResult result =
            runKalvoBinary(KALVO_TEST_BINARY, dir, {"--headless", "--keys", run.keys},
                           {{"KALVO_TEST_KEY_WAITS", dir.file("waits")}});
        EXPECT_EQ(result.status, run.status) << result.stderrText;
        EXPECT_EQ(fileSize(dir.file("waits")), run.waits);
    }
}

// A stop named for the printout pages lets every other file be written, and the shipped binary
// prints and counts nothing for the variables.
TEST(TestBinary, StopsOnlyWhereItIsToldAndTheShippedBinaryNever) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    copyExample(dir, "SALES.DAT");
    RunResult shot = runKalvoBinary(KALVO_TEST_BINARY, dir, {"--headless", "--keys", "<shot menu>"},
                                    {{"KALVO_TEST_STOP_IN", "kalvo-print:1"}});
    EXPECT_EQ(shot.status, 3) << shot.stderrText;
    EXPECT_TRUE(fileExists(dir.file("menu.png")));

    RunResult print = runKalvo(
        dir, {"--headless", "--keys", "<Enter><Enter>sales<Enter>dat15"},
        {{"KALVO_TEST_STOP_IN", "kalvo-print:1"}, {"KALVO_TEST_KEY_WAITS", dir.file("waits")}});
    EXPECT_EQ(print.status, 0) << print.stderrText;
    EXPECT_TRUE(fileExists(dir.file("kalvo-print-001.png")));
    EXPECT_FALSE(fileExists(dir.file("waits")));
}

} // namespace
