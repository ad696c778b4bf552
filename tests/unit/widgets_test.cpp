// The highlight-bar menu and the one-line input field, driven key by key as a person types after
// looking at the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "textscreen/widgets.h"
#include "unit/shell_fixture.h"

namespace {

using namespace shell_test;

// Every label is padded to 26 characters, the width highlightedItem() reads back, so a bar that
// stops short of the last column fails. Two items share the letter C, which the letter test needs.
const char* const MAIN_ITEMS[] = {
    " Retrieve a File          ",
    " Change Hardware Set-Up   ",
    " Change Software Defaults ",
    " Print Registration Form  ",
};
// Has to agree with highlightedItem(), which looks for the four items on rows 11 to 14 from column
// 28.
const MenuLayout MAIN_LAYOUT = {11, 28, 4, 0};

class MenuSelectTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        normalAttr = 0x07;
        highlightAttr = 0x47;
        // Runs at each wait for a key, so highlighted gets one entry per key, taken before that
        // key acts.
        onWait = [this] { highlighted.push_back(highlightedItem()); };
    }
    // The item drawn in the highlight, checking that every other one is drawn in normal.
    int highlightedItem() {
        // Stays -1 when no item is highlighted; a second highlighted item fails the check below.
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            uint8_t attr = pcCellAttr(0, 11 + i, 28);
            EXPECT_EQ(cellsText(0, 11 + i, 28, 26), MAIN_ITEMS[i]);
            for (int column = 28; column < 28 + 26; ++column)
                EXPECT_EQ(pcCellAttr(0, 11 + i, column), attr);
            if (attr == 0x47) {
                EXPECT_EQ(found, -1);
                found = i;
            } else {
                EXPECT_EQ(attr, 0x07);
            }
        }
        return found;
    }
    int16_t run() { return menuSelect(0, MAIN_ITEMS, &MAIN_LAYOUT, 0x07, 0x47); }
    // Grows across runs within one test, so compare it before calling run() a second time.
    std::vector<int> highlighted;
};

TEST_F(MenuSelectTest, LettersJumpToTheNextItemWithThatKeyLetter) {
    // Change Hardware Set-Up, Change Software Defaults, round to Change Hardware Set-Up; a letter
    // no item has, and keys the menu does not know, change nothing.
    type("cCcz5\t");
    press(256 + SCAN_F1);
    press(ENTER);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(highlighted, (std::vector<int>{0, 1, 2, 1, 1, 1, 1, 1}));
    type("p");
    press(ENTER);
    EXPECT_EQ(run(), 3);
}

TEST_F(MenuSelectTest, ArrowsGoRoundWithoutChoosing) {
    for (int16_t key : {UP, DOWN, DOWN, UP, UP, ENTER}) press(key);
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(highlighted, (std::vector<int>{0, 3, 0, 1, 0, 3}));
    // Four steps down lead back to the starting item: 0, 1, 2, 3, 0. The result 0 therefore also
    // shows that this run began at the first item and not at the 3 chosen before.
    for (int16_t key : {DOWN, DOWN, DOWN, DOWN, ENTER}) press(key);
    EXPECT_EQ(run(), 0);
}

TEST_F(MenuSelectTest, EscapeGivesMinusOneAndTheCursorBack) {
    press(DOWN);
    press(ESC);
    EXPECT_EQ(run(), -1);
    EXPECT_FALSE(pcCursorHidden());
}

TEST_F(MenuSelectTest, TypeAheadIsThrownAway) {
    // These two go straight into the keyboard queue before the menu opens, while press() adds to
    // the script. If they were kept, Down and then p would make the result 3.
    pcPushExtendedKey(SCAN_DOWN);
    pcPushKey('p');
    press(ENTER);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(highlighted, (std::vector<int>{0}));
}

class EditFieldTest : public ShellTest {
  protected:
    int16_t run(int16_t length, int16_t charClass, int16_t fill = '_') {
        // Clears what an earlier run left, so the string comparisons see only this run's
        // characters.
        std::memset(buffer, 0, sizeof buffer);
        return editField(buffer, 11, 44, length, fill, charClass, 0x70);
    }
    std::string field(int length) { return cellsText(0, 11, 44, length); }
    char buffer[16];
};

TEST_F(EditFieldTest, TheCharacterThatFillsTheFieldEndsIt) {
    onWait = [this] {
        // All eight keys are still in the script only at the first wait, when the field must be
        // empty with the cursor on its first cell.
        if (script.size() == 8) {
            EXPECT_EQ(field(8), "________");
            int row, column;
            pcCursorPosition(0, &row, &column);
            EXPECT_EQ(row, 11);
            EXPECT_EQ(column, 44);
        }
    };
    // No Enter follows: a ninth wait would end the test process.
    type("report.d");
    EXPECT_EQ(run(8, CLASS_PRINTABLE), FIELD_ENTERED);
    EXPECT_STREQ(buffer, "report.d");
    // Reads one cell past the field to show that neither text nor fill runs over.
    EXPECT_EQ(field(9), "report.d ");
    for (int column = 44; column < 52; ++column) EXPECT_EQ(pcCellAttr(0, 11, column), 0x70);
}

TEST_F(EditFieldTest, EnterOnAnEmptyFieldGivesEmpty) {
    type("\b\r");
    EXPECT_EQ(run(8, CLASS_PRINTABLE), FIELD_EMPTY);
    EXPECT_STREQ(buffer, "");
}

TEST_F(EditFieldTest, BackspaceTakesBackTheLastCharacter) {
    // The first backspace has nothing to remove. Then ab loses its b and gains c, leaving the
    // cursor at 44 + 2 = 46.
    type("\bab\bc\r");
    EXPECT_EQ(run(8, CLASS_PRINTABLE), FIELD_ENTERED);
    EXPECT_STREQ(buffer, "ac");
    EXPECT_EQ(field(4), "ac__");
    int row, column;
    pcCursorPosition(0, &row, &column);
    EXPECT_EQ(column, 46);
}

TEST_F(EditFieldTest, EscapeBlanksTheFieldAndLeavesTheBufferEmpty) {
    type("abc\x1b");
    EXPECT_EQ(run(8, CLASS_PRINTABLE), FIELD_ESCAPED);
    EXPECT_STREQ(buffer, "");
    // Escape leaves spaces, not the fill character, and the field's colour stays through its last
    // cell, column 51.
    EXPECT_EQ(field(8), "        ");
    EXPECT_EQ(pcCellAttr(0, 11, 51), 0x70);
}

TEST_F(EditFieldTest, TheClassDecidesWhichKeysAreTaken) {
    // Tab, an arrow, F1 and control characters are ignored in both classes; '.' only without dot.
    type("a.\t\x01 ");
    press(UP);
    press(256 + SCAN_F1);
    type("b\r");
    EXPECT_EQ(run(8, CLASS_PRINTABLE), FIELD_ENTERED);
    EXPECT_STREQ(buffer, "a. b");

    // The dot, Down and 0x7F are skipped, so d, a and ~ fill the three places and end the field
    // without Enter.
    type("d.a");
    press(DOWN);
    type("\x7f~");
    EXPECT_EQ(run(3, CLASS_NO_DOT, ' '), FIELD_ENTERED);
    EXPECT_STREQ(buffer, "da~");

    EXPECT_EQ(charAllowed(CLASS_NO_DOT, '.'), 0);
    EXPECT_EQ(charAllowed(CLASS_PRINTABLE, '.'), 1);
    // 0x1F and 0x7F lie just outside the printable range, space to ~.
    EXPECT_EQ(charAllowed(CLASS_PRINTABLE, 0x1F), 0);
    EXPECT_EQ(charAllowed(CLASS_PRINTABLE, 0x7F), 0);
    EXPECT_EQ(charAllowed(CLASS_NO_DOT, ' '), 1);
}

} // namespace
