// The machine as a whole: putting every part back to its start state, the front-end table it
// shows itself through, the front-end's poll while the program draws, and the one exit hook that
// finishes the printers and gives back the screen however the program ends.
#include "pc/machine.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/printer.h"
#include "pc/video.h"

namespace {

bool nullOpen(std::string&) {
    return true;
}
void nullPresent() {}
// Without a front-end there is nobody to type a key.
void nullWaitInput() {
    pcExit(PC_EXIT_SCRIPT_DONE);
}
void nullClose() {}

const PcFrontend NULL_FRONTEND = {"null", nullOpen, nullPresent, nullWaitInput, nullClose, nullptr};

const PcFrontend* frontend = &NULL_FRONTEND;

// The poll is called from every pixel and character write, so it looks at the clock only every
// few thousand calls and lets the front-end run about every 30 ms.
constexpr unsigned POLL_CALLS_PER_CLOCK_LOOK = 4096;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(30);
unsigned pollCalls = 0;
std::chrono::steady_clock::time_point lastPoll;
bool polling = false;

std::vector<std::string> exitMessages;
std::vector<void (*)()> exitActions;
bool hookInstalled = false;
volatile std::sig_atomic_t hookRunning = 0;

void runExitHook() {
    if (hookRunning) return;
    hookRunning = 1;
    for (void (*action)() : exitActions) action();
    for (const std::string& file : pcFinishPrinters())
        exitMessages.push_back("kalvo: printer output written to " + file);
    if (frontend->close != nullptr) frontend->close();
    // The console's text, with DOS's line ends made the host's.
    for (char byte : pcConsoleTranscript())
        if (byte != '\r') std::fputc(byte, stderr);
    for (const std::string& line : exitMessages) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void onExit() {
    runExitHook();
}

void onSignal(int signalNumber) {
    runExitHook();
    std::_Exit(128 + signalNumber);
}

} // namespace

void pcReset(const PcStartState& start) {
    pcVideoReset(start.videoMode, start.displayedPage);
    pcKeyboardReset();
    pcConsoleReset();
    pcPrinterReset();
    frontend = &NULL_FRONTEND;
    exitMessages.clear();
    exitActions.clear();
    pollCalls = 0;
}

void pcSetFrontend(const PcFrontend* newFrontend) {
    frontend = newFrontend != nullptr ? newFrontend : &NULL_FRONTEND;
}

const PcFrontend* pcFrontend() {
    return frontend;
}

void pcPoll() {
    if (++pollCalls < POLL_CALLS_PER_CLOCK_LOOK) return;
    pollCalls = 0;
    if (frontend->poll == nullptr || polling) return;
    auto now = std::chrono::steady_clock::now();
    if (now - lastPoll < POLL_INTERVAL) return;
    lastPoll = now;
    polling = true;
    frontend->poll();
    polling = false;
}

void pcAddExitMessage(const std::string& line) {
    exitMessages.push_back(line);
}

void pcAtExit(void (*action)()) {
    if (action != nullptr) exitActions.push_back(action);
}

void pcInstallExitHook() {
    if (hookInstalled) return;
    hookInstalled = true;
    std::atexit(onExit);
    struct sigaction handler = {};
    handler.sa_handler = onSignal;
    sigemptyset(&handler.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &handler, nullptr);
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
    std::exit(status);
}
