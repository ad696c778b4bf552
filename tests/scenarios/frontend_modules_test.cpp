// The window and the terminal as modules of the binary: a run that shows neither needs neither
// module; a chosen front-end's module is found beside the binary or in the install's module
// folder, never in the current directory; and a missing module or host library is one line and
// status 2, or, for the window chosen by default, the terminal instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// The real modules, built next to the binary.
fs::path realModule(const char* name) {
    return fs::path(KALVO_BINARY).parent_path() / name;
}

void copyInto(const fs::path& from, const fs::path& folder, const char* name) {
    fs::create_directories(folder);
    fs::copy_file(from, folder / name, fs::copy_options::overwrite_existing);
    fs::permissions(folder / name, fs::perms::owner_all);
}

// An install of the binary in place/bin, with the modules asked for beside it (bin) or in the
// module folder (lib): the real terminal, or for the window a stand-in that needs a library
// found nowhere.
struct Layout {
    bool terminalInBin = false;
    bool terminalInLib = false;
    bool standInWindow = false;
};

std::string install(const TempDir& place, const Layout& layout) {
    fs::path bin = fs::path(place.path()) / "bin";
    fs::path lib = (bin / KALVO_MODULES_FROM_BIN).lexically_normal();
    copyInto(KALVO_BINARY, bin, "kalvo");
    if (layout.terminalInBin) copyInto(realModule("kalvo-terminal.so"), bin, "kalvo-terminal.so");
    if (layout.terminalInLib) copyInto(realModule("kalvo-terminal.so"), lib, "kalvo-terminal.so");
    if (layout.standInWindow) copyInto(KALVO_STAND_IN_WINDOW_MODULE, bin, "kalvo-window.so");
    return (bin / "kalvo").string();
}

const std::vector<std::pair<std::string, std::string>> environmentWith(const std::string& display) {
    return {{"DISPLAY", display},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_VIDEODRIVER", ""},
            {"XDG_RUNTIME_DIR", ""},
            {"ASAN_OPTIONS", "detect_leaks=0"}};
}

TEST(FrontendModules, RunsWithoutScreenNeedNoModule) {
    TempDir place;
    std::string kalvo = install(place, {});
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    copyExample(dir, "GRID14.DAT");
    const std::vector<std::vector<std::string>> runs = {
        {"--version"},
        {"--render", "GRID14.DAT", "--png", "grid.png"},
        {"--headless", "--keys", "<Enter><Enter>grid14<Enter>dat<shot chart>5"},
    };
    for (const auto& args : runs) {
        RunResult run = runKalvoBinary(kalvo, dir, args, environmentWith(""));
        EXPECT_EQ(run.status, 0) << args[0] << ": " << run.stderrText;
    }
    EXPECT_TRUE(fileExists(dir.file("grid.png")));
    EXPECT_TRUE(fileExists(dir.file("chart.png")));
}

TEST(FrontendModules, ChosenFrontendLoadsOrSaysWhy) {
    const std::string display = staleDisplayName();
    struct Case {
        const char* what;
        Layout layout;
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        // A module in the current directory is not looked at.
        {"no module anywhere",
         {},
         {"--terminal"},
         "kalvo: the terminal's module kalvo-terminal.so is missing (looked in "},
        {"beside the binary",
         {.terminalInBin = true},
         {"--terminal"},
         "kalvo: the terminal front-end needs a terminal"},
        {"in the module folder",
         {.terminalInLib = true},
         {"--terminal"},
         "kalvo: the terminal front-end needs a terminal"},
        {"host library missing",
         {.standInWindow = true},
         {"--window"},
         "kalvo: the window needs libkalvo-absent.so (libkalvo-absent.so: "},
        {"default window missing its library",
         {.terminalInLib = true, .standInWindow = true},
         {},
         "; the terminal front-end needs a terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        std::string kalvo = install(place, c.layout);
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        copyInto(realModule("kalvo-terminal.so"), dir.path(), "kalvo-terminal.so");
        RunResult run = runKalvoBinary(kalvo, dir, c.args, environmentWith(display));
        EXPECT_EQ(run.status, 2) << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.reason), std::string::npos) << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1)
            << run.stderrText;
    }
}

} // namespace
