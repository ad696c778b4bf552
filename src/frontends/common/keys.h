// The PC's named keys in one table: what DOS gives for each, its name in a key script, and the
// names each front-end's host gives the keys that type it. The key scripts, the window, the
// terminal and the browser page (whose table the build writes from this one) all take theirs
// from here, so a key types the same bytes whichever way it comes in.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/keyboard.h"

// One key of the PC keyboard that has a name. A key DOS gives as a character (Enter, Escape)
// has that character; an extended key (an arrow, a function key) has character 0, and DOS gives
// a 0 byte and then its scan code. A null name: the host has no key of that kind for it.
struct PcNamedKey {
    const char* scriptName;          // <Name> in a key script, matched as written
    uint8_t character;               // the byte DOS gives, 0 for an extended key
    uint8_t scanCode;                // the key's scan code on the PC keyboard
    const char* windowName;          // SDL's name of the window's key (SDL_GetKeyName)
    const char* windowKeypadName;    // SDL's name of the keypad key that is this key too
    bool windowKeypadWithoutNumLock; // true: the keypad key is this key only with Num Lock off,
                                     // with it on the key types its digit or point
    const char* terminalName;        // the curses name (keyname) of the terminal's key code
    const char* terminalCharacters;  // characters a terminal sends for the key as plain input
    const char* browserName;         // the page's KeyboardEvent.key
};

// clang-format off
inline constexpr PcNamedKey PC_NAMED_KEYS[] = {
    // script  char scan            window       keypad          NumLock  terminal         text      browser
    {"Enter",  13,  0x1C,           "Return",    "Keypad Enter", false,   "KEY_ENTER",     "\r\n",   "Enter"},
    {"Esc",    27,  0x01,           "Escape",    nullptr,        false,   nullptr,         "\x1b",   "Escape"},
    {"Tab",    9,   0x0F,           "Tab",       nullptr,        false,   nullptr,         "\t",     "Tab"},
    {"Bksp",   8,   0x0E,           "Backspace", nullptr,        false,   "KEY_BACKSPACE", "\b\x7f", "Backspace"},
    {"Up",     0,   SCAN_UP,        "Up",        "Keypad 8",     true,    "KEY_UP",        nullptr,  "ArrowUp"},
    {"Down",   0,   SCAN_DOWN,      "Down",      "Keypad 2",     true,    "KEY_DOWN",      nullptr,  "ArrowDown"},
    {"Left",   0,   SCAN_LEFT,      "Left",      "Keypad 4",     true,    "KEY_LEFT",      nullptr,  "ArrowLeft"},
    {"Right",  0,   SCAN_RIGHT,     "Right",     "Keypad 6",     true,    "KEY_RIGHT",     nullptr,  "ArrowRight"},
    {"Home",   0,   SCAN_HOME,      "Home",      "Keypad 7",     true,    "KEY_HOME",      nullptr,  "Home"},
    {"End",    0,   SCAN_END,       "End",       "Keypad 1",     true,    "KEY_END",       nullptr,  "End"},
    {"PgUp",   0,   SCAN_PAGE_UP,   "PageUp",    "Keypad 9",     true,    "KEY_PPAGE",     nullptr,  "PageUp"},
    {"PgDn",   0,   SCAN_PAGE_DOWN, "PageDown",  "Keypad 3",     true,    "KEY_NPAGE",     nullptr,  "PageDown"},
    {"Ins",    0,   SCAN_INSERT,    "Insert",    "Keypad 0",     true,    "KEY_IC",        nullptr,  "Insert"},
    {"Del",    0,   SCAN_DELETE,    "Delete",    "Keypad .",     true,    "KEY_DC",        nullptr,  "Delete"},
    // F1..F10 have the scan codes 0x3B..0x44 in a row.
    {"F1",     0,   SCAN_F1 + 0,    "F1",        nullptr,        false,   "KEY_F(1)",      nullptr,  "F1"},
    {"F2",     0,   SCAN_F1 + 1,    "F2",        nullptr,        false,   "KEY_F(2)",      nullptr,  "F2"},
    {"F3",     0,   SCAN_F1 + 2,    "F3",        nullptr,        false,   "KEY_F(3)",      nullptr,  "F3"},
    {"F4",     0,   SCAN_F1 + 3,    "F4",        nullptr,        false,   "KEY_F(4)",      nullptr,  "F4"},
    {"F5",     0,   SCAN_F1 + 4,    "F5",        nullptr,        false,   "KEY_F(5)",      nullptr,  "F5"},
    {"F6",     0,   SCAN_F1 + 5,    "F6",        nullptr,        false,   "KEY_F(6)",      nullptr,  "F6"},
    {"F7",     0,   SCAN_F1 + 6,    "F7",        nullptr,        false,   "KEY_F(7)",      nullptr,  "F7"},
    {"F8",     0,   SCAN_F1 + 7,    "F8",        nullptr,        false,   "KEY_F(8)",      nullptr,  "F8"},
    {"F9",     0,   SCAN_F1 + 8,    "F9",        nullptr,        false,   "KEY_F(9)",      nullptr,  "F9"},
    {"F10",    0,   SCAN_F1 + 9,    "F10",       nullptr,        false,   "KEY_F(10)",     nullptr,  "F10"},
};
// clang-format on

// The named key whose name in `column` is `name` exactly, or null (also for an empty name).
inline const PcNamedKey* pcNamedKeyWhere(const char* PcNamedKey::*column, std::string_view name) {
    for (const PcNamedKey& key : PC_NAMED_KEYS)
        if (key.*column != nullptr && name == key.*column) return &key;
    return nullptr;
}

// Puts the key into the PC's keyboard queue as DOS gives it. Returns false when the queue is
// full and the key is dropped.
inline bool pcTypeNamedKey(const PcNamedKey& key) {
    return key.character != 0 ? pcPushKey(key.character) : pcPushExtendedKey(key.scanCode);
}
