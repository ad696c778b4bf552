// A fresh program on a fresh machine for every in-process test, and the test's eyes on the
// machine's screen: the text of a row or of a whole page, and the picture of a page.
//
//   class MenuTest : public ProgramTest {};
//   TEST_F(MenuTest, ...) { type("\r"); ...; EXPECT_EQ(rowText(0, 9), "    Make Choice:"); }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

// The characters of a row of a video page, the blanks at its end removed. An empty cell of a
// graphics page reads as a blank.
std::string rowText(int page, int row);
// count characters of a row from column, as they stand (an empty cell as a blank).
std::string cellsText(int page, int row, int column, int count);
// The 25 rows of a page as rowText gives them, each followed by a line end.
std::string screenText(int page = 0);
// The picture of a page: the colour number of each of its 640 x 350 pixels, row by row.
std::vector<uint8_t> pagePixels(int page);

// Every test starts on the machine in its usual start state (mode 3, page 0 shown) with every
// module of the program at its start values, the typist as the front-end with nothing to type
// (a wait for a key then ends the run as a key script that ran out does), and no onWait.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { start(PcStartState{}); }
    void TearDown() override;
    // Starts again, on a machine in the given start state.
    void start(const PcStartState& state);
};
