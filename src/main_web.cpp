// The browser build's entry: the machine with the virtual printer on every port and the browser
// front-end, in the page's folder, running the program. There are no switches; the page's URL
// may carry a key script.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "datafile/datafile.h"
#include "frontends/common/printout_files.h"
#include "frontends/web/web.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "shell/setup.h"
#include "shell/startup.h"

int main() {
    // The browser's C library starts with a umask that takes every permission away, so that the
    // program's files, made private and then given the usual permissions less the umask, could
    // not be read back. The usual one of a host instead.
    umask(022);
    installVirtualPrinter();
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
