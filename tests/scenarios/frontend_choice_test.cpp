// The choice of a front-end when the display named in the environment has no server: the window
// is never opened unseen on an offscreen driver; --window ends with a reason, and the default
// choice tries the terminal (which a run from a script does not have either).
#include <gtest/gtest.h>

#include <algorithm>

#include "support/run.h"

namespace {

TEST(FrontendChoice, StaleDisplayOpensNoWindow) {
    const std::string display = staleDisplayName();
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--window"}, "no display could be opened (DISPLAY '"},
        {{}, "the terminal front-end needs a terminal"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        RunResult run = runKalvo(dir, c.args,
                                 {{"DISPLAY", display},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"SDL_VIDEODRIVER", ""},
                                  {"XDG_RUNTIME_DIR", ""},
                                  // The display libraries keep what they allocate.
                                  {"ASAN_OPTIONS", "detect_leaks=0"}});
        std::string what = c.args.empty() ? "no front-end switch" : c.args[0];
        EXPECT_EQ(run.status, 2) << what << ": " << run.stderrText;
        EXPECT_EQ(run.stderrText.rfind("kalvo: ", 0), 0u) << what << ": " << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.reason), std::string::npos)
            << what << ": " << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1)
            << what << ": " << run.stderrText;
    }
}

} // namespace
