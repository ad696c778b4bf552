// What the fuzz targets share: the program's machine put back to its start state for every input,
// the program's end turned into an exception the target catches, and a scratch folder that holds
// the files the program reads and writes while the fuzzer's own paths stay where they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/machine.h"

// Thrown in place of the program's end (pcExit): the run is over with this status.
struct ProgramEnded {
    int status;
};

// Every part of the machine and every module of the program at its start values, with the
// given front-end, every printer port taking its bytes and dropping them, and pcExit throwing
// ProgramEnded.
void resetWholeMachine(const PcFrontend* frontend, const PcStartState& start = PcStartState{});

// A fresh folder under /tmp, made once per process and removed with its files when the process
// ends. The program sees it as its current folder only between enter() and leave(): libFuzzer
// resolves its own paths (corpus, artefacts) against the folder it was started in.
class ScratchFolder {
  public:
    explicit ScratchFolder(const char* purpose);
    void enter();
    void leave();
    // Writes bytes as the file name in the folder (the folder need not be entered).
    void writeFile(const std::string& name, const uint8_t* bytes, size_t size);
    void removeFile(const std::string& name);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int folder_ = -1;
    int start_ = -1;
};

// Reads the bytes with the program's reader, from memory. Returns true when the reader took the
// file, false when it refused it.
bool readBytesAsDataFile(const uint8_t* data, size_t size);

// Ends the fuzz process with a finding: the message on standard error, then abort().
[[noreturn]] void fuzzFails(const std::string& message);
