// The terminal front-end end to end: the real binary in a real terminal (tmux), keys sent with
// send-keys through the set-up, the menus and the file dialog to a chart, a rotation and a quit;
// the pane's text compared with the headless shots of the same keys, and the terminal's state
// compared before and after the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "e2e/e2e.h"
#include "frontends/common/frame.h"
#include "frontends/terminal/terminal.h"
#include "support/picture.h"
#include "support/run.h"

namespace {

std::string rightTrimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// The shot's lines, corners and arrows as the letters that stand for them in the VT100's
// line-drawing set.
std::string asLineDrawingLetters(const std::string& line) {
    static const std::pair<const char*, char> letters[] = {{"─", 'q'}, {"│", 'x'}, {"┌", 'l'},
                                                           {"┐", 'k'}, {"└", 'm'}, {"┘", 'j'},
                                                           {"↑", '-'}, {"↓", '.'}};
    std::string result = line;
    for (const auto& [character, letter] : letters)
        for (size_t at; (at = result.find(character)) != std::string::npos;)
            result.replace(at, std::strlen(character), 1, letter);
    return result;
}

// A cell of the pane as tmux keeps it: its character, its colours as tmux's capture names them
// (the named ones 0-15, the palette's from 256 on, direct colours from 1 << 24 on, -1 the
// terminal's own), its attributes as SGR numbers and whether the line-drawing set was on.
struct PaneCell {
    char32_t character = U' ';
    int foreground = -1;
    int background = -1;
    std::string attributes;
    bool lineDrawing = false;
    auto key() const {
        return std::tie(character, foreground, background, attributes, lineDrawing);
    }
    bool operator<(const PaneCell& other) const { return key() < other.key(); }
};

// Reads `capture-pane -e` output into lines of cells. The SGR state runs on from line to line,
// as tmux writes only the changes.
std::vector<std::vector<PaneCell>> paneCells(const std::string& captured) {
    std::vector<std::vector<PaneCell>> cells(1);
    PaneCell state;
    std::set<int> attributes;
    auto colourAt = [](const std::vector<int>& numbers, size_t& at) {
        if (at + 2 < numbers.size() && numbers[at + 1] == 5) return 256 + numbers[at += 2];
        if (at + 4 < numbers.size() && numbers[at + 1] == 2) {
            int rgb = numbers[at + 2] << 16 | numbers[at + 3] << 8 | numbers[at + 4];
            at += 4;
            return (1 << 24) + rgb;
        }
        return -1;
    };
    for (size_t at = 0; at < captured.size();) {
        unsigned char byte = static_cast<unsigned char>(captured[at]);
        if (byte == '\n') {
            cells.emplace_back();
            ++at;
        } else if (byte == 0x0E || byte == 0x0F) {
            state.lineDrawing = byte == 0x0E;
            ++at;
        } else if (byte == 0x1B && at + 1 < captured.size() && captured[at + 1] == '[') {
            size_t end = captured.find_first_of("ABCDEFGHJKSTfhlmnsu", at + 2);
            if (end == std::string::npos) break;
            if (captured[end] == 'm') {
                std::vector<int> numbers;
                std::string text = captured.substr(at + 2, end - at - 2);
                size_t from = 0;
                while (from <= text.size()) {
                    size_t semicolon = text.find_first_of(";:", from);
                    if (semicolon == std::string::npos) semicolon = text.size();
                    numbers.push_back(std::atoi(text.substr(from, semicolon - from).c_str()));
                    from = semicolon + 1;
                }
                for (size_t i = 0; i < numbers.size(); ++i) {
                    int n = numbers[i];
                    if (n == 0) {
                        state.foreground = state.background = -1;
                        attributes.clear();
                    } else if (n >= 30 && n <= 37) {
                        state.foreground = n - 30;
                    } else if (n >= 90 && n <= 97) {
                        state.foreground = n - 90 + 8;
                    } else if (n >= 40 && n <= 47) {
                        state.background = n - 40;
                    } else if (n >= 100 && n <= 107) {
                        state.background = n - 100 + 8;
                    } else if (n == 38) {
                        state.foreground = colourAt(numbers, i);
                    } else if (n == 48) {
                        state.background = colourAt(numbers, i);
                    } else if (n == 39) {
                        state.foreground = -1;
                    } else if (n == 49) {
                        state.background = -1;
                    } else if (n == 22) {
                        attributes.erase(1);
                        attributes.erase(2);
                    } else if (n > 20 && n < 30) {
                        attributes.erase(n - 20);
                    } else {
                        attributes.insert(n);
                    }
                }
                state.attributes.clear();
                for (int attribute : attributes)
                    state.attributes += std::to_string(attribute) + ";";
            }
            at = end + 1;
        } else {
            int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            char32_t character = length == 1 ? byte : byte & (0x7F >> length);
            for (int i = 1; i < length && at + i < captured.size(); ++i)
                character = character << 6 | (static_cast<unsigned char>(captured[at + i]) & 0x3F);
            state.character = character;
            cells.back().push_back(state);
            at += length;
        }
    }
    return cells;
}

class TerminalEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(haveProgram("tmux")) << "tmux is missing: run scripts/install-deps.sh";
        socket = "kalvo-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override { tmux("kill-server"); }

    std::string tmux(const std::string& arguments) {
        return runCommand("tmux -L " + socket + " " + arguments + " 2>/dev/null");
    }

    // Runs the program in a pane (120x40 unless the test sets another size) inside a shell that
    // keeps the terminal's settings before and after it, and its exit status. launch: what comes
    // before the program's switches (an environment for env) and the switches.
    void start(const std::string& environment = "", const std::string& switches = "--terminal") {
        waits = KeyWaits(dir.path());
        std::string command = "cd " + dir.path() + " && stty -g > stty.before; env " + environment +
                              " " + waits.environment().first + "=" + waits.environment().second +
                              " " + KALVO_TEST_BINARY + " " + switches +
                              " 2> kalvo.err; echo \\$? > status; stty -g > stty.after;"
                              " sleep 600";
        tmux("new-session -d -s kalvo -x " + std::to_string(paneColumns) + " -y " +
             std::to_string(paneLines) + " \"" + command + "\"");
    }

    // A key (tmux's name for it), sent once the program waits for it.
    void keys(const std::string& keys) {
        waits.ready();
        tmux("send-keys -t kalvo " + keys);
        waits.given();
    }
    // Typed text, each character once the program waits for it.
    void text(const std::string& text) {
        for (char character : text) {
            waits.ready();
            tmux("send-keys -t kalvo -l '" + std::string(1, character) + "'");
            waits.given();
        }
    }
    // A key for a program that looks for keys while it works (the printer's prompt) or is past
    // reading them: sent at once, and it ends no wait.
    void keysWhileBusy(const std::string& keys) { tmux("send-keys -t kalvo " + keys); }

    std::vector<std::string> pane() { return lines(tmux("capture-pane -p -t kalvo")); }

    // The 80-column text area, centred in the pane (25 lines, or the pane's 24), as trimmed lines.
    std::vector<std::string> textArea() {
        std::vector<std::string> shown = pane();
        std::vector<std::string> area;
        int rows = std::min(25, paneLines);
        int top = (paneLines - rows) / 2, left = (paneColumns - 80) / 2;
        for (int row = 0; row < rows; ++row) {
            std::string line = top + row < static_cast<int>(shown.size()) ? shown[top + row] : "";
            area.push_back(
                rightTrimmed(textColumns(line + std::string(paneColumns, ' '), left, 80)));
        }
        return area;
    }

    // The pane shows the shot's text; in a pane of 24 lines the shot's last row, which must
    // then be blank, is the one left out. lineDrawing: the pane holds the lines and arrows as the
    // letters of the terminal's line-drawing set, as tmux keeps them.
    void expectScreen(const std::string& shot, bool lineDrawing = false) {
        std::vector<std::string> expected = readShotText(reference.file(shot + ".txt"));
        for (std::string& line : expected) {
            line = rightTrimmed(line);
            if (lineDrawing) line = asLineDrawingLetters(line);
        }
        if (paneLines < 25) {
            ASSERT_EQ(expected.back(), "") << shot;
            expected.pop_back();
        }
        std::vector<std::string> shown;
        if (pollUntil(10000, [&] { return (shown = textArea()) == expected; })) return;
        std::string both;
        for (size_t row = 0; row < expected.size() && row < shown.size(); ++row)
            if (shown[row] != expected[row])
                both += "row " + std::to_string(row) + "\n  pane: " + shown[row] +
                        "\n  shot: " + expected[row] + "\n";
        ADD_FAILURE() << shot << " differs:\n" << both;
    }

    // The chart screen's command line: the last line of the pane that holds text under the
    // picture, compared with row 24 of the shot.
    void expectCommandLine(const std::string& shot) {
        std::string expected = rightTrimmed(readShotText(reference.file(shot + ".txt"))[24]);
        size_t start = expected.find_first_not_of(' ');
        expected = start == std::string::npos ? "" : expected.substr(start);
        if (!paneShows(expected)) ADD_FAILURE() << "the pane shows no line '" << expected << "'";
    }

    // Whether a line of the pane shows `wanted` within 10 s.
    bool paneShows(const std::string& wanted) {
        return pollUntil(10000, [&] {
            for (const std::string& line : pane())
                if (line.find(wanted) != std::string::npos) return true;
            return false;
        });
    }

    std::string waitForStatus() {
        std::string status;
        pollUntil(10000, [&] {
            status = runCommand("cat " + dir.file("status") + " 2>/dev/null");
            return !status.empty();
        });
        return status.substr(0, status.find('\n'));
    }

    // The terminal's settings the shell notes just after the status.
    std::string waitForSttyAfter() {
        std::string after;
        pollUntil(5000, [&] {
            after = runCommand("cat " + dir.file("stty.after") + " 2>/dev/null");
            return !after.empty();
        });
        return after;
    }

    TempDir dir;
    TempDir reference;
    KeyWaits waits{dir.path()};
    std::string socket;
    int paneColumns = 120;
    int paneLines = 40;
};

TEST_F(TerminalEndToEnd, SetUpMenusChartRotationAndQuit) {
    copyExample(dir, "SALES.DAT");
    copyExample(reference, "SALES.DAT");
    RunResult headless = runKalvo(
        reference, {"--headless", "--keys",
                    "<shot video><Enter><shot printer><Enter><shot menu><Enter><shot retrieve>"
                    "<Enter><shot dialog>sales<Enter>dat<shot chart>2<shot rotate>160<Enter>"
                    "<shot rotated>5"});
    ASSERT_EQ(headless.status, 0) << headless.stderrText;

    start();
    expectScreen("video");
    keys("Enter");
    expectScreen("printer");
    keys("Enter");
    expectScreen("menu");
    keys("Enter");
    expectScreen("retrieve");
    keys("Enter");
    expectScreen("dialog");
    text("sales");
    keys("Enter");
    text("dat");
    expectCommandLine("chart");
    // tmux answers the start's question without sixel and without the picture protocol: the
    // chart is drawn in half blocks, and none of the answers was taken for a key.
    std::string chart;
    for (const std::string& line : pane()) chart += line;
    EXPECT_NE(chart.find("\u2580"), std::string::npos);
    // The picture protocol's query, which tmux would take for the pane's title, was not sent.
    std::string title = tmux("display -p -t kalvo '#{pane_title}'");
    EXPECT_EQ(title.find("Gi="), std::string::npos) << title;
    text("2");
    expectCommandLine("rotate");
    text("160");
    keys("Enter");
    expectCommandLine("rotated");
    text("5");
    EXPECT_EQ(waitForStatus(), "0") << readFile(dir.file("kalvo.err"));
    EXPECT_EQ(waitForSttyAfter(), readFile(dir.file("stty.before")));
}

TEST_F(TerminalEndToEnd, CtrlCEndsTheProgramAndRestoresTheTerminal) {
    writeSetupFile(dir, 0, 0);
    writeSetupFile(reference, 0, 0);
    RunResult headless = runKalvo(reference, {"--headless", "--keys", "<shot menu>"});
    ASSERT_EQ(headless.status, 3);

    start();
    expectScreen("menu");
    keys("C-c");
    EXPECT_EQ(waitForStatus(), "130");
    EXPECT_EQ(waitForSttyAfter(), readFile(dir.file("stty.before")));
}

TEST_F(TerminalEndToEnd, StaleDisplayFallsBackToTheTerminal) {
    writeSetupFile(dir, 0, 0);
    writeSetupFile(reference, 0, 0);
    RunResult headless = runKalvo(reference, {"--headless", "--keys", "<shot menu>"});
    ASSERT_EQ(headless.status, 3);

    // No front-end switch, and a display named where no server listens.
    // The display libraries keep what they allocate: no leak check under the sanitizers.
    start("-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 DISPLAY=" +
              staleDisplayName(),
          "");
    expectScreen("menu");
    keys("Escape");
    EXPECT_EQ(waitForStatus(), "0") << readFile(dir.file("kalvo.err"));
    EXPECT_EQ(waitForSttyAfter(), readFile(dir.file("stty.before")));
}

// SIGTERM at a key wait, and two signals at once (the second ends the run without the exit hook),
// both end with 128 + SIGTERM and leave the terminal as it was.
TEST_F(TerminalEndToEnd, SignalsEndTheProgramAndRestoreTheTerminal) {
    writeSetupFile(dir, 0, 0);
    writeSetupFile(reference, 0, 0);
    RunResult headless = runKalvo(reference, {"--headless", "--keys", "<shot menu>"});
    ASSERT_EQ(headless.status, 3);

    for (const char* signals : {"kill -TERM $p", "kill -TERM $p; kill -TERM $p"}) {
        runCommand("rm -f " + dir.file("status") + " " + dir.file("stty.after"));
        start();
        expectScreen("menu");
        waits.ready();
        // The program is the pane's shell's one child.
        std::string shell = tmux("display -p -t kalvo '#{pane_pid}'");
        shell = shell.substr(0, shell.find('\n'));
        runCommand("p=$(cat /proc/" + shell + "/task/" + shell + "/children); " + signals);
        EXPECT_EQ(waitForStatus(), "143") << signals;
        EXPECT_EQ(waitForSttyAfter(), readFile(dir.file("stty.before"))) << signals;
        tmux("kill-server");
    }
}

// A printer command that never reads: the print waits as for a printer that is not ready and
// Escape leaves it; at the end the screen is given back before the program waits for the
// command, it says so, and Ctrl+C ends the wait with the terminal as it was.
TEST_F(TerminalEndToEnd, WaitingForAPrinterCommandShowsItselfAndCtrlCEndsIt) {
    writeSetupFile(dir, 0, 0);
    copyExample(dir, "SALES.DAT");
    start("", "--terminal --lpt1 \\\"pipe:sleep 30\\\"");
    keys("Enter");
    keys("Enter");
    text("sales");
    keys("Enter");
    text("dat");
    text("1");
    ASSERT_TRUE(paneShows("Printer Not Ready.   Press ESCAPE to Cancel Printing..."));
    keysWhileBusy("Escape");
    ASSERT_TRUE(paneShows("1=Print  2=Rotate"));
    text("5");
    std::string said;
    pollUntil(10000, [&] {
        said = runCommand("cat " + dir.file("kalvo.err"));
        return said.find("waiting for") != std::string::npos;
    });
    EXPECT_NE(said.find("kalvo: waiting for LPT1 command \"sleep 30\""), std::string::npos) << said;
    for (const std::string& line : pane()) EXPECT_EQ(line.find("1=Print"), std::string::npos);
    keysWhileBusy("C-c");
    EXPECT_EQ(waitForStatus(), "130");
    EXPECT_EQ(waitForSttyAfter(), readFile(dir.file("stty.before")));
}

// The default size of most terminals: every text screen without its blank last row, the chart's
// command line on the last line, and the keys answered as in a larger pane.
TEST_F(TerminalEndToEnd, EightyByTwentyFourShowsEveryScreen) {
    paneColumns = 80;
    paneLines = 24;
    copyExample(dir, "SALES.DAT");
    copyExample(reference, "SALES.DAT");
    RunResult headless = runKalvo(
        reference, {"--headless", "--keys",
                    "<shot video><Enter><shot printer><Enter><shot menu><Enter><shot retrieve>"
                    "<Enter><shot dialog>sales<Enter>dat<shot chart>"});
    ASSERT_EQ(headless.status, 3) << headless.stderrText;

    start();
    for (const char* shot : {"video", "printer", "menu", "retrieve", "dialog"}) {
        expectScreen(shot);
        if (std::string(shot) != "dialog") keys("Enter");
    }
    text("sales");
    keys("Enter");
    text("dat");
    std::string commandLine = rightTrimmed(readShotText(reference.file("chart.txt"))[24]);
    EXPECT_TRUE(pollUntil(10000, [&] { return rightTrimmed(pane()[23]) == commandLine; }))
        << "last line: " << pane()[23];
    text("5");
    EXPECT_EQ(waitForStatus(), "0") << readFile(dir.file("kalvo.err"));
}

// A locale that is not UTF-8 draws the boxes and arrows with the terminal's line-drawing set
// (which tmux shows as the same characters), and a terminal type without colour shows the
// screens as well.
TEST_F(TerminalEndToEnd, PlainLocaleAndAVt100ShowTheBoxesAndArrows) {
    RunResult headless = runKalvo(reference, {"--headless", "--keys", "<shot video>"});
    ASSERT_EQ(headless.status, 3);
    for (const char* environment : {"LANG=C LC_ALL=C", "LANG=C.UTF-8 TERM=vt100"}) {
        SCOPED_TRACE(environment);
        bool plain = std::string(environment).find("LC_ALL=C") != std::string::npos;
        runCommand("rm -f " + dir.file("status"));
        start(environment);
        expectScreen("video", plain);
        if (plain) {
            // The letters are in the line-drawing set: shifted out (SO) before the line.
            EXPECT_NE(tmux("capture-pane -p -e -t kalvo").find("\016qqqq"), std::string::npos);
        }
        keys("Escape");
        EXPECT_EQ(waitForStatus(), "0") << readFile(dir.file("kalvo.err"));
        tmux("kill-server");
    }
}

// A terminal type the front-end cannot work with: one line saying what is needed, status 2, and
// nothing drawn.
TEST_F(TerminalEndToEnd, UnusableTerminalTypesAreRefusedInOneLine) {
    struct Case {
        const char* environment;
        const char* said;
    } cases[] = {
        {"TERM=kalvo-no-such-terminal", "is not known here"},
        {"TERM=", "TERM is not set"},
        {"-u TERM", "TERM is not set"},
        {"TERM=dumb", "cannot move the cursor"},
    };
    for (const Case& unusable : cases) {
        SCOPED_TRACE(unusable.environment);
        runCommand("rm -f " + dir.file("status") + " " + dir.file("kalvo.err"));
        start(unusable.environment);
        EXPECT_EQ(waitForStatus(), "2");
        std::vector<std::string> said = lines(readFile(dir.file("kalvo.err")));
        ASSERT_EQ(said.size(), 2u); // one line and its end
        EXPECT_EQ(said[0].rfind("kalvo: ", 0), 0u) << said[0];
        EXPECT_NE(said[0].find(unusable.said), std::string::npos) << said[0];
        for (const std::string& line : pane()) EXPECT_EQ(rightTrimmed(line), "");
        tmux("kill-server");
    }
}

// The colours follow what the terminal type can show: the EGA's own where any colour can be
// given, their nearest of the 256 palette, the named colours on an eight-colour terminal, and
// reverse video for the highlight on a terminal without colour. The title bar (row 0) is grey on
// blue, the highlight (row 11) grey on red.
TEST_F(TerminalEndToEnd, ColoursFollowWhatTheTerminalCanShow) {
    ASSERT_EQ(system("infocmp xterm-direct >/dev/null 2>&1"), 0)
        << "xterm-direct is missing: run scripts/install-deps.sh";
    struct Case {
        const char* term;
        const char* titleBar;
        const char* highlight;
    } cases[] = {
        {"xterm-direct", "\033[48;2;0;0;170m", "\033[48;2;170;0;0m EGA System"},
        {"tmux-256color", "\033[38;5;248m\033[48;5;19m", "\033[48;5;124m EGA System"},
        {"screen", "\033[44m", "\033[41m EGA System"},
        {"vt100", "", "\033[7m EGA System"},
    };
    for (const Case& terminal : cases) {
        SCOPED_TRACE(terminal.term);
        runCommand("rm -f " + dir.file("status"));
        start(std::string("TERM=") + terminal.term);
        std::vector<std::string> shown;
        pollUntil(5000, [&] {
            shown = lines(tmux("capture-pane -p -e -t kalvo"));
            return shown.size() > 20 && shown[18].find("EGA System") != std::string::npos;
        });
        ASSERT_GT(shown.size(), 20u);
        // The 80x25 area starts on line 7 of the 40-line pane.
        EXPECT_NE(shown[7].find(std::string(terminal.titleBar) + "KALVO"), std::string::npos)
            << shown[7];
        EXPECT_NE(shown[18].find(terminal.highlight), std::string::npos) << shown[18];
        if (*terminal.titleBar == '\0') {
            // No background colour is set anywhere (49 is the terminal's own).
            for (const std::string& line : shown)
                for (const char* background : {"\033[40m", "\033[41m", "\033[44m", "\033[48;"})
                    EXPECT_EQ(line.find(background), std::string::npos) << line;
        }
        keys("Escape");
        EXPECT_EQ(waitForStatus(), "0") << readFile(dir.file("kalvo.err"));
        tmux("kill-server");
    }
}

// The chart screen of SALES.DAT on terminals of eight colours (xterm, screen, the Linux console),
// of 256, and of none, in UTF-8 and in ASCII: each cell of the picture read back from the pane
// and set against the EGA colours of its block in the headless shot. Two cells whose colours
// differ never look alike (a bar's light and dark faces stay apart), and after the quit the
// screen is empty again, whether the terminal gives back a screen of its own or not.
TEST_F(TerminalEndToEnd, ChartColoursStayApartOnEveryTerminal) {
    for (const TempDir* where : {&dir, &reference}) {
        writeSetupFile(*where, 0, 0);
        copyExample(*where, "SALES.DAT");
    }
    RunResult headless =
        runKalvo(reference, {"--headless", "--keys", "<Enter><Enter>sales<Enter>dat<shot chart>"});
    ASSERT_EQ(headless.status, 3) << headless.stderrText;
    Picture chart = readShotPng(reference.file("chart.png"));
    ASSERT_EQ(chart.width, 640);

    struct Case {
        const char* environment;
        bool halves; // each cell shows an upper and a lower colour
    } cases[] = {
        {"TERM=xterm", true},
        {"TERM=screen", true},
        {"TERM=linux", true},
        {"TERM=screen-256color", true},
        {"TERM=vt100", false},
        {"TERM=vt100 LANG=C LC_ALL=C", false},
        {"TERM=xterm LANG=C LC_ALL=C", false},
    };
    TerminalPictureLayout layout = terminalPictureLayout(paneColumns, paneLines);
    // The EGA colours of each cell of the picture: its upper and lower half, or its whole block.
    auto colours = [&](int row, int column, bool halves) {
        int x0 = column * 640 / layout.columns, x1 = (column + 1) * 640 / layout.columns;
        int y0 = 2 * row * 336 / layout.halfRows, y1 = (2 * row + 1) * 336 / layout.halfRows;
        int y2 = (2 * row + 2) * 336 / layout.halfRows;
        if (!halves) {
            uint8_t whole = blockColour(chart.pixels.data(), 640, x0, y0, x1, y2);
            return std::make_pair(whole, whole);
        }
        return std::make_pair(blockColour(chart.pixels.data(), 640, x0, y0, x1, y1),
                              blockColour(chart.pixels.data(), 640, x0, y1, x1, y2));
    };
    for (const Case& terminal : cases) {
        SCOPED_TRACE(terminal.environment);
        runCommand("rm -f " + dir.file("status"));
        start(terminal.environment);
        keys("Enter");
        keys("Enter");
        text("sales");
        keys("Enter");
        text("dat");
        waits.ready();
        // Every look the picture shows, with the colours of the first cell that showed it.
        std::string problem;
        std::set<std::pair<uint8_t, uint8_t>> seen;
        bool apart = pollUntil(10000, [&] {
            std::vector<std::vector<PaneCell>> cells =
                paneCells(tmux("capture-pane -p -e -t kalvo"));
            std::map<PaneCell, std::pair<std::pair<uint8_t, uint8_t>, std::pair<int, int>>> looks;
            seen.clear();
            problem.clear();
            for (int row = 0; row < layout.halfRows / 2; ++row) {
                int line = layout.top + row;
                for (int column = 0; column < layout.columns; ++column) {
                    int at = layout.left + column;
                    // tmux does not report cells blanked to the end of their line (the terminal's
                    // erase of characters, in the background colour), though it shows them.
                    if (line >= static_cast<int>(cells.size()) ||
                        at >= static_cast<int>(cells[line].size()))
                        continue;
                    const PaneCell& cell = cells[line][at];
                    auto ega = colours(row, column, terminal.halves);
                    seen.insert(ega);
                    auto [first, placed] = looks.try_emplace(cell, ega, std::make_pair(line, at));
                    if (placed || first->second.first == ega || !problem.empty()) continue;
                    auto [otherLine, otherAt] = first->second.second;
                    problem = "line " + std::to_string(line) + " column " + std::to_string(at) +
                              " (EGA " + std::to_string(ega.first) + "/" +
                              std::to_string(ega.second) + ") looks like line " +
                              std::to_string(otherLine) + " column " + std::to_string(otherAt) +
                              " (EGA " + std::to_string(first->second.first.first) + "/" +
                              std::to_string(first->second.first.second) + ")";
                }
            }
            return problem.empty();
        });
        EXPECT_TRUE(apart) << problem;
        // The bars' two reds, the grey lines, the blue panels and black at least.
        for (uint8_t colour : {0, 1, 4, 7, 12})
            EXPECT_TRUE(std::any_of(
                seen.begin(), seen.end(),
                [&](auto both) { return both.first == colour || both.second == colour; }))
                << "colour " << int(colour);
        text("5");
        EXPECT_EQ(waitForStatus(), "0") << readFile(dir.file("kalvo.err"));
        for (const std::string& line : pane()) EXPECT_EQ(rightTrimmed(line), "");
        tmux("kill-server");
    }
}

// A terminal that gives back no screen of its own at the end (a VT100, the Linux console) is
// cleared however the program ends, so that the shell's prompt does not come up amid the last
// screen: its own end, a refused data file, Ctrl+C, and two signals at once (the second ends the
// run at once, without the exit hook).
TEST_F(TerminalEndToEnd, ScreenIsClearedAtEveryWayOutWhereTheTerminalKeepsIt) {
    writeSetupFile(dir, 0, 0);
    writeFile(dir, "BAD.DAT", "X\r\nnot a chart\r\n");
    struct Case {
        const char* environment;
        const char* way;
        const char* status;
    } cases[] = {
        {"TERM=vt100", "Escape", "0"}, {"TERM=vt100 LANG=C LC_ALL=C", "refused file", "55"},
        {"TERM=vt100", "C-c", "130"},  {"TERM=vt100", "two signals", "130"},
        {"TERM=linux", "C-c", "130"},
    };
    for (const Case& ending : cases) {
        SCOPED_TRACE(testing::Message() << ending.environment << ", " << ending.way);
        runCommand("rm -f " + dir.file("status"));
        start(ending.environment);
        ASSERT_TRUE(paneShows("Retrieve a File"));
        std::string way = ending.way;
        if (way == "refused file") {
            keys("Enter");
            keys("Enter");
            text("bad");
            keys("Enter");
            text("dat");
            ASSERT_TRUE(paneShows("Press Any Key"));
            keys("Enter");
        } else if (way == "two signals") {
            waits.ready();
            std::string shell = tmux("display -p -t kalvo '#{pane_pid}'");
            shell = shell.substr(0, shell.find('\n'));
            // Held stopped, the program takes both at once when it goes on: SIGTERM's handler
            // runs first and records it, SIGINT's then ends the run at once (status 130).
            runCommand("p=$(cat /proc/" + shell + "/task/" + shell +
                       "/children); kill -STOP $p; kill -INT $p; kill -TERM $p; kill -CONT $p");
        } else {
            keys(way);
        }
        EXPECT_EQ(waitForStatus(), ending.status) << readFile(dir.file("kalvo.err"));
        waitForSttyAfter();
        for (const std::string& line : pane()) EXPECT_EQ(rightTrimmed(line), "");
        tmux("kill-server");
    }
}

// Input that ends while the program waits for a key (the keyboard's terminal hung up, the screen's
// still there): the run ends as when the terminal goes away, status 129, instead of waiting on
// input that never comes (which, read at once as ended, kept a processor busy), and the screen
// it leaves is cleared. The keys come from a pseudo-terminal that the test opens for itself.
TEST_F(TerminalEndToEnd, TheEndOfInputEndsTheRunWithTheScreenCleared) {
    writeSetupFile(dir, 0, 0);
    int keyboard = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(keyboard, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(keyboard), 0);
    ASSERT_EQ(unlockpt(keyboard), 0);
    start("TERM=vt100", std::string("--terminal < ") + ptsname(keyboard));
    ASSERT_TRUE(paneShows("Retrieve a File"));
    waits.ready();
    close(keyboard);
    EXPECT_EQ(waitForStatus(), "129") << readFile(dir.file("kalvo.err"));
    waitForSttyAfter();
    for (const std::string& line : pane()) EXPECT_EQ(rightTrimmed(line), "");
}

// Mode 7 on a terminal that can show any colour is the monochrome monitor's green, the colours of
// the headless shot of the same screen: the title in normal green on the dark, the highlight
// reversed. No EGA colour is given anywhere.
TEST_F(TerminalEndToEnd, ModeSevenIsShownInTheHeadlessShotsColours) {
    for (const TempDir* where : {&dir, &reference}) writeSetupFile(*where, 1, 0);
    RunResult headless = runKalvo(reference, {"--headless", "--keys", "<shot menu><Esc>"});
    ASSERT_EQ(headless.status, 0) << headless.stderrText;
    Picture menu = readShotPng(reference.file("menu.png"));
    ASSERT_EQ(menu.palette, monochromePalette);
    // A colour as a direct-colour terminal is given it, after "38" (text) or "48" (background).
    auto direct = [](uint32_t rgb) {
        return ";2;" + std::to_string(rgb >> 16) + ";" + std::to_string(rgb >> 8 & 0xFF) + ";" +
               std::to_string(rgb & 0xFF) + "m";
    };
    auto given = [&](const char* layer, uint8_t colour) {
        return std::string(layer) + direct(menu.palette[colour]);
    };
    // Row 0's "A" of KALVO and row 11's highlighted "R": the glyph's colour at its first lit pixel,
    // the cell's background at the blank before it.
    auto cellColours = [&](int row, int column) {
        uint8_t background = menu.at(column * 8 - 1, row * 14);
        uint8_t glyph = background;
        for (int y = row * 14; y < row * 14 + 14 && glyph == background; ++y)
            for (int x = column * 8; x < column * 8 + 8 && glyph == background; ++x)
                glyph = menu.at(x, y);
        return std::make_pair(glyph, background);
    };
    auto [titleGlyph, titleBackground] = cellColours(0, 1);
    auto [highlightGlyph, highlightBackground] = cellColours(11, 29);
    ASSERT_NE(highlightBackground, titleBackground) << "the highlight is reversed";

    start("TERM=xterm-direct");
    std::vector<std::string> shown;
    pollUntil(5000, [&] {
        shown = lines(tmux("capture-pane -p -e -t kalvo"));
        return shown.size() > 20 && shown[18].find("Retrieve a File") != std::string::npos;
    });
    ASSERT_GT(shown.size(), 20u);
    // The 80x25 area starts on line 7 of the 40-line pane.
    for (const std::string& colour :
         {given("\033[38", titleGlyph), given("\033[48", titleBackground)})
        EXPECT_NE(shown[7].find(colour), std::string::npos) << shown[7];
    for (const std::string& colour :
         {given("\033[38", highlightGlyph), given("\033[48", highlightBackground)})
        EXPECT_NE(shown[18].find(colour), std::string::npos) << shown[18];
    for (const std::string& line : shown)
        for (uint32_t ega : egaPalette)
            EXPECT_EQ(line.find(direct(ega)), std::string::npos) << line;
    keys("Escape");
    EXPECT_EQ(waitForStatus(), "0") << readFile(dir.file("kalvo.err"));
}

} // namespace
