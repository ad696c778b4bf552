// The browser build's entry: the machine with the virtual printer on every port and the browser
// front-end, in the page's folder, running the program. There are no switches; the page's URL
// may carry a key script.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontends/common/cp437.h"
#include "frontends/web/web.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "shell/startup.h"

// clang-format off
// The key script of the page's URL (#keys=...), as UTF-8; the caller frees it.
EM_JS(char*, jsKeyScript, (), {
    const text = Module.kalvoPage.keyScript();
    const size = lengthBytesUTF8(text) + 1;
    const bytes = _malloc(size);
    stringToUTF8(text, bytes, size);
    return bytes;
});
// The Unicode code point each byte of code page 437 shows, for the keys the page turns into bytes.
EM_JS(void, jsSetCodePage, (const char32_t* unicodeOfByte), {
    Module.kalvoPage.setCodePage(HEAPU32.subarray(unicodeOfByte >> 2, (unicodeOfByte >> 2) + 256));
});
// clang-format on

int main() {
    // The browser's C library starts with a umask that takes every permission away, so that the
    // program's files, made private and then given the usual permissions less the umask, could
    // not be read back. The usual one of a host instead.
    umask(022);
    webInstallPrinter();
    jsSetCodePage(cp437ToUnicode);
    char* scriptText = jsKeyScript();
    std::string error;
    if (!webSetScript(scriptText, error)) std::fprintf(stderr, "kalvo: %s\n", error.c_str());
    std::free(scriptText);

    pcReset();
    for (int port = 0; port < PC_PRINTER_PORTS; port++)
        pcAttachPrinter(port, pcMakeDefaultPrinterSink(port));
    const PcFrontend* frontend = &webFrontend;
    if (!frontend->open(error)) {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
        return PC_EXIT_MACHINE_ERROR;
    }
    pcSetFrontend(frontend);
    pcInstallExitHook();
    kalvoMain();
}
