// The fuzz driver: one data file's bytes taken the whole way a run takes them, through the reader,
// the title screen, the chart build, the first drawing, redraws at the extreme views and the print
// into a printer that takes everything. Every module starts from its start values for each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "datafile/datafile.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "print/printout.h"
#include "print/rasterize.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "textscreen/screen.h"
#include "view/chartscreen.h"
#include "view/projection.h"
#include "view/render.h"

namespace {

// The reader's refusal shows its message and then waits for a key before it ends the program.
// While the file is being read, that wait is the only one, so the front-end turns it into this
// exception and the driver takes it as the end of the input: the refusal runs exactly as in a
// run, only the std::exit after the key is never reached.
struct Refused {};

bool reading = false;

// Any other wait (the full-list screen of an oversized chart) gets a key and the path goes on.
void fuzzWaitInput() {
    if (reading) throw Refused{};
    pcPushKey(' ');
}

bool openNothing(std::string&) {
    return true;
}
void doNothing() {}

const PcFrontend FUZZ_FRONTEND = {"fuzz",        openNothing, doNothing,
                                  fuzzWaitInput, doNothing,   nullptr};

constexpr const char* DATA_FILE_NAME = "FUZZ.DAT";

// The data file lives in a temporary directory, which is the current directory only while the
// file is written and read: libFuzzer resolves its own paths against the one it was started in.
char dataDirectoryPath[] = "/tmp/kalvo-fuzz-XXXXXX";
int dataDirectory = -1;
int startDirectory = -1;

void removeDataDirectory() {
    std::string file = std::string(dataDirectoryPath) + "/" + DATA_FILE_NAME;
    unlink(file.c_str());
    rmdir(dataDirectoryPath);
}

struct View {
    int16_t horizontal, vertical, perspective;
};

// After the first drawing at the start view: both angles at their ends, with and without the
// strongest perspective.
constexpr View VIEWS[] = {{0, 0, 0}, {90, 90, 9}, {0, 90, 9}, {90, 0, 9}};

// One more view for each input, taken from its bytes, so that the fuzzer's changes also wander
// over every angle and perspective.
View viewOfBytes(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return {static_cast<int16_t>(hash % 91), static_cast<int16_t>(hash / 91 % 91),
            static_cast<int16_t>(hash / 8281 % 10)};
}

void resetMachine() {
    resetProgram();
    pcSetFrontend(&FUZZ_FRONTEND);
    std::string error;
    pcAttachPrinter(0, pcMakePrinterSink("none", 0, error));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (mkdtemp(dataDirectoryPath) == nullptr) {
        std::perror("kalvo_fuzz: temporary directory");
        std::abort();
    }
    std::atexit(removeDataDirectory);
    dataDirectory = open(dataDirectoryPath, O_RDONLY | O_DIRECTORY);
    startDirectory = open(".", O_RDONLY | O_DIRECTORY);
    if (dataDirectory < 0 || startDirectory < 0) {
        std::perror("kalvo_fuzz: opening the directories");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetMachine();
    // The reader takes the bytes from memory; a refused input ends here, as the program would.
    DataFileRefusal refusal;
    if (parseDataFile(data, size, refusal) != DATA_FILE_ACCEPTED) return 0;

    drawFirstChart();
    auto redrawAt = [](const View& view) {
        setHorizontalAngle(view.horizontal);
        setVerticalAngle(view.vertical);
        setPerspectiveNumber(view.perspective);
        redrawChart();
    };
    for (const View& view : VIEWS) redrawAt(view);
    redrawAt(viewOfBytes(data, size));
    printPage();
    return 0;
}
