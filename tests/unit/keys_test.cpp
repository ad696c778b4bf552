// The one table of named keys and each front-end's lookup in it: every host key the window, the
// terminal and the browser page turn into a PC key types the bytes listed here, and no other host
// key types a named key at all.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The key codes' names only, none of curses' function macros.
#define NCURSES_NOMACROS
#include <curses.h>

#include "frontends/common/keys.h"
#include "frontends/sdl/window.h"
#include "frontends/terminal/terminal.h"
#include "pc/keyboard.h"
#include "support/fixture.h"

namespace {

using Bytes = std::vector<int>;

const Bytes ENTER = {13}, ESC = {27}, TAB = {9}, BKSP = {8};
Bytes extended(int scanCode) {
    return {0, scanCode};
}
Bytes functionKey(int number) {
    return extended(0x3B + number - 1);
}

class KeysTest : public ProgramTest {
  protected:
    // The bytes a program reads after the front-end typed the key (none for no key).
    static Bytes typed(const PcNamedKey* key) {
        Bytes bytes;
        if (key == nullptr) return bytes;
        EXPECT_TRUE(pcTypeNamedKey(*key)) << key->scriptName;
        while (dosKeyReady()) bytes.push_back(dosReadKey());
        return bytes;
    }
};

TEST_F(KeysTest, EachNameOfAColumnIsOneKey) {
    // A name twice in a column would leave the second key unreachable there.
    const std::pair<const char * PcNamedKey::*, const char*> columns[] = {
        {&PcNamedKey::scriptName, "script"},       {&PcNamedKey::windowName, "window"},
        {&PcNamedKey::windowKeypadName, "keypad"}, {&PcNamedKey::terminalName, "terminal"},
        {&PcNamedKey::browserName, "browser"},
    };
    for (const auto& [column, what] : columns) {
        std::set<std::string> seen;
        for (const PcNamedKey& key : PC_NAMED_KEYS) {
            if (key.*column == nullptr) continue;
            EXPECT_TRUE(seen.insert(key.*column).second) << what << " name " << key.*column;
        }
    }
    std::set<int> scanCodes;
    for (const PcNamedKey& key : PC_NAMED_KEYS) {
        EXPECT_TRUE(scanCodes.insert(key.scanCode).second) << key.scriptName;
        EXPECT_NE(key.scriptName, nullptr);
    }
}

TEST_F(KeysTest, TheWindowsKeysTypeThePcKeys) {
    // Every key of SDL the window gives to the PC, and what the program reads for it.
    const std::map<SDL_Keycode, Bytes> always = {
        {SDLK_RETURN, ENTER},
        {SDLK_KP_ENTER, ENTER},
        {SDLK_ESCAPE, ESC},
        {SDLK_TAB, TAB},
        {SDLK_BACKSPACE, BKSP},
        {SDLK_UP, extended(SCAN_UP)},
        {SDLK_DOWN, extended(SCAN_DOWN)},
        {SDLK_LEFT, extended(SCAN_LEFT)},
        {SDLK_RIGHT, extended(SCAN_RIGHT)},
        {SDLK_HOME, extended(SCAN_HOME)},
        {SDLK_END, extended(SCAN_END)},
        {SDLK_PAGEUP, extended(SCAN_PAGE_UP)},
        {SDLK_PAGEDOWN, extended(SCAN_PAGE_DOWN)},
        {SDLK_INSERT, extended(SCAN_INSERT)},
        {SDLK_DELETE, extended(SCAN_DELETE)},
        {SDLK_F1, functionKey(1)},
        {SDLK_F2, functionKey(2)},
        {SDLK_F3, functionKey(3)},
        {SDLK_F4, functionKey(4)},
        {SDLK_F5, functionKey(5)},
        {SDLK_F6, functionKey(6)},
        {SDLK_F7, functionKey(7)},
        {SDLK_F8, functionKey(8)},
        {SDLK_F9, functionKey(9)},
        {SDLK_F10, functionKey(10)},
    };
    // The keypad moves without Num Lock; with it, its digits and point come as text.
    const std::map<SDL_Keycode, Bytes> withoutNumLock = {
        {SDLK_KP_8, extended(SCAN_UP)},      {SDLK_KP_2, extended(SCAN_DOWN)},
        {SDLK_KP_4, extended(SCAN_LEFT)},    {SDLK_KP_6, extended(SCAN_RIGHT)},
        {SDLK_KP_7, extended(SCAN_HOME)},    {SDLK_KP_1, extended(SCAN_END)},
        {SDLK_KP_9, extended(SCAN_PAGE_UP)}, {SDLK_KP_3, extended(SCAN_PAGE_DOWN)},
        {SDLK_KP_0, extended(SCAN_INSERT)},  {SDLK_KP_PERIOD, extended(SCAN_DELETE)},
    };
    // Every keycode SDL can give: the characters and the keys made from a scancode.
    std::vector<SDL_Keycode> keycodes;
    for (SDL_Keycode character = 0; character <= 0x10FFFF; character++)
        keycodes.push_back(character);
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++)
        keycodes.push_back(SDL_SCANCODE_TO_KEYCODE(static_cast<SDL_Scancode>(scancode)));
    for (bool numLock : {false, true}) {
        for (SDL_Keycode keycode : keycodes) {
            Bytes expected;
            if (auto found = always.find(keycode); found != always.end())
                expected = found->second;
            else if (auto pad = withoutNumLock.find(keycode);
                     !numLock && pad != withoutNumLock.end())
                expected = pad->second;
            const PcNamedKey* key = windowNamedKey(keycode, numLock);
            if (key == nullptr && expected.empty()) continue; // the common case, kept fast
            EXPECT_EQ(typed(key), expected) << SDL_GetKeyName(keycode) << " (0x" << std::hex
                                            << keycode << ")" << (numLock ? " with Num Lock" : "");
        }
    }
}

TEST_F(KeysTest, TheTerminalsKeysTypeThePcKeys) {
    const std::map<int, Bytes> keyCodes = {
        {KEY_ENTER, ENTER},
        {KEY_BACKSPACE, BKSP},
        {KEY_UP, extended(SCAN_UP)},
        {KEY_DOWN, extended(SCAN_DOWN)},
        {KEY_LEFT, extended(SCAN_LEFT)},
        {KEY_RIGHT, extended(SCAN_RIGHT)},
        {KEY_HOME, extended(SCAN_HOME)},
        {KEY_END, extended(SCAN_END)},
        {KEY_PPAGE, extended(SCAN_PAGE_UP)},
        {KEY_NPAGE, extended(SCAN_PAGE_DOWN)},
        {KEY_IC, extended(SCAN_INSERT)},
        {KEY_DC, extended(SCAN_DELETE)},
        {KEY_F(1), functionKey(1)},
        {KEY_F(2), functionKey(2)},
        {KEY_F(3), functionKey(3)},
        {KEY_F(4), functionKey(4)},
        {KEY_F(5), functionKey(5)},
        {KEY_F(6), functionKey(6)},
        {KEY_F(7), functionKey(7)},
        {KEY_F(8), functionKey(8)},
        {KEY_F(9), functionKey(9)},
        {KEY_F(10), functionKey(10)},
    };
    for (int code = 0; code <= 2 * KEY_MAX; code++) {
        auto found = keyCodes.find(code);
        Bytes expected = found != keyCodes.end() ? found->second : Bytes{};
        EXPECT_EQ(typed(terminalNamedKey(true, static_cast<uint32_t>(code))), expected)
            << "key code " << code << " " << (keyname(code) ? keyname(code) : "");
    }
    // Characters: a line end is Enter whichever the terminal sends, DEL and ^H are Backspace.
    const std::map<uint32_t, Bytes> characters = {
        {'\r', ENTER}, {'\n', ENTER}, {0x7F, BKSP}, {'\b', BKSP}, {0x1B, ESC}, {'\t', TAB},
    };
    for (uint32_t character = 0; character <= 0x10FFFF; character++) {
        auto found = characters.find(character);
        const PcNamedKey* key = terminalNamedKey(false, character);
        if (key == nullptr && found == characters.end()) continue;
        EXPECT_EQ(typed(key), found != characters.end() ? found->second : Bytes{})
            << "character " << character;
    }
}

TEST_F(KeysTest, TheBrowserPagesTableIsWrittenFromTheKeyTable) {
    // The page's KeyboardEvent.key names and the number the page hands the program for each: the
    // byte, or 0x100 + the scan code of an extended key.
    std::map<std::string, int> expected = {
        {"Enter", 13},      {"Escape", 27},       {"Backspace", 8},     {"Tab", 9},
        {"ArrowUp", 0x148}, {"ArrowDown", 0x150}, {"ArrowLeft", 0x14B}, {"ArrowRight", 0x14D},
        {"Home", 0x147},    {"End", 0x14F},       {"PageUp", 0x149},    {"PageDown", 0x151},
        {"Insert", 0x152},  {"Delete", 0x153},
    };
    for (int n = 1; n <= 10; n++) expected["F" + std::to_string(n)] = 0x13B + n - 1;

    char folder[] = "/tmp/kalvo-page-keys-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string output = std::string(folder) + "/page_keys.js";
    std::string command = std::string(KALVO_PAGE_KEYS_TOOL) + " " + output;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(output.c_str());
    rmdir(folder);

    std::string script = text.str();
    EXPECT_EQ(script.rfind("// Generated by tools/page_keys; do not edit.\n", 0), 0u) << script;
    std::smatch map;
    ASSERT_TRUE(std::regex_search(
        script, map,
        std::regex(R"(const PC_NAMED_KEYS = new Map\(\[\n((?:  \[.*\],\n)*)\]\);\n$)")))
        << script;
    std::map<std::string, int> written;
    std::string entries = map[1];
    std::regex entry(R"~(  \["([A-Za-z0-9]+)", (0x[0-9a-f]+)\],\n)~");
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry);
         it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        EXPECT_TRUE(written.emplace(name, std::stoi((*it)[2], nullptr, 16)).second) << name;
    }
    EXPECT_EQ(written, expected);
}

} // namespace
