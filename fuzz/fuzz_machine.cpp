// The fuzz targets' common ground: the reset of every module, the program's end as an exception,
// the scratch folder and the data file read through the program's own reader.
#include "fuzz_machine.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "datafile/datafile.h"
#include "pc/printer.h"
#include "shell/startup.h"

namespace {

// Installed as the exit override, so a pcExit deep in the program unwinds the stack to the
// target's catch and the process lives on for the next input.
[[noreturn]] void throwProgramEnded(int status) {
    throw ProgramEnded{status};
}

// The folders made by this process, removed at its end.
std::vector<std::string>& scratchPaths() {
    static std::vector<std::string> paths;
    return paths;
}

void removeScratchFolders() {
    // With an error code, remove_all reports a failure without throwing, so one stubborn folder
    // doesn't keep the others from being removed.
    std::error_code ignored;
    for (const std::string& path : scratchPaths()) std::filesystem::remove_all(path, ignored);
}

} // namespace

[[noreturn]] void fuzzFails(const std::string& message) {
    std::fprintf(stderr, "kalvo fuzz: %s\n", message.c_str());
    // abort() skips the atexit handlers, so the scratch folders stay on disk after a finding.
    std::abort();
}

void resetWholeMachine(const PcFrontend* frontend, const PcStartState& start) {
    resetProgram(start);
    pcSetFrontend(frontend);
    pcSetExitOverride(throwProgramEnded);
    for (int port = 0; port < PC_PRINTER_PORTS; port++) {
        std::string error;
        // Each reset makes new sinks and hands their ownership to the ports.
        std::unique_ptr<PrinterSink> sink = pcMakePrinterSink("none", port, error);
        if (sink == nullptr) fuzzFails("no printer that drops its bytes: " + error);
        pcAttachPrinter(port, std::move(sink));
    }
}

ScratchFolder::ScratchFolder(const char* purpose) {
    std::string pattern = std::string("/tmp/kalvo-fuzz-") + purpose + "-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer ending in zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) fuzzFails("cannot make a scratch folder");
    path_ = name.data();
    // The call to scratchPaths() constructs the list before the handler is registered; exit runs
    // in reverse order, so the handler still finds the list alive.
    if (scratchPaths().empty()) std::atexit(removeScratchFolders);
    scratchPaths().push_back(path_);
    folder_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    // Must be opened before the first enter(), while "." is still the folder that leave() returns
    // to.
    start_ = open(".", O_RDONLY | O_DIRECTORY);
    if (folder_ < 0 || start_ < 0) fuzzFails("cannot open the scratch and start folders");
}

void ScratchFolder::enter() {
    if (fchdir(folder_) != 0) fuzzFails("cannot enter the scratch folder " + path_);
}

void ScratchFolder::leave() {
    if (fchdir(start_) != 0) fuzzFails("cannot go back to the start folder");
}

void ScratchFolder::writeFile(const std::string& name, const uint8_t* bytes, size_t size) {
    std::string file = path_ + "/" + name;
    FILE* stream = std::fopen(file.c_str(), "wb");
    if (stream == nullptr) fuzzFails("cannot write " + file);
    // Zero bytes make an empty file without touching the pointer.
    bool written = size == 0 || std::fwrite(bytes, 1, size, stream) == size;
    // fclose comes first so that the stream is closed even after a short write; it also reports
    // buffered bytes that could not be flushed.
    if (std::fclose(stream) != 0 || !written) fuzzFails("cannot write " + file);
}

void ScratchFolder::removeFile(const std::string& name) {
    std::string file = path_ + "/" + name;
    // The result is ignored, since the file may already be absent.
    unlink(file.c_str());
}

bool readBytesAsDataFile(const uint8_t* data, size_t size) {
    DataFileRefusal refusal;
    return parseDataFile(data, size, refusal) == DATA_FILE_ACCEPTED;
}
