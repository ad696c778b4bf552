// The terminal's module entry: the one symbol kalvo-terminal.so exports. The binary hands it the
// machine's calls and takes the terminal front-end back.
#include <type_traits>

#include "frontends/terminal/terminal.h"
#include "pc/module_abi.h"

extern "C" [[gnu::visibility("default")]] const PcFrontend*
kalvoFrontendEntry(const PcMachineCalls* calls, uint32_t* moduleVersion) {
    return takeMachineCalls(calls, moduleVersion, terminalFrontend);
}
static_assert(std::is_same_v<decltype(&kalvoFrontendEntry), KalvoFrontendEntry>);
