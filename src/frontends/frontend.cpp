// The machine's switches and the choice of a front-end. The machine's own bad switches are found
// here, before the machine is built, and a front-end reads its own as it opens, before it touches
// the host: a mistake on the command line costs one line on standard error and never a
// half-started program.
#include "frontends/frontend.h"

#include <cstdlib>
#include <iterator>

#include "batch/batchjob.h"
#include "frontends/frontend_module.h"
#include "frontends/headless/headless.h"
#include "frontends/terminal/terminal.h"

// A switch's value: the next argument, or the text after '=' in "--name=value" (inlineValue, into
// the argument); nullptr with the reason when it has none.
static const char* takeValue(int argc, char** argv, int& index, const std::string& name,
                             const char* inlineValue, std::string& error) {
    if (inlineValue != nullptr) return inlineValue;
    if (index + 1 >= argc) {
        error = "option '" + name + "' needs a value";
        return nullptr;
    }
    return argv[++index];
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

static bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The front-end table: name, switch, built-in front-end or module file, what its
// switch does, its own lines of --help, keys only when asked. The first two are the default choice
// (see chooseFrontend); batch is brought by --render. The window and the terminal are modules, so
// that only a run that shows them loads SDL2 or ncursesw.
static const FrontendEntry FRONTENDS[] = {
    {"window", "--window", nullptr, "kalvo-window.so", "a window on the display", nullptr, false},
    {"terminal", "--terminal", nullptr, "kalvo-terminal.so", "the terminal the program runs in",
     TERMINAL_USAGE, false},
    {"headless", "--headless", &headlessFrontend, nullptr,
     "no screen: keys from a script, shots on request", HEADLESS_USAGE, true},
    {"batch", nullptr, &batchFrontend, nullptr, nullptr, batchUsage(), false},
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

// One switch of the table: its name, the name of its value in --help (nullptr: it takes none),
// the front-end it belongs to (nullptr: the machine's, for every front-end but batch), and, for
// the machine's, what it sets. A switch of a front-end given without that front-end chosen is
// refused; with it, the switch is handed to the front-end's open as it was given.
struct SwitchRule {
    const char* name;
    const char* valueName;
    const char* frontend;
    // May be given with --render too (it answers without running anything).
    bool withAnyFrontend;
    bool (*handle)(SwitchParse& parse, const std::string& value, std::string& error);
};

} // namespace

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
template <int PORT>
static bool setPrinter(SwitchParse& parse, const std::string& value, std::string&) {
    parse.lptSinkTexts[PORT] = value;
    parse.lptGiven[PORT] = true;
    return true;
}

// The switches besides the front-end switches of FRONTENDS. A front-end's own switches are
// checked in this order when its front-end is missing; the batch switches first, in the order
// given: --render, then each batch output's (from its row in BATCH_OUTPUTS), then those here.
static const SwitchRule RENDER_SWITCH = {"--render", "DATAFILE", "batch", false, nullptr};
static const SwitchRule SWITCHES[] = {
    {"--view", "H,V,P", "batch", false, nullptr},
    {"--size", "WxH", "batch", false, nullptr},
    {"--print", "DIR", "batch", false, nullptr},
    {"--check", "DATAFILE", nullptr, true, setCheckFile},
    {"--import", "TABLE", nullptr, true, setImportFile},
    {"--title", "TEXT", nullptr, true, setImportTitle},
    {"--dat", "OUT.DAT", nullptr, true, setImportDataFile},
    {"--version", nullptr, nullptr, true, setVersion},
    {"--help", nullptr, nullptr, true, setHelp},
    {"--keys", "SCRIPT", "headless", false, nullptr},
    {"--keys-file", "FILE", "headless", false, nullptr},
    {"--final-shot", "NAME", "headless", false, nullptr},
    {"--graphics", "KIND", "terminal", false, nullptr},
    {"--start-mode", "N", nullptr, false, setStartMode},
    {"--start-page", "N", nullptr, false, setStartPage},
    {"--lpt1", "SINK", nullptr, false, setPrinter<0>},
    {"--lpt2", "SINK", nullptr, false, setPrinter<1>},
    {"--lpt3", "SINK", nullptr, false, setPrinter<2>},
};

// Every switch besides the front-end switches, in the order above; built once, at its first use,
// from the rows of the batch outputs, which live with the batch chart.
static const std::vector<SwitchRule>& switchTable() {
    static const std::vector<SwitchRule> table = [] {
        std::vector<SwitchRule> rules = {RENDER_SWITCH};
        for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++)
            rules.push_back({BATCH_OUTPUTS[row].switchName, BATCH_OUTPUTS[row].valueName, "batch",
                             false, nullptr});
        rules.insert(rules.end(), std::begin(SWITCHES), std::end(SWITCHES));
        return rules;
    }();
    return table;
}

// The switch's place in switchTable(), or -1.
static int switchIndex(const std::string& name) {
    const std::vector<SwitchRule>& table = switchTable();
    for (size_t i = 0; i < table.size(); i++)
        if (name == table[i].name) return static_cast<int>(i);
    return -1;
}
static const SwitchRule* findSwitch(const std::string& name) {
    int index = switchIndex(name);
    return index < 0 ? nullptr : &switchTable()[index];
}

static const FrontendEntry* frontendOfSwitch(const std::string& name) {
    for (const FrontendEntry& entry : FRONTENDS)
        if (entry.switchName != nullptr && name == entry.switchName) return &entry;
    return nullptr;
}

static bool switchGiven(const std::vector<char>& given, const char* name) {
    return given[switchIndex(name)] != 0;
}

bool parseMachineSwitches(int argc, char** argv, MachineSwitches& switches, std::string& error) {
    SwitchParse parse{switches, {}, {}};
    const std::vector<SwitchRule>& table = switchTable();
    std::vector<char> given(table.size(), 0);
    // The first switch given besides --check, which runs nothing else, and besides --import and
    // the two that go with it.
    std::string notForCheck;
    std::string notForImport;
    // The first switch given that belongs to the other front-ends: a batch run has no screen,
    // keys, start state or printer ports to choose.
    std::string notForBatch;
    // The first batch switch given, for the message when --render is missing.
    std::string batchOnly;
    // The plain arguments: after --render, the further data files of the batch run; without
    // it, the first is refused.
    std::vector<std::string> plainArguments;
    for (int index = 1; index < argc; index++) {
        std::string arg = argv[index];
        std::string name = arg;
        const char* inlineValue = nullptr;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = argv[index] + equals + 1;
        }
        bool hasInline = inlineValue != nullptr;
        const SwitchRule* rule = findSwitch(name);
        const FrontendEntry* chosen = frontendOfSwitch(name);
        if (rule == nullptr && chosen == nullptr && arg.rfind("-", 0) != 0) {
            plainArguments.push_back(arg);
            continue;
        }
        if ((rule == nullptr || rule->valueName == nullptr) && hasInline) {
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
            error = "unrecognized option '" + arg + "'";
            return false;
        }
        // --render followed by another switch leaves its data files to the plain arguments, as
        // xargs gives them: "kalvo --render --png 'out/{name}.png' A.DAT B.DAT".
        if (rule == &table[0] && !hasInline && index + 1 < argc && argv[index + 1][0] == '-' &&
            argv[index + 1][1] != '\0') {
            char& once = given[0];
            if (once) {
                error = "option '--render' given twice";
                return false;
            }
            once = true;
            continue;
        }
        const char* valueText = "";
        if (rule->valueName != nullptr) {
            valueText = takeValue(argc, argv, index, name, inlineValue, error);
            if (valueText == nullptr) return false;
        }
        std::string value = valueText;
        char& once = given[rule - table.data()];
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
        // A front-end's own switch is read by the front-end as it opens.
        if (rule->handle == nullptr)
            switches.frontendSwitches.push_back({rule->name, value});
        else if (!rule->handle(parse, value, error))
            return false;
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
    if (!plainArguments.empty() && !switchGiven(given, "--render")) {
        error = "unexpected argument '" + plainArguments.front() + "'";
        return false;
    }
    // The further data files follow the one of --render, in the order given.
    for (const std::string& dataFile : plainArguments) {
        if (dataFile.empty()) {
            error = "option '--render' needs a name";
            return false;
        }
        switches.frontendSwitches.push_back({RENDER_SWITCH.name, dataFile});
    }
    if (switchGiven(given, "--render")) {
        bool dataFileGiven = false;
        for (const FrontendSwitch& one : switches.frontendSwitches)
            dataFileGiven = dataFileGiven || one.name == std::string(RENDER_SWITCH.name);
        if (!dataFileGiven) {
            error = "option '--render' needs a data file";
            return false;
        }
        if (!notForBatch.empty()) {
            error = "option '" + notForBatch + "' cannot be used with '--render'";
            return false;
        }
        switches.frontend = &BATCH_ENTRY;
        switches.batchRun = true;
    } else if (!batchOnly.empty()) {
        error = "option '" + batchOnly + "' needs '--render'";
        return false;
    }
    // The switches of a front-end chosen by a switch of its own need that switch.
    for (size_t i = 0; i < table.size(); i++) {
        const FrontendEntry* owner =
            table[i].frontend != nullptr ? findFrontend(table[i].frontend) : nullptr;
        if (!given[i] || owner == nullptr || owner->switchName == nullptr ||
            switches.frontend == owner)
            continue;
        error = std::string("option '") + table[i].name + "' needs '" + owner->switchName + "'";
        return false;
    }
    // The sinks are made last, so that a file sink is not opened for a command line that fails.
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

// Loads the entry's module when it has one and opens the front-end with its switches; fault tells
// why a module gave none (NONE when the front-end itself did not open), badSwitch that the
// front-end refused one of its switches.
static bool loadAndOpen(const FrontendEntry* entry, const std::vector<FrontendSwitch>& given,
                        std::string& error, ModuleFault& fault, bool& badSwitch) {
    fault = ModuleFault::NONE;
    badSwitch = false;
    const PcFrontend* frontend = entryFrontend(entry);
    if (frontend == nullptr) {
        std::string what = std::string("the ") + entry->name;
        frontend = loadFrontendModule(entry->moduleFile, what.c_str(), error, fault);
        if (frontend == nullptr) return false;
        moduleFrontends[entry - FRONTENDS] = frontend;
    }
    std::vector<PcSwitch> switches;
    for (const FrontendSwitch& one : given) switches.push_back({one.name, one.value.c_str()});
    PcOpenResult result = frontend->open(switches.data(), switches.size(), error);
    badSwitch = result == PcOpenResult::BAD_SWITCH;
    return result == PcOpenResult::OPENED;
}

const FrontendEntry* openFrontend(const FrontendEntry* entry,
                                  const std::vector<FrontendSwitch>& switches, std::string& error,
                                  bool& badSwitch) {
    ModuleFault fault;
    if (loadAndOpen(entry, switches, error, fault, badSwitch)) return entry;
    // A module refused as not the build's own (planted, cut short, of another build, in a folder
    // others write) or of another version ends the run even when the window was only the
    // default: the install is not what it should be, and the user hears of it rather than get
    // the terminal in its place.
    if (entry != &WINDOW_ENTRY || !windowByDefault || fault == ModuleFault::REFUSED ||
        fault == ModuleFault::MISMATCHED)
        return nullptr;
    // A named display that does not answer, or a window that cannot be loaded: the terminal
    // serves, and the program runs the same on it. A window chosen by default has no switches
    // given for it, and the terminal none either.
    std::string windowError = error;
    if (!loadAndOpen(&TERMINAL_ENTRY, {}, error, fault, badSwitch)) {
        error = windowError + "; " + error;
        return nullptr;
    }
    return &TERMINAL_ENTRY;
}

// The lines of --help before the front-ends' own.
static const char USAGE_HEAD[] =
    "Usage: kalvo [FRONT-END] [OPTION]...\n"
    "  or:  kalvo --render DATAFILE... [--png OUT.png] [--svg OUT.svg] [--pdf OUT.pdf]\n"
    "               [--animate TURN.png] [--view H,V,P]... [--size WxH] [--print DIR]\n"
    "  or:  kalvo --check DATAFILE\n"
    "  or:  kalvo --import TABLE [--title TEXT] [--dat OUT.DAT]\n"
    "Draws a three-dimensional bar chart of a data file; the program asks for the file.\n"
    "\n"
    "Front-ends (without one: the window on the display that DISPLAY or\n"
    "WAYLAND_DISPLAY names, else, or when it does not answer, the terminal):\n";

// The lines of --help after the front-ends' own: the checker and the machine.
static const char USAGE_TAIL[] =
    "Checking a data file (no screen, no keys):\n"
    "  --check DATAFILE    reads DATAFILE as the program does and prints, as\n"
    "                      DATAFILE:LINE:COLUMN: error: or warning: lines, why the\n"
    "                      program would refuse it and what it reads but a user\n"
    "                      likely did not mean ($10 read as 0, 1,000 as 1, missing\n"
    "                      values as 0, a tab, letters without a glyph...), then\n"
    "                      what it would chart; status 0 when it would chart the\n"
    "                      file, 55 when it would refuse it; - as DATAFILE reads\n"
    "                      standard input\n"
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
    "  --lpt1 SINK         where printer port LPT1 prints (--lpt2 SINK: LPT2,\n"
    "                      --lpt3 SINK: LPT3); {n} in SINK is the port's number:\n"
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

// Where the text of a switch's line begins in --help, after its name.
static constexpr size_t USAGE_TEXT_COLUMN = 22;

std::string machineUsage() {
    std::string text = USAGE_HEAD;
    for (const FrontendEntry& entry : FRONTENDS) {
        if (entry.switchName == nullptr) continue;
        std::string line = std::string("  ") + entry.switchName;
        line.resize(USAGE_TEXT_COLUMN, ' ');
        text += line + entry.summary + "\n";
    }
    text += "\n";
    for (const FrontendEntry& entry : FRONTENDS)
        if (entry.usage != nullptr) text += std::string(entry.usage) + "\n";
    return text + USAGE_TAIL;
}

std::vector<SwitchName> machineSwitchNames() {
    std::vector<SwitchName> names;
    for (const FrontendEntry& entry : FRONTENDS)
        if (entry.switchName != nullptr) names.push_back({entry.switchName, nullptr});
    for (const SwitchRule& rule : switchTable()) names.push_back({rule.name, rule.valueName});
    return names;
}
