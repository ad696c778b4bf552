// The terminal front-end over ncursesw. Text modes map cell by cell onto an 80x25 area centred in
// the terminal (80x24 leaves out a row that carries nothing); the graphics page is one sixel or PNG
// picture where the terminal shows them, else half-block characters, with text row 24 as text
// under it. The terminal is restored on every way out, since the machine's exit hook calls close.
#define NCURSES_WIDECHAR 1
#include "frontends/terminal/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontends/common/cp437.h"
#include "frontends/common/frame.h"
#include "frontends/common/keys.h"
#include "frontends/terminal/charset.h"
#include "frontends/terminal/kittygfx.h"
#include "frontends/terminal/probe.h"
#include "frontends/terminal/sixel.h"
#include "frontends/terminal/termtype.h"
#include "pc/keyboard.h"
#include "pc/video.h"

// Pixel rows 0-335: the drawing area and the gap above row 24.
static constexpr int DRAWING_ROWS = 336;
// The monitor shows 640x350 pixels on a 4:3 tube, so the drawing area is 4 wide by 3 * 336 / 350
// high. A half-block cell is about as wide as it is high.
static constexpr double DRAWING_SHAPE = 4.0 / (3.0 * DRAWING_ROWS / PC_PIXEL_HEIGHT);
static constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);
// A key wait wakes this often to look for a recorded signal, should the signal not cut the wait.
static constexpr int SIGNAL_LOOK_MS = 100;

static bool opened = false;
static SCREEN* screen = nullptr;
// Whether the locale shows Unicode; without it the line-drawing set and ASCII stand in.
static bool unicode = true;

// What the terminal can show, and whether its bold is bright (with eight colours).
static TerminalColours colours = TerminalColours::EIGHT;
static bool boldIsBright = true;
// What clears the screen when the program ends, where the terminal has no screen of its own for
// the program that it gives back at the end (a VT100, the Linux console): else the shell's prompt
// would come up amid the program's last screen. Empty where the terminal gives its screen back.
static std::string clearAtEnd;
static short pairOf[16][16];
static short nextPair = 1;
// The displayed page as the monitor shows it, for the pictures and the half blocks, and the
// palette the colour pairs were made in (the frame's: mode 7 has its own).
static Frame frame;
static const uint32_t* pairPalette = nullptr;
static std::chrono::steady_clock::time_point lastPresent;

// How the chart screen is shown: half blocks, or one picture in a protocol the terminal speaks.
namespace {
enum class Pictures { BLOCKS, SIXEL, KITTY };
} // namespace
static Pictures pictures = Pictures::BLOCKS;
static TerminalAnswers answers;
// The cell size the terminal gave at the start, for when its size in pixels is not kept.
static int startCellWidthPx = 0;
static int startCellHeightPx = 0;
static constexpr int PICTURE_ID = 1;
// Every terminal answers the device attributes at once; the wait is for a slow line (ssh).
static constexpr int ASK_TIMEOUT_MS = 500;
// Between the terminal's characters and the keys: drops replies that come after the wait.
static TerminalReplyFilter replyFilter;
// The picture wanted on the screen now, and the one last sent.
static std::vector<uint8_t> wanted;
static TerminalPicturePlace wantedPlace{};
static std::vector<uint8_t> shown;
static TerminalPicturePlace shownPlace{};
static bool pictureOnScreen = false;
// Set by a resize: the terminal may have lost or moved the picture.
static bool pictureStale = false;
// Set while the program draws without waiting for keys.
static bool whileDrawing = false;
static constexpr auto PICTURE_INTERVAL = std::chrono::milliseconds(250);
static std::chrono::steady_clock::time_point lastPictureSent;

// The EGA's colour order (blue first) against the terminal's (red first).
static const short TERMINAL_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                         COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The terminal's colour number for an EGA colour. The named colours are whatever the terminal
// makes of them; the 256 palette's cube and greys and direct colour are fixed, so the EGA's
// colours come exactly or as their nearest.
static int terminalColour(int ega) {
    switch (colours) {
    case TerminalColours::DIRECT:
        return static_cast<int>(frame.colour(static_cast<uint8_t>(ega)));
    case TerminalColours::PALETTE_256:
        return terminalNearest256(frame.colour(static_cast<uint8_t>(ega)));
    default:
        return TERMINAL_COLOUR[ega & 7] + (ega & 8);
    }
}

// Bold stands in for the bright half of the palette where the terminal has eight colours.
static attr_t brightAsBold(int fg) {
    return colours == TerminalColours::EIGHT && (fg & 8) ? A_BOLD : A_NORMAL;
}

// A colour pair for EGA colours fg on bg, made when first needed. With only eight colours the
// bright half of the palette falls back to the normal half (the caller adds bold for text).
static short colourPair(int fg, int bg) {
    if (colours == TerminalColours::NONE) return 0;
    if (colours == TerminalColours::EIGHT) {
        fg &= 7;
        bg &= 7;
    }
    // The named colours keep grey on black as the terminal's own; the fixed ones are exact.
    if (fg == 7 && bg == 0 && colours <= TerminalColours::SIXTEEN) return 0;
    short& pair = pairOf[fg][bg];
    if (pair == 0) {
        if (nextPair >= COLOR_PAIRS) return 0;
        init_extended_pair(nextPair, terminalColour(fg), terminalColour(bg));
        pair = nextPair++;
    }
    return pair;
}

static void putCell(int line, int column, char32_t character, attr_t attributes, short pair) {
    wchar_t text[2] = {static_cast<wchar_t>(character), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvadd_wch(line, column, &cell);
}

// A code page 437 character: itself where the locale shows Unicode, else its stand-in.
static void putCp437(int line, int column, uint8_t character, attr_t attributes, short pair) {
    if (unicode) {
        putCell(line, column, cp437ToUnicode[character], attributes, pair);
        return;
    }
    TerminalGlyph glyph = terminalNarrowGlyph(character);
    putCell(line, column, static_cast<unsigned char>(glyph.ch),
            attributes | (glyph.lineDrawing ? A_ALTCHARSET : A_NORMAL), pair);
}

// One text cell, in colour or as a monochrome monitor shows its attributes: in the monitor's own
// colours where the terminal can show any colour or the 256 of its palette, else as the
// terminal's normal, bright and reverse text.
static void putTextCell(int line, int column, uint8_t character, uint8_t attribute,
                        bool monochrome) {
    if (monochrome && colours >= TerminalColours::PALETTE_256) {
        uint8_t fg, bg;
        attr_t attributes = pcMonochromeColours(attribute, &fg, &bg) ? A_UNDERLINE : A_NORMAL;
        if (fg == bg) character = ' ';
        putCp437(line, column, character, attributes, colourPair(fg, bg));
        return;
    }
    if (monochrome) {
        attr_t attributes = A_NORMAL;
        if ((attribute & 0x77) == 0x70) attributes |= A_REVERSE;
        if ((attribute & 0x07) == 0x01) attributes |= A_UNDERLINE;
        if (attribute & 0x08) attributes |= A_BOLD;
        if ((attribute & 0x77) == 0x00) character = ' ';
        putCp437(line, column, character, attributes, 0);
        return;
    }
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    if (colours == TerminalColours::NONE) {
        // The screens are black with blue bars; another background is a highlight or a field.
        attr_t attributes = bg > 1 ? A_REVERSE : A_NORMAL;
        if (fg & 8) attributes |= A_BOLD;
        putCp437(line, column, character, attributes, 0);
        return;
    }
    putCp437(line, column, character, brightAsBold(fg), colourPair(fg, bg));
}

// Whether a row of the page shows nothing: blanks on one background, no underline.
static bool rowBlank(uint8_t page, int row, bool monochrome) {
    int background = (pcCellAttr(page, row, 0) >> 4) & 7;
    for (int column = 0; column < PC_TEXT_COLUMNS; ++column) {
        uint8_t character = pcCellChar(page, row, column);
        uint8_t attribute = pcCellAttr(page, row, column);
        if (monochrome && (attribute & 0x77) == 0x00) continue; // shown as a blank
        if (character != 0 && character != ' ' && character != 0xFF) return false;
        if (((attribute >> 4) & 7) != background) return false;
        if (monochrome && (attribute & 0x07) == 0x01) return false;
    }
    return true;
}

static void drawTooSmall(int columns, int lines) {
    erase();
    std::string message = "KALVO needs a terminal of at least 80x24; this one is " +
                          std::to_string(columns) + "x" + std::to_string(lines) + ".";
    std::string hint = "Please make it larger.";
    mvaddnstr(0, 0, message.c_str(), columns);
    if (lines > 1) mvaddnstr(1, 0, hint.c_str(), columns);
    curs_set(0);
}

static void drawTextPage(int columns, int lines) {
    uint8_t page = pcDisplayedPage();
    bool monochrome = pcVideoMode() == 7;
    int cursorRow, cursorColumn;
    pcCursorPosition(page, &cursorRow, &cursorColumn);
    bool cursorShown =
        !pcCursorHidden() && cursorRow < PC_TEXT_ROWS && cursorColumn < PC_TEXT_COLUMNS;
    std::array<bool, PC_TEXT_ROWS> blank;
    for (int row = 0; row < PC_TEXT_ROWS; ++row) blank[row] = rowBlank(page, row, monochrome);
    std::vector<int> rows = terminalShownRows(blank, cursorShown ? cursorRow : -1, lines);
    int top = (lines - static_cast<int>(rows.size())) / 2;
    int left = (columns - PC_TEXT_COLUMNS) / 2;
    int cursorLine = -1;
    for (size_t index = 0; index < rows.size(); ++index) {
        int row = rows[index];
        if (cursorShown && row == cursorRow) cursorLine = top + static_cast<int>(index);
        for (int column = 0; column < PC_TEXT_COLUMNS; ++column)
            putTextCell(top + static_cast<int>(index), left + column, pcCellChar(page, row, column),
                        pcCellAttr(page, row, column), monochrome);
    }
    if (cursorLine < 0) {
        curs_set(0);
    } else {
        curs_set(1);
        move(cursorLine, left + cursorColumn);
    }
}

// One cell of the chart's picture, in the look that keeps its colours apart from every other's.
static void putPictureCell(int line, int column, uint8_t upper, uint8_t lower) {
    TerminalCellLook look = terminalCellLook({colours, boldIsBright, unicode}, upper, lower);
    short pair = look.foreground < 0 ? 0 : colourPair(look.foreground, look.background);
    putCell(line, column, look.character, look.bold ? A_BOLD : A_NORMAL, pair);
}

static void drawGraphicsPage(int columns, int lines) {
    uint8_t page = pcDisplayedPage();
    TerminalPictureLayout layout = terminalPictureLayout(columns, lines);
    // Each half of a cell is a block of the drawing area, reduced as every smaller picture is.
    // Where a cell shows one colour, it is the colour of its whole block, so that a line in
    // either half still shows.
    bool halves = terminalCellHalves({colours, boldIsBright, unicode});
    int cellRows = layout.halfRows / 2;
    ScaledColourRows blocks(frame.pixels(), PC_PIXEL_WIDTH, DRAWING_ROWS, layout.columns,
                            halves ? layout.halfRows : cellRows);
    std::vector<uint8_t> upper(static_cast<size_t>(layout.columns));
    std::vector<uint8_t> lower(upper.size());
    for (int cellRow = 0; cellRow < cellRows; ++cellRow) {
        if (halves) {
            blocks.row(2 * cellRow, upper.data());
            blocks.row(2 * cellRow + 1, lower.data());
        } else {
            blocks.row(cellRow, upper.data());
        }
        for (int cellColumn = 0; cellColumn < layout.columns; ++cellColumn)
            putPictureCell(layout.top + cellRow, layout.left + cellColumn, upper[cellColumn],
                           lower[cellColumn]);
    }
    // Text row 24, the command line, as real text under the picture.
    int textLine = layout.top + layout.halfRows / 2;
    int textLeft = (columns - PC_TEXT_COLUMNS) / 2;
    for (int column = 0; column < PC_TEXT_COLUMNS; ++column) {
        uint8_t character = pcCellChar(page, 24, column);
        uint8_t colour = pcCellAttr(page, 24, column) & 0x0F;
        if (character == 0) character = ' ';
        putCp437(textLine, textLeft + column, character, brightAsBold(colour),
                 colourPair(colour, 0));
    }
    curs_set(0);
}

// The size of a character cell in pixels: the terminal's own count where it keeps one, else the
// size it gave at the start. False when neither is known.
static bool cellPixels(int columns, int lines, int& widthPx, int& heightPx) {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0 &&
        size.ws_col > 0 && size.ws_row > 0) {
        widthPx = size.ws_xpixel / size.ws_col;
        heightPx = size.ws_ypixel / size.ws_row;
    } else {
        widthPx = startCellWidthPx;
        heightPx = startCellHeightPx;
    }
    (void)columns;
    (void)lines;
    return widthPx > 0 && heightPx > 0;
}

// The chart screen as one picture over blank cells, with the command line as text under it.
// Returns false where the cell size is not known (the half blocks serve then).
static bool drawPicturePage(int columns, int lines) {
    int cellWidthPx, cellHeightPx;
    if (!cellPixels(columns, lines, cellWidthPx, cellHeightPx)) return false;
    // A terminal that does not say how large a sixel picture may be is taken to drop one over
    // 1000x1000, as xterm does by default. terminalPicturePlace holds any larger limit to
    // TERMINAL_LARGEST_PICTURE_PX.
    int maxWidth = answers.sixelMaxWidth > 0 ? answers.sixelMaxWidth : 1000;
    int maxHeight = answers.sixelMaxHeight > 0 ? answers.sixelMaxHeight : 1000;
    if (pictures == Pictures::KITTY) maxWidth = maxHeight = TERMINAL_LARGEST_PICTURE_PX;
    TerminalPicturePlace place =
        terminalPicturePlace(columns, lines, cellWidthPx, cellHeightPx, maxWidth, maxHeight);
    if (place.width <= 0 || place.height <= 0) return false;
    uint8_t page = pcDisplayedPage();
    wanted =
        scaleColourPicture(frame.pixels(), PC_PIXEL_WIDTH, DRAWING_ROWS, place.width, place.height);
    wantedPlace = place;
    int textLeft = (columns - PC_TEXT_COLUMNS) / 2;
    for (int column = 0; column < PC_TEXT_COLUMNS; ++column) {
        uint8_t character = pcCellChar(page, 24, column);
        uint8_t colour = pcCellAttr(page, 24, column) & 0x0F;
        if (character == 0) character = ' ';
        putCp437(place.textLine, textLeft + column, character, brightAsBold(colour),
                 colourPair(colour, 0));
    }
    curs_set(0);
    return true;
}

static bool samePlace(const TerminalPicturePlace& a, const TerminalPicturePlace& b) {
    return a.width == b.width && a.height == b.height && a.left == b.left && a.top == b.top;
}

// Writes the wanted picture at its place, the cursor kept where ncurses left it. The picture's
// sequence goes out as it was made, not copied once more.
static void sendPicture() {
    std::string before = "\0337\033[" + std::to_string(wantedPlace.top + 1) + ";" +
                         std::to_string(wantedPlace.left + 1) + "H";
    std::string picture;
    if (pictures == Pictures::KITTY) {
        before += terminalKittyDelete(PICTURE_ID);
        picture = terminalKittyImage(wanted.data(), wantedPlace.width, wantedPlace.height,
                                     frame.palette(), PICTURE_ID);
    } else {
        picture =
            terminalSixel(wanted.data(), wantedPlace.width, wantedPlace.height, frame.palette());
    }
    for (const std::string* part : {&before, &picture})
        std::fwrite(part->data(), 1, part->size(), stdout);
    std::fputs("\0338", stdout);
    std::fflush(stdout);
    shown = wanted;
    shownPlace = wantedPlace;
    pictureOnScreen = true;
}

static void present() {
    if (!opened) return;
    int lines, columns;
    getmaxyx(stdscr, lines, columns);
    bool picture = false;
    frame.update();
    // Pairs are made from the frame's palette: a change to or from mode 7 makes them afresh.
    if (frame.palette() != pairPalette) {
        std::memset(pairOf, 0, sizeof pairOf);
        nextPair = 1;
        pairPalette = frame.palette();
    }
    if (columns < PC_TEXT_COLUMNS || lines < TERMINAL_MIN_LINES) {
        drawTooSmall(columns, lines);
    } else {
        erase();
        if (pcGraphicsMode() && pictures != Pictures::BLOCKS)
            picture = drawPicturePage(columns, lines);
        if (!picture && pcGraphicsMode())
            drawGraphicsPage(columns, lines);
        else if (!picture)
            drawTextPage(columns, lines);
    }
    // A picture that goes, or moves, is cleared with the whole screen, which ncurses then
    // repaints; a picture of another page or another drawing is sent over the old one.
    bool moved = picture && pictureOnScreen && !samePlace(wantedPlace, shownPlace);
    if (pictureOnScreen && (!picture || moved || pictureStale)) {
        if (pictures == Pictures::KITTY) {
            std::string out = terminalKittyDelete(PICTURE_ID);
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        clearok(curscr, TRUE);
        pictureOnScreen = false;
    }
    pictureStale = false;
    refresh();
    // While the drawing builds up, a picture goes at most every PICTURE_INTERVAL: each is the
    // whole drawing area, and a slow line (ssh) would fall behind.
    auto now = std::chrono::steady_clock::now();
    bool due = !whileDrawing || now - lastPictureSent >= PICTURE_INTERVAL;
    if (picture && (!pictureOnScreen || (wanted != shown && due))) {
        sendPicture();
        lastPictureSent = now;
    }
    lastPresent = std::chrono::steady_clock::now();
}

static bool terminalTooSmall() {
    int lines, columns;
    getmaxyx(stdscr, lines, columns);
    return columns < PC_TEXT_COLUMNS || lines < TERMINAL_MIN_LINES;
}

const PcNamedKey* terminalNamedKey(bool keyCode, uint32_t key) {
    if (keyCode) {
        const char* name = keyname(static_cast<int>(key));
        return name != nullptr ? pcNamedKeyWhere(&PcNamedKey::terminalName, name) : nullptr;
    }
    if (key == 0 || key >= 0x80) return nullptr;
    for (const PcNamedKey& named : PC_NAMED_KEYS)
        if (named.terminalCharacters != nullptr &&
            std::strchr(named.terminalCharacters, static_cast<int>(key)) != nullptr)
            return &named;
    return nullptr;
}

// Turns what the terminal gives into the PC's key codes and queues them. Returns false for
// input that is no key of the PC (a resize, an unknown sequence).
static bool queueKey(int status, wint_t key) {
    if (const PcNamedKey* named = terminalNamedKey(status == KEY_CODE_YES, key))
        return pcTypeNamedKey(*named);
    if (status == KEY_CODE_YES) return false;
    if (key < 0x80) return pcPushKey(static_cast<uint8_t>(key));
    int character = cp437Of(static_cast<char32_t>(key));
    return character > 0 && pcPushKey(static_cast<uint8_t>(character));
}

// A terminfo capability's sequence without its padding ("$<5>", which only tputs understands),
// or empty where the terminal type has none.
static std::string capability(const char* name) {
    const char* sequence = tigetstr(const_cast<char*>(name));
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return "";
    std::string bytes;
    for (const char* at = sequence; *at != '\0'; ++at) {
        const char* end = at[0] == '$' && at[1] == '<' ? std::strchr(at, '>') : nullptr;
        if (end != nullptr)
            at = end;
        else
            bytes += *at;
    }
    return bytes;
}

// A second signal ends the program at once, without endwin: leave it what puts the terminal back,
// the mode from before the screen was taken and the sequences that end the screen's modes.
static void registerEmergencyRestore(const struct termios* mode) {
    std::string bytes;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) bytes += capability(name);
    bytes += clearAtEnd.empty() ? "\r\n" : clearAtEnd;
    pcSetEmergencyRestore(STDOUT_FILENO, bytes.data(), bytes.size(), mode);
}

// Opens the terminal, showing the chart screen as the graphics choice says.
static bool openTerminal(TerminalGraphics graphicsChosen, std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "the terminal front-end needs a terminal on standard input and output "
                "(use --headless with --keys to run from a script)";
        return false;
    }
    std::string type;
    if (!terminalTypeUsable(type, error)) return false;
    frame = Frame();
    pairPalette = nullptr;
    std::setlocale(LC_ALL, "");
    unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    struct termios before;
    bool haveMode = tcgetattr(STDOUT_FILENO, &before) == 0;
    // Asked before the screen is taken, so that no reply reaches ncurses as keys.
    pictures = Pictures::BLOCKS;
    answers = TerminalAnswers{};
    if (graphicsChosen != TerminalGraphics::BLOCKS) {
        answers =
            terminalAsk(STDIN_FILENO, STDOUT_FILENO, ASK_TIMEOUT_MS,
                        terminalMayAskPictureProtocol(std::getenv("TMUX"), std::getenv("TERM")));
        if (graphicsChosen == TerminalGraphics::SIXEL ||
            (graphicsChosen == TerminalGraphics::AUTO && answers.sixel && !answers.kitty))
            pictures = Pictures::SIXEL;
        if (graphicsChosen == TerminalGraphics::KITTY ||
            (graphicsChosen == TerminalGraphics::AUTO && answers.kitty))
            pictures = Pictures::KITTY;
    }
    // Ctrl+C or a signal during the questions: the mode is back and no screen is taken yet, so
    // the program ends here as at any other safe point.
    pcCheckSignal();
    startCellWidthPx = answers.cellWidthPx;
    startCellHeightPx = answers.cellHeightPx;
    struct winsize size;
    if ((startCellWidthPx <= 0 || startCellHeightPx <= 0) &&
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
        answers.pixelWidth > 0 && answers.pixelHeight > 0) {
        startCellWidthPx = answers.pixelWidth / size.ws_col;
        startCellHeightPx = answers.pixelHeight / size.ws_row;
    }
    replyFilter = TerminalReplyFilter{};
    pictureOnScreen = false;
    pictureStale = false;
    screen = newterm(type.c_str(), stdout, stdin);
    if (screen == nullptr) {
        error = "the terminal could not be set up (TERM=" + type + ")";
        return false;
    }
    set_term(screen);
    opened = true;
    cbreak(); // not raw: Ctrl+C still interrupts, and the exit hook restores the terminal
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    std::memset(pairOf, 0, sizeof pairOf);
    nextPair = 1;
    colours = TerminalColours::NONE;
    if (has_colors()) {
        start_color();
        if (COLORS >= 0x1000000 && tigetflag(const_cast<char*>("RGB")) > 0)
            colours = TerminalColours::DIRECT;
        else if (COLORS >= 256)
            colours = TerminalColours::PALETTE_256;
        else
            colours = COLORS >= 16 ? TerminalColours::SIXTEEN : TerminalColours::EIGHT;
    }
    // Eight-colour terminals show bold in the bright colours (xterm, the Linux console, screen);
    // terminfo does not say so, but a type without bold cannot.
    boldIsBright = !capability("bold").empty();
    clearAtEnd = capability("rmcup").empty() ? capability("clear") : "";
    registerEmergencyRestore(haveMode ? &before : nullptr);
    return true;
}

// What the terminal gives, through the reply filter: a named key at once (after an Escape
// held), a character when the filter lets it go. Nothing the user cannot see is answered.
static void takeInput(int status, wint_t key) {
    std::u32string characters =
        status == KEY_CODE_YES
            ? replyFilter.interrupt()
            : replyFilter.feed(static_cast<char32_t>(key), std::chrono::steady_clock::now());
    bool seen = !terminalTooSmall();
    for (char32_t character : characters)
        if (seen) queueKey(OK, static_cast<wint_t>(character));
    if (status == KEY_CODE_YES && seen) queueKey(status, key);
}

// An Escape held by the reply filter is given back once nothing followed it.
static void takeHeldInput() {
    bool seen = !terminalTooSmall();
    for (char32_t character : replyFilter.expire(std::chrono::steady_clock::now()))
        if (seen) queueKey(OK, static_cast<wint_t>(character));
}

// Whether the terminal's input has ended (hung up or closed), so that no key can come any more.
static bool inputEnded() {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

static void terminalWaitInput() {
    present();
    while (pcKeysQueued() == 0) {
        // While the filter holds an Escape, the wait ends when it is due.
        int waitMs = SIGNAL_LOOK_MS;
        if (replyFilter.holding())
            waitMs = std::min(waitMs, replyFilter.msLeft(std::chrono::steady_clock::now()));
        timeout(waitMs);
        wint_t key;
        int status = get_wch(&key);
        if (status == ERR) {
            takeHeldInput();
            pcCheckSignal();
            // A wait on input that has ended would never end, and would not even wait: the run
            // ends as when the terminal goes away.
            if (pcKeysQueued() == 0 && inputEnded()) pcExit(128 + SIGHUP);
            continue;
        }
        if (status == KEY_CODE_YES && key == KEY_RESIZE) {
            pictureStale = true;
            present();
            continue;
        }
        takeInput(status, key);
    }
}

// While the program works without reading keys: show the drawing as it builds up, and take
// keys typed meanwhile into the queue, where the program's flushes find them as DOS's would.
static void terminalPoll() {
    auto now = std::chrono::steady_clock::now();
    if (now - lastPresent < POLL_INTERVAL) return;
    nodelay(stdscr, TRUE);
    wint_t key;
    int status;
    while ((status = get_wch(&key)) != ERR) {
        if (status == KEY_CODE_YES && key == KEY_RESIZE)
            pictureStale = true;
        else
            takeInput(status, key);
    }
    takeHeldInput();
    nodelay(stdscr, FALSE);
    whileDrawing = true;
    present();
    whileDrawing = false;
}

static void terminalClose() {
    if (!opened) return;
    opened = false;
    if (pictureOnScreen && pictures == Pictures::KITTY) {
        std::string out = terminalKittyDelete(PICTURE_ID);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    pictureOnScreen = false;
    curs_set(1);
    endwin();
    if (!clearAtEnd.empty()) {
        std::fwrite(clearAtEnd.data(), 1, clearAtEnd.size(), stdout);
        std::fflush(stdout);
    }
    delscreen(screen);
    screen = nullptr;
    pcSetEmergencyRestore(-1, nullptr, 0, nullptr);
}

bool terminalReadSwitches(const PcSwitch* switches, size_t count, TerminalGraphics& graphics,
                          std::string& error) {
    static const std::pair<const char*, TerminalGraphics> NAMES[] = {
        {"auto", TerminalGraphics::AUTO},
        {"sixel", TerminalGraphics::SIXEL},
        {"kitty", TerminalGraphics::KITTY},
        {"blocks", TerminalGraphics::BLOCKS}};
    graphics = TerminalGraphics::AUTO;
    for (size_t i = 0; i < count; i++) {
        if (std::strcmp(switches[i].name, "--graphics") != 0) continue;
        bool known = false;
        for (const auto& [name, kind] : NAMES) {
            if (std::strcmp(switches[i].value, name) == 0) {
                graphics = kind;
                known = true;
            }
        }
        if (!known) {
            error = std::string("invalid graphics '") + switches[i].value +
                    "' (auto, sixel, kitty or blocks)";
            return false;
        }
    }
    return true;
}

static PcOpenResult terminalOpen(const PcSwitch* switches, size_t count, std::string& error) {
    TerminalGraphics graphics;
    if (!terminalReadSwitches(switches, count, graphics, error)) return PcOpenResult::BAD_SWITCH;
    return openTerminal(graphics, error) ? PcOpenResult::OPENED : PcOpenResult::FAILED;
}

const PcFrontend terminalFrontend = {.name = "terminal",
                                     .open = terminalOpen,
                                     .waitInput = terminalWaitInput,
                                     .close = terminalClose,
                                     .poll = terminalPoll};

TerminalPicturePlace terminalPicturePlace(int columns, int lines, int cellWidthPx, int cellHeightPx,
                                          int maxWidthPx, int maxHeightPx) {
    TerminalPicturePlace place{};
    if (columns <= 0 || lines <= 1 || cellWidthPx <= 0 || cellHeightPx <= 0) return place;
    // In 64 bits: the terminal's sizes come from the terminal, and may be anything.
    int64_t largest = TERMINAL_LARGEST_PICTURE_PX;
    int areaWidth =
        static_cast<int>(std::min({int64_t{columns} * cellWidthPx, int64_t{maxWidthPx}, largest}));
    int areaHeight = static_cast<int>(
        std::min({int64_t{lines - 1} * cellHeightPx, int64_t{maxHeightPx}, largest}));
    int height = areaHeight;
    int width = static_cast<int>(height * DRAWING_SHAPE + 0.5);
    if (width > areaWidth) {
        width = areaWidth;
        height = static_cast<int>(width / DRAWING_SHAPE);
    }
    // Whole bands of six rows, so that no terminal paints below the picture.
    height -= height % 6;
    width = std::min(areaWidth, static_cast<int>(height * DRAWING_SHAPE + 0.5));
    if (height <= 0 || width <= 0) return place;
    int widthCells = static_cast<int>((int64_t{width} + cellWidthPx - 1) / cellWidthPx);
    int heightCells = static_cast<int>((int64_t{height} + cellHeightPx - 1) / cellHeightPx);
    place.width = width;
    place.height = height;
    place.left = (columns - widthCells) / 2;
    place.top = (lines - 1 - heightCells) / 2;
    place.textLine = place.top + heightCells;
    return place;
}

std::vector<int> terminalShownRows(const std::array<bool, PC_TEXT_ROWS>& blank, int cursorRow,
                                   int lines) {
    std::vector<int> rows;
    for (int row = 0; row < PC_TEXT_ROWS; ++row) rows.push_back(row);
    if (lines >= PC_TEXT_ROWS) return rows;
    int left = -1;
    if (blank[PC_TEXT_ROWS - 1] && cursorRow != PC_TEXT_ROWS - 1) left = PC_TEXT_ROWS - 1;
    for (int row = PC_TEXT_ROWS - 2; row >= 0 && left < 0; --row)
        if (blank[row] && row != cursorRow) left = row;
    if (left < 0) left = cursorRow == 0 ? PC_TEXT_ROWS - 1 : 0;
    rows.erase(rows.begin() + left);
    return rows;
}

TerminalPictureLayout terminalPictureLayout(int columns, int lines) {
    int halfRows = 2 * (lines - 1);
    int widest = static_cast<int>(halfRows * DRAWING_SHAPE + 0.5);
    if (widest > columns) halfRows = static_cast<int>(columns / DRAWING_SHAPE) & ~1;
    int pictureColumns = std::min(columns, static_cast<int>(halfRows * DRAWING_SHAPE + 0.5));
    TerminalPictureLayout layout;
    layout.columns = pictureColumns;
    layout.halfRows = halfRows;
    layout.left = (columns - pictureColumns) / 2;
    layout.top = (lines - 1 - halfRows / 2) / 2;
    return layout;
}

int terminalNearest256(uint32_t rgb) {
    // The 6x6x6 cube (16-231) has the levels 0, 95, 135, 175, 215, 255; the greys (232-255)
    // run from 8 to 238 in steps of 10.
    static const int CUBE[6] = {0, 95, 135, 175, 215, 255};
    int red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    auto distance = [&](int r, int g, int b) {
        return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    };
    int best = 16, bestDistance = distance(0, 0, 0);
    for (int index = 16; index < 256; ++index) {
        int r, g, b;
        if (index < 232) {
            r = CUBE[(index - 16) / 36];
            g = CUBE[(index - 16) / 6 % 6];
            b = CUBE[(index - 16) % 6];
        } else {
            r = g = b = 8 + 10 * (index - 232);
        }
        int d = distance(r, g, b);
        if (d < bestDistance) {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}
