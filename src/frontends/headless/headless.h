// The headless front-end: keys from a script, typed the way a person types after looking at the
// screen, shots of the screen on request, and no waiting. Used by the scenario tests and by
// anyone who drives the program from a script.
#pragma once

#include <cstddef>
#include <string>

#include "frontends/headless/keyscript.h"
#include "pc/machine.h"

extern const PcFrontend headlessFrontend;

// Reads the headless front-end's own switches, as its open is handed them, and keeps what they
// say for the run: the script to type (--keys SCRIPT, or --keys-file FILE: a regular file of at
// most 16 MB whose line ends are not keys; the last of either kind given counts, and the two kinds
// do not go together) and the shot written when the run ends, however it ends (--final-shot NAME;
// none without it). False with the one-line reason for a bad switch, an unreadable key file or a
// script that does not parse; then nothing is kept.
bool headlessReadSwitches(const PcSwitch* switches, size_t count, std::string& error);

// The headless front-end's lines of --help.
inline constexpr char HEADLESS_USAGE[] =
    "Headless runs:\n"
    "  --keys SCRIPT       the keys to type; <Enter> <Esc> <Tab> <Bksp> <Up> <Down>\n"
    "                      <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>\n"
    "                      <F1>..<F10> name keys, << is '<', and <shot NAME> writes\n"
    "                      NAME.png and NAME.txt of the screen before the next key\n"
    "  --keys-file FILE    the script, read from FILE (its line ends are not keys);\n"
    "                      a regular file of at most 16 MB\n"
    "  --final-shot NAME   writes NAME.png and NAME.txt when the run ends\n";
