// The keyboard queue: a ring of the bytes DOS would deliver, filled by the front-ends and the
// tests, emptied by the program's console input calls. A read on an empty queue blocks in the
// front-end, which either queues a key or ends the program.
#include "pc/keyboard.h"

#include "pc/machine.h"

namespace {

uint8_t ring[PC_KEY_QUEUE_SIZE];
size_t head = 0;
size_t count = 0;

void push(uint8_t byte) {
    ring[(head + count) % PC_KEY_QUEUE_SIZE] = byte;
    ++count;
}

} // namespace

void (*pcKeyWaitHook)() = nullptr;

uint8_t dosReadKey() {
    // A key read is a safe point to end the run on a signal, before the wait and after it.
    pcCheckSignal();
    if (count == 0) {
        if (pcKeyWaitHook != nullptr) pcKeyWaitHook();
        pcFrontend()->waitInput();
        pcCheckSignal();
        // A front-end that comes back without a key has nothing more to give.
        if (count == 0) pcExit(PC_EXIT_SCRIPT_DONE);
    }
    uint8_t byte = ring[head];
    head = (head + 1) % PC_KEY_QUEUE_SIZE;
    --count;
    return byte;
}

uint8_t dosReadKeyChecked() {
    return dosReadKey();
}

bool dosKeyReady() {
    return count > 0;
}

bool pcPushKey(uint8_t character) {
    if (count >= PC_KEY_QUEUE_SIZE) return false;
    push(character);
    return true;
}

bool pcPushExtendedKey(uint8_t scanCode) {
    if (count + 2 > PC_KEY_QUEUE_SIZE) return false;
    push(0);
    push(scanCode);
    return true;
}

size_t pcKeysQueued() {
    return count;
}

void pcKeyboardReset() {
    head = 0;
    count = 0;
}
