// The batch front-end: the console copied to standard error, where every console line is one of
// the batch run's messages, and Escape for every key the program asks for; and the batch job read
// from its switches, with its views and picture names.
#include "batch/batchjob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "batch/check.h"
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
    int failure = makeMissingDirectory(path);
    if (failure == ENOTDIR)
        error = "option '--print': '" + path + "' is not a directory";
    else if (failure != 0)
        error = "option '--print': cannot make directory '" + path + "': " + std::strerror(failure);
    return failure == 0;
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
            if (job.dataFiles.empty()) job.dataFile = value;
            job.dataFiles.push_back(value);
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
                           "first shows it;\n"
                           "                      further DATAFILEs after it are charted in "
                           "turn, {name}\n"
                           "                      in an output's name standing for each one's "
                           "name\n"
                           "                      without its extension (out/{name}.png);\n"
                           "                      with a switch after --render, the data "
                           "files come last\n";
        for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) text += BATCH_OUTPUTS[row].usage;
        text += "                      (any mix of these, at least one); - as DATAFILE reads\n"
                "                      standard input, - as one output writes standard output\n"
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
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
        std::string warning = batchSuffixWarning(BATCH_OUTPUTS[row], openedJob.outputs[row]);
        if (!warning.empty()) std::fprintf(stderr, "kalvo: %s\n", warning.c_str());
    }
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

void batchCountKeysAnew() {
    keysAsked = 0;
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

std::string batchFileName(const std::string& dataFile) {
    size_t slash = dataFile.rfind('/');
    std::string name = slash == std::string::npos ? dataFile : dataFile.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) name.resize(dot);
    return name;
}

BatchJob batchChartJob(const BatchJob& job, size_t index) {
    BatchJob chart = job;
    chart.dataFile = job.dataFiles.empty() ? job.dataFile : job.dataFiles[index];
    chart.dataFiles = {chart.dataFile};
    const std::string mark = BATCH_NAME_MARK;
    const std::string name = batchFileName(chart.dataFile);
    for (std::string& path : chart.outputs) {
        for (size_t at = path.find(mark); at != std::string::npos;
             at = path.find(mark, at + name.size()))
            path.replace(at, mark.size(), name);
    }
    return chart;
}

namespace {

// One file a batch run reads or writes, as the user named it ("'chart.png'", quoted, or
// "standard output") and by the switch (and view) that names it.
struct JobFile {
    std::string shown;
    std::string what;
    OutputIdentity identity;
    // A data file, which the run only reads.
    bool read = false;
};

JobFile jobFile(const std::string& name, const std::string& host, const char* option, size_t index,
                const std::string& ofDataFile) {
    std::string what = option;
    if (index > 0) what += ", view " + std::to_string(index + 1);
    if (!ofDataFile.empty()) what += ", of '" + ofDataFile + "'";
    return {"'" + name + "'", what, outputIdentity(host), option == std::string("--render")};
}

// Standard output as an output: what it is open on, so that a name for the same file or device
// ("/dev/stdout", the file the shell sends it to) is found to be one with it. Its path is no
// absolute path, so it is never a name's.
JobFile standardOutputFile(const char* option) {
    JobFile file{"standard output", option, {}};
    file.identity.path = "standard output";
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) == 0) {
        file.identity.exists = true;
        file.identity.device = info.st_dev;
        file.identity.inode = info.st_ino;
    }
    return file;
}

// The files of one data file's job; ofDataFile names it in a run of several (else empty).
// charts: how many data files the run has. False with the one-line reason for an output "-"
// that would take more than one picture.
bool addChartFiles(const BatchJob& chart, const std::string& ofDataFile, size_t charts,
                   std::vector<JobFile>& files, std::string& error) {
    // The data file as the reader will find it, through the lookup without case. Standard input
    // is read to its end before anything is written, so no output can take its place.
    if (chart.dataFile != STANDARD_STREAM_NAME)
        files.push_back(
            jobFile(chart.dataFile, dosHostName(chart.dataFile.c_str()), "--render", 0, ""));
    size_t pictures = chart.views.empty() ? 1 : chart.views.size();
    for (size_t row = 0; row < BATCH_OUTPUT_COUNT; row++) {
        const BatchOutput& output = BATCH_OUTPUTS[row];
        if (chart.outputs[row].empty()) continue;
        if (chart.outputs[row] == STANDARD_STREAM_NAME) {
            // "-" names no file, so there is no name for a further view's or data file's picture.
            if (charts > 1) {
                error = "option '" + std::string(output.switchName) +
                        "': standard output takes one picture, not one for each of " +
                        std::to_string(charts) + " data files";
                return false;
            }
            if (output.everyView && pictures > 1) {
                error = "option '" + std::string(output.switchName) +
                        "': standard output takes one picture, not one for each of " +
                        std::to_string(pictures) + " views";
                return false;
            }
            files.push_back(standardOutputFile(output.switchName));
            continue;
        }
        for (size_t index = 0; index < (output.everyView ? pictures : 1); index++) {
            std::string path = batchPicturePath(chart.outputs[row], index, output.suffix);
            files.push_back(jobFile(path, path, output.switchName, index, ofDataFile));
        }
    }
    return true;
}
// Files by the keys sameOutput compares (the same thing on disk when both exist, else the same
// resolved path), so that a run of thousands of data files costs no more than a sort.
class FileIndex {
  public:
    // The first earlier file that is one with identity, or `none`.
    size_t find(const OutputIdentity& identity, size_t none) const {
        size_t found = none;
        auto look = [&found](const auto& index, const auto& key) {
            auto at = index.find(key);
            if (at != index.end() && at->second < found) found = at->second;
        };
        if (identity.exists) {
            look(existing, std::pair{identity.device, identity.inode});
            look(missingByPath, identity.path);
        } else {
            look(anyByPath, identity.path);
        }
        return found;
    }
    void add(const OutputIdentity& identity, size_t place) {
        anyByPath.emplace(identity.path, place);
        if (identity.exists)
            existing.emplace(std::pair{identity.device, identity.inode}, place);
        else
            missingByPath.emplace(identity.path, place);
    }

  private:
    std::map<std::pair<dev_t, ino_t>, size_t> existing;
    std::map<std::string, size_t> anyByPath;
    std::map<std::string, size_t> missingByPath;
};

// The first file written that is one with an earlier file, or a data file that is one with an
// earlier file written: its place in files and the earlier one's, or false. Data files are
// only read, so two of them may be one file.
bool firstRepeat(const std::vector<JobFile>& files, size_t& later, size_t& earlier) {
    FileIndex written;
    FileIndex read;
    for (size_t i = 0; i < files.size(); i++) {
        const OutputIdentity& identity = files[i].identity;
        size_t found = written.find(identity, files.size());
        if (!files[i].read) found = std::min(found, read.find(identity, files.size()));
        if (found < files.size()) {
            later = i;
            earlier = found;
            return true;
        }
        (files[i].read ? read : written).add(identity, i);
    }
    return false;
}

} // namespace

bool batchOutputsDistinct(const BatchJob& job, const std::string& printDirectory,
                          std::string& error) {
    size_t dataFiles = job.dataFiles.empty() ? 1 : job.dataFiles.size();
    if (dataFiles > 1) {
        bool marked = false;
        for (const std::string& path : job.outputs)
            marked = marked || path.find(BATCH_NAME_MARK) != std::string::npos;
        if (!marked) {
            error = std::to_string(dataFiles) + " data files, and no output's name holds '" +
                    BATCH_NAME_MARK + "': every chart would write the same files";
            return false;
        }
    }
    std::vector<JobFile> files;
    for (size_t index = 0; index < dataFiles; index++) {
        BatchJob chart = batchChartJob(job, index);
        if (!addChartFiles(chart, dataFiles > 1 ? chart.dataFile : "", dataFiles, files, error))
            return false;
    }
    if (!printDirectory.empty())
        files.push_back(jobFile(printDirectory, printDirectory, "--print", 0, ""));
    size_t later = 0;
    size_t earlier = 0;
    if (!firstRepeat(files, later, earlier)) return true;
    const JobFile& one = files[later];
    const JobFile& other = files[earlier];
    if (one.identity.path == other.identity.path && one.shown == "standard output")
        error = "'" + one.what + " -' and '" + other.what +
                " -' both write standard output, which takes one file";
    else
        error = one.shown + " (" + one.what + ") and " + other.shown + " (" + other.what +
                ") are one file";
    return false;
}
