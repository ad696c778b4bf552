// The window and the terminal as modules of the binary: a run that shows neither needs neither
// module; a chosen front-end's module is found beside the binary or in the install's module
// folder, never in the current directory; a missing module or host library is one line and
// status 2, or, for the window chosen by default, the terminal instead; and a module that is not
// the file the build made, or lies where others could have put it, is refused unrun; a module of
// another version of the boundary is refused with both versions named; and the modules need
// nothing of the binary, which exports nothing of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "pc/module_abi.h"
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

// An install of the binary in place/under/bin, with the modules asked for beside it (bin) or in
// the module folder (lib): the real terminal and window, or for the window a stand-in that needs
// a library found nowhere (with the copy of the binary that records the stand-in as its window).
struct Layout {
    bool terminalInBin = false;
    bool terminalInLib = false;
    bool windowInBin = false;
    bool standInWindow = false;
    // The binary and its terminal's module of another version of the boundary.
    bool otherVersion = false;
    std::string under = "";
};

fs::path binFolder(const TempDir& place, const Layout& layout) {
    return fs::canonical(place.path()) / layout.under / "bin";
}

fs::path libFolder(const TempDir& place, const Layout& layout) {
    return (binFolder(place, layout) / KALVO_MODULES_FROM_BIN).lexically_normal();
}

std::string install(const TempDir& place, const Layout& layout) {
    fs::path bin = binFolder(place, layout);
    fs::path lib = libFolder(place, layout);
    copyInto(layout.standInWindow  ? KALVO_STAND_IN_BINARY
             : layout.otherVersion ? KALVO_OTHER_VERSION_BINARY
                                   : KALVO_BINARY,
             bin, "kalvo");
    if (layout.otherVersion) copyInto(KALVO_OTHER_VERSION_MODULE, bin, "kalvo-terminal.so");
    if (layout.terminalInBin) copyInto(realModule("kalvo-terminal.so"), bin, "kalvo-terminal.so");
    if (layout.terminalInLib) copyInto(realModule("kalvo-terminal.so"), lib, "kalvo-terminal.so");
    if (layout.windowInBin) copyInto(realModule("kalvo-window.so"), bin, "kalvo-window.so");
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

// The objects of a front-end's host library or module among them. The loader is given a module
// through the descriptor it was checked from, so it names the module /proc/self/fd/N.
const char MODULE_OBJECT[] = "/proc/self/fd/";
std::vector<std::string> hostObjects(const std::vector<std::string>& objects) {
    std::vector<std::string> found;
    for (const std::string& object : objects)
        for (const char* part :
             {"SDL2", "ncurses", "tinfo", "kalvo-window", "kalvo-terminal", MODULE_OBJECT})
            if (object.find(part) != std::string::npos) {
                found.push_back(object);
                break;
            }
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
    EXPECT_EQ(loaded[0].rfind(MODULE_OBJECT, 0), 0u) << loaded[0];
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

// A file of a module's size, cut to its first half.
void cutToHalf(const fs::path& file) {
    fs::resize_file(file, fs::file_size(file) / 2);
}

// The run's standard error holds one line, and it has the text.
void expectOneLineWith(const RunResult& run, const std::string& text) {
    EXPECT_EQ(run.status, 2) << run.stderrText;
    EXPECT_NE(run.stderrText.find(text), std::string::npos) << run.stderrText;
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
}

// A module file that is not the very one the build made, or that lies where someone else could
// have put it, is refused before the system's loader sees it: one line naming the file (or the
// folder) and why, status 2, and none of its code run.
TEST(FrontendModules, ModulesNotTheBuildsOwnAreRefused) {
    struct Case {
        const char* what;
        Layout layout;
        // Spoils the install in bin and lib; returns the reason the run must give.
        std::function<std::string(const fs::path& top, const fs::path& bin, const fs::path& lib)>
            spoil;
    };
    const fs::path planted = KALVO_PLANTED_MODULE;
    const uintmax_t moduleBytes = fs::file_size(realModule("kalvo-terminal.so"));
    const std::string ofTheBuild =
        " bytes, not the " + std::to_string(moduleBytes) + " bytes of the module this build made";
    const Case cases[] = {
        {"cut short",
         {.terminalInBin = true},
         [&](const fs::path&, const fs::path& bin, const fs::path&) {
             cutToHalf(bin / "kalvo-terminal.so");
             return "is refused: it is " + std::to_string(moduleBytes / 2) + ofTheBuild;
         }},
        {"a module of another build",
         {},
         [&](const fs::path&, const fs::path& bin, const fs::path&) {
             copyInto(planted, bin, "kalvo-terminal.so");
             return "is refused: it is " + std::to_string(fs::file_size(planted)) + ofTheBuild;
         }},
        {"the size of the build's, other bytes",
         {.terminalInLib = true},
         [&](const fs::path&, const fs::path&, const fs::path& lib) {
             std::fstream file(lib / "kalvo-terminal.so",
                               std::ios::in | std::ios::out | std::ios::binary);
             file.seekg(std::streamoff(moduleBytes / 2));
             char byte = char(file.get() ^ 1);
             file.seekp(std::streamoff(moduleBytes / 2));
             file.put(byte);
             return std::string("is refused: its SHA-256 is not that of the module this build "
                                "made");
         }},
        {"a FIFO",
         {},
         [](const fs::path&, const fs::path& bin, const fs::path&) {
             EXPECT_EQ(mkfifo((bin / "kalvo-terminal.so").c_str(), 0600), 0);
             return std::string("is refused: it is a FIFO, not a regular file");
         }},
        {"a loop of symbolic links",
         {},
         [](const fs::path&, const fs::path& bin, const fs::path&) {
             fs::create_symlink("loop", bin / "kalvo-terminal.so");
             fs::create_symlink("kalvo-terminal.so", bin / "loop");
             return std::string("is refused: its name leads into a loop of symbolic links");
         }},
        {"planted beside a binary in a folder all may write",
         {},
         [&](const fs::path&, const fs::path& bin, const fs::path&) {
             copyInto(planted, bin, "kalvo-terminal.so");
             fs::permissions(bin, fs::perms::others_write, fs::perm_options::add);
             return "is refused: the folder " + bin.string() +
                    " is writable by all users (mode 0757)";
         }},
        {"planted in the module folder, in a folder all may write above the binary's",
         {.under = "shared"},
         [&](const fs::path& top, const fs::path&, const fs::path& lib) {
             copyInto(planted, lib, "kalvo-terminal.so");
             fs::permissions(top / "shared", fs::perms::all);
             return "is refused: the folder " + (top / "shared").string() +
                    " is writable by all users (mode 0777)";
         }},
        {"a link to a module in a folder all may write",
         {},
         [&](const fs::path& top, const fs::path& bin, const fs::path&) {
             copyInto(realModule("kalvo-terminal.so"), top / "open", "kalvo-terminal.so");
             fs::permissions(top / "open", fs::perms::all);
             fs::create_symlink(top / "open" / "kalvo-terminal.so", bin / "kalvo-terminal.so");
             return "is refused: the folder " + (top / "open").string() +
                    " is writable by all users (mode 0777)";
         }},
        {"the module writable by its group",
         {.terminalInBin = true},
         [](const fs::path&, const fs::path& bin, const fs::path&) {
             fs::permissions(bin / "kalvo-terminal.so", fs::perms::group_write,
                             fs::perm_options::add);
             return std::string("is refused: it is writable by its group (mode 0720)");
         }},
        {"the module owned by another user",
         {.terminalInBin = true},
         [](const fs::path&, const fs::path& bin, const fs::path&) {
             if (geteuid() != 0) return std::string();
             EXPECT_EQ(chown((bin / "kalvo-terminal.so").c_str(), 65534, 65534), 0);
             return std::string("is refused: it is owned by user 65534");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        std::string kalvo = install(place, c.layout);
        std::string reason = c.spoil(fs::canonical(place.path()), binFolder(place, c.layout),
                                     libFolder(place, c.layout));
        // Only root can give a file to another user.
        if (reason.empty()) continue;
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        auto environment = environmentWith("");
        environment.push_back({"KALVO_PLANTED_MARKER", dir.file("planted-module-ran")});
        RunResult run = runKalvoBinary(kalvo, dir, {"--terminal"}, environment);
        expectOneLineWith(run, "kalvo: the terminal's module ");
        EXPECT_NE(run.stderrText.find(reason), std::string::npos) << run.stderrText;
        EXPECT_FALSE(fileExists(dir.file("planted-module-ran")));
    }
}

// The places a module may be: a folder all may write that is sticky (as /tmp: no one can rename
// or remove what another owns in it) above the binary's, and a link to a module in a safe place.
TEST(FrontendModules, ModulesInSafePlacesLoad) {
    struct Case {
        const char* what;
        Layout layout;
        std::function<void(const fs::path& top, const fs::path& bin)> arrange;
    };
    const Case cases[] = {
        {"under a sticky folder all may write",
         {.terminalInLib = true, .under = "sticky"},
         [](const fs::path& top, const fs::path&) {
             fs::permissions(top / "sticky", fs::perms::all | fs::perms::sticky_bit);
         }},
        {"a link to a module in a safe folder",
         {},
         [](const fs::path& top, const fs::path& bin) {
             copyInto(realModule("kalvo-terminal.so"), top / "modules", "kalvo-terminal.so");
             fs::create_symlink(top / "modules" / "kalvo-terminal.so", bin / "kalvo-terminal.so");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        std::string kalvo = install(place, c.layout);
        c.arrange(fs::canonical(place.path()), binFolder(place, c.layout));
        TempDir dir;
        writeSetupFile(dir, 0, 0);
        RunResult run = runKalvoBinary(kalvo, dir, {"--terminal"}, environmentWith(""));
        // Loaded, the terminal itself says that it has no terminal.
        expectOneLineWith(run, "kalvo: the terminal front-end needs a terminal");
    }
}

// The window chosen by default gives way to the terminal when it is missing, but a window module
// refused as not the build's own ends the run with its reason, the terminal not tried.
TEST(FrontendModules, RefusedDefaultWindowDoesNotGiveWay) {
    TempDir place;
    std::string kalvo = install(place, {.terminalInLib = true, .windowInBin = true});
    fs::path window = binFolder(place, {}) / "kalvo-window.so";
    cutToHalf(window);
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    RunResult run = runKalvoBinary(kalvo, dir, {}, environmentWith(staleDisplayName()));
    expectOneLineWith(run, "kalvo: the window's module " + window.string() + " is refused: it is ");
    EXPECT_EQ(run.stderrText.find("terminal"), std::string::npos) << run.stderrText;
}

// A module built for another version of the boundary, though it is the very file the binary
// recorded, is refused in one line that names both versions, before it shows anything.
TEST(FrontendModules, ModuleOfAnotherVersionIsRefused) {
    TempDir place;
    std::string kalvo = install(place, {.otherVersion = true});
    TempDir dir;
    writeSetupFile(dir, 0, 0);
    RunResult run = runKalvoBinary(kalvo, dir, {"--terminal"}, environmentWith(""));
    std::string module = (binFolder(place, {}) / "kalvo-terminal.so").string();
    expectOneLineWith(run, "kalvo: the terminal's module " + module + " is of module version " +
                               std::to_string(KALVO_OTHER_MODULE_VERSION) +
                               ", not of this binary's module version " +
                               std::to_string(KALVO_MODULE_VERSION) + "\n");
}

// What a command prints on its standard output (its standard error left to the test's).
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// A dynamic symbol as nm -D lists it: its type letter and its name without a version.
struct DynamicSymbol {
    char type;
    std::string name;
};
// The dynamic symbols of a file, defined or undefined, by nm -D.
std::vector<DynamicSymbol> dynamicSymbols(const std::string& file, bool defined) {
    std::string command = std::string("nm -D ") +
                          (defined ? "--defined-only" : "--undefined-only") + " '" + file + "'";
    std::vector<DynamicSymbol> symbols;
    std::istringstream lines(commandOutput(command));
    for (std::string line; std::getline(lines, line);) {
        // "ADDRESS T name" or "                 U name": the type is the field before the name.
        size_t type = line.find_first_not_of(' ', defined ? line.find(' ') : 0);
        if (type == std::string::npos || type + 2 > line.size()) continue;
        std::string name = line.substr(type + 2);
        symbols.push_back({line[type], name.substr(0, name.find('@'))});
    }
    return symbols;
}

// The names of the symbols that the shared libraries a file needs define, as the system's loader
// finds the libraries; the C library is always among them.
std::set<std::string> librarySymbols(const std::string& file) {
    std::set<std::string> symbols;
    bool libc = false;
    std::istringstream lines(commandOutput("ldd '" + file + "'"));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("not found"), std::string::npos) << line;
        // "\tNAME => PATH (ADDRESS)", or "\tPATH (ADDRESS)" for the loader itself.
        size_t arrow = line.find(" => /");
        size_t from = arrow != std::string::npos ? arrow + 4 : line.find_first_not_of('\t');
        if (from == std::string::npos || line[from] != '/') continue;
        std::string library = line.substr(from, line.find(' ', from) - from);
        libc = libc || library.find("/libc.so") != std::string::npos;
        for (const DynamicSymbol& symbol : dynamicSymbols(library, true))
            symbols.insert(symbol.name);
    }
    EXPECT_TRUE(libc) << file << " needs no C library";
    return symbols;
}

// A module needs no symbol of the binary: every symbol it takes from outside is defined by the
// host's libraries that it needs (SDL2 or ncursesw, zlib, the C and C++ run-times), none of ours
// (no machine procedure, no mangled name of the program). It gives one symbol of ours, its entry,
// beside the C++ library's own template copies. The binary exports nothing of its own: only the
// host libraries' data copied into it for them (stdout, environ, the sanitizers' flags).
TEST(FrontendModules, ModulesNeedOnlyHostLibrariesAndTheBinaryExportsNothing) {
    // The toolchain's hooks, which stay unresolved where nothing provides them.
    const std::set<std::string> toolchainHooks = {"__gmon_start__", "_ITM_deregisterTMCloneTable",
                                                  "_ITM_registerTMCloneTable"};
    // What the linker itself marks in every shared object.
    const std::set<std::string> linkerMarks = {"__bss_start", "_edata", "_end", "_init", "_fini"};
    for (const char* name : {"kalvo-window.so", "kalvo-terminal.so"}) {
        SCOPED_TRACE(name);
        std::string module = realModule(name).string();
        std::set<std::string> hostSymbols = librarySymbols(module);
        std::vector<DynamicSymbol> taken = dynamicSymbols(module, false);
        EXPECT_FALSE(taken.empty());
        for (const DynamicSymbol& symbol : taken) {
            if (symbol.type == 'w' && toolchainHooks.count(symbol.name) != 0) continue;
            EXPECT_EQ(hostSymbols.count(symbol.name), 1u)
                << symbol.name << " is not a symbol of the host libraries the module needs";
        }
        // A name of the C++ library's namespace std, as its mangled form begins (a name in std, a
        // const member of it, a static inside one of its functions).
        const std::regex inStd("^_ZZ?N?K?St");
        bool entryFound = false;
        for (const DynamicSymbol& symbol : dynamicSymbols(module, true)) {
            if (symbol.name == KALVO_FRONTEND_ENTRY) {
                entryFound = symbol.type == 'T';
                continue;
            }
            EXPECT_TRUE(std::regex_search(symbol.name, inStd) ||
                        linkerMarks.count(symbol.name) != 0)
                << symbol.name << " is given by the module";
        }
        EXPECT_TRUE(entryFound) << "the module gives no " << KALVO_FRONTEND_ENTRY;
    }
    for (const char* binary : {KALVO_BINARY, KALVO_TEST_BINARY}) {
        SCOPED_TRACE(binary);
        std::set<std::string> hostSymbols = librarySymbols(binary);
        for (const DynamicSymbol& symbol : dynamicSymbols(binary, true))
            EXPECT_EQ(hostSymbols.count(symbol.name), 1u)
                << symbol.name << " is exported by the binary, and is no host library's";
    }
}

} // namespace
