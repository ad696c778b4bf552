// The terminal front-end: the PC's text pages cell for cell in an 80x25 area of the terminal, and
// the chart screen as one picture (sixel or PNG, where the terminal shows them) or in Unicode half
// blocks, with its command line as real text beneath. It works over ssh and without a display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/video.h"

extern const PcFrontend terminalFrontend;

// How the chart screen is shown: as the terminal answers when asked at the start (auto), as a
// sixel picture, in the PNG picture protocol (kitty), or in half blocks.
enum class TerminalGraphics { AUTO, SIXEL, KITTY, BLOCKS };
// Reads the terminal's own switches, as its open is handed them: --graphics auto, sixel, kitty or
// blocks (the last one given counts; auto without one). False with the one-line reason for
// another value.
bool terminalReadSwitches(const PcSwitch* switches, size_t count, TerminalGraphics& graphics,
                          std::string& error);

// The terminal's lines of --help.
inline constexpr char TERMINAL_USAGE[] =
    "Terminal runs:\n"
    "  --graphics KIND     how the terminal shows the chart screen: auto (the default:\n"
    "                      as the terminal answers when asked at the start), sixel or\n"
    "                      kitty (one picture in the EGA colours, in that protocol,\n"
    "                      whatever the terminal answers) or blocks (half-block\n"
    "                      characters)\n";

struct PcNamedKey;

// The PC's named key that the terminal's input `key` types, or null: a curses key code when
// keyCode (what get_wch gives with KEY_CODE_YES), else a character the terminal sent, of which
// only the ones a named key is sent as count (Return and line feed are Enter, DEL and ^H are
// Backspace).
const PcNamedKey* terminalNamedKey(bool keyCode, uint32_t key);

// Where the chart screen's drawing area goes as a picture in a terminal of columns x lines with
// cells of the given size: the largest picture of the monitor's shape (a whole number of six-row
// bands) that fits above the last line, within the largest picture the terminal takes and within
// TERMINAL_LARGEST_PICTURE_PX; its first cell (left, top) and the line of the command line under
// it. Any sizes are taken (the terminal gives them); width 0 when none fits.
struct TerminalPicturePlace {
    int width;
    int height;
    int left;
    int top;
    int textLine;
};
// The largest picture sent, in either direction, whatever the terminal says it takes: far more
// than the 640x350 screen needs, and a bound on what a picture costs to make and to send.
constexpr int TERMINAL_LARGEST_PICTURE_PX = 4096;
TerminalPicturePlace terminalPicturePlace(int columns, int lines, int cellWidthPx, int cellHeightPx,
                                          int maxWidthPx, int maxHeightPx);

// The fewest lines the front-end works in: 80x24, the default of most terminals.
constexpr int TERMINAL_MIN_LINES = 24;

// Which rows of a text page a terminal of `lines` lines shows, top to bottom. All 25 where they
// fit; on fewer lines one row that carries nothing is left out: row 24 when it is blank, else the
// lowest blank row above it, never the cursor's row (cursorRow, -1 for none). blank[row]: the row
// shows only blanks on one background. Only when no row is blank is a row with text left out.
std::vector<int> terminalShownRows(const std::array<bool, PC_TEXT_ROWS>& blank, int cursorRow,
                                   int lines);

// How the chart screen's picture fits a terminal of columns x lines: the picture's size in
// character columns and in half-block rows (two per line), and where it starts. One line is kept
// for the command line under it.
struct TerminalPictureLayout {
    int columns;
    int halfRows;
    int left;
    int top;
};
TerminalPictureLayout terminalPictureLayout(int columns, int lines);

// The entry of the xterm 256-colour palette's cube or grey ramp (16-255) nearest to a colour
// 0xRRGGBB: what a 256-colour terminal shows for each EGA colour.
int terminalNearest256(uint32_t rgb);
