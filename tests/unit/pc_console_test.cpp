// The DOS console: formatted output on the displayed page at its cursor with line ends as CR LF,
// the copy of every byte for the host side, and the error report.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "support/fixture.h"

namespace {

// The console's copy callback is a plain function that can capture nothing, so the bytes are
// gathered here and emptied before each test.
std::string copied;
void copy(const char* bytes, size_t length) {
    copied.append(bytes, length);
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pcReset();
        copied.clear();
    }
    static std::string row(int r, uint8_t page = 0) { return rowText(page, r); }
};

TEST_F(ConsoleTest, OutputLandsAtTheCursorOfTheDisplayedPage) {
    biosSelectPage(1);
    biosSetCursorPosition(1, 4, 10);
    // The count is that of the formatted text, with the line end as one: 8 + 1 + 5 = 14, although
    // the screen gets CR LF.
    EXPECT_EQ(dosPrintf("%s %d\n%05.1f", "value", 42, 3.14159), 14);
    EXPECT_EQ(row(4, 1), "          value 42");
    EXPECT_EQ(row(5, 1), "003.1");
    int r, column;
    pcCursorPosition(1, &r, &column);
    // Row and column are checked as one number: row 5, column 5 gives 505.
    EXPECT_EQ(r * 100 + column, 505);
    EXPECT_EQ(row(4, 0), "");
}

TEST_F(ConsoleTest, LongTextIsWrittenWholeAndCopied) {
    pcSetConsoleCopy(copy);
    std::string text(300, 'L');
    text += "!\n";
    EXPECT_EQ(dosPrintf("%s", text.c_str()), 302);
    EXPECT_EQ(copied, text);
    // From the top left corner 300 letters fill three rows of 80 and leave 60 for row 3.
    EXPECT_EQ(row(3), std::string(60, 'L') + "!");
    pcSetConsoleCopy(nullptr);
    dosPrintf("more");
    // With the callback removed, further output no longer reaches the copy.
    EXPECT_EQ(copied, text);
}

TEST_F(ConsoleTest, PerrorReportsTheErrorItWasCalledWith) {
    pcSetConsoleCopy(copy);
    errno = ENOENT;
    dosPerror("kalvo.sys");
    // The caller's errno must survive the report, whatever the output did in between.
    EXPECT_EQ(errno, ENOENT);
    errno = EACCES;
    // An empty prefix drops the colon and blank too, leaving the bare error text.
    dosPerror("");
    EXPECT_EQ(copied, std::string("kalvo.sys: ") + std::strerror(ENOENT) + "\n" +
                          std::strerror(EACCES) + "\n");
    EXPECT_EQ(row(0), std::string("kalvo.sys: ") + std::strerror(ENOENT));
}

} // namespace
