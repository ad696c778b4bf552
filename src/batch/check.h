// The data-file checker (kalvo --check FILE): reads a data file exactly as the program does and
// reports, as compilers do, what makes the program refuse it and what the program reads but a
// user likely did not mean ("$10" charted as 0), then what it would chart. It runs no machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/files.h"

// What checking a data file's bytes found.
struct DataFileCheck {
    // 0 when the program would chart the file, DATA_FILE_EXIT_STATUS when it would refuse it.
    int status = 0;
    // "LINE:COLUMN: warning: TEXT" and, for a refused file, "LINE:COLUMN: error: MESSAGE" with
    // the program's own message, in the order of their places in the file.
    std::vector<std::string> findings;
    // For a file the program would chart: its rows, columns and scale, and the warnings' count.
    std::string summary;
};

// Checks the bytes of a data file. Leaves chartData as the program's reading left it.
DataFileCheck checkDataFileBytes(const uint8_t* bytes, size_t size);

// The name that stands for standard input as the data file of the checker and the batch chart, and
// for standard output as a batch output's file.
constexpr const char* STANDARD_STREAM_NAME = "-";
// The data file as messages name it: "data file 'NAME'", or "data file on standard input".
std::string dataFileShown(const char* name);

// Opens the data file named as the program opens it, for the checker and the batch chart alike;
// "-" is standard input (read as far as its end, which a pipe gives when its writer is done).
// When it is missing or cannot be opened, says so in one line on standard error, "kalvo: data
// file 'NAME' not found" or "kalvo: " dataFileShown ": " and the system's reason, and returns
// false.
bool openBatchDataFile(const char* name, DosReadFile& file);

// Reads the data file at path as the program opens it (the DOS lookup without case applies; "-"
// is standard input) and checks it into check. A file that is missing or cannot be read is one
// line on standard error, as the batch chart gives it: "kalvo: data file 'PATH' not found", or
// "kalvo: data file 'PATH': " and the reason; then it returns false and check is left as it was.
bool checkDataFileAt(const char* path, DataFileCheck& check);

// The check's report as the checker prints it, each line ended by a newline: every finding as
// "SHOWN:LINE:COLUMN: ...", then "SHOWN: " and the summary for a file the program would chart.
std::string dataFileCheckLines(const char* shown, const DataFileCheck& check);

// Checks the data file at path as checkDataFileAt does and prints dataFileCheckLines on standard
// output, SHOWN being PATH, or "standard input" for "-". Returns the exit status: 0 when the
// program would chart the file (warnings or not), DATA_FILE_EXIT_STATUS when it would refuse it or
// cannot read it.
int runDataFileCheck(const char* path);
