// The machine as a whole: putting every part back to its start state, the front-end table it
// shows itself through, the front-end's poll while the program draws, and the one exit hook that
// finishes the printers and gives back the screen however the program ends.
#include "pc/machine.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pc/console.h"
#include "pc/fxprinter.h"
#include "pc/keyboard.h"
#include "pc/printer.h"
#include "pc/video.h"

static PcOpenResult nullOpen(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
// Without a front-end there is nobody to type a key.
static void nullWaitInput() {
    pcExit(PC_EXIT_SCRIPT_DONE);
}
static void nullClose() {}

static const PcFrontend NULL_FRONTEND = {
    .name = "null", .open = nullOpen, .waitInput = nullWaitInput, .close = nullClose};

static const PcFrontend* frontend = &NULL_FRONTEND;

// The poll is called from every pixel and character write, so it looks at the clock only every
// few thousand calls and lets the front-end run about every 30 ms.
static constexpr unsigned POLL_CALLS_PER_CLOCK_LOOK = 4096;
static constexpr auto POLL_INTERVAL = std::chrono::milliseconds(30);
unsigned pcPollCallsLeft = POLL_CALLS_PER_CLOCK_LOOK;
static std::chrono::steady_clock::time_point lastPoll;
static bool polling = false;

static std::vector<std::string> exitMessages;
static std::vector<void (*)()> exitActions;
static bool hookInstalled = false;
static volatile std::sig_atomic_t hookRunning = 0;
static void (*scriptedKeys)() = nullptr;
static std::string title;

// What the signal handler may touch: the recorded signal, and the terminal restore of a second
// signal, which is filled in while emergencyReady is 0 so that the handler never sees half of it.
volatile std::sig_atomic_t pcRecordedSignal = 0;
static volatile std::sig_atomic_t emergencyReady = 0;
static constexpr size_t EMERGENCY_BYTES = 256;
static char emergencyBytes[EMERGENCY_BYTES];
static size_t emergencyLength = 0;
static int emergencyFd = -1;
static bool emergencyHasMode = false;
static struct termios emergencyMode;

static void runExitHook() {
    if (hookRunning) return;
    hookRunning = 1;
    try {
        for (void (*action)() : exitActions) action();
        // The screen goes back first: a printer command still running is waited for in the open.
        if (frontend->close != nullptr) frontend->close();
        for (const std::string& file : pcFinishPrinters())
            exitMessages.push_back("kalvo: printer output written to " + file);
        // The console's text, with DOS's line ends made the host's.
        for (char byte : pcConsoleTranscript())
            if (byte != '\r') std::fputc(byte, stderr);
        for (const std::string& line : exitMessages) std::fprintf(stderr, "%s\n", line.c_str());
    } catch (const std::bad_alloc&) {
        std::fputs("kalvo: out of memory\n", stderr);
    }
    std::fflush(stderr);
    // A signal that came while the hook ran (the user gave up waiting for a printer command)
    // ends the run as a signal does.
    if (pcRecordedSignal != 0) {
        std::fflush(nullptr);
        std::_Exit(128 + pcRecordedSignal);
    }
}

static void onExit() {
    runExitHook();
}

// Only records the signal; the program ends at its next safe point. A second signal ends it at
// once, with the terminal put back by async-signal-safe calls alone.
static void onSignal(int signalNumber) {
    if (pcRecordedSignal == 0) {
        pcRecordedSignal = signalNumber;
        return;
    }
    if (emergencyReady) {
        ssize_t ignored = write(emergencyFd, emergencyBytes, emergencyLength);
        (void)ignored;
        if (emergencyHasMode) tcsetattr(emergencyFd, TCSANOW, &emergencyMode);
    }
    _exit(128 + signalNumber);
}

void pcReset(const PcStartState& start) {
    pcVideoReset(start.videoMode, start.displayedPage);
    pcKeyboardReset();
    pcConsoleReset();
    pcPrinterReset();
    // The printer kinds, the default kind and the page formats are left: they are configuration
    // that main installs once, before the switches name a sink.
    fxPrinterReset();
    frontend = &NULL_FRONTEND;
    exitMessages.clear();
    exitActions.clear();
    pcPollCallsLeft = POLL_CALLS_PER_CLOCK_LOOK;
    lastPoll = {};
    polling = false;
    pcRecordedSignal = 0;
    scriptedKeys = nullptr;
    title.clear();
    pcSetEmergencyRestore(-1, nullptr, 0, nullptr);
}

void pcSetFrontend(const PcFrontend* newFrontend) {
    frontend = newFrontend != nullptr ? newFrontend : &NULL_FRONTEND;
    if (!title.empty() && frontend->setTitle != nullptr) frontend->setTitle(title.c_str());
}

const PcFrontend* pcFrontend() {
    return frontend;
}

// The poll past its inline count (see pcPoll in machine.h): a recorded signal, or the count run
// out.
void pcPollSlowly() {
    pcCheckSignal();
    if (pcPollCallsLeft != 0) return;
    pcPollCallsLeft = POLL_CALLS_PER_CLOCK_LOOK;
    if (frontend->poll == nullptr || polling) return;
    auto now = std::chrono::steady_clock::now();
    if (now - lastPoll < POLL_INTERVAL) return;
    lastPoll = now;
    polling = true;
    frontend->poll();
    polling = false;
}

void pcSetTitle(const std::string& newTitle) {
    title = newTitle;
    if (frontend->setTitle != nullptr) frontend->setTitle(title.c_str());
}

const std::string& pcTitle() {
    return title;
}

void pcAddExitMessage(const std::string& line) {
    exitMessages.push_back(line);
}

void pcAtExit(void (*action)()) {
    if (action != nullptr) exitActions.push_back(action);
}

void pcRecordSignals() {
    // Without SA_RESTART: a blocking wait of a front-end or of the exit hook returns with EINTR,
    // so that it can look at the recorded signal.
    struct sigaction handler = {};
    handler.sa_handler = onSignal;
    sigemptyset(&handler.sa_mask);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &handler, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void pcInstallExitHook() {
    if (hookInstalled) return;
    hookInstalled = true;
    std::atexit(onExit);
    pcRecordSignals();
}

int pcPendingSignal() {
    return pcRecordedSignal;
}

void pcCheckSignal() {
    if (pcRecordedSignal != 0 && !hookRunning) pcExit(128 + pcRecordedSignal);
}

void pcLookForKeys() {
    pcCheckSignal();
    if (frontend->poll != nullptr) {
        if (polling) return;
        polling = true;
        frontend->poll();
        polling = false;
        lastPoll = std::chrono::steady_clock::now();
    } else if (scriptedKeys != nullptr && pcKeysQueued() == 0) {
        scriptedKeys();
    }
}

void pcSetScriptedKeys(void (*nextKey)()) {
    scriptedKeys = nextKey;
}

void pcSetEmergencyRestore(int fd, const char* bytes, size_t length, const termios* mode) {
    emergencyReady = 0;
    emergencyFd = fd;
    emergencyLength = bytes != nullptr ? std::min(length, EMERGENCY_BYTES) : 0;
    if (emergencyLength > 0) std::memcpy(emergencyBytes, bytes, emergencyLength);
    emergencyHasMode = mode != nullptr;
    if (mode != nullptr) emergencyMode = *mode;
    if (fd >= 0 && (emergencyLength > 0 || emergencyHasMode)) emergencyReady = 1;
}

namespace {
void (*exitOverride)(int status) = nullptr;
} // namespace

void pcSetExitOverride(void (*override)(int status)) {
    exitOverride = override;
}

[[noreturn]] void pcExit(int status) {
    if (exitOverride != nullptr) exitOverride(status);
    // An action of the exit hook that ends the program must not start std::exit a second time.
    if (hookRunning) std::_Exit(status);
    // The hook runs before std::exit's own handlers: those destroy, newest first, the statics the
    // run made after the hook was installed (a front-end's buffers, the printer's dot shapes),
    // which the hook's closing of the front-end and finishing of the printers still use. Its
    // std::atexit entry stays for a run that ends otherwise, and does nothing after this.
    if (hookInstalled) runExitHook();
    std::exit(status);
}
