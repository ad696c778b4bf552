// The window front-end over SDL2: the displayed page as a 640x350 picture stretched to the 4:3
// shape of the monitor at any window size, sharp and letterboxed, with a blinking cursor in the
// text modes. While the program waits for a key it sleeps on window events.
#include "frontends/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/common/cp437.h"
#include "frontends/common/frame.h"
#include "frontends/common/keys.h"
#include "frontends/common/screenshot.h"
#include "frontends/sdl/window_icon.h"
#include "pc/keyboard.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

static constexpr Uint32 BLINK_MS = 267; // the adapter's cursor blinks about twice a second
static constexpr Uint32 POLL_MS = 30;
// A key wait wakes this often to look for a recorded signal.
static constexpr Uint32 SIGNAL_LOOK_MS = 100;
// The smallest window: a quarter of the picture's pixels and the monitor's shape, still readable.
static constexpr int MINIMUM_WIDTH = 320;
static constexpr int MINIMUM_HEIGHT = 240;

static SDL_Window* window = nullptr;
static constexpr size_t PAGE_PIXELS = static_cast<size_t>(PC_PIXEL_WIDTH) * PC_PIXEL_HEIGHT;
// The page as the window shows it, colour numbers with the cursor drawn in, and the frame as last
// brought up to date; made at open, so that no memory is taken before the program runs.
static std::vector<uint8_t> shownPixels;
static Frame frame;
static bool exposed = true;
static Uint32 lastPoll = 0;
// True while the program is inside an SDL call that talks to the display: an exit from there is
// the display's connection breaking, and the window must then not be taken down through it.
static bool inDisplayCall = false;
struct DisplayCall {
    DisplayCall() { inDisplayCall = true; }
    ~DisplayCall() { inDisplayCall = false; }
};

// The next event within timeoutMs (0: only one already there); false when none came.
static bool nextEvent(SDL_Event& event, int timeoutMs) {
    DisplayCall call;
    return (timeoutMs > 0 ? SDL_WaitEventTimeout(&event, timeoutMs) : SDL_PollEvent(&event)) != 0;
}

// The window's picture is drawn by the program onto the window's own pixels and only the parts
// that changed are sent to the display: a blink of the cursor sends one character cell. The
// layout maps the 640x350 page onto the largest 4:3 rectangle in the window, nearest pixel.
struct Layout {
    SDL_Surface* surface = nullptr; // the window's, as last seen
    int width = 0, height = 0;
    SDL_Rect picture = {0, 0, 0, 0};
    // The first window column (row) of each page column (row), and one past the last.
    std::vector<int> columnStart, rowStart;
    // The page column (row) each window column (row) of the picture shows.
    std::vector<int> columnOf, rowOf;
};
static Layout layout;
// Where the cursor was drawn into shownPixels, as page pixels; empty when it is not drawn.
static SDL_Rect shownCursor = {0, 0, 0, 0};
// The window's place and size, and whether it was maximized, before it went full screen.
static SDL_Rect windowedPlace = {0, 0, 0, 0};
static bool windowedMaximized = false;

static bool cursorPhase() {
    return (SDL_GetTicks() / BLINK_MS) % 2 == 0;
}

// The title the program gives its run, in the title bar at once.
static void windowSetTitle(const char* title) {
    DisplayCall call;
    if (window != nullptr) SDL_SetWindowTitle(window, title);
}

// The cursor blinks only where there is one to see; otherwise the window sleeps until an event.
static bool cursorBlinks() {
    return !pcGraphicsMode() && !pcCursorHidden();
}

// The cursor as the adapter draws it, in page pixels: the scan lines of its shape across its
// cell; empty when it is off the page or its shape shows nothing.
static SDL_Rect cursorRect() {
    SDL_Rect none = {0, 0, 0, 0};
    int row, column;
    pcCursorPosition(pcDisplayedPage(), &row, &column);
    if (row >= PC_TEXT_ROWS || column >= PC_TEXT_COLUMNS) return none;
    uint8_t start, end;
    pcCursorShape(&start, &end);
    start &= 0x1F;
    end &= 0x1F;
    if (start > end || start >= PC_CELL_HEIGHT) return none;
    if (end >= PC_CELL_HEIGHT) end = PC_CELL_HEIGHT - 1;
    return {column * PC_CELL_WIDTH, row * PC_CELL_HEIGHT + start, PC_CELL_WIDTH, end - start + 1};
}

// Fits the picture to the window's size: the largest 4:3 rectangle, centred.
static void makeLayout(SDL_Surface* surface) {
    layout.surface = surface;
    layout.width = surface->w;
    layout.height = surface->h;
    int width = std::min(surface->w, surface->h * 4 / 3);
    int height = std::min(surface->h, width * 3 / 4);
    width = std::max(width, 1);
    height = std::max(height, 1);
    layout.picture = {(surface->w - width) / 2, (surface->h - height) / 2, width, height};
    layout.columnOf.resize(width);
    layout.rowOf.resize(height);
    layout.columnStart.assign(PC_PIXEL_WIDTH + 1, width);
    layout.rowStart.assign(PC_PIXEL_HEIGHT + 1, height);
    for (int x = width - 1; x >= 0; --x) {
        layout.columnOf[x] = static_cast<int>(static_cast<int64_t>(x) * PC_PIXEL_WIDTH / width);
        layout.columnStart[layout.columnOf[x]] = x;
    }
    for (int y = height - 1; y >= 0; --y) {
        layout.rowOf[y] = static_cast<int>(static_cast<int64_t>(y) * PC_PIXEL_HEIGHT / height);
        layout.rowStart[layout.rowOf[y]] = y;
    }
    // A page pixel too narrow to get a window pixel of its own starts where the next one does.
    for (int x = PC_PIXEL_WIDTH - 1; x >= 0; --x)
        layout.columnStart[x] = std::min(layout.columnStart[x], layout.columnStart[x + 1]);
    for (int y = PC_PIXEL_HEIGHT - 1; y >= 0; --y)
        layout.rowStart[y] = std::min(layout.rowStart[y], layout.rowStart[y + 1]);
}

// Draws the page pixels of area (page coordinates) into the window's pixels; gives the window
// rectangle it covered.
static SDL_Rect drawArea(SDL_Surface* surface, const SDL_Rect& area, const uint32_t* colours) {
    SDL_Rect target = {layout.picture.x + layout.columnStart[area.x],
                       layout.picture.y + layout.rowStart[area.y], 0, 0};
    target.w = layout.columnStart[area.x + area.w] - layout.columnStart[area.x];
    target.h = layout.rowStart[area.y + area.h] - layout.rowStart[area.y];
    auto* base = static_cast<uint8_t*>(surface->pixels);
    for (int y = target.y; y < target.y + target.h; ++y) {
        const uint8_t* source =
            shownPixels.data() +
            static_cast<size_t>(layout.rowOf[y - layout.picture.y]) * PC_PIXEL_WIDTH;
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface->pitch);
        for (int x = target.x; x < target.x + target.w; ++x)
            row[x] = colours[source[layout.columnOf[x - layout.picture.x]] & 15];
    }
    return target;
}

static void present() {
    if (window == nullptr) return;
    SDL_Surface* windowSurface;
    {
        DisplayCall call;
        windowSurface = SDL_GetWindowSurface(window);
    }
    if (windowSurface == nullptr || windowSurface->format->BytesPerPixel != 4) return;
    bool whole = exposed || windowSurface != layout.surface || windowSurface->w != layout.width ||
                 windowSurface->h != layout.height;
    if (whole) makeLayout(windowSurface);
    exposed = false;

    // The page's rows that changed since they were last shown (all of them when the palette did).
    int firstRow = PC_PIXEL_HEIGHT, endRow = 0;
    if (whole) frame.forget();
    if (frame.update()) {
        firstRow = frame.firstChangedRow();
        endRow = frame.endChangedRow();
    }
    SDL_Rect cursor = cursorBlinks() && cursorPhase() ? cursorRect() : SDL_Rect{0, 0, 0, 0};
    bool cursorMoved = cursor.x != shownCursor.x || cursor.y != shownCursor.y ||
                       cursor.w != shownCursor.w || cursor.h != shownCursor.h;
    if (!whole && firstRow >= endRow && !cursorMoved) return;

    // Page areas to send: the changed rows, where the cursor was and where it is now.
    SDL_Rect areas[3];
    int count = 0;
    if (firstRow < endRow) areas[count++] = {0, firstRow, PC_PIXEL_WIDTH, endRow - firstRow};
    if (cursorMoved && shownCursor.w > 0) areas[count++] = shownCursor;
    if (cursorMoved && cursor.w > 0) areas[count++] = cursor;
    for (int i = 0; i < count; ++i)
        for (int y = areas[i].y; y < areas[i].y + areas[i].h; ++y) {
            size_t offset = static_cast<size_t>(y) * PC_PIXEL_WIDTH + areas[i].x;
            std::copy_n(frame.pixels() + offset, areas[i].w, shownPixels.begin() + offset);
        }
    if (cursor.w > 0) {
        int row = cursor.y / PC_CELL_HEIGHT, column = cursor.x / PC_CELL_WIDTH;
        uint8_t colour = pcCellAttr(pcDisplayedPage(), row, column) & 0x0F;
        for (int y = cursor.y; y < cursor.y + cursor.h; ++y)
            std::fill_n(shownPixels.begin() + static_cast<size_t>(y) * PC_PIXEL_WIDTH + cursor.x,
                        cursor.w, colour);
    }
    shownCursor = cursor;

    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        uint32_t rgb = frame.colour(static_cast<uint8_t>(i));
        colours[i] =
            SDL_MapRGB(windowSurface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    SDL_Rect sent[3];
    if (SDL_MUSTLOCK(windowSurface)) SDL_LockSurface(windowSurface);
    if (whole) {
        SDL_FillRect(windowSurface, nullptr, SDL_MapRGB(windowSurface->format, 0, 0, 0));
        drawArea(windowSurface, {0, 0, PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT}, colours);
    } else {
        for (int i = 0; i < count; ++i) sent[i] = drawArea(windowSurface, areas[i], colours);
    }
    if (SDL_MUSTLOCK(windowSurface)) SDL_UnlockSurface(windowSurface);
    DisplayCall call;
    if (whole)
        SDL_UpdateWindowSurface(window);
    else
        SDL_UpdateWindowSurfaceRects(window, sent, count);
}

// Screenshot numbers count up through the run; names taken by anything are skipped.
static int nextScreenshotNumber = 1;

// F12: the displayed page as the headless shot writes it, under the first free counting name;
// never passed to the program.
static void writeScreenshot() {
    std::string path, error;
    if (writeNumberedShot("kalvo-screen", nextScreenshotNumber, path, error))
        pcAddExitMessage("kalvo: screenshot written to " + path);
    else
        std::fprintf(stderr, "kalvo: %s\n", error.c_str());
}

// Full screen on the desktop's own mode and back to the window as it was. A window manager does
// full screen on request; with none, the window would keep its place and size while SDL draws for
// the screen's size, and keep the screen's size in mind when it comes back. So the window is first
// given the screen's place and size itself (with no window manager that happens at once), and on
// the way back its own again: either way the picture is drawn for the window's real size.
static void toggleFullScreen() {
    DisplayCall call;
    Uint32 flags = SDL_GetWindowFlags(window);
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        // A maximized window is the window manager's to size, in and out.
        windowedMaximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
        SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
        SDL_Rect screen;
        int display = SDL_GetWindowDisplayIndex(window);
        if (!windowedMaximized && display >= 0 && SDL_GetDisplayBounds(display, &screen) == 0) {
            SDL_SetWindowPosition(window, screen.x, screen.y);
            SDL_SetWindowSize(window, screen.w, screen.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        if (!windowedMaximized && windowedPlace.w > 0) {
            SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
            SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
        }
    }
    exposed = true;
}

// SDL's keycode of the key SDL calls `name`: a key that types a control character (Return,
// Escape, Backspace, Tab, Delete) has that character as its code, every other named key the code
// made from its scancode, as SDL's own SDLK_ names are defined.
static SDL_Keycode keycodeNamed(const char* name) {
    for (SDL_Keycode character = 1; character < 0x80; character++)
        if (std::strcmp(SDL_GetKeyName(character), name) == 0) return character;
    SDL_Scancode scancode = SDL_GetScancodeFromName(name);
    assert(scancode != SDL_SCANCODE_UNKNOWN); // a name SDL does not know in the key table
    return SDL_SCANCODE_TO_KEYCODE(scancode);
}

const PcNamedKey* windowNamedKey(int32_t keycode, bool numLock) {
    // The table's names as SDL's keycodes, found once: each host key and whether Num Lock
    // makes it a key of its own (the keypad's digits).
    struct HostKey {
        SDL_Keycode code;
        bool onlyWithoutNumLock;
        const PcNamedKey* key;
    };
    static const std::vector<HostKey> hostKeys = [] {
        std::vector<HostKey> keys;
        for (const PcNamedKey& key : PC_NAMED_KEYS) {
            if (key.windowName != nullptr)
                keys.push_back({keycodeNamed(key.windowName), false, &key});
            if (key.windowKeypadName != nullptr)
                keys.push_back(
                    {keycodeNamed(key.windowKeypadName), key.windowKeypadWithoutNumLock, &key});
        }
        return keys;
    }();
    for (const HostKey& host : hostKeys)
        if (host.code == keycode && !(host.onlyWithoutNumLock && numLock)) return host.key;
    return nullptr;
}

static void queueKeyDown(const SDL_KeyboardEvent& key) {
    SDL_Keycode code = key.keysym.sym;
    bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
    // Alt+Enter and F11 (a key the PC's keyboard has not) toggle full screen.
    bool altEnter = (code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT);
    if (altEnter || code == SDLK_F11) {
        if (key.repeat == 0) toggleFullScreen();
        return;
    }
    if (code == SDLK_F12) {
        if (key.repeat == 0) writeScreenshot();
        return;
    }
    if (const PcNamedKey* named = windowNamedKey(code, numLock)) {
        pcTypeNamedKey(*named);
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

// The program's icon on the window, for the title bar and the task list (SDL copies it).
static void setWindowIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(windowIconPixels), windowIconSize, windowIconSize, 32,
        windowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return; // a window without its icon still works
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

static bool windowOpen(std::string& error) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's pixels go to the display server as they are, where it can take them (X11):
    // a part of the picture then costs only its own pixels, not a frame through a 3-D driver.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The machine's own handlers take the signals, to end the run with 128 + signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!startVideo(error)) return false;
    shownPixels.assign(PAGE_PIXELS, 0);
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
                              height, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        error = std::string("the window could not be opened (") + SDL_GetError() + ")";
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window, MINIMUM_WIDTH, MINIMUM_HEIGHT);
    setWindowIcon();
    if (SDL_GetWindowSurface(window) == nullptr) {
        error = std::string("the window could not be drawn (") + SDL_GetError() + ")";
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_StartTextInput();
    frame = Frame();
    shownCursor = {0, 0, 0, 0};
    windowedPlace = {0, 0, 0, 0};
    windowedMaximized = false;
    layout = Layout();
    exposed = true;
    return true;
}

// The window has no switches of its own.
static PcOpenResult windowOpenFrontend(const PcSwitch*, size_t, std::string& error) {
    return windowOpen(error) ? PcOpenResult::OPENED : PcOpenResult::FAILED;
}

static void windowWaitInput() {
    while (pcKeysQueued() == 0) {
        present();
        SDL_Event event;
        // Sleep until an event comes, the cursor must blink or it is time to look for a signal.
        Uint32 waitMs = SIGNAL_LOOK_MS;
        if (cursorBlinks()) waitMs = std::min(waitMs, BLINK_MS - SDL_GetTicks() % BLINK_MS);
        bool got = nextEvent(event, static_cast<int>(std::max<Uint32>(waitMs, 1)));
        // A recorded signal ends the run here, at a safe point.
        pcCheckSignal();
        if (got) {
            handleEvent(event);
            while (nextEvent(event, 0)) handleEvent(event);
        }
    }
}

// While the program works: show the drawing as it builds up and keep the window answering.
static void windowPoll() {
    Uint32 now = SDL_GetTicks();
    if (now - lastPoll < POLL_MS) return;
    lastPoll = now;
    SDL_Event event;
    while (nextEvent(event, 0)) handleEvent(event);
    present();
}

static void windowClose() {
    // When the display's connection broke, its library ends the program from inside an SDL call:
    // taking the window down would then wait for the display forever.
    if (inDisplayCall) return;
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
    layout = Layout();
    SDL_Quit();
}

const PcFrontend windowFrontend = {.name = "window",
                                   .open = windowOpenFrontend,
                                   .setTitle = windowSetTitle,
                                   .waitInput = windowWaitInput,
                                   .close = windowClose,
                                   .poll = windowPoll};
