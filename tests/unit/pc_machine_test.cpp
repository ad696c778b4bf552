// The machine's way out: the exit hook runs the end-of-run actions, finishes the printers, closes
// the front-end and then prints the messages, on std::exit and on a signal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/printer.h"
#include "pc/video.h"

namespace {

void sayAction() {
    std::fputs("[action]", stderr);
}
void sayClosed() {
    std::fputs("[closed]", stderr);
}
const PcFrontend closing = {.name = "closing", .close = sayClosed};

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { pcReset(); }
    // A run with a printed byte on LPT1 that ends through the hook.
    static void runAndEnd(const std::string& path, bool bySignal) {
        std::string error;
        pcAttachPrinter(0, pcMakePrinterSink("file:" + path, 0, error));
        biosPrintChar(0, 'x');
        pcSetFrontend(&closing);
        pcAtExit(sayAction);
        pcAddExitMessage("[message]");
        pcInstallExitHook();
        pcInstallExitHook();
        if (bySignal) std::raise(SIGTERM);
        pcExit(55);
    }
};

TEST_F(MachineTest, TheExitHookRunsOnceInItsOrder) {
    std::string path = "/tmp/pc_machine_test_" + std::to_string(getpid()) + ".prn";
    EXPECT_EXIT(runAndEnd(path, false), testing::ExitedWithCode(55),
                "^\\[action\\]\\[closed\\]\\[message\\]\nkalvo: printer output written to "
                "/tmp/pc_machine_test_[0-9]+\\.prn\n$");
    EXPECT_EXIT(runAndEnd(path, true), testing::ExitedWithCode(128 + SIGTERM),
                "^\\[action\\]\\[closed\\]\\[message\\]\nkalvo: printer output written to ");
    std::remove(path.c_str());
}

// What the run makes after the hook is installed (a front-end's buffer, first used at its first
// drawing) is still there when the hook closes the front-end: std::exit destroys such statics
// before it runs its older handlers, the hook's among them.
struct MadeDuringTheRun {
    ~MadeDuringTheRun() { std::fputs("[destroyed]", stderr); }
};
MadeDuringTheRun& madeDuringTheRun() {
    static MadeDuringTheRun made;
    return made;
}
void closeUsingWhatTheRunMade() {
    madeDuringTheRun();
    std::fputs("[closed]", stderr);
}
const PcFrontend usingWhatTheRunMade = {.name = "using", .close = closeUsingWhatTheRunMade};

void makeThenEnd() {
    pcSetFrontend(&usingWhatTheRunMade);
    pcInstallExitHook();
    madeDuringTheRun();
    pcExit(3);
}

TEST_F(MachineTest, TheHookClosesTheFrontendBeforeWhatTheRunMadeIsDestroyed) {
    EXPECT_EXIT(makeThenEnd(), testing::ExitedWithCode(3), "^\\[closed\\]\\[destroyed\\]$");
}

// A message printed just before the end stays readable after the front-end gave the screen
// back, with the host's line ends; a front-end that copies the console gets no second copy.
void printAndEnd(bool copied) {
    if (copied) pcSetConsoleCopy([](const char*, size_t) { std::fputs("[copied]", stderr); });
    pcSetFrontend(&closing);
    pcInstallExitHook();
    dosPrintf("error reading setup file\n");
    pcExit(1);
}

TEST_F(MachineTest, TheConsoleTextFollowsTheClosedScreen) {
    EXPECT_EXIT(printAndEnd(false), testing::ExitedWithCode(1),
                "^\\[closed\\]error reading setup file\n$");
    EXPECT_EXIT(printAndEnd(true), testing::ExitedWithCode(1), "^\\[copied\\]\\[closed\\]$");
}

TEST_F(MachineTest, ResetLeavesTheNullFrontendAndNoPrinters) {
    pcSetFrontend(&closing);
    std::string error;
    pcAttachPrinter(2, pcMakePrinterSink("none", 2, error));
    pcReset();
    EXPECT_STRNE(pcFrontend()->name, "closing");
    EXPECT_EQ(pcPrinter(2), nullptr);
    EXPECT_EXIT(pcFrontend()->waitInput(), testing::ExitedWithCode(PC_EXIT_SCRIPT_DONE), "");
}

int polls = 0;
void countPoll() {
    ++polls;
}
const PcFrontend polled = {.name = "polled", .poll = countPoll};

TEST_F(MachineTest, ALongDrawingLetsTheFrontendPollNowAndThen) {
    pcReset({16, 0});
    pcSetFrontend(&polled);
    polls = 0;
    auto start = std::chrono::steady_clock::now();
    long pixels = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
        for (int i = 0; i < 1000; ++i, ++pixels) biosWritePixel(0, i % 640, 10, 3);
    }
    // About every 30 ms, never for each pixel.
    EXPECT_GE(polls, 1);
    EXPECT_LE(polls, 8);
    EXPECT_GT(pixels, 1000 * polls);
}

// A reset machine lets the front-end poll at the first look at the clock, however recently the
// one before the reset polled.
TEST_F(MachineTest, ResetPutsThePollClockBack) {
    polls = 0;
    for (int round = 1; round <= 2; ++round) {
        pcReset();
        pcSetFrontend(&polled);
        for (int i = 0; i < 4096; ++i) pcPoll();
        EXPECT_EQ(polls, round);
    }
}

// A signal is only recorded: the run goes on to its next safe point (here a key read), and ends
// there through the exit hook with 128 + signal.
void signalThenReadKey(int number) {
    pcSetFrontend(&closing);
    pcInstallExitHook();
    std::raise(number);
    std::fprintf(stderr, "[went on %d]", pcPendingSignal());
    pcPushKey('x');
    dosReadKey();
    std::fputs("[not reached]", stderr);
}

// A second signal ends the run at once, without the hook, writing what the front-end left to put
// the terminal back.
void twoSignals() {
    pcSetFrontend(&closing);
    pcInstallExitHook();
    pcSetEmergencyRestore(STDERR_FILENO, "[restored]", 10, nullptr);
    std::raise(SIGTERM);
    std::raise(SIGINT);
    std::fputs("[not reached]", stderr);
}

TEST_F(MachineTest, ASignalEndsTheRunAtTheNextSafePoint) {
    EXPECT_EXIT(signalThenReadKey(SIGTERM), testing::ExitedWithCode(128 + SIGTERM),
                "^\\[went on 15\\]\\[closed\\]$");
    EXPECT_EXIT(signalThenReadKey(SIGHUP), testing::ExitedWithCode(128 + SIGHUP),
                "^\\[went on 1\\]\\[closed\\]$");
    EXPECT_EXIT(twoSignals(), testing::ExitedWithCode(128 + SIGINT), "^\\[restored\\]$");
}

// A signal recorded while the exit hook runs (the user gives up waiting for a printer command)
// ends the run with its status once the hook is done, and a reset forgets a recorded signal.
void signalDuringTheHook() {
    pcSetFrontend(&closing);
    pcAtExit([] {
        std::raise(SIGINT);
        pcCheckSignal();
        std::fputs("[hook goes on]", stderr);
    });
    pcInstallExitHook();
    pcExit(0);
}

void signalThenReset() {
    pcInstallExitHook();
    std::raise(SIGTERM);
    pcReset();
    std::fprintf(stderr, "[pending %d]", pcPendingSignal());
    pcCheckSignal();
    pcExit(0);
}

TEST_F(MachineTest, ASignalDuringTheHookEndsItWithItsStatusAndResetForgetsOne) {
    EXPECT_EXIT(signalDuringTheHook(), testing::ExitedWithCode(128 + SIGINT),
                "^\\[hook goes on\\]\\[closed\\]$");
    EXPECT_EXIT(signalThenReset(), testing::ExitedWithCode(0), "^\\[pending 0\\]$");
}

// A wait that looks for the user's keys without blocking: a front-end with a poll gets it at
// once (the poll's own pacing is not in the way), one without gets its next scripted key.
void queueScriptedKey() {
    pcPushKey(27);
}

TEST_F(MachineTest, LookingForKeysAsksThePollOrTheScript) {
    pcSetFrontend(&polled);
    polls = 0;
    pcLookForKeys();
    pcLookForKeys();
    EXPECT_EQ(polls, 2);

    pcSetFrontend(&closing);
    pcSetScriptedKeys(queueScriptedKey);
    pcLookForKeys();
    ASSERT_EQ(pcKeysQueued(), 1u);
    // A key already waiting is read before the script is asked for another.
    pcLookForKeys();
    EXPECT_EQ(pcKeysQueued(), 1u);
    pcReset();
    pcLookForKeys();
    EXPECT_EQ(pcKeysQueued(), 0u);
}

struct Ended {
    int status;
};
[[noreturn]] void throwEnded(int status) {
    throw Ended{status};
}

// A driver that runs the program in its own process gets the end back with its status; the exit
// hook's work is left to it, a reset keeps the override, and without one pcExit ends the process.
void endTwiceThroughTheOverride() {
    pcSetExitOverride(throwEnded);
    pcAtExit(sayAction);
    pcInstallExitHook();
    int statuses[2] = {-1, -1};
    for (int& status : statuses) {
        try {
            pcExit(55);
        } catch (const Ended& end) {
            status = end.status;
        }
        pcReset();
    }
    std::fprintf(stderr, "[%d %d]", statuses[0], statuses[1]);
    pcSetExitOverride(nullptr);
    pcExit(7);
}

TEST_F(MachineTest, AnExitOverrideTakesTheEndBackUntilItIsCleared) {
    EXPECT_EXIT(endTwiceThroughTheOverride(), testing::ExitedWithCode(7), "^\\[55 55\\]$");
}

} // namespace
