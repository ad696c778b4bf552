// The machine as a front-end's module sees it: the pc/ procedures that the module's code (and
// the common front-end code it links) calls, each made through the table the binary handed the
// module's entry. Only modules link this file; the binary and the tests call the machine itself.
#include <cstdlib>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/module_abi.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

// The binary's table, from the entry on; the module calls nothing of the machine before.
static const PcMachineCalls* machine = nullptr;

static void beforeWrite(int fd) {
    machine->beforeSavedFileWrite(fd);
}

const PcFrontend* takeMachineCalls(const PcMachineCalls* calls, uint32_t* moduleVersion,
                                   const PcFrontend& frontend) {
    *moduleVersion = KALVO_MODULE_VERSION;
    if (calls == nullptr || calls->version != KALVO_MODULE_VERSION ||
        calls->size != sizeof(PcMachineCalls))
        return nullptr;
    machine = calls;
    // The module's own copy of the saved files' writing tells the binary of each write, as the
    // binary's copy does.
    savedFileWriteHook = beforeWrite;
    return &frontend;
}

uint8_t pcVideoMode() {
    return machine->videoMode();
}
uint8_t pcDisplayedPage() {
    return machine->displayedPage();
}
bool pcGraphicsMode() {
    return machine->graphicsMode();
}
uint8_t pcCellChar(uint8_t page, int row, int column) {
    return machine->cellChar(page, row, column);
}
uint8_t pcCellAttr(uint8_t page, int row, int column) {
    return machine->cellAttr(page, row, column);
}
void pcCursorPosition(uint8_t page, int* row, int* column) {
    machine->cursorPosition(page, row, column);
}
void pcCursorShape(uint8_t* startLine, uint8_t* endLine) {
    machine->cursorShape(startLine, endLine);
}
bool pcCursorHidden() {
    return machine->cursorHidden();
}
void pcRenderPage(uint8_t page, uint8_t* pixels) {
    machine->renderPage(page, pixels);
}
bool pcMonochromeColours(uint8_t attr, uint8_t* fg, uint8_t* bg) {
    return machine->monochromeColours(attr, fg, bg);
}
uint64_t pcVideoChanges() {
    return machine->videoChanges();
}

bool pcPushKey(uint8_t character) {
    return machine->pushKey(character);
}
bool pcPushExtendedKey(uint8_t scanCode) {
    return machine->pushExtendedKey(scanCode);
}
size_t pcKeysQueued() {
    return machine->keysQueued();
}

void pcCheckSignal() {
    machine->checkSignal();
}
int pcPendingSignal() {
    return machine->pendingSignal();
}
void pcAddExitMessage(const std::string& line) {
    machine->addExitMessage(line.c_str());
}
void pcSetEmergencyRestore(int fd, const char* bytes, size_t length, const termios* mode) {
    machine->setEmergencyRestore(fd, bytes, length, mode);
}
void pcExit(int status) {
    machine->exit(status);
    // The binary's exit does not come back; should a table's ever do, the run still ends.
    std::abort();
}
