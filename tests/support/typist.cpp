// The typist front-end of the in-process tests.
#include "support/typist.h"

#include "pc/keyboard.h"

namespace typing {

namespace {

void typistWait() {
    if (onWait) onWait();
    // Tested after onWait, so keys that onWait adds still keep the run going; front() below needs
    // a non-empty script.
    if (script.empty()) pcExit(PC_EXIT_SCRIPT_DONE);
    int16_t key = script.front();
    script.pop_front();
    // 256 + 59 goes in as scan code 59, 13 as character 13.
    if (key >= 256)
        pcPushExtendedKey(static_cast<uint8_t>(key - 256));
    else
        pcPushKey(static_cast<uint8_t>(key));
}

PcOpenResult typistOpen(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
void typistNothing() {}

} // namespace

const PcFrontend typist = {
    .name = "typist", .open = typistOpen, .waitInput = typistWait, .close = typistNothing};

void type(const std::string& keys) {
    // The cast stores '\xe1' as 225, not as -31 where char is signed.
    for (char c : keys) script.push_back(static_cast<uint8_t>(c));
}

void press(int16_t key) {
    script.push_back(key);
}

void resetTypist() {
    script.clear();
    onWait = nullptr;
}

} // namespace typing
