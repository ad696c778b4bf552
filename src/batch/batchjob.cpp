// The batch front-end: the console copied to standard error, where every console line is one of
// the batch run's messages, and Escape for every key the program asks for; and the batch job read
// from its switches, with its views and picture names.
#include "batch/batchjob.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/console.h"
#include "pc/files.h"
#include "pc/fxprinter.h"
#include "pc/keyboard.h"
#include "pc/printer.h"
#include "pc/savedfiles.h"

static constexpr uint8_t ESCAPE_KEY = 27;
static int keysAsked = 0;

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

bool batchReadSwitches(const PcSwitch* switches, size_t count, BatchJob& job,
                       std::string& printDirectory, std::string& error) {
    job = BatchJob{};
    printDirectory.clear();
    bool sizeGiven = false;
    for (size_t i = 0; i < count; i++) {
        std::string name = switches[i].name;
        std::string value = switches[i].value;
        const BatchOutput* output = findBatchOutput(name);
        if (output != nullptr) {
            job.outputs[output - BATCH_OUTPUTS] = value;
        } else if (name == "--render") {
            job.dataFile = value;
        } else if (name == "--size") {
            if (!parseBatchSize(value, job.pictureWidth, job.pictureHeight)) {
                error = "invalid size '" + value + "' (WxH, each 1 to " +
                        std::to_string(BATCH_MAX_PICTURE_SIDE) + ")";
                return false;
            }
            sizeGiven = true;
        } else if (name == "--print") {
            printDirectory = value;
            job.print = true;
        } else if (name == "--view") {
            BatchView view;
            if (!parseBatchView(value, view)) {
                error = "invalid view '" + value +
                        "' (H,V,P: angles 0 to 90, perspective number 0 to 9)";
                return false;
            }
            job.views.push_back(view);
        }
    }
    bool anyOutput = false;
    for (const std::string& path : job.outputs) anyOutput = anyOutput || !path.empty();
    if (!anyOutput) {
        // "needs '--png FILE', '--svg FILE' ... or '--animate FILE'"
        error = "option '--render' needs ";
        for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
            if (row > 0) error += row + 1 == BATCH_OUTPUT_COUNT ? " or " : ", ";
            error += std::string("'") + BATCH_OUTPUTS[row].switchName + " FILE'";
        }
        return false;
    }
    if (sizeGiven && batchOutputPath(job, "--png").empty() &&
        batchOutputPath(job, "--animate").empty()) {
        error = "option '--size' needs '--png FILE' or '--animate FILE'";
        return false;
    }
    return true;
}

const char* batchUsage() {
    static const std::string usage = [] {
        std::string text = "Batch charts (no screen, no keys, no kalvo.sys):\n"
                           "  --render DATAFILE   draws the chart of DATAFILE as the program "
                           "first shows it\n";
        for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) text += BATCH_OUTPUTS[row].usage;
        text += "                      (any mix of these, at least one)\n"
                "  --view H,V,P        instead, the chart turned to horizontal angle H, vertical\n"
                "                      angle V (0 to 90) and perspective number P (0 to 9); each\n"
                "                      further --view writes OUT-2.png, OUT-3.png ...\n"
                "  --size WxH          the PNG pictures (--png, --animate) W pixels across and\n"
                "                      H down (1 to 8192 each), scaled from 640x350 by the\n"
                "                      nearest pixel: 640x480 shows the monitor's 4:3\n"
                "  --print DIR         prints each picture's chart too, on the virtual printer,\n"
                "                      into DIR (made if missing): kalvo-print-NNN.png and .pdf\n"
                "                      pages, and the raw stream appended to kalvo-lpt1.prn\n";
        return text;
    }();
    return usage.c_str();
}

const std::string& batchOutputPath(const BatchJob& job, const std::string& switchName) {
    static const std::string none;
    const BatchOutput* output = findBatchOutput(switchName);
    return output != nullptr ? job.outputs[output - BATCH_OUTPUTS] : none;
}

static BatchJob openedJob;

const BatchJob& batchJob() {
    return openedJob;
}

static PcOpenResult batchOpen(const PcSwitch* switches, size_t count, std::string& error) {
    std::string printDirectory;
    if (!batchReadSwitches(switches, count, openedJob, printDirectory, error))
        return PcOpenResult::BAD_SWITCH;
    // Before anything is made or written: an output that would be one file with another, or
    // with the data file, leaves a picture in place of another picture or of the data. That
    // refusal is about what the names are, not how the command line is written.
    if (openedJob.print && !printDirectoryAllowed(printDirectory, error))
        return PcOpenResult::BAD_SWITCH;
    if (!batchOutputsDistinct(openedJob, printDirectory, error)) return PcOpenResult::FAILED;
    if (openedJob.print) {
        if (!makePrintDirectory(printDirectory, error)) return PcOpenResult::BAD_SWITCH;
        std::unique_ptr<PrinterSink> sink = fxMakePrinterSink(printDirectory, 0, error);
        if (sink == nullptr) return PcOpenResult::BAD_SWITCH;
        pcAttachPrinter(0, std::move(sink));
    }
    keysAsked = 0;
    pcSetConsoleCopy(pcCopyConsoleToStderr);
    return PcOpenResult::OPENED;
}

// Only a failure screen asks for a key ("Press Any Key..."): Escape answers it, and cancels
// wherever it would be read as a choice.
static void batchWaitInput() {
    if (++keysAsked > BATCH_MAX_KEYS) {
        std::fprintf(stderr, "kalvo: the program kept asking for keys\n");
        pcExit(PC_EXIT_SCRIPT_DONE);
    }
    pcPushKey(ESCAPE_KEY);
}

static void batchClose() {
    pcSetConsoleCopy(nullptr);
}

const PcFrontend batchFrontend = {
    .name = "batch", .open = batchOpen, .waitInput = batchWaitInput, .close = batchClose};

// A number of 1 to maxDigits decimal digits, at least minimum and at most maximum.
static bool parseBoundedNumber(const std::string& text, size_t maxDigits, int minimum, int maximum,
                               int& number) {
    if (text.empty() || text.size() > maxDigits) return false;
    int value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    if (value < minimum || value > maximum) return false;
    number = value;
    return true;
}
static bool parseViewNumber(const std::string& text, int16_t maximum, int16_t& number) {
    int value = 0;
    if (!parseBoundedNumber(text, 3, 0, maximum, value)) return false;
    number = static_cast<int16_t>(value);
    return true;
}

bool parseBatchSize(const std::string& text, int& width, int& height) {
    size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) return false;
    int across = 0, down = 0;
    if (!parseBoundedNumber(text.substr(0, cross), 5, 1, BATCH_MAX_PICTURE_SIDE, across) ||
        !parseBoundedNumber(text.substr(cross + 1), 5, 1, BATCH_MAX_PICTURE_SIDE, down))
        return false;
    width = across;
    height = down;
    return true;
}

bool parseBatchView(const std::string& text, BatchView& view) {
    size_t first = text.find(',');
    if (first == std::string::npos) return false;
    size_t second = text.find(',', first + 1);
    if (second == std::string::npos) return false;
    return parseViewNumber(text.substr(0, first), 90, view.horizontal) &&
           parseViewNumber(text.substr(first + 1, second - first - 1), 90, view.vertical) &&
           parseViewNumber(text.substr(second + 1), 9, view.perspective);
}

std::string batchPicturePath(const std::string& picturePath, size_t index,
                             const std::string& ending) {
    if (index == 0) return picturePath;
    std::string suffix(1, '-');
    suffix += std::to_string(index + 1);
    size_t length = picturePath.size();
    size_t endingLength = ending.size();
    if (length >= endingLength) {
        std::string end = picturePath.substr(length - endingLength);
        for (char& ch : end)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (end == ending) {
            std::string path = picturePath.substr(0, length - endingLength);
            path += suffix;
            path += picturePath.substr(length - endingLength);
            return path;
        }
    }
    std::string path = picturePath;
    path += suffix;
    return path;
}

namespace {

// One file a batch run reads or writes, as the user named it and by the switch (and view) that
// names it.
struct JobFile {
    std::string shown;
    std::string what;
    OutputIdentity identity;
};

JobFile jobFile(const std::string& name, const std::string& host, const char* option,
                size_t index) {
    std::string what = option;
    if (index > 0) what += ", view " + std::to_string(index + 1);
    return {name, what, outputIdentity(host)};
}

} // namespace

bool batchOutputsDistinct(const BatchJob& job, const std::string& printDirectory,
                          std::string& error) {
    std::vector<JobFile> files;
    // The data file as the reader will find it, through the lookup without case.
    files.push_back(jobFile(job.dataFile, dosHostName(job.dataFile.c_str()), "--render", 0));
    size_t pictures = job.views.empty() ? 1 : job.views.size();
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
        const BatchOutput& output = BATCH_OUTPUTS[row];
        if (job.outputs[row].empty()) continue;
        for (size_t index = 0; index < (output.everyView ? pictures : 1); index++) {
            std::string path = batchPicturePath(job.outputs[row], index, output.suffix);
            files.push_back(jobFile(path, path, output.switchName, index));
        }
    }
    if (!printDirectory.empty())
        files.push_back(jobFile(printDirectory, printDirectory, "--print", 0));
    for (size_t i = 1; i < files.size(); i++) {
        for (size_t j = 0; j < i; j++) {
            if (!sameOutput(files[i].identity, files[j].identity)) continue;
            error = "'" + files[i].shown + "' (" + files[i].what + ") and '" + files[j].shown +
                    "' (" + files[j].what + ") are one file";
            return false;
        }
    }
    return true;
}
