// The choice of a front-end when the display named in the environment has no server: the window
// is never opened unseen on an offscreen driver; --window ends with a reason, and the default
// choice tries the terminal (which a run from a script does not have either). And a front-end's
// own switch, read by the front-end as it opens: a bad value is a bad command line, said before
// the host is asked for anything.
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

TEST(FrontendChoice, AFrontendsOwnBadSwitchIsABadCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* stderrText;
    };
    const Case cases[] = {
        // Refused by the terminal's module before it looks for a terminal, with the hint.
        {{"--terminal", "--graphics", "ascii"},
         "kalvo: invalid graphics 'ascii' (auto, sixel, kitty or blocks)\n"
         "Try 'kalvo --help'.\n"},
        // A good value: the host's own failure, without the hint.
        {{"--terminal", "--graphics=blocks"},
         "kalvo: the terminal front-end needs a terminal on standard input and output (use "
         "--headless with --keys to run from a script)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        RunResult run = runKalvo(dir, c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_EQ(run.stderrText, c.stderrText);
    }
}

} // namespace
