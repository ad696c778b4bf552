// The terminal's type, looked up in terminfo before the front-end writes anything to the
// terminal, so that a type it cannot work with ends the start with one line saying what is needed.
#pragma once

#include <string>

// Whether TERM names a type terminfo knows that can move the cursor. On success type receives
// TERM's value; else error receives the reason and what to do, without the program's name.
bool terminalTypeUsable(std::string& type, std::string& error);
