// The quick start's script runs the program on copies of the sample data files in a folder under
// the build tree: what a run writes there (the set-up file, printouts, shots) never lands in
// examples/, where it would become one more sample for the tests.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(RunExample, RunsOutsideTheSources) {
    const fs::path top = KALVO_SOURCE_DIR;
    const fs::path run = top / "build" / "example-run";
    const std::set<std::string> before = namesIn(top / "examples");
    const std::string shot = "kalvo-run-example-test-" + std::to_string(getpid());
    std::string command = "KALVO_EXAMPLE_BINARY='" + std::string(KALVO_BINARY) + "' '" +
                          (top / "scripts" / "run-example.sh").string() +
                          "' --headless --keys '<shot " + shot + ">' </dev/null >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 3) << command;

    // The shot is in the run folder with every sample; examples/ holds what it held.
    EXPECT_TRUE(fileExists((run / (shot + ".png")).string()));
    EXPECT_TRUE(fileExists((run / (shot + ".txt")).string()));
    for (const std::string& name : before) {
        if (fs::path(name).extension() != ".DAT") continue;
        EXPECT_TRUE(fileExists((run / name).string())) << name;
    }
    EXPECT_EQ(namesIn(top / "examples"), before);
    fs::remove(run / (shot + ".png"));
    fs::remove(run / (shot + ".txt"));
}

} // namespace
