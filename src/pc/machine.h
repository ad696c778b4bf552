// The machine as a whole: its start state, the front-end it shows itself through, and the one way
// out. The front-end is the one indirection of the program: a small table chosen at start.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

struct termios;

// A switch of the command line that belongs to one front-end, handed to that front-end's open:
// its name as the switch table spells it ("--keys") and its value ("" for a switch without one).
// They last until open returns: a front-end keeps what it needs of them.
struct PcSwitch {
    const char* name;
    const char* value;
};

// What a front-end's open gives back: opened; refused one of its own switches (the command line
// is wrong, so the machine adds the hint to --help); or failed on the host's side.
enum class PcOpenResult { OPENED, BAD_SWITCH, FAILED };

struct PcFrontend {
    const char* name = nullptr;
    // Reads the switches of its own that the command line gave (count of them, in the order
    // given; only switches the switch table names it the owner of), then prepares the host side
    // (window, terminal). A bad switch is refused before the host is touched. Returns OPENED, or
    // BAD_SWITCH or FAILED with a one-line reason.
    PcOpenResult (*open)(const PcSwitch* switches, size_t count, std::string& error) = nullptr;
    // Optional (may be nullptr): shows the program's title where the host has a place for one
    // (a window's title bar). Called through pcSetTitle.
    void (*setTitle)(const char* title) = nullptr;
    // Called by a key read on an empty queue: shows the screen and blocks until at least one key
    // is queued, or ends the program itself through pcExit.
    void (*waitInput)() = nullptr;
    // Gives back what open took; called once by the exit hook.
    void (*close)() = nullptr;
    // Optional (may be nullptr): called now and then while the program works without reading
    // keys, so that a window can show a drawing as it builds up and stay responsive.
    void (*poll)() = nullptr;
};

struct PcStartState {
    uint8_t videoMode = 3;
    uint8_t displayedPage = 0;
};

// Exit statuses of the machine, apart from the program's own 0 and 55.
constexpr int PC_EXIT_SCRIPT_DONE = 3;   // the headless key script ran out while the program waited
constexpr int PC_EXIT_MACHINE_ERROR = 2; // the machine could not start (bad switch, no terminal)

// Puts the whole machine back to its start state: video in the start mode with the start page
// shown, an empty key queue, no console copy, no printer attached, the virtual printer's pages
// numbered from 001 again, the poll clock at rest, no signal recorded, no scripted keys, no title,
// and the null front-end, whose waitInput ends the program with PC_EXIT_SCRIPT_DONE. The printer
// kinds and the printers' page formats, which main installs once before it, stay.
void pcReset(const PcStartState& start = PcStartState{});
void pcSetFrontend(const PcFrontend* frontend);
const PcFrontend* pcFrontend();
// Lets the front-end's poll run; cheap to call often. The machine's own services call it (the
// video writes, the printer service), so the program never needs to. Every call acts on a
// recorded signal (see pcCheckSignal); the clock is looked at only every few thousand calls.
// Inline, since it runs for every pixel: most calls only count down (the two variables are the
// machine's own, and pcPollSlowly does the rest).
extern unsigned pcPollCallsLeft;
extern volatile std::sig_atomic_t pcRecordedSignal;
void pcPollSlowly();
inline void pcPoll() {
    if (--pcPollCallsLeft == 0 || pcRecordedSignal != 0) pcPollSlowly();
}
// The title the program gives its run (the name of the data file in it): kept, and handed to the
// front-end's setTitle when it has one. pcReset empties it.
void pcSetTitle(const std::string& title);
const std::string& pcTitle();
// A line for the user, printed on standard error after the front-end has given back the screen.
void pcAddExitMessage(const std::string& line);
// Something to do at the end of the run before the printers are finished (a final shot).
void pcAtExit(void (*action)());
// Installs the exit hook once: on pcExit (or std::exit) it runs the pcAtExit actions, closes the
// front-end (the screen is given back before a printer command is waited for), finishes the
// printers and prints the exit messages; and records the signals as pcRecordSignals does.
// Installed once the front-end is open: what the front-end makes as it opens (a module's
// records) is then still there when the hook closes it.
void pcInstallExitHook();
// From now on SIGINT, SIGQUIT, SIGTERM and SIGHUP are only recorded (see pcCheckSignal), so that
// Ctrl+C and Ctrl+\ end the run at a safe point with the terminal restored, and SIGXFSZ is
// ignored, so that a file grown past the size limit fails its write instead. Installed before
// the front-end opens, so that a signal while it sets up (the terminal's questions) is recorded.
void pcRecordSignals();
// The signal recorded by the handler and not yet acted on, or 0.
int pcPendingSignal();
// A safe point: with a signal recorded, ends the program through pcExit(128 + signal), unless the
// exit hook is already running (it ends with that status itself). Called from the key reads, the
// printer service and the poll while drawing; cheap.
void pcCheckSignal();
// While the program waits on the host and looks for a key to give up on the wait (a busy
// printer's Escape): lets the front-end's poll take typed keys in now, or, for a front-end whose
// keys come only when asked for, queues its next key through the source pcSetScriptedKeys named.
void pcLookForKeys();
// The procedure that queues the next key of a front-end that has no poll (a key script);
// nullptr for none.
void pcSetScriptedKeys(void (*nextKey)());
// What a second signal, which ends the program at once, writes to fd and the terminal mode it
// puts back, so that the terminal is usable after it. Both are copied. nullptr bytes and mode:
// nothing to restore (the front-end gave the terminal back itself).
void pcSetEmergencyRestore(int fd, const char* bytes, size_t length, const termios* mode);
// Ends the program with a status, through std::exit (or the driver's override below). The exit
// hook, when installed, runs first, while everything the run made is still there.
[[noreturn]] void pcExit(int status);
// For a driver that runs the program inside its own process (the fuzz target): pcExit calls
// override with the status instead of ending the process, and override must not return (it
// throws or jumps back into the driver). nullptr, the start value, ends the process again.
// pcReset leaves it as it is: it belongs to the driver, not to the machine's state.
void pcSetExitOverride(void (*override)(int status));
