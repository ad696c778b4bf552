// DOS file names on a Linux file system. DOS names are not case-sensitive, so a name that does not
// exist as typed is looked up again in its directory without regard to case before it is called
// missing.
#pragma once

#include <cstdio>
#include <string>

// The host path for a DOS name: the name itself when it exists, else the one entry of its
// directory (the current directory for a bare name) whose name equals it without regard to case
// (the first in sorted order when several do), else the name unchanged.
std::string dosHostName(const char* name);
// The existence test (access mode 0) through the lookup.
bool dosFileExists(const char* name);
// fopen through the lookup.
FILE* dosOpenFile(const char* name, const char* mode);
