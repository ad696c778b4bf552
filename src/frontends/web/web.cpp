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
#include "frontends/common/palette.h"
#include "frontends/headless/keyscript.h"
#include "pc/keyboard.h"
#include "pc/video.h"

// clang-format off
EM_JS(void, jsDrawScreen, (const uint8_t* rgba), {
    Module.kalvoPage.draw(HEAPU8.subarray(rgba, rgba + 640 * 350 * 4));
});
EM_JS(int, jsNextKey, (), { return Module.kalvoPage.nextKey(); });
EM_JS(void, jsSetState, (const char* state), { Module.kalvoPage.setState(UTF8ToString(state)); });
EM_JS(void, jsShot, (const char* name), { Module.kalvoPage.shot(UTF8ToString(name)); });
EM_JS(void, jsAtWait, (), { Module.kalvoPage.atWait(); });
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

void webPresent() {
    static std::vector<uint8_t> colours(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
    static std::vector<uint8_t> rgba(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT * 4);
    pcRenderPage(pcDisplayedPage(), colours.data());
    for (size_t i = 0; i < colours.size(); i++) {
        uint32_t rgb = egaPalette[colours[i] & 0x0F];
        rgba[i * 4] = static_cast<uint8_t>(rgb >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(rgb >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(rgb);
        rgba[i * 4 + 3] = 255;
    }
    jsDrawScreen(rgba.data());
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

bool webOpen(std::string&) {
    lastYieldMs = emscripten_get_now();
    return true;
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
                jsShot(script.shotName(nextStep).c_str());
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
        if (key >= 0) {
            if (key >= 0x100)
                pcPushExtendedKey(static_cast<uint8_t>(key - 0x100));
            else
                pcPushKey(static_cast<uint8_t>(key));
            showState("running");
            return;
        }
        showState("waiting");
        yieldToBrowser(KEY_LOOK_MS);
    }
}

// Shots the script asked for after the program's last wait were never taken: the page says so, as
// the headless front-end does.
void webClose() {
    webPresent();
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

const PcFrontend webFrontend = {
    .name = "web", .open = webOpen, .waitInput = webWaitInput, .close = webClose};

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
