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

// The shared objects the loader mapped in a run with LD_DEBUG=files, by the names it was asked
// for ("libc.so.6", or a module's path), from its "file=NAME [0];  generating link map" lines.
std::vector<std::string> loadedObjects(const std::string& loaderLog) {
    std::vector<std::string> objects;
    const std::string start = "file=", end = " [";
    for (size_t at = loaderLog.find(start); at != std::string::npos;
         at = loaderLog.find(start, at + 1)) {
        size_t line = loaderLog.find('\n', at);
        if (loaderLog.substr(at, line - at).find("generating link map") == std::string::npos)
            continue;
        size_t from = at + start.size();
        objects.push_back(loaderLog.substr(from, loaderLog.find(end, from) - from));
    }
    return objects;
}

// The objects of a front-end's host library or module among them.
std::vector<std::string> hostObjects(const std::vector<std::string>& objects) {
    std::vector<std::string> found;
    for (const std::string& object : objects)
        for (const char* part : {"SDL2", "ncurses", "tinfo", "kalvo-window", "kalvo-terminal"})
            if (object.find(part) != std::string::npos) found.push_back(object);
    return found;
}

// Runs that show no screen load neither SDL2 nor ncursesw (nor the modules that bring them), with
// the modules right beside the binary as the build tree has them; the terminal chosen loads both.
TEST(FrontendModules, OnlyTheChosenFrontendLoadsItsHostLibrary) {
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    copyExample(dir, "GRID14.DAT");
    fs::create_directory(dir.file("prints"));
    const std::vector<std::vector<std::string>> runs = {
        {"--version"},
        {"--render", "GRID14.DAT", "--png", "grid.png"},
        {"--render", "GRID14.DAT", "--png", "printed.png", "--print", "prints"},
        {"--check", "GRID14.DAT"},
        {"--headless", "--keys", "<Enter><Enter>grid14<Enter>dat<shot chart>5"},
    };
    auto environment = environmentWith("");
    environment.push_back({"LD_DEBUG", "files"});
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        RunResult run = runKalvo(dir, args, environment);
        EXPECT_EQ(run.status, 0) << run.stderrText;
        std::vector<std::string> objects = loadedObjects(run.stderrText);
        // The log is read: the C library is among the objects of every run.
        EXPECT_TRUE(std::any_of(objects.begin(), objects.end(), [](const std::string& object) {
            return object.find("libc.so") != std::string::npos;
        }));
        EXPECT_EQ(hostObjects(objects), std::vector<std::string>{});
    }
    EXPECT_TRUE(fileExists(dir.file("chart.png")));
    EXPECT_TRUE(fileExists(dir.file("prints/kalvo-print-001.pdf")));

    // Chosen (here without a terminal, so it ends with its reason once loaded), the terminal
    // brings its module and ncursesw, and nothing of the window.
    RunResult terminal = runKalvo(dir, {"--terminal"}, environment);
    EXPECT_EQ(terminal.status, 2);
    std::vector<std::string> loaded = hostObjects(loadedObjects(terminal.stderrText));
    ASSERT_GE(loaded.size(), 2u) << terminal.stderrText;
    EXPECT_EQ(fs::path(loaded[0]).filename(), "kalvo-terminal.so");
    EXPECT_NE(loaded[1].find("libncursesw"), std::string::npos);
    for (const std::string& object : loaded) EXPECT_EQ(object.find("SDL2"), std::string::npos);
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
