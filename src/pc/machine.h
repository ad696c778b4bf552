// The machine as a whole: its start state, the front-end it shows itself through, and the one way
// out. The front-end is the one indirection of the program: a small table chosen at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct termios;

struct PcFrontend {
    const char* name;
    // Prepares the host side (window, terminal). Returns false with a one-line reason.
    bool (*open)(std::string& error);
    // Shows the machine's screen now.
    void (*present)();
    // Called by a key read on an empty queue: shows the screen and blocks until at least one key
    // is queued, or ends the program itself through pcExit.
    void (*waitInput)();
    // Gives back what open took; called once by the exit hook.
    void (*close)();
    // Optional (may be nullptr): called now and then while the program works without reading
    // keys, so that a window can show a drawing as it builds up and stay responsive.
    void (*poll)();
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
// numbered from 001 again, the poll clock at rest, no signal recorded, no scripted keys, and the
// null front-end, whose waitInput ends the program with PC_EXIT_SCRIPT_DONE. The printer kinds and
// the page writer, which main installs once before it, stay.
void pcReset(const PcStartState& start = PcStartState{});
void pcSetFrontend(const PcFrontend* frontend);
const PcFrontend* pcFrontend();
// Lets the front-end's poll run; cheap to call often.
void pcPoll();
// A line for the user, printed on standard error after the front-end has given back the screen.
void pcAddExitMessage(const std::string& line);
// Something to do at the end of the run before the printers are finished (a final shot).
void pcAtExit(void (*action)());
// Installs the exit hook once: on std::exit it runs the pcAtExit actions, closes the front-end
// (the screen is given back before a printer command is waited for), finishes the printers and
// prints the exit messages. SIGINT, SIGTERM and SIGHUP are recorded (see pcCheckSignal), and
// SIGXFSZ is ignored, so that a file grown past the size limit fails its write instead.
void pcInstallExitHook();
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
// Ends the program with a status, through std::exit.
[[noreturn]] void pcExit(int status);
