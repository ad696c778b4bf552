// The browser build's entry: the machine with the virtual printer on every port and the browser
// front-end, in the page's folder, running the program. There are no switches; the page's URL
// may carry a key script.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "batch/check.h"
#include "datafile/datafile.h"
#include "frontends/common/printout_files.h"
#include "frontends/web/web.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "shell/setup.h"
#include "shell/startup.h"

namespace {

// A data file the user adds to the page, checked as --check checks it. The check reads the file
// into the program's one chartData, which holds the chart on the screen while the program waits
// for a key: it is kept aside and put back.
std::string checkAddedDataFile(const char* dosName) {
    auto kept = std::make_unique<ChartData>(chartData);
    DataFileCheck check;
    bool read = checkDataFileAt(dosName, check);
    chartData = *kept;
    return read ? dataFileCheckLines(dosName, check) : std::string();
}

} // namespace

int main() {
    // The browser's C library starts with a umask that takes every permission away, so that the
    // program's files, made private and then given the usual permissions less the umask, could
    // not be read back. The usual one of a host instead.
    umask(022);
    installVirtualPrinter();
    webSetDataFileCheck(checkAddedDataFile);
    webTellPage(SETUP_FAILURE_EXIT_STATUS, DATA_FILE_MAX_BYTES);
    std::string error;
    if (!webTakePageScript(error)) std::fprintf(stderr, "kalvo: %s\n", error.c_str());

    pcReset();
    for (int port = 0; port < PC_PRINTER_PORTS; port++)
        pcAttachPrinter(port, pcMakeDefaultPrinterSink(port));
    const PcFrontend* frontend = &webFrontend;
    if (frontend->open(nullptr, 0, error) != PcOpenResult::OPENED) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        return PC_EXIT_MACHINE_ERROR;
    }
    pcSetFrontend(frontend);
    pcInstallExitHook();
    kalvoMain();
}
