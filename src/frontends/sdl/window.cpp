// The window front-end over SDL2: the displayed page as a 640x350 picture stretched to the 4:3
// shape of the monitor at any window size, sharp and letterboxed, with a blinking cursor in the
// text modes. While the program waits for a key it sleeps on window events.
#include "frontends/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/common/cp437.h"
#include "frontends/common/palette.h"
#include "frontends/common/screenshot.h"
#include "pc/keyboard.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

static constexpr int LOGICAL_WIDTH = 640;
static constexpr int LOGICAL_HEIGHT = 480; // 4:3, the monitor's shape
static constexpr Uint32 BLINK_MS = 267;    // the adapter's cursor blinks about twice a second
static constexpr Uint32 POLL_MS = 30;
// A key wait wakes this often to look for a recorded signal.
static constexpr Uint32 SIGNAL_LOOK_MS = 100;

static SDL_Window* window = nullptr;
static SDL_Renderer* renderer = nullptr;
static SDL_Texture* texture = nullptr;
static constexpr size_t PAGE_PIXELS = static_cast<size_t>(PC_PIXEL_WIDTH) * PC_PIXEL_HEIGHT;
// Made at open, so that no memory is taken before the program runs.
static std::vector<uint8_t> pagePixels;
static std::vector<uint32_t> framePixels;
static bool exposed = true;
static uint64_t shownChanges = ~0ull;
static bool shownCursorPhase = false;
static Uint32 lastPoll = 0;

// Mode 7 on a monochrome monitor: green phosphor, normal and bright.
static uint32_t monochromeColour(uint8_t colour) {
    if (colour == 0) return 0x001000;
    return (colour & 8) ? 0x66FF66 : 0x22BB22;
}

static bool cursorPhase() {
    return (SDL_GetTicks() / BLINK_MS) % 2 == 0;
}

// The title the program gives its run, in the title bar at once.
static void windowSetTitle(const char* title) {
    if (window != nullptr) SDL_SetWindowTitle(window, title);
}

// The cursor as the adapter draws it: the scan lines of the shape, in the cell's colour, drawn
// over the page in the window's logical 640x480 (the page's rows stretched by 480/350), so that a
// blink costs one rectangle and not a new picture.
static void drawCursor(bool monochrome) {
    uint8_t page = pcDisplayedPage();
    int row, column;
    pcCursorPosition(page, &row, &column);
    if (row >= PC_TEXT_ROWS || column >= PC_TEXT_COLUMNS) return;
    uint8_t start, end;
    pcCursorShape(&start, &end);
    start &= 0x1F;
    end &= 0x1F;
    if (start > end || start >= PC_CELL_HEIGHT) return;
    if (end >= PC_CELL_HEIGHT) end = PC_CELL_HEIGHT - 1;
    uint8_t colour = pcCellAttr(page, row, column) & 0x0F;
    uint32_t rgb = monochrome ? monochromeColour(colour) : egaPalette[colour];
    int top = (row * PC_CELL_HEIGHT + start) * LOGICAL_HEIGHT / PC_PIXEL_HEIGHT;
    int bottom = (row * PC_CELL_HEIGHT + end + 1) * LOGICAL_HEIGHT / PC_PIXEL_HEIGHT;
    SDL_Rect cursor = {column * PC_CELL_WIDTH, top, PC_CELL_WIDTH, std::max(1, bottom - top)};
    SDL_SetRenderDrawColor(renderer, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    SDL_RenderFillRect(renderer, &cursor);
}

// The cursor blinks only where there is one to see; otherwise the window sleeps until an event.
static bool cursorBlinks() {
    return !pcGraphicsMode() && !pcCursorHidden();
}

static void present() {
    if (window == nullptr) return;
    bool phase = cursorBlinks() && cursorPhase();
    uint64_t changes = pcVideoChanges();
    if (changes == shownChanges && phase == shownCursorPhase && !exposed) return;
    if (changes != shownChanges) {
        bool monochrome = pcVideoMode() == 7;
        pcRenderPage(pcDisplayedPage(), pagePixels.data());
        for (size_t i = 0; i < pagePixels.size(); ++i)
            framePixels[i] =
                monochrome ? monochromeColour(pagePixels[i]) : egaPalette[pagePixels[i] & 15];
        SDL_UpdateTexture(texture, nullptr, framePixels.data(), PC_PIXEL_WIDTH * 4);
    }
    shownChanges = changes;
    shownCursorPhase = phase;
    exposed = false;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    if (phase) drawCursor(pcVideoMode() == 7);
    SDL_RenderPresent(renderer);
}

// Screenshot numbers count up through the run; names taken by anything are skipped.
static int nextScreenshotNumber = 1;

// F12: the displayed page as the headless shot draws it, never passed to the program. The picture
// is written whole under a hidden name first and then given the first free counting name in the
// current directory, so that no existing file (readable or not) and no second copy of the program
// loses its screenshot.
static void writeScreenshot() {
    std::vector<uint8_t> pixels(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
    pcRenderPage(pcDisplayedPage(), pixels.data());
    std::string error;
    PendingFile file;
    std::vector<std::string> paths;
    bool ok = file.create("", "kalvo-screen.png", error);
    if (ok &&
        !writeColourPngToFile(pixels.data(), PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, file.fd(), error)) {
        error = "cannot write a screenshot: " + error;
        ok = false;
    }
    ok = ok && file.close("a screenshot", false, error) &&
         publishNumbered("", "kalvo-screen-%03d", nextScreenshotNumber, 9999, {&file}, {".png"},
                         paths, error);
    if (ok) {
        ++nextScreenshotNumber;
        pcAddExitMessage("kalvo: screenshot written to " + paths[0]);
    } else {
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
    }
}

static void queueKeyDown(const SDL_KeyboardEvent& key) {
    SDL_Keycode code = key.keysym.sym;
    bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
        bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (code == SDLK_F12) {
        if (key.repeat == 0) writeScreenshot();
        return;
    }
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        pcPushKey(13);
        return;
    case SDLK_ESCAPE:
        pcPushKey(27);
        return;
    case SDLK_BACKSPACE:
        pcPushKey(8);
        return;
    case SDLK_TAB:
        pcPushKey(9);
        return;
    case SDLK_UP:
        pcPushExtendedKey(SCAN_UP);
        return;
    case SDLK_DOWN:
        pcPushExtendedKey(SCAN_DOWN);
        return;
    case SDLK_LEFT:
        pcPushExtendedKey(SCAN_LEFT);
        return;
    case SDLK_RIGHT:
        pcPushExtendedKey(SCAN_RIGHT);
        return;
    case SDLK_HOME:
        pcPushExtendedKey(SCAN_HOME);
        return;
    case SDLK_END:
        pcPushExtendedKey(SCAN_END);
        return;
    case SDLK_PAGEUP:
        pcPushExtendedKey(SCAN_PAGE_UP);
        return;
    case SDLK_PAGEDOWN:
        pcPushExtendedKey(SCAN_PAGE_DOWN);
        return;
    case SDLK_INSERT:
        pcPushExtendedKey(SCAN_INSERT);
        return;
    case SDLK_DELETE:
        pcPushExtendedKey(SCAN_DELETE);
        return;
    default:
        break;
    }
    // The keypad without Num Lock moves, as on the PC; with it, its digits come as text.
    if (!numLock) {
        switch (code) {
        case SDLK_KP_8:
            pcPushExtendedKey(SCAN_UP);
            return;
        case SDLK_KP_2:
            pcPushExtendedKey(SCAN_DOWN);
            return;
        case SDLK_KP_4:
            pcPushExtendedKey(SCAN_LEFT);
            return;
        case SDLK_KP_6:
            pcPushExtendedKey(SCAN_RIGHT);
            return;
        case SDLK_KP_7:
            pcPushExtendedKey(SCAN_HOME);
            return;
        case SDLK_KP_1:
            pcPushExtendedKey(SCAN_END);
            return;
        case SDLK_KP_9:
            pcPushExtendedKey(SCAN_PAGE_UP);
            return;
        case SDLK_KP_3:
            pcPushExtendedKey(SCAN_PAGE_DOWN);
            return;
        case SDLK_KP_0:
            pcPushExtendedKey(SCAN_INSERT);
            return;
        case SDLK_KP_PERIOD:
            pcPushExtendedKey(SCAN_DELETE);
            return;
        default:
            break;
        }
    }
    if (code >= SDLK_F1 && code <= SDLK_F10) {
        pcPushExtendedKey(static_cast<uint8_t>(SCAN_F1 + (code - SDLK_F1)));
        return;
    }
    // Ctrl with a letter gives its control code, as the PC keyboard does.
    if ((key.keysym.mod & KMOD_CTRL) && code >= SDLK_a && code <= SDLK_z)
        pcPushKey(static_cast<uint8_t>(code - SDLK_a + 1));
}

// Printable characters come from the host's keyboard layout as text.
static void queueText(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t character;
        int length = 1;
        if (*p < 0x80) {
            character = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            character = *p & 0x1F;
            length = 2;
        } else if ((*p & 0xF0) == 0xE0) {
            character = *p & 0x0F;
            length = 3;
        } else {
            character = *p & 0x07;
            length = 4;
        }
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return;
            character = (character << 6) | (p[i] & 0x3F);
        }
        p += length;
        if (character >= 0x20 && character < 0x7F) {
            pcPushKey(static_cast<uint8_t>(character));
        } else {
            int code = cp437Of(character);
            if (code > 0) pcPushKey(static_cast<uint8_t>(code));
        }
    }
}

static void handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        pcExit(0);
    case SDL_KEYDOWN:
        queueKeyDown(event.key);
        break;
    case SDL_TEXTINPUT:
        if (!(SDL_GetModState() & (KMOD_CTRL | KMOD_ALT))) queueText(event.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) pcExit(0);
        exposed = true; // exposed, resized: draw again
        break;
    default:
        break;
    }
}

// The value of an environment variable, "" when it is unset.
static std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Starts SDL's video on a real display. Unless the user chose a driver (SDL_VIDEODRIVER), only the
// display servers that the environment names are tried: left to itself SDL would settle on its
// offscreen driver when the named server does not answer, and the program would then wait, unseen,
// for keys that never come.
static bool startVideo(std::string& error) {
    if (!environmentValue("SDL_VIDEODRIVER").empty()) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        error = std::string("no display could be opened (") + SDL_GetError() + ")";
        return false;
    }
    struct Candidate {
        const char* driver;
        const char* variable;
    };
    const Candidate candidates[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    std::string reasons;
    for (const Candidate& candidate : candidates) {
        std::string display = environmentValue(candidate.variable);
        if (display.empty()) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, candidate.driver);
        bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
        if (driver != nullptr && std::string(driver) == candidate.driver) return true;
        if (!reasons.empty()) reasons += "; ";
        reasons += std::string(candidate.variable) + " '" + display +
                   "': " + (started ? "another video driver answered" : SDL_GetError());
        SDL_Quit(); // whatever part started, so that the next candidate starts afresh
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    error = reasons.empty() ? "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)"
                            : "no display could be opened (" + reasons + ")";
    return false;
}

static bool windowOpen(std::string& error) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0"); // nearest: sharp pixels at every size
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The machine's own handlers take the signals, to end the run with 128 + signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!startVideo(error)) return false;
    pagePixels.assign(PAGE_PIXELS, 0);
    framePixels.assign(PAGE_PIXELS, 0);
    // A comfortable start: the largest 4:3 picture in about 80% of the usable screen.
    int width = 960, height = 720;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        int byHeight = usable.h * 8 / 10;
        int byWidth = usable.w * 8 / 10 * 3 / 4;
        height = std::max(350, std::min(byHeight, byWidth));
        width = height * 4 / 3;
    }
    window = SDL_CreateWindow("KALVO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        error = std::string("the window could not be opened (") + SDL_GetError() + ")";
        SDL_Quit();
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        error = std::string("the window could not be drawn (") + SDL_GetError() + ")";
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_RenderSetLogicalSize(renderer, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT);
    SDL_StartTextInput();
    shownChanges = ~0ull;
    exposed = true;
    return true;
}

static void windowWaitInput() {
    while (pcKeysQueued() == 0) {
        present();
        SDL_Event event;
        int got;
        if (cursorBlinks()) {
            // Sleep until an event comes or the cursor must blink.
            Uint32 untilBlink = BLINK_MS - SDL_GetTicks() % BLINK_MS;
            got = SDL_WaitEventTimeout(
                &event, static_cast<int>(std::min<Uint32>(untilBlink, SIGNAL_LOOK_MS)));
        } else {
            got = SDL_WaitEventTimeout(&event, SIGNAL_LOOK_MS);
        }
        // A recorded signal ends the run here, at a safe point.
        pcCheckSignal();
        if (got) {
            handleEvent(event);
            while (SDL_PollEvent(&event)) handleEvent(event);
        }
    }
}

// While the program works: show the drawing as it builds up and keep the window answering.
static void windowPoll() {
    Uint32 now = SDL_GetTicks();
    if (now - lastPoll < POLL_MS) return;
    lastPoll = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    present();
}

static void windowClose() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

const PcFrontend windowFrontend = {.name = "window",
                                   .open = windowOpen,
                                   .setTitle = windowSetTitle,
                                   .waitInput = windowWaitInput,
                                   .close = windowClose,
                                   .poll = windowPoll};
