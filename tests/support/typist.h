// A typist for the in-process tests of the program: one key is handed over each time the program
// waits for a key on an empty queue, as a person types after looking at the screen, so that the
// screens' flushes of type-ahead lose nothing. onWait lets a test look at the screen just then.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "pc/machine.h"

namespace typing {

// The keys still to type: a character's code, or 256 + the scan code of an extended key.
inline std::deque<int16_t> script;
// Called at every wait for a key, before the next key is handed over.
inline std::function<void()> onWait;

// The front-end to install with pcSetFrontend: when the script is used up, the run ends with the
// headless front-end's status for it.
extern const PcFrontend typist;

// Keys as text, each character its key ('\r' Enter, '\x1b' Escape, '\b' Backspace, '\t' Tab).
void type(const std::string& keys);
void press(int16_t key);
// An empty script and no onWait.
void resetTypist();

} // namespace typing
