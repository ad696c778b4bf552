// The browser front-end's C++ half. The program runs on the page's one thread; a key read on an
// empty queue yields to the browser (emscripten_sleep, under ASYNCIFY) until the page has a key,
// so the page stays live while the program waits.
#include "frontends/web/web.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontends/common/cp437.h"
#include "frontends/common/frame.h"
#include "frontends/common/screenshot.h"
#include "frontends/headless/keyscript.h"
#include "pc/keyboard.h"
#include "pc/video.h"

// clang-format off
// Rows firstRow..endRow - 1 of a width x height picture of the screen, as RGBA from the start of
// row firstRow; the canvas is made that size first.
EM_JS(void, jsDrawScreen, (const uint8_t* rgba, int width, int height, int firstRow, int endRow), {
    Module.kalvoPage.draw(HEAPU8.subarray(rgba, rgba + (endRow - firstRow) * width * 4), width,
                          height, firstRow);
});
// The size the canvas's pixels should have, as width * 65536 + height.
EM_JS(int, jsCanvasSize, (), { return Module.kalvoPage.canvasSize(); });
EM_JS(int, jsNextKey, (), { return Module.kalvoPage.nextKey(); });
EM_JS(void, jsSetState, (const char* state), { Module.kalvoPage.setState(UTF8ToString(state)); });
// A shot's PNG for the page to offer: a key script's under its name, the page's own (name "") under
// the page's next counting name, and the last one (final) kept for the page's shots after the end.
EM_JS(void, jsShot, (const char* name, const uint8_t* png, size_t size, int final), {
    Module.kalvoPage.shot(UTF8ToString(name), HEAPU8.slice(png, png + size), final !== 0);
});
EM_JS(void, jsAtWait, (), { Module.kalvoPage.atWait(); });
// The run's title ("KALVO - NAME" once a data file is read), for the page's link to the chart.
EM_JS(void, jsSetTitle, (const char* title), { Module.kalvoPage.titled(UTF8ToString(title)); });
// clang-format on

namespace {

KeyScript script;
size_t nextStep = 0;
// The state the page was last told ("running", "waiting"), so that it is told only of a change.
const char* stateShown = "";
// When the program last gave the browser its turn (emscripten_get_now, in milliseconds).
double lastYieldMs = 0;

// How long a wait sleeps between looks at the page's keys; the browser runs its events meanwhile.
constexpr int KEY_LOOK_MS = 10;
// How long the program may run a key script's keys without giving the browser its turn: the page
// stays live (and shows the screen now and then) through a script of any length.
constexpr double SCRIPT_SLICE_MS = 200;
// What the page's next key is when the user asked for a shot (the button, F12).
constexpr int WEB_SHOT = -2;

// The page's canvas shows the frame; only the rows that changed since it was last drawn go over.
Frame frame;
// The size of the canvas's pixels as last drawn: the frame's own, or the smaller size the page
// shows the canvas at, which the program scales to so that the browser drops no line in shrinking.
int canvasWidth = PC_PIXEL_WIDTH, canvasHeight = PC_PIXEL_HEIGHT;

// Colour numbers of a row as RGBA in the frame's palette.
uint8_t* putRgba(const uint8_t* row, int width, uint8_t* out) {
    for (int x = 0; x < width; x++, out += 4) {
        uint32_t rgb = frame.colour(row[x]);
        out[0] = static_cast<uint8_t>(rgb >> 16);
        out[1] = static_cast<uint8_t>(rgb >> 8);
        out[2] = static_cast<uint8_t>(rgb);
        out[3] = 255;
    }
    return out;
}

// The rows that go over to the canvas, as RGBA, kept from drawing to drawing. Made with the
// module, not at its first drawing, so that it outlasts the exit hook's last one.
std::vector<uint8_t> rgba;

// Draws what changed on the canvas, and all of it at the size the page asks for when that changed.
// A canvas smaller than the frame is drawn whole: each of its rows may stand for several.
void webPresent() {
    int size = jsCanvasSize();
    int width = size >> 16, height = size & 0xFFFF;
    if (width <= 0 || height <= 0) width = PC_PIXEL_WIDTH, height = PC_PIXEL_HEIGHT;
    if (width != canvasWidth || height != canvasHeight) frame.forget();
    if (!frame.update()) return;
    canvasWidth = width;
    canvasHeight = height;
    int first = frame.firstChangedRow(), end = frame.endChangedRow();
    bool scaled = width != PC_PIXEL_WIDTH || height != PC_PIXEL_HEIGHT;
    if (scaled) first = 0, end = height;
    rgba.resize(static_cast<size_t>(end - first) * width * 4);
    uint8_t* out = rgba.data();
    if (scaled) {
        ScaledColourRows rows(frame.pixels(), PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, width, height);
        std::vector<uint8_t> line(static_cast<size_t>(width));
        for (int y = 0; y < height; y++) {
            rows.row(y, line.data());
            out = putRgba(line.data(), width, out);
        }
    } else {
        for (int y = first; y < end; y++) out = putRgba(frame.row(y), width, out);
    }
    jsDrawScreen(rgba.data(), width, height, first, end);
}

// The displayed page as the shots of every front-end write it (the frame as a 4-bit PNG in its
// mode's palette, by the one shot writer, in memory), handed to the page under name.
void offerShot(const char* name, bool final) {
    Frame shot;
    shot.update();
    std::string error;
    std::vector<uint8_t> png;
    if (!colourPngInMemory(shot.pixels(), PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, png, error,
                           shot.palette())) {
        std::fprintf(stderr, "kalvo: shot %s not taken: %s\n", name,
                     error.empty() ? "no room for it" : error.c_str());
        return;
    }
    jsShot(name, png.data(), png.size(), final ? 1 : 0);
}

void showState(const char* state) {
    if (std::strcmp(state, stateShown) == 0) return;
    stateShown = state;
    jsSetState(state);
}

// The screen on the page, and the page's look for new printouts and a changed kalvo.sys.
void showPage() {
    webPresent();
    jsAtWait();
}

// Lets the browser run its events (and paint the canvas) before the program goes on.
void yieldToBrowser(int sleepMs) {
    emscripten_sleep(sleepMs);
    lastYieldMs = emscripten_get_now();
}

// The page names the data file of the title in its link to the chart.
void webSetTitle(const char* title) {
    jsSetTitle(title);
}

PcOpenResult webOpen(const PcSwitch*, size_t, std::string&) {
    lastYieldMs = emscripten_get_now();
    return PcOpenResult::OPENED;
}

// Script keys reach the queue one at a time, only when the program waits, as in the headless
// front-end, so a shot shows what the person typing the next key would see. Between them the
// screen is not drawn on the page: the browser shows the canvas only once the program gives it
// its turn, so a drawing for each key would be work that nobody sees (a shot, which takes the
// canvas, is drawn for). Then the page's keys, also one a wait.
void webWaitInput() {
    bool shown = false;
    for (;;) {
        if (nextStep < script.size() && script.kind(nextStep) == ScriptStep::SHOT) {
            webPresent();
            while (nextStep < script.size() && script.kind(nextStep) == ScriptStep::SHOT) {
                offerShot(script.shotName(nextStep).c_str(), false);
                nextStep++;
            }
        }
        if (nextStep < script.size()) {
            if (emscripten_get_now() - lastYieldMs >= SCRIPT_SLICE_MS) {
                showPage();
                yieldToBrowser(0);
            }
            size_t step = nextStep++;
            if (script.kind(step) == ScriptStep::EXTENDED_KEY)
                pcPushExtendedKey(script.code(step));
            else
                pcPushKey(script.code(step));
            showState("running");
            return;
        }
        if (!shown) showPage();
        shown = true;
        int key = jsNextKey();
        if (key == WEB_SHOT) {
            offerShot("", false);
            continue;
        }
        if (key >= 0) {
            if (key >= 0x100)
                pcPushExtendedKey(static_cast<uint8_t>(key - 0x100));
            else
                pcPushKey(static_cast<uint8_t>(key));
            showState("running");
            return;
        }
        showState("waiting");
        // A canvas the page now shows at another size is drawn again at it.
        webPresent();
        yieldToBrowser(KEY_LOOK_MS);
    }
}

// Shots the script asked for after the program's last wait were never taken: the page says so, as
// the headless front-end does.
void webClose() {
    webPresent();
    offerShot("", true);
    for (size_t step = nextStep; step < script.size(); step++)
        if (script.kind(step) == ScriptStep::SHOT)
            std::fprintf(stderr, "kalvo: shot %s not taken: the program ended first\n",
                         script.shotName(step).c_str());
}

} // namespace

bool webSetScript(const std::string& text, std::string& error) {
    nextStep = 0;
    if (parseKeyScript(text, script, error)) return true;
    script.clear();
    return false;
}

const PcFrontend webFrontend = {.name = "web",
                                .open = webOpen,
                                .setTitle = webSetTitle,
                                .waitInput = webWaitInput,
                                .close = webClose};

// clang-format off
// The key script of the page's URL (#keys=...), as UTF-8; the caller frees it.
EM_JS(char*, jsKeyScript, (), {
    const text = Module.kalvoPage.keyScript();
    const size = lengthBytesUTF8(text) + 1;
    const bytes = _malloc(size);
    stringToUTF8(text, bytes, size);
    return bytes;
});
EM_JS(void, jsTellProgram, (int setupFailureStatus, double dataFileMaxBytes), {
    Module.kalvoPage.program(setupFailureStatus, dataFileMaxBytes);
});
// The Unicode code point each byte of code page 437 shows, for the keys the page turns into bytes.
EM_JS(void, jsSetCodePage, (const char32_t* unicodeOfByte), {
    Module.kalvoPage.setCodePage(HEAPU32.subarray(unicodeOfByte >> 2, (unicodeOfByte >> 2) + 256));
});
// clang-format on

bool webTakePageScript(std::string& error) {
    jsSetCodePage(cp437ToUnicode);
    char* scriptText = jsKeyScript();
    bool parsed = webSetScript(scriptText, error);
    std::free(scriptText);
    return parsed;
}

void webTellPage(int setupFailureStatus, size_t dataFileMaxBytes) {
    jsTellProgram(setupFailureStatus, static_cast<double>(dataFileMaxBytes));
}

namespace {

WebDataFileCheck dataFileCheck = nullptr;

} // namespace

void webSetDataFileCheck(WebDataFileCheck check) {
    dataFileCheck = check;
}

// The page's call for a data file it has just put in the program's folder. The program is asleep
// in a key wait meanwhile; the check runs no machine and sleeps nowhere, so it may run then. The
// text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* webCheckDataFile(const char* dosName) {
    static std::string lines;
    lines = dataFileCheck != nullptr ? dataFileCheck(dosName) : std::string();
    return lines.c_str();
}
