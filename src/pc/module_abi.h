// The boundary between the binary and a front-end's module (the window, the terminal): the one C
// entry every module exports, and the table of the machine's calls the binary hands it. A module
// uses no symbol of the binary; what it needs of the machine goes through the table, and the
// common front-end code it uses is its own copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

struct termios;

// The version of the boundary: the table below, the entry's signature, and what the table's
// calls take and give (PcFrontend, PcSwitch, PcOpenResult included). Raised with every change to
// any of them, so that a module of another build is refused before it runs a call. A build may
// set another number (a test makes a module of another version).
#ifndef KALVO_MODULE_VERSION
#define KALVO_MODULE_VERSION 1
#endif

// The machine's calls a module may make, each as the pc/ procedure of the same name says
// (pcVideoMode is videoMode). Only the first two fields are the same in every version.
struct PcMachineCalls {
    // KALVO_MODULE_VERSION and sizeof(PcMachineCalls) as the binary has them.
    uint32_t version;
    uint32_t size;
    // The video adapter (pc/video.h).
    uint8_t (*videoMode)();
    uint8_t (*displayedPage)();
    bool (*graphicsMode)();
    uint8_t (*cellChar)(uint8_t page, int row, int column);
    uint8_t (*cellAttr)(uint8_t page, int row, int column);
    void (*cursorPosition)(uint8_t page, int* row, int* column);
    void (*cursorShape)(uint8_t* startLine, uint8_t* endLine);
    bool (*cursorHidden)();
    void (*renderPage)(uint8_t page, uint8_t* pixels);
    bool (*monochromeColours)(uint8_t attr, uint8_t* fg, uint8_t* bg);
    uint64_t (*videoChanges)();
    // The keyboard (pc/keyboard.h).
    bool (*pushKey)(uint8_t character);
    bool (*pushExtendedKey)(uint8_t scanCode);
    size_t (*keysQueued)();
    // The machine (pc/machine.h); addExitMessage takes one line of text.
    void (*checkSignal)();
    int (*pendingSignal)();
    void (*addExitMessage)(const char* line);
    void (*setEmergencyRestore)(int fd, const char* bytes, size_t length, const termios* mode);
    // Does not return.
    void (*exit)(int status);
    // Called before each write of bytes into a file the module saves (a shot), as the machine's
    // own saved files call savedFileWriteHook: the binary's hook, when it has one, sees it.
    void (*beforeSavedFileWrite)(int fd);
};

// The entry's name and type. calls: the binary's table. Sets *moduleVersion to the module's own
// KALVO_MODULE_VERSION, and returns the module's front-end, or nullptr when the table is not of
// that version or size (then the module keeps nothing of it and has run none of its calls).
// Its name and these two parameters stay the same in every version.
#define KALVO_FRONTEND_ENTRY "kalvoFrontendEntry"
using KalvoFrontendEntry = const PcFrontend* (*)(const PcMachineCalls* calls,
                                                 uint32_t* moduleVersion);

// Module side: what a module's entry does with the table it is given, for its front-end
// (defined in module_machine.cpp, which only modules link). A module's entry is
//   extern "C" [[gnu::visibility("default")]] const PcFrontend*
//   kalvoFrontendEntry(const PcMachineCalls* calls, uint32_t* moduleVersion) {
//       return takeMachineCalls(calls, moduleVersion, itsFrontend);
//   }
const PcFrontend* takeMachineCalls(const PcMachineCalls* calls, uint32_t* moduleVersion,
                                   const PcFrontend& frontend);
