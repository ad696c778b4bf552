// The rotate command: the two-digit angle field and its rules, the prompts with the field at
// column 64, the menu, and the cancelled rotations that must leave view and pages as they were.
#include "chartscreen_fixture.h"

using namespace chartscreen_test;

namespace {

const char* const MENU = "Rotate:  1=Horizontally  2=Vertically  3=Both Ways  4=Cancel";
const char* const CURRENT_H = "Current horizontal-view-angle = 30.  Enter new angle (0 to 90): __.";
const char* const CURRENT_V = "Current vertical-view-angle = 18.    Enter new angle (0 to 90): __.";

using RotateTest = ChartScreenTest;

struct Entry {
    const char* keys;
    int16_t value;
};

TEST_F(RotateTest, AngleFieldRules) {
    const Entry entries[] = {
        {"45x", 45}, // a full field is closed by any key
        {"459", 45}, // ... a digit included, which is not used
        {"4\r", 4},
        {"95\r12\r", 12}, // above 90: the prompt again
        {"91\r90\r", 90},
        {"\r7\r", 7},    // Enter alone: the prompt again
        {"7\b\r6\r", 6}, // emptied by Backspace: the prompt again
        {"7\b3\r", 3},
        {"45\b1\r", 41}, // Backspace takes back the second digit
        {"\bq8\r", 8},   // Backspace on an empty field and other keys are ignored
        {"07\r", 7},
        {"00\r", 0},
        {"\x1b", ANGLE_CANCELLED},
        {"4\x1b", ANGLE_CANCELLED},
        {"45\x1b", ANGLE_CANCELLED},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(std::string("keys ") + entry.keys);
        script.clear();
        type(entry.keys);
        EXPECT_EQ(enterAngle(false), entry.value);
        EXPECT_TRUE(script.empty()) << "keys left over";
    }
}

TEST_F(RotateTest, PromptsPutTheFieldAtColumn64) {
    type("\x1b\x1b");
    enterAngle(false);
    enterAngle(true);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].row24, CURRENT_H);
    EXPECT_EQ(looks[1].row24, CURRENT_V);
    EXPECT_EQ(looks[0].row24.find("__"), 64u);
    EXPECT_EQ(looks[1].row24.find("__"), 64u);
}

TEST_F(RotateTest, OneDigitAngleKeepsABlankSoTheFieldStaysAtColumn64) {
    setHorizontalAngle(5);
    type("7\b\x1b");

    EXPECT_EQ(enterAngle(false), ANGLE_CANCELLED);

    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(looks[0].row24,
              "Current horizontal-view-angle = 5 .  Enter new angle (0 to 90): __.");
    EXPECT_EQ(looks[1].row24.substr(62, 4), ": 7_");
    EXPECT_EQ(looks[2].row24.substr(62, 4), ": __");
    EXPECT_STREQ(viewSettings.horizontalText, "5 ");
}

TEST_F(RotateTest, DigitsAreTypedInColour4) {
    type("4\x1b");
    enterAngle(true);
    EXPECT_EQ(pcCellChar(0, 24, 64), '4');
    EXPECT_EQ(pcCellAttr(0, 24, 64), 4);
}

TEST_F(RotateTest, MenuReadsAnotherKeyUntilAChoice) {
    type("x9\r4");
    EXPECT_EQ(rotateChart(), -1);
    ASSERT_EQ(looks.size(), 4u);
    for (const Look& look : looks) EXPECT_EQ(look.row24, MENU);
    EXPECT_EQ(rowText(0, COMMAND_ROW), "");
}

// Cancelled at the menu or in either angle field, both ways included: view, pages and flags stay.
TEST_F(RotateTest, CancelledRotationChangesNothing) {
    const char* const cancellations[] = {"\x1b",   "4",     "1\x1b",     "2\x1b",
                                         "14\x1b", "3\x1b", "360\r\x1b", "390\r7\x1b"};
    for (const char* keys : cancellations) {
        SCOPED_TRACE(std::string("keys ") + keys);
        ViewSettings before = viewSettings;
        PagePixels page0 = pagePixels(0), page1 = pagePixels(1);
        script.clear();
        type(keys);

        EXPECT_EQ(rotateChart(), -1);

        EXPECT_TRUE(script.empty());
        EXPECT_EQ(viewSettings.horizontalSin, before.horizontalSin);
        EXPECT_EQ(viewSettings.horizontalCos, before.horizontalCos);
        EXPECT_EQ(viewSettings.verticalSin, before.verticalSin);
        EXPECT_EQ(viewSettings.verticalCos, before.verticalCos);
        EXPECT_STREQ(viewSettings.horizontalText, before.horizontalText);
        EXPECT_STREQ(viewSettings.previousHorizontalText, before.previousHorizontalText);
        EXPECT_STREQ(viewSettings.verticalText, before.verticalText);
        EXPECT_STREQ(viewSettings.previousVerticalText, before.previousVerticalText);
        EXPECT_EQ(viewSettings.perspectiveNumber, before.perspectiveNumber);
        EXPECT_EQ(viewSettings.previousPerspectiveNumber, before.previousPerspectiveNumber);
        EXPECT_EQ(viewSettings.perspectiveOffset, before.perspectiveOffset);
        // savedHorizontalText is left holding the restored angle's text by the undo; it is read
        // only by an undo, right after the angle change that rewrites it.
        EXPECT_EQ(rotateBothWays, 0);
        EXPECT_EQ(pagePixels(0), page0);
        EXPECT_EQ(pagePixels(1), page1);
        EXPECT_EQ(pcDisplayedPage(), 0);
        EXPECT_EQ(currentPage, 0);
        EXPECT_EQ(currentOnPageOne + previousOnPageOne, 0);
    }
}

TEST_F(RotateTest, BothWaysSetsBothAnglesAndALaterHorizontalAsksOnlyOnce) {
    type("360\r40\r");
    ASSERT_EQ(rotateChart(), 1);

    EXPECT_STREQ(viewSettings.horizontalText, "60");
    EXPECT_STREQ(viewSettings.verticalText, "40");
    EXPECT_NEAR(viewSettings.horizontalSin, -0.8660254, 1e-6);
    EXPECT_NEAR(viewSettings.verticalSin, 0.6427876, 1e-6);
    EXPECT_EQ(rotateBothWays, 0);
    EXPECT_EQ(pcDisplayedPage(), 1);
    EXPECT_EQ(rowText(0, COMMAND_ROW),
              "Previous: h-angle=30; v-angle=18; pers#=0.  TAB=Returns you to Current Drawing.");

    looks.clear();
    type("145\r");
    ASSERT_EQ(rotateChart(), 1);

    EXPECT_TRUE(script.empty());
    ASSERT_EQ(looks.size(), 4u);
    EXPECT_EQ(looks[1].row24.substr(0, 32), "Current horizontal-view-angle = ");
    EXPECT_EQ(pcDisplayedPage(), 0);
    EXPECT_EQ(rowText(1, COMMAND_ROW),
              "Old Version: ha=60. va=40. pers#=0.   TAB=Returns you to Current Drawing.");
}

} // namespace
