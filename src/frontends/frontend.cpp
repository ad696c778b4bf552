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
#include "frontends/headless/headless.h"
#include "frontends/sdl/window.h"
#include "frontends/terminal/terminal.h"
#include "pc/fxprinter.h"

namespace {

// A switch's value: the next argument, or the text after '=' in "--name=value".
bool takeValue(int argc, char** argv, int& index, const std::string& name,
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

bool parseNumber(const std::string& text, int& number) {
    if (text.empty() || text.size() > 3) return false;
    number = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        number = number * 10 + (ch - '0');
    }
    return true;
}

bool setFrontend(MachineSwitches& switches, FrontendChoice choice, const std::string& name,
                 std::string& error) {
    if (switches.frontend != FRONTEND_DEFAULT && switches.frontend != choice) {
        error = "option '" + name + "' chooses a second front-end";
        return false;
    }
    switches.frontend = choice;
    return true;
}

// The largest key file read: far more keys than any run types, and little memory.
constexpr off_t KEY_FILE_MAX_BYTES = 16 * 1024 * 1024;

// A key file is a regular file of at most KEY_FILE_MAX_BYTES. It is opened without blocking, so
// that a FIFO without a writer is refused instead of waited on, and a device or a directory is
// refused before a byte is read.
bool readKeyFile(const std::string& path, std::string& text, std::string& error) {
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
// else.
bool makePrintDirectory(const std::string& path, std::string& error) {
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

bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

} // namespace

bool parseMachineSwitches(int argc, char** argv, MachineSwitches& switches, std::string& error) {
    bool keysGiven = false;
    bool keysFileGiven = false;
    bool finalShotGiven = false;
    std::string lptSpecs[PC_PRINTER_PORTS];
    bool lptGiven[PC_PRINTER_PORTS] = {};
    bool renderGiven = false;
    bool pngGiven = false;
    bool printGiven = false;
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
        std::string value;
        auto needsValue = [&]() {
            return takeValue(argc, argv, index, name, inlineValue, hasInline, value, error);
        };
        bool takesValue = name == "--keys" || name == "--keys-file" || name == "--final-shot" ||
                          name == "--start-mode" || name == "--start-page" || name == "--lpt1" ||
                          name == "--lpt2" || name == "--lpt3" || name == "--render" ||
                          name == "--png" || name == "--view" || name == "--print" ||
                          name == "--graphics";
        if (!takesValue && hasInline) {
            error = "option '" + name + "' takes no value";
            return false;
        }
        bool batchSwitch =
            name == "--render" || name == "--png" || name == "--view" || name == "--print";
        if (batchSwitch && batchOnly.empty() && name != "--render") batchOnly = name;
        bool otherSwitch = !batchSwitch && name != "--version" && name != "--help";
        if (otherSwitch && notForBatch.empty()) notForBatch = name;
        // A batch switch given twice would leave one of the two values unused.
        auto once = [&](bool& given) {
            if (given) {
                error = "option '" + name + "' given twice";
                return false;
            }
            given = true;
            if (value.empty()) {
                error = "option '" + name + "' needs a name";
                return false;
            }
            return true;
        };
        if (name == "--render") {
            if (!needsValue() || !once(renderGiven)) return false;
            switches.batch.dataFile = value;
        } else if (name == "--png") {
            if (!needsValue() || !once(pngGiven)) return false;
            switches.batch.picturePath = value;
        } else if (name == "--print") {
            if (!needsValue() || !once(printGiven)) return false;
            switches.printDirectory = value;
            switches.batch.print = true;
        } else if (name == "--view") {
            if (!needsValue()) return false;
            BatchView view;
            if (!parseBatchView(value, view)) {
                error = "invalid view '" + value +
                        "' (H,V,P: angles 0 to 90, perspective number 0 to 9)";
                return false;
            }
            switches.batch.views.push_back(view);
        } else if (name == "--headless") {
            if (!setFrontend(switches, FRONTEND_HEADLESS, name, error)) return false;
        } else if (name == "--window") {
            if (!setFrontend(switches, FRONTEND_WINDOW, name, error)) return false;
        } else if (name == "--terminal") {
            if (!setFrontend(switches, FRONTEND_TERMINAL, name, error)) return false;
        } else if (name == "--graphics") {
            // How the terminal shows the chart screen; kept by the terminal front-end.
            if (!needsValue() || !terminalChooseGraphics(value, error)) return false;
        } else if (name == "--version") {
            switches.showVersion = true;
        } else if (name == "--help") {
            switches.showHelp = true;
        } else if (name == "--keys") {
            if (!needsValue()) return false;
            switches.keyScript = value;
            keysGiven = true;
        } else if (name == "--keys-file") {
            if (!needsValue()) return false;
            switches.keysFile = value;
            keysFileGiven = true;
        } else if (name == "--final-shot") {
            if (!needsValue()) return false;
            if (value.empty()) {
                error = "option '--final-shot' needs a name";
                return false;
            }
            switches.finalShot = value;
            finalShotGiven = true;
        } else if (name == "--start-mode") {
            if (!needsValue()) return false;
            int mode = 0;
            if (!parseNumber(value, mode) ||
                (mode != 2 && mode != 3 && mode != 7 && mode != 15 && mode != 16)) {
                error = "invalid start mode '" + value + "' (2, 3, 7, 15 or 16)";
                return false;
            }
            switches.start.videoMode = static_cast<uint8_t>(mode);
        } else if (name == "--start-page") {
            if (!needsValue()) return false;
            int page = 0;
            if (!parseNumber(value, page) || page > 7) {
                error = "invalid start page '" + value + "' (0 to 7)";
                return false;
            }
            switches.start.displayedPage = static_cast<uint8_t>(page);
        } else if (name == "--lpt1" || name == "--lpt2" || name == "--lpt3") {
            if (!needsValue()) return false;
            lptSpecs[name[5] - '1'] = value;
            lptGiven[name[5] - '1'] = true;
        } else {
            error = (arg.rfind("-", 0) == 0 ? "unrecognized option '" : "unexpected argument '") +
                    arg + "'";
            return false;
        }
    }
    // Graphics modes have two pages; the start page must be one the start mode has.
    if (switches.start.displayedPage > 1 &&
        (switches.start.videoMode == 15 || switches.start.videoMode == 16)) {
        error = "start page " + std::to_string(switches.start.displayedPage) +
                " does not exist in mode " + std::to_string(switches.start.videoMode) +
                " (pages 0 and 1)";
        return false;
    }
    if (renderGiven) {
        if (!notForBatch.empty()) {
            error = "option '" + notForBatch + "' cannot be used with '--render'";
            return false;
        }
        if (!pngGiven) {
            error = "option '--render' needs '--png FILE'";
            return false;
        }
        switches.frontend = FRONTEND_BATCH;
    } else if (!batchOnly.empty()) {
        error = "option '" + batchOnly + "' needs '--render'";
        return false;
    }
    if (keysGiven && keysFileGiven) {
        error = "options '--keys' and '--keys-file' cannot both be given";
        return false;
    }
    if ((keysGiven || keysFileGiven || finalShotGiven) && switches.frontend != FRONTEND_HEADLESS) {
        error = std::string("option '") +
                (keysGiven       ? "--keys"
                 : keysFileGiven ? "--keys-file"
                                 : "--final-shot") +
                "' needs '--headless'";
        return false;
    }
    if (keysFileGiven && !readKeyFile(switches.keysFile, switches.keyScript, error)) return false;
    if (!parseKeyScript(switches.keyScript, switches.keySteps, error)) return false;
    // The steps are all the run needs; the text would double a long script's memory.
    std::string().swap(switches.keyScript);
    // The sinks are made last, so that a file sink is not opened for a command line that fails.
    if (printGiven) {
        if (!makePrintDirectory(switches.printDirectory, error)) return false;
        switches.printers[0] = fxMakePrinterSink(switches.printDirectory, 0, error);
        if (switches.printers[0] == nullptr) return false;
    }
    for (int port = 0; port < PC_PRINTER_PORTS; port++) {
        if (!lptGiven[port]) continue;
        std::string sinkError;
        switches.printers[port] = pcMakePrinterSink(lptSpecs[port], port, sinkError);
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

const PcFrontend* chooseFrontend(const MachineSwitches& switches) {
    FrontendChoice choice = switches.frontend;
    windowByDefault = choice == FRONTEND_DEFAULT && displayNamed();
    if (choice == FRONTEND_DEFAULT) choice = windowByDefault ? FRONTEND_WINDOW : FRONTEND_TERMINAL;
    switch (choice) {
    case FRONTEND_HEADLESS:
        headlessSetScript(switches.keySteps);
        headlessSetFinalShot(switches.finalShot);
        return &headlessFrontend;
    case FRONTEND_BATCH:
        batchSetJob(switches.batch);
        return &batchFrontend;
    case FRONTEND_WINDOW:
        return &windowFrontend;
    default:
        return &terminalFrontend;
    }
}

const PcFrontend* openFrontend(const PcFrontend* frontend, std::string& error) {
    if (frontend->open(error)) return frontend;
    if (frontend != &windowFrontend || !windowByDefault) return nullptr;
    // A named display that does not answer: the terminal serves, and the program runs the same
    // on it.
    std::string windowError = error;
    if (!terminalFrontend.open(error)) {
        error = windowError + "; " + error;
        return nullptr;
    }
    return &terminalFrontend;
}

const char* machineUsage() {
    return "Usage: kalvo [FRONT-END] [OPTION]...\n"
           "  or:  kalvo --render DATAFILE --png OUT.png [--view H,V,P]... [--print DIR]\n"
           "Draws a three-dimensional bar chart of a data file; the program asks for the file.\n"
           "\n"
           "Front-ends (without one: the window on the display that DISPLAY or\n"
           "WAYLAND_DISPLAY names, else, or when it does not answer, the terminal):\n"
           "  --window            a window on the display\n"
           "  --terminal          the terminal the program runs in\n"
           "  --headless          no screen: keys from a script, shots on request\n"
           "  --graphics KIND     how the terminal shows the chart: auto (the default: as\n"
           "                      the terminal answers when asked), sixel, kitty (pictures\n"
           "                      in the EGA colours) or blocks (half-block characters)\n"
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
           "  --view H,V,P        instead, the chart turned to horizontal angle H, vertical\n"
           "                      angle V (0 to 90) and perspective number P (0 to 9); each\n"
           "                      further --view writes OUT-2.png, OUT-3.png ...\n"
           "  --print DIR         prints each picture's chart too, on the virtual printer,\n"
           "                      into DIR (made if missing): kalvo-print-NNN.png and .pdf\n"
           "                      pages, and the raw stream appended to kalvo-lpt1.prn\n"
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
