// The fuzz driver: one data file's bytes taken the whole way a run takes them, through the reader,
// the title screen, the chart build, the first drawing, redraws at the extreme views and the print
// into a printer that takes everything. Every module starts from its start values for each input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datafile/datafile.h"
#include "fuzz_machine.h"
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
#include "view/projection.h"
#include "view/redraw.h"
#include "view/render.h"

namespace {

// The full-list screen of an oversized chart waits for a key, after which the path goes on: it
// gets one.
void giveKey() {
    pcPushKey(' ');
}
PcOpenResult openNothing(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
void doNothing() {}
const PcFrontend FUZZ_FRONTEND = {
    .name = "fuzz", .open = openNothing, .waitInput = giveKey, .close = doNothing};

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetWholeMachine(&FUZZ_FRONTEND);
    if (!readBytesAsDataFile(data, size)) return 0;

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
