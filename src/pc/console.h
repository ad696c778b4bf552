// The DOS console: what the program writes on its standard output and error streams appears on
// the PC's screen at the cursor of the displayed page, as the DOS console shows it (teletype, a
// line end as CR LF), never on the host's terminal behind the front-end's back.
#pragma once

#include <string>

// Formatted output to the console, as printf formats it. Returns the number of bytes written.
int dosPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The standard library's error report: word, ": ", the text of errno and a line end, on the
// console. An empty or null word prints the text alone.
void dosPerror(const char* word);

// Every byte written to the console is also handed to this hook when one is set (the headless
// front-end copies the lines to the host's standard error). nullptr removes it.
void pcSetConsoleCopy(void (*copy)(const char* bytes, size_t length));
// The copy of the front-ends without a screen (headless, batch): the bytes as they come on the
// host's standard error, the one place a script's user can read them after the run.
void pcCopyConsoleToStderr(const char* bytes, size_t length);
// What was written on the console while no copy hook was set (its last 8 KiB). The exit hook
// prints it on the host's terminal once the front-end has given the screen back, so that a
// message the program printed just before it ended stays readable, as it stayed on a DOS screen.
const std::string& pcConsoleTranscript();
void pcConsoleReset();
