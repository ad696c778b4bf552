// The machine for the text-phase tests: a typist who hands the program one key each time it waits
// on an empty queue (so the screens' flushes of type-ahead lose nothing) and notes what the screen
// showed at that moment, and a fresh temporary directory as the current directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "shell/mainmenu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "support/typist.h"
#include "textscreen/attributes.h"
#include "textscreen/screen.h"

namespace shell_test {

constexpr int16_t ESC = 27;
constexpr int16_t ENTER = 13;
constexpr int16_t BKSP = 8;
constexpr int16_t UP = 256 + SCAN_UP;
constexpr int16_t DOWN = 256 + SCAN_DOWN;

using typing::onWait;
using typing::press;
using typing::script;
using typing::type;
using typing::typist;

// Row of a page as text, blanks at the end removed.
inline std::string rowText(int row, int page = 0) {
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += static_cast<char>(pcCellChar(static_cast<uint8_t>(page), row, column));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
inline std::string cellsText(int row, int column, int count, int page = 0) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>(pcCellChar(static_cast<uint8_t>(page), row, column + i));
    return text;
}
inline std::string screenText(int page = 0) {
    std::string text;
    for (int row = 0; row < 25; ++row) text += rowText(row, page) + "\n";
    return text;
}

// Console lines go to standard error too, so that death tests can match the program's messages.
inline void copyConsole(const char* bytes, size_t length) {
    std::fwrite(bytes, 1, length, stderr);
}

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { start(PcStartState{}); }
    void TearDown() override {
        typing::resetTypist();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }

    // Resets the machine in the given start state with the text phase's start values.
    void start(const PcStartState& state) {
        pcReset(state);
        pcSetFrontend(&typist);
        pcSetConsoleCopy(copyConsole);
        screenStartValues();
        setupStartValues();
        mainMenuStartValues();
        typing::resetTypist();
        if (dir.empty()) {
            home = std::filesystem::current_path();
            char name[] = "/tmp/kalvo-shell-XXXXXX";
            dir = mkdtemp(name);
            std::filesystem::current_path(dir);
        }
    }

    std::filesystem::path home;
    std::filesystem::path dir;
};

} // namespace shell_test
