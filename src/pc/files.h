// DOS file names on a Linux file system. DOS names are not case-sensitive, so a name that does not
// exist as typed is looked up again in its directory without regard to case before it is called
// missing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The host path for a DOS name: the name itself when it exists, else the one entry of its
// directory (the current directory for a bare name) whose name equals it without regard to case
// (the first in sorted order when several do), else the name unchanged.
std::string dosHostName(const char* name);
// The existence test (access mode 0) through the lookup.
bool dosFileExists(const char* name);
// fopen through the lookup.
FILE* dosOpenFile(const char* name, const char* mode);

// ---- Opening a file for reading ----
// The one way the program opens a file it reads (a data file, the setup file): the DOS name is
// resolved once through the lookup above, and only an ordinary file is opened, without blocking, so
// that a named pipe or a device put in its place can never keep the program waiting.

// What dosOpenForReading found.
struct DosReadFile {
    // The open file (read-only, non-blocking, close-on-exec), or -1. The caller closes it.
    int fd = -1;
    // The name names something (a file, a directory, a device...): DOS would not call it missing.
    bool found = false;
    // Why it was not opened: errno of the failure, or 0 for something that is not an ordinary file.
    int error = 0;
    // The same in words: the system's text for error, "Not a regular file", or "" when opened.
    std::string reason;
};

// Opens the DOS name for reading. A name that cannot be looked up (missing, a symlink loop, a name
// too long, no search permission on its directory) is not found; a directory is found but refused
// with the system's "Is a directory", a named pipe or a device with "Not a regular file" (neither
// is opened), a file that may not be opened with the system's text.
DosReadFile dosOpenForReading(const char* name);
// Reads the rest of an open file into bytes. Returns false with the system's text in reason when a
// read fails or the file holds more than maxBytes (then EFBIG: "File too large").
bool dosReadAll(int fd, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& reason);
