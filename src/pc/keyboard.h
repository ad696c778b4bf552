// The keyboard queue as DOS delivers it: a ring of bytes, where an extended key (arrows, function
// keys) is a 0 byte followed by its scan code. A read on an empty queue asks the front-end to wait
// for input; the program stays one thread with blocking reads.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t PC_KEY_QUEUE_SIZE = 64;

// Console input without echo: the next byte of the queue. When the queue is empty the front-end's
// waitInput runs first (which may end the program). The two "function numbers" the program used
// behave the same here.
uint8_t dosReadKey();
uint8_t dosReadKeyChecked();
// Called each time a read finds the queue empty, just before the front-end waits; null in the
// program. The test build of the binary sets it to tell a test that drives a real terminal or
// window when the program is ready for the next key.
extern void (*pcKeyWaitHook)();
// Input status: whether a byte is waiting. Never waits and never asks the front-end for input.
bool dosKeyReady();

// Front-ends and tests put keys in. A full queue drops the key (and returns false), as a full
// keyboard buffer does; both bytes of an extended key go in or neither does.
bool pcPushKey(uint8_t character);
bool pcPushExtendedKey(uint8_t scanCode);
size_t pcKeysQueued();
void pcKeyboardReset();

// Scan codes of the extended keys the program and the front-ends use.
constexpr uint8_t SCAN_F1 = 0x3B; // F1..F10 are 0x3B..0x44
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;
constexpr uint8_t SCAN_INSERT = 0x52;
constexpr uint8_t SCAN_DELETE = 0x53;
