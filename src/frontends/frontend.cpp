// The machine's switches and the choice of a front-end. Every bad switch is found here, before
// the machine is built, so that a mistake on the command line costs one line on standard error
// and never a half-started program.
#include "frontends/frontend.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontends/batch/batch.h"
#include "frontends/frontend_module.h"
#include "frontends/headless/headless.h"
#include "frontends/terminal/choice.h"
#include "pc/fxprinter.h"

// A switch's value: the next argument, or the text after '=' in "--name=value".
static bool takeValue(int argc, char** argv, int& index, const std::string& name,
                      const std::string& inlineValue, bool hasInline, std::string& value,
                      std::string& error) {
    if (hasInline) {
        value = inlineValue;
        return true;
    }
    if (index + 1 >= argc) {
        error = "option '" + name + "' needs a value";
        return false;
    }
    value = argv[++index];
    return true;
}

static bool parseNumber(const std::string& text, int& number) {
    if (text.empty() || text.size() > 3) return false;
    number = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        number = number * 10 + (ch - '0');
    }
    return true;
}

// The largest key file read: far more keys than any run types, and little memory.
static constexpr off_t KEY_FILE_MAX_BYTES = 16 * 1024 * 1024;

// A key file is a regular file of at most KEY_FILE_MAX_BYTES. It is opened without blocking, so
// that a FIFO without a writer is refused instead of waited on, and a device or a directory is
// refused before a byte is read.
static bool readKeyFile(const std::string& path, std::string& text, std::string& error) {
    std::string what = "key file '" + path + "'";
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + what + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        error = "cannot read " + what + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = what + " is " + (S_ISDIR(info.st_mode) ? "a directory" : "not a regular file");
        close(fd);
        return false;
    }
    if (info.st_size > KEY_FILE_MAX_BYTES) {
        error = what + " is larger than 16 MB";
        close(fd);
        return false;
    }
    // Line ends only lay the script out over lines (and an editor adds one at the end); a key
    // file types Enter as <Enter>. A file that grows while it is read is cut at the limit.
    text.clear();
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    off_t total = 0;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot read " + what + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        total += got;
        if (total > KEY_FILE_MAX_BYTES) {
            error = what + " is larger than 16 MB";
            close(fd);
            return false;
        }
        for (ssize_t i = 0; i < got; i++)
            if (buffer[i] != '\r' && buffer[i] != '\n') text += buffer[i];
    }
    close(fd);
    return true;
}

// --print's directory: made when missing (one level, as mkdir does), refused when it is something
// else. The refusal of what is there comes first, before anything is made.
static bool printDirectoryAllowed(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        error = "option '--print': '" + path + "' is not a directory";
        return false;
    }
    return true;
}
static bool makePrintDirectory(const std::string& path, std::string& error) {
    struct stat info;
    // Another copy of the program may make the directory at the same moment: that is no error.
    if (stat(path.c_str(), &info) != 0 && mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "option '--print': cannot make directory '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "option '--print': '" + path + "' is not a directory";
        return false;
    }
    return true;
}

static bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The headless front-end types the key script and takes the final shot the switches name.
static void configureHeadless(const MachineSwitches& switches) {
    headlessSetScript(switches.keySteps);
    headlessSetFinalShot(switches.finalShot);
}

// The terminal front-end shows the chart screen as --graphics chose (the choice is kept in the
// binary, where the terminal's module reads it).
static void configureTerminal(const MachineSwitches& switches) {
    terminalSetGraphics(switches.terminalGraphics);
}

// The front-end table: name, switch, built-in front-end or module file and symbol, configure,
// keys only when asked. The first two are the default choice (see chooseFrontend); batch is
// brought by --render. The window and the terminal are modules, so that only a run that shows
// them loads SDL2 or ncursesw.
static const FrontendEntry FRONTENDS[] = {
    {"window", "--window", nullptr, "kalvo-window.so", "windowFrontend", nullptr, false},
    {"terminal", "--terminal", nullptr, "kalvo-terminal.so", "terminalFrontend", configureTerminal,
     false},
    {"headless", "--headless", &headlessFrontend, nullptr, nullptr, configureHeadless, true},
    {"batch", nullptr, &batchFrontend, nullptr, nullptr, nullptr, false},
};
static const FrontendEntry& WINDOW_ENTRY = FRONTENDS[0];
static const FrontendEntry& TERMINAL_ENTRY = FRONTENDS[1];
static const FrontendEntry& BATCH_ENTRY = FRONTENDS[3];

const FrontendEntry* findFrontend(const std::string& name) {
    for (const FrontendEntry& entry : FRONTENDS)
        if (name == entry.name) return &entry;
    return nullptr;
}

// The types of the parse, seen only in this file (a type cannot be static).
namespace {

// What the parse keeps beside the switches themselves.
struct SwitchParse {
    MachineSwitches& switches;
    std::string lptSinkTexts[PC_PRINTER_PORTS];
    bool lptGiven[PC_PRINTER_PORTS] = {};
};

// One switch of the table: its name, whether it takes a value, the front-end it belongs to
// (nullptr: the machine's, for every front-end but batch), and what it sets. A switch of a
// front-end given without that front-end chosen is refused.
struct SwitchRule {
    const char* name;
    bool takesValue;
    const char* frontend;
    // May be given with --render too (it answers without running anything).
    bool withAnyFrontend;
    bool (*handle)(SwitchParse& parse, const std::string& value, std::string& error);
};

} // namespace

static bool setDataFile(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.batch.dataFile = value;
    return true;
}
static bool setPicture(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.batch.picturePath = value;
    return true;
}
static bool setSvg(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.batch.svgPath = value;
    return true;
}
static bool setPdf(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.batch.pdfPath = value;
    return true;
}
static bool setAnimation(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.batch.animationPath = value;
    return true;
}
static bool setPrintDirectory(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.printDirectory = value;
    parse.switches.batch.print = true;
    return true;
}
static bool addView(SwitchParse& parse, const std::string& value, std::string& error) {
    BatchView view;
    if (!parseBatchView(value, view)) {
        error = "invalid view '" + value + "' (H,V,P: angles 0 to 90, perspective number 0 to 9)";
        return false;
    }
    parse.switches.batch.views.push_back(view);
    return true;
}
static bool setCheckFile(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.checkFile = value;
    return true;
}
static bool setImportFile(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.importFile = value;
    return true;
}
static bool setImportTitle(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.importTitle = value;
    return true;
}
static bool setImportDataFile(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.importDataFile = value;
    return true;
}
static bool setVersion(SwitchParse& parse, const std::string&, std::string&) {
    parse.switches.showVersion = true;
    return true;
}
static bool setHelp(SwitchParse& parse, const std::string&, std::string&) {
    parse.switches.showHelp = true;
    return true;
}
static bool setKeys(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.keyScript = value;
    return true;
}
static bool setKeysFile(SwitchParse& parse, const std::string& value, std::string&) {
    parse.switches.keysFile = value;
    return true;
}
static bool setFinalShot(SwitchParse& parse, const std::string& value, std::string& error) {
    if (value.empty()) {
        error = "option '--final-shot' needs a name";
        return false;
    }
    parse.switches.finalShot = value;
    return true;
}
static bool setStartMode(SwitchParse& parse, const std::string& value, std::string& error) {
    int mode = 0;
    if (!parseNumber(value, mode) ||
        (mode != 2 && mode != 3 && mode != 7 && mode != 15 && mode != 16)) {
        error = "invalid start mode '" + value + "' (2, 3, 7, 15 or 16)";
        return false;
    }
    parse.switches.start.videoMode = static_cast<uint8_t>(mode);
    return true;
}
static bool setStartPage(SwitchParse& parse, const std::string& value, std::string& error) {
    int page = 0;
    if (!parseNumber(value, page) || page > 7) {
        error = "invalid start page '" + value + "' (0 to 7)";
        return false;
    }
    parse.switches.start.displayedPage = static_cast<uint8_t>(page);
    return true;
}
static bool setGraphics(SwitchParse& parse, const std::string& value, std::string& error) {
    return terminalParseGraphics(value, parse.switches.terminalGraphics, error);
}
template <int PORT>
static bool setPrinter(SwitchParse& parse, const std::string& value, std::string&) {
    parse.lptSinkTexts[PORT] = value;
    parse.lptGiven[PORT] = true;
    return true;
}

// The switches besides the front-end switches of FRONTENDS. A front-end's own switches are
// checked in this order when its front-end is missing; the batch switches first, in the order
// given.
static const SwitchRule SWITCHES[] = {
    {"--render", true, "batch", false, setDataFile},
    {"--png", true, "batch", false, setPicture},
    {"--svg", true, "batch", false, setSvg},
    {"--pdf", true, "batch", false, setPdf},
    {"--animate", true, "batch", false, setAnimation},
    {"--view", true, "batch", false, addView},
    {"--print", true, "batch", false, setPrintDirectory},
    {"--check", true, nullptr, true, setCheckFile},
    {"--import", true, nullptr, true, setImportFile},
    {"--title", true, nullptr, true, setImportTitle},
    {"--dat", true, nullptr, true, setImportDataFile},
    {"--version", false, nullptr, true, setVersion},
    {"--help", false, nullptr, true, setHelp},
    {"--keys", true, "headless", false, setKeys},
    {"--keys-file", true, "headless", false, setKeysFile},
    {"--final-shot", true, "headless", false, setFinalShot},
    {"--graphics", true, "terminal", false, setGraphics},
    {"--start-mode", true, nullptr, false, setStartMode},
    {"--start-page", true, nullptr, false, setStartPage},
    {"--lpt1", true, nullptr, false, setPrinter<0>},
    {"--lpt2", true, nullptr, false, setPrinter<1>},
    {"--lpt3", true, nullptr, false, setPrinter<2>},
};
static constexpr size_t SWITCH_COUNT = sizeof SWITCHES / sizeof SWITCHES[0];

static const SwitchRule* findSwitch(const std::string& name) {
    for (const SwitchRule& rule : SWITCHES)
        if (name == rule.name) return &rule;
    return nullptr;
}

static const FrontendEntry* frontendOfSwitch(const std::string& name) {
    for (const FrontendEntry& entry : FRONTENDS)
        if (entry.switchName != nullptr && name == entry.switchName) return &entry;
    return nullptr;
}

static bool switchGiven(const bool* given, const char* name) {
    return given[findSwitch(name) - SWITCHES];
}

bool parseMachineSwitches(int argc, char** argv, MachineSwitches& switches, std::string& error) {
    SwitchParse parse{switches, {}, {}};
    bool given[SWITCH_COUNT] = {};
    // The first switch given besides --check, which runs nothing else, and besides --import and
    // the two that go with it.
    std::string notForCheck;
    std::string notForImport;
    // The first switch given that belongs to the other front-ends: a batch run has no screen,
    // keys, start state or printer ports to choose.
    std::string notForBatch;
    // The first batch switch given, for the message when --render is missing.
    std::string batchOnly;
    for (int index = 1; index < argc; index++) {
        std::string arg = argv[index];
        std::string name = arg;
        std::string inlineValue;
        bool hasInline = false;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
            hasInline = true;
        }
        const SwitchRule* rule = findSwitch(name);
        const FrontendEntry* chosen = frontendOfSwitch(name);
        if ((rule == nullptr || !rule->takesValue) && hasInline) {
            error = "option '" + name + "' takes no value";
            return false;
        }
        bool batchSwitch = rule != nullptr && rule->frontend != nullptr &&
                           std::string(rule->frontend) == BATCH_ENTRY.name;
        if (batchSwitch && batchOnly.empty() && name != "--render") batchOnly = name;
        bool otherSwitch = !batchSwitch && (rule == nullptr || !rule->withAnyFrontend);
        if (otherSwitch && notForBatch.empty()) notForBatch = name;
        if (name != "--check" && name != "--version" && name != "--help" && notForCheck.empty())
            notForCheck = name;
        if (name != "--import" && name != "--title" && name != "--dat" && name != "--version" &&
            name != "--help" && notForImport.empty())
            notForImport = name;
        if (chosen != nullptr) {
            if (switches.frontend != nullptr && switches.frontend != chosen) {
                error = "option '" + name + "' chooses a second front-end";
                return false;
            }
            switches.frontend = chosen;
            continue;
        }
        if (rule == nullptr) {
            error = (arg.rfind("-", 0) == 0 ? "unrecognized option '" : "unexpected argument '") +
                    arg + "'";
            return false;
        }
        std::string value;
        if (rule->takesValue &&
            !takeValue(argc, argv, index, name, inlineValue, hasInline, value, error))
            return false;
        bool& once = given[rule - SWITCHES];
        // A batch switch given twice would leave one of the two values unused; its value is a
        // name.
        if ((batchSwitch && name != "--view") || name == "--check" || name == "--import" ||
            name == "--dat") {
            if (once) {
                error = "option '" + name + "' given twice";
                return false;
            }
            if (value.empty()) {
                once = true;
                error = "option '" + name + "' needs a name";
                return false;
            }
        }
        once = true;
        if (!rule->handle(parse, value, error)) return false;
    }
    // Graphics modes have two pages; the start page must be one the start mode has.
    if (switches.start.displayedPage > 1 &&
        (switches.start.videoMode == 15 || switches.start.videoMode == 16)) {
        error = "start page " + std::to_string(switches.start.displayedPage) +
                " does not exist in mode " + std::to_string(switches.start.videoMode) +
                " (pages 0 and 1)";
        return false;
    }
    if (switchGiven(given, "--check") && !notForCheck.empty()) {
        error = "option '" + notForCheck + "' cannot be used with '--check'";
        return false;
    }
    if (switchGiven(given, "--import") && !notForImport.empty()) {
        error = "option '" + notForImport + "' cannot be used with '--import'";
        return false;
    }
    for (const char* name : {"--title", "--dat"}) {
        if (switchGiven(given, name) && !switchGiven(given, "--import")) {
            error = "option '" + std::string(name) + "' needs '--import'";
            return false;
        }
    }
    if (switchGiven(given, "--render")) {
        if (!notForBatch.empty()) {
            error = "option '" + notForBatch + "' cannot be used with '--render'";
            return false;
        }
        if (!switchGiven(given, "--png") && !switchGiven(given, "--svg") &&
            !switchGiven(given, "--pdf") && !switchGiven(given, "--animate")) {
            error = "option '--render' needs '--png FILE', '--svg FILE', '--pdf FILE' or "
                    "'--animate FILE'";
            return false;
        }
        switches.frontend = &BATCH_ENTRY;
        switches.batchRun = true;
    } else if (!batchOnly.empty()) {
        error = "option '" + batchOnly + "' needs '--render'";
        return false;
    }
    if (switchGiven(given, "--keys") && switchGiven(given, "--keys-file")) {
        error = "options '--keys' and '--keys-file' cannot both be given";
        return false;
    }
    // The switches of a front-end chosen by a switch of its own need that switch.
    for (size_t i = 0; i < SWITCH_COUNT; i++) {
        const FrontendEntry* owner =
            SWITCHES[i].frontend != nullptr ? findFrontend(SWITCHES[i].frontend) : nullptr;
        if (!given[i] || owner == nullptr || owner->switchName == nullptr ||
            switches.frontend == owner)
            continue;
        error = std::string("option '") + SWITCHES[i].name + "' needs '" + owner->switchName + "'";
        return false;
    }
    if (switchGiven(given, "--keys-file") &&
        !readKeyFile(switches.keysFile, switches.keyScript, error))
        return false;
    if (!parseKeyScript(switches.keyScript, switches.keySteps, error)) return false;
    // The steps are all the run needs; the text would double a long script's memory.
    std::string().swap(switches.keyScript);
    // Before anything is made or written: a batch output that would be one file with another,
    // or with the data file, leaves a picture in place of another picture or of the data.
    if (switchGiven(given, "--print") && !printDirectoryAllowed(switches.printDirectory, error))
        return false;
    if (switches.batchRun &&
        !batchOutputsDistinct(
            switches.batch, switchGiven(given, "--print") ? switches.printDirectory : "", error)) {
        switches.outputsRefused = true;
        return false;
    }
    // The sinks are made last, so that a file sink is not opened for a command line that fails.
    if (switchGiven(given, "--print")) {
        if (!makePrintDirectory(switches.printDirectory, error)) return false;
        switches.printers[0] = fxMakePrinterSink(switches.printDirectory, 0, error);
        if (switches.printers[0] == nullptr) return false;
    }
    for (int port = 0; port < PC_PRINTER_PORTS; port++) {
        if (!parse.lptGiven[port]) continue;
        std::string sinkError;
        switches.printers[port] = pcMakePrinterSink(parse.lptSinkTexts[port], port, sinkError);
        if (switches.printers[port] == nullptr) {
            error = "option '--lpt" + std::to_string(port + 1) + "': " + sinkError;
            return false;
        }
    }
    return true;
}

// The window was chosen because a display is named, not by --window: when it cannot be opened,
// the terminal serves instead.
static bool windowByDefault = false;

const FrontendEntry* chooseFrontend(const MachineSwitches& switches) {
    const FrontendEntry* entry = switches.frontend;
    windowByDefault = entry == nullptr && displayNamed();
    if (entry == nullptr) entry = windowByDefault ? &WINDOW_ENTRY : &TERMINAL_ENTRY;
    if (entry->configure != nullptr) entry->configure(switches);
    return entry;
}

// The front-ends that modules gave, by entry; a module stays loaded for the whole run, so the
// pointers never go stale.
static constexpr size_t FRONTEND_COUNT = sizeof FRONTENDS / sizeof FRONTENDS[0];
static const PcFrontend* moduleFrontends[FRONTEND_COUNT] = {};

const PcFrontend* entryFrontend(const FrontendEntry* entry) {
    if (entry->frontend != nullptr) return entry->frontend;
    return moduleFrontends[entry - FRONTENDS];
}

// Loads the entry's module when it has one and opens the front-end; fault tells why a module gave
// none (NONE when the front-end itself did not open).
static bool loadAndOpen(const FrontendEntry* entry, std::string& error, ModuleFault& fault) {
    fault = ModuleFault::NONE;
    const PcFrontend* frontend = entryFrontend(entry);
    if (frontend == nullptr) {
        std::string what = std::string("the ") + entry->name;
        frontend =
            loadFrontendModule(entry->moduleFile, entry->moduleSymbol, what.c_str(), error, fault);
        if (frontend == nullptr) return false;
        moduleFrontends[entry - FRONTENDS] = frontend;
    }
    return frontend->open(error);
}

const FrontendEntry* openFrontend(const FrontendEntry* entry, std::string& error) {
    ModuleFault fault;
    if (loadAndOpen(entry, error, fault)) return entry;
    // A module refused as not the build's own (planted, cut short, of another build, in a folder
    // others write) ends the run even when the window was only the default: the install is not
    // what it should be, and the user hears of it rather than get the terminal in its place.
    if (entry != &WINDOW_ENTRY || !windowByDefault || fault == ModuleFault::REFUSED) return nullptr;
    // A named display that does not answer, or a window that cannot be loaded: the terminal
    // serves, and the program runs the same on it.
    std::string windowError = error;
    if (!loadAndOpen(&TERMINAL_ENTRY, error, fault)) {
        error = windowError + "; " + error;
        return nullptr;
    }
    return &TERMINAL_ENTRY;
}

const char* machineUsage() {
    return "Usage: kalvo [FRONT-END] [OPTION]...\n"
           "  or:  kalvo --render DATAFILE [--png OUT.png] [--svg OUT.svg] [--pdf OUT.pdf]\n"
           "               [--animate TURN.png] [--view H,V,P]... [--print DIR]\n"
           "  or:  kalvo --check DATAFILE\n"
           "  or:  kalvo --import TABLE [--title TEXT] [--dat OUT.DAT]\n"
           "Draws a three-dimensional bar chart of a data file; the program asks for the file.\n"
           "\n"
           "Front-ends (without one: the window on the display that DISPLAY or\n"
           "WAYLAND_DISPLAY names, else, or when it does not answer, the terminal):\n"
           "  --window            a window on the display\n"
           "  --terminal          the terminal the program runs in\n"
           "  --headless          no screen: keys from a script, shots on request\n"
           "\n"
           "Terminal runs:\n"
           "  --graphics KIND     how the terminal shows the chart screen: auto (the default:\n"
           "                      as the terminal answers when asked at the start), sixel or\n"
           "                      kitty (one picture in the EGA colours, in that protocol,\n"
           "                      whatever the terminal answers) or blocks (half-block\n"
           "                      characters)\n"
           "\n"
           "Headless runs:\n"
           "  --keys SCRIPT       the keys to type; <Enter> <Esc> <Tab> <Bksp> <Up> <Down>\n"
           "                      <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>\n"
           "                      <F1>..<F10> name keys, << is '<', and <shot NAME> writes\n"
           "                      NAME.png and NAME.txt of the screen before the next key\n"
           "  --keys-file FILE    the script, read from FILE (its line ends are not keys);\n"
           "                      a regular file of at most 16 MB\n"
           "  --final-shot NAME   writes NAME.png and NAME.txt when the run ends\n"
           "\n"
           "Batch charts (no screen, no keys, no kalvo.sys):\n"
           "  --render DATAFILE   draws the chart of DATAFILE as the program first shows it\n"
           "  --png OUT.png       the picture: the chart screen, 640x350 in EGA colours\n"
           "  --svg OUT.svg       the same drawing as vector lines and faces, 640x480 units,\n"
           "  --pdf OUT.pdf       without the command line (any mix of the three)\n"
           "  --view H,V,P        instead, the chart turned to horizontal angle H, vertical\n"
           "                      angle V (0 to 90) and perspective number P (0 to 9); each\n"
           "                      further --view writes OUT-2.png, OUT-3.png ...\n"
           "  --animate TURN.png  an animated PNG of the chart turning from 0 to 90 degrees\n"
           "                      and back, at the first view's vertical angle and\n"
           "                      perspective (default 18 and 0), looping\n"
           "  --print DIR         prints each picture's chart too, on the virtual printer,\n"
           "                      into DIR (made if missing): kalvo-print-NNN.png and .pdf\n"
           "                      pages, and the raw stream appended to kalvo-lpt1.prn\n"
           "\n"
           "Checking a data file (no screen, no keys):\n"
           "  --check DATAFILE    reads DATAFILE as the program does and prints, as\n"
           "                      DATAFILE:LINE:COLUMN: error: or warning: lines, why the\n"
           "                      program would refuse it and what it reads but a user\n"
           "                      likely did not mean ($10 read as 0, 1,000 as 1, missing\n"
           "                      values as 0, a tab, letters without a glyph...), then\n"
           "                      what it would chart; status 0 when it would chart the\n"
           "                      file, 55 when it would refuse it\n"
           "\n"
           "Importing a spreadsheet's table (no screen, no keys):\n"
           "  --import TABLE      turns a CSV or TSV export (first row the column labels,\n"
           "                      first column the row labels; tabs, semicolons or commas;\n"
           "                      decimal points or commas) into a data file with a round\n"
           "                      scale; each change to a label is a TABLE:LINE:COLUMN:\n"
           "                      warning, what no chart can show an error (status 55)\n"
           "  --title TEXT        the title along the rows (default: the table's file name)\n"
           "  --dat OUT.DAT       where the data file goes (default: standard output)\n"
           "\n"
           "The machine:\n"
           "  --start-mode N      the video mode found at start: 2, 3, 7, 15 or 16 (default 3)\n"
           "  --start-page N      the display page shown at start: 0 to 7 (default 0)\n"
           "  --lpt1 SINK         where printer port LPT1 prints (also --lpt2, --lpt3);\n"
           "                      {n} in SINK is the port's number:\n"
           "                      printer       the default: a virtual dot-matrix printer,\n"
           "                                    each page as kalvo-print-NNN.png and .pdf,\n"
           "                                    the raw bytes appended to kalvo-lptN.prn\n"
           "                      printer:DIR   the same, written into the directory DIR\n"
           "                      paper         the same with each dot a round dot of ink,\n"
           "                      paper:DIR     as the page would look on paper\n"
           "                      file:PATH     raw bytes appended to a file or a device\n"
           "                      pipe:COMMAND  raw bytes fed to a shell command, as pipe:lp\n"
           "                      none          the bytes are dropped\n"
           "  --version           prints the version and exits\n"
           "  --help              prints this text and exits\n"
           "\n"
           "Exit status: 0 normal end, 55 data file error or no memory, 3 the key script ran\n"
           "out, 2 the machine could not start, 4 a batch picture or printout failed,\n"
           "1 kalvo.sys could not be read or written, 128+N ended by signal N (130 after\n"
           "Ctrl+C, 143 after SIGTERM).\n";
}
