// The text-phase tests: the shared fresh program with the typist (support/fixture.h), the program's
// console copied to standard error so that death tests can match its messages, and a fresh
// temporary directory as the current directory.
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
#include "support/fixture.h"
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

// Console lines go to standard error too, so that death tests can match the program's messages.
inline void copyConsole(const char* bytes, size_t length) {
    std::fwrite(bytes, 1, length, stderr);
}

class ShellTest : public ProgramTest {
  protected:
    void SetUp() override { start(PcStartState{}); }
    void TearDown() override {
        ProgramTest::TearDown();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }

    // A fresh program on the machine in the given start state, its console copied to standard
    // error.
    void start(const PcStartState& state) {
        ProgramTest::start(state);
        pcSetConsoleCopy(copyConsole);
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
