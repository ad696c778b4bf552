// The terminal's pictures: sixel and RGB pictures encoded and decoded back here, the terminal's
// answers to the start-up queries read, and where the picture goes in a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "frontends/terminal/kittygfx.h"
#include "frontends/terminal/probe.h"
#include "frontends/terminal/sixel.h"
#include "frontends/terminal/terminal.h"
#include "support/base64.h"
#include "support/png_reader.h"
#include "support/run.h"

namespace {

const uint32_t EGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                          0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                          0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A picture using every colour, with runs long and short.
std::vector<uint8_t> testPicture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] =
                static_cast<uint8_t>(x < width / 2 ? (y / 3) % 16 : (x * 7 + y) % 16);
    return pixels;
}

// A small sixel decoder: the picture (255 where nothing was painted), its declared size, the
// background mode P2 and the colour registers in percent.
struct Decoded {
    int width = 0, height = 0, backgroundMode = -1;
    std::vector<int> pixels;
    std::map<int, std::vector<int>> registers;
};

Decoded decodeSixel(const std::string& data) {
    Decoded picture;
    EXPECT_EQ(data.rfind("\033P", 0), 0u);
    size_t at = 2;
    std::vector<int> parameters(1, 0);
    for (; data[at] != 'q'; ++at) {
        if (data[at] == ';')
            parameters.push_back(0);
        else
            parameters.back() = parameters.back() * 10 + (data[at] - '0');
    }
    picture.backgroundMode = parameters.size() > 1 ? parameters[1] : 0;
    ++at;
    auto number = [&]() {
        int value = 0;
        while (data[at] >= '0' && data[at] <= '9') value = value * 10 + (data[at++] - '0');
        return value;
    };
    int colour = 0, x = 0, band = 0;
    while (at < data.size()) {
        char ch = data[at];
        if (ch == '\033') {
            EXPECT_EQ(data.substr(at), "\033\\");
            break;
        }
        if (ch == '"') {
            ++at;
            number(), ++at, number(), ++at;
            picture.width = number();
            ++at;
            picture.height = number();
            picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 255);
        } else if (ch == '#') {
            ++at;
            colour = number();
            if (data[at] == ';') {
                std::vector<int> values;
                while (data[at] == ';') ++at, values.push_back(number());
                picture.registers[colour] = values;
            }
        } else if (ch == '$') {
            x = 0, ++at;
        } else if (ch == '-') {
            x = 0, band += 6, ++at;
        } else {
            int count = 1;
            if (ch == '!') ++at, count = number();
            int bits = data[at++] - '?';
            for (int run = 0; run < count; ++run, ++x)
                for (int row = 0; row < 6; ++row)
                    if ((bits >> row & 1) && band + row < picture.height && x < picture.width)
                        picture.pixels[(band + row) * picture.width + x] = colour;
        }
    }
    return picture;
}

// A colour as a sixel colour register holds it: RGB (2) in percent.
std::vector<int> percents(uint32_t rgb) {
    auto percent = [](uint32_t channel) { return static_cast<int>((channel * 100 + 127) / 255); };
    return {2, percent(rgb >> 16 & 0xFF), percent(rgb >> 8 & 0xFF), percent(rgb & 0xFF)};
}

// Pictures that the layers paint differently: every colour in runs and single pixels, one colour
// alone, a checkerboard (no runs at all), lines over an area, a band cut short at the bottom.
TEST(TerminalSixelTest, EveryPixelComesBackInItsColour) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint8_t> pixels;
    };
    auto made = [](int width, int height, auto colourAt) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[y * width + x] = colourAt(x, y);
        return pixels;
    };
    std::vector<Case> cases = {
        {"every colour", 40, 12, testPicture(40, 12)},
        {"odd sizes", 7, 13, testPicture(7, 13)},
        {"one pixel", 1, 1, testPicture(1, 1)},
        {"one colour", 30, 6, made(30, 6, [](int, int) { return uint8_t{9}; })},
        {"checkerboard", 25, 11,
         made(25, 11, [](int x, int y) { return static_cast<uint8_t>((x + y) % 2 ? 15 : 0); })},
        {"lines over areas", 90, 20,
         made(90, 20,
              [](int x, int y) {
                  if (x % 17 == 3 || y == 9) return uint8_t{7};
                  return static_cast<uint8_t>(x < 45 ? 4 : y < 10 ? 12 : 0);
              })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded picture = decodeSixel(terminalSixel(c.pixels.data(), c.width, c.height, EGA));
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        // Black is painted, not left to show what was under it.
        EXPECT_NE(picture.backgroundMode, 1);
        // Only the registers of the colours the picture has are set, numbered from 0, each to
        // its colour in percent.
        std::map<int, int> colourOf;
        for (const auto& [number, values] : picture.registers)
            for (int colour = 0; colour < 16; ++colour)
                if (values == percents(EGA[colour])) colourOf[number] = colour;
        std::vector<int> used(c.pixels.begin(), c.pixels.end());
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        ASSERT_EQ(colourOf.size(), used.size());
        EXPECT_EQ(colourOf.rbegin()->first, static_cast<int>(used.size()) - 1);
        for (size_t at = 0; at < c.pixels.size(); ++at)
            ASSERT_EQ(colourOf.count(picture.pixels[at]) ? colourOf[picture.pixels[at]] : -1,
                      c.pixels[at])
                << at;
    }
    // The percents themselves: the EGA's 0xAA as 67 and 0x55 as 33.
    EXPECT_EQ(percents(EGA[6]), (std::vector<int>{2, 67, 33, 0}));
    EXPECT_EQ(percents(EGA[15]), (std::vector<int>{2, 100, 100, 100}));
}

// A band of an area with a thin line over it: the area goes in one run under the line, which
// is painted on top, rather than in two runs around it.
TEST(TerminalSixelTest, AnAreaUnderALineGoesInOneRun) {
    const int width = 600, height = 6;
    std::vector<uint8_t> pixels(width * height, 4);
    for (int y = 0; y < height; ++y) pixels[y * width + 300] = 15;
    std::string sixel = terminalSixel(pixels.data(), width, height, EGA);
    // Red, the commoner, in register 0; white in 1.
    const std::string registers = "#0;2;67;0;0#1;2;100;100;100";
    ASSERT_NE(sixel.find(registers), std::string::npos) << sixel;
    EXPECT_EQ(sixel.substr(sixel.find(registers) + registers.size()), "#0!600~$#1!300?~\033\\");
}

// The chunks put together are a 4-bit palette PNG of the picture in the palette's exact
// colours; every chunk but the last is whole (4096 characters), and only the first says what the
// picture is and where it goes.
TEST(TerminalKittyTest, ChunksCarryTheExactPictureAsAPalettePng) {
    const int width = 210, height = 97; // noise that compresses badly: several chunks
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    uint32_t seed = 12345;
    for (uint8_t& pixel : pixels) {
        seed = seed * 1103515245 + 12345;
        pixel = static_cast<uint8_t>(seed >> 16 & 15);
    }
    std::string sent = terminalKittyImage(pixels.data(), width, height, EGA, 7);
    std::string data;
    std::vector<std::string> controls;
    std::vector<size_t> sizes;
    for (size_t at = 0; at < sent.size();) {
        ASSERT_EQ(sent.compare(at, 3, "\033_G"), 0) << at;
        size_t end = sent.find("\033\\", at);
        ASSERT_NE(end, std::string::npos);
        std::string body = sent.substr(at + 3, end - at - 3);
        size_t semicolon = body.find(';');
        controls.push_back(body.substr(0, semicolon));
        sizes.push_back(body.size() - semicolon - 1);
        data += body.substr(semicolon + 1);
        at = end + 2;
    }
    ASSERT_GE(controls.size(), 3u);
    EXPECT_EQ(controls[0], "a=T,f=100,i=7,C=1,q=2,m=1");
    for (size_t chunk = 1; chunk + 1 < controls.size(); ++chunk) {
        EXPECT_EQ(controls[chunk], "m=1");
        EXPECT_EQ(sizes[chunk], 4096u);
    }
    EXPECT_EQ(controls.back(), "m=0");
    EXPECT_LE(sizes.back(), 4096u);
    std::string png = decodeBase64(data);
    ASSERT_GT(png.size(), 33u);
    // IHDR: the size, bit depth 4, colour type 3 (palette).
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png[24], 4);
    EXPECT_EQ(png[25], 3);
    TempDir dir;
    writeFile(dir, "sent.png", png);
    PngPixels read;
    std::string error;
    ASSERT_TRUE(readPngFile(dir.file("sent.png"), read, error)) << error;
    ASSERT_EQ(read.width, width);
    ASSERT_EQ(read.height, height);
    for (size_t at = 0; at < pixels.size(); ++at)
        ASSERT_EQ(read.argb[at] & 0xFFFFFF, EGA[pixels[at]]) << at;
    // A picture too small to be one sends nothing.
    EXPECT_EQ(terminalKittyImage(pixels.data(), 0, 10, EGA, 7), "");
}

TEST(TerminalProbeTest, AnswersTellWhatTheTerminalShows) {
    struct Case {
        const char* name;
        std::string bytes;
        bool replied, sixel, kitty;
    } cases[] = {
        {"VT340 xterm",
         "\033[4;520;720t\033[6;13;6t\033[?2;0;1000;1000S\033[?63;1;2;4;6;9;15;16;22;28c", true,
         true, false},
        {"tmux", "\033[?1;2c", true, false, false},
        {"picture protocol", "\033_Gi=31;OK\033\\\033[4;400;800t\033[?62;22c", true, false, true},
        {"protocol refused", "\033_Gi=31;ENOTSUPPORTED:no\033\\\033[?62;c", true, false, false},
        {"no attributes yet", "\033_Gi=31;OK\033\\\033[?63;4", false, false, true},
        {"4 as a larger number", "\033[?64;14;44c", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswers answers = terminalParseAnswers(c.bytes);
        EXPECT_EQ(answers.replied, c.replied);
        EXPECT_EQ(answers.sixel, c.sixel);
        EXPECT_EQ(answers.kitty, c.kitty);
    }
    TerminalAnswers xterm = terminalParseAnswers(cases[0].bytes);
    EXPECT_EQ(xterm.pixelWidth, 720);
    EXPECT_EQ(xterm.pixelHeight, 520);
    EXPECT_EQ(xterm.cellWidthPx, 6);
    EXPECT_EQ(xterm.cellHeightPx, 13);
    EXPECT_EQ(xterm.sixelMaxWidth, 1000);
    EXPECT_EQ(xterm.sixelMaxHeight, 1000);
}

// A terminal may send anything: a number past the largest a size can be makes its answer
// ignored, an answer longer than any real one is skipped whole (what follows it is read again),
// an Escape in the middle of one starts the next. Fed byte by byte, the reader learns the same.
TEST(TerminalProbeTest, HostileAnswersAreIgnoredAndNothingOverflows) {
    const std::string attributes = "\033[?62;4c";
    struct Case {
        const char* name;
        std::string bytes;
        bool replied, sixel;
        int pixelWidth, cellWidth, sixelMaxWidth;
    } cases[] = {
        {"text area of 99999999999 px", "\033[4;99999999999;99999999999t" + attributes, true, true,
         0, 0, 0},
        {"cells of 30000000 px", "\033[6;30000000;30000000t" + attributes, true, true, 0, 0, 0},
        {"one past the largest", "\033[6;16;65536t\033[4;65535;65535t" + attributes, true, true,
         65535, 0, 0},
        {"sixel limit of 100000", "\033[?2;0;100000;100000S" + attributes, true, true, 0, 0, 0},
        {"sixel limit at the largest", "\033[?2;0;65535;65535S" + attributes, true, true, 0, 0,
         65535},
        {"a sixel number too long", "\033[?62;99999999999999999999;4c", false, false, 0, 0, 0},
        {"attributes of 300 bytes", "\033[?62" + std::string(296, ';') + "4c", false, false, 0, 0,
         0},
        {"an overlong answer, then a real one",
         "\033[?62" + std::string(1 << 16, '1') + "c" + attributes, true, true, 0, 0, 0},
        {"an overlong picture answer",
         "\033_Gi=31;" + std::string(1 << 16, 'x') + "\033\\" + attributes, true, true, 0, 0, 0},
        {"an answer cut by the next", "\033[6;16\033[6;16;8t" + attributes, true, true, 0, 8, 0},
        {"an answer broken by a control", "\033[6;16\r8t" + attributes, true, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswers whole = terminalParseAnswers(c.bytes);
        EXPECT_EQ(whole.replied, c.replied);
        EXPECT_EQ(whole.sixel, c.sixel);
        EXPECT_EQ(whole.pixelWidth, c.pixelWidth);
        EXPECT_EQ(whole.cellWidthPx, c.cellWidth);
        EXPECT_EQ(whole.sixelMaxWidth, c.sixelMaxWidth);
        EXPECT_FALSE(whole.kitty);
        TerminalAnswerReader reader;
        for (char byte : c.bytes) reader.feed(&byte, 1);
        const TerminalAnswers& pieces = reader.answers();
        EXPECT_EQ(pieces.replied, whole.replied);
        EXPECT_EQ(pieces.sixel, whole.sixel);
        EXPECT_EQ(pieces.pixelWidth, whole.pixelWidth);
        EXPECT_EQ(pieces.pixelHeight, whole.pixelHeight);
        EXPECT_EQ(pieces.cellWidthPx, whole.cellWidthPx);
        EXPECT_EQ(pieces.sixelMaxWidth, whole.sixelMaxWidth);
        EXPECT_FALSE(reader.inside());
    }
}

// tmux and screen take the picture protocol's query for a title (and pass no picture on): inside
// them it is not sent; the device attributes always are, last.
TEST(TerminalProbeTest, InsideTmuxOrScreenThePictureProtocolIsNotAsked) {
    struct Case {
        const char* tmux;
        const char* term;
        bool asked;
    } cases[] = {
        {nullptr, "xterm-256color", true},
        {nullptr, "xterm-kitty", true},
        {"", "xterm", true},
        {nullptr, nullptr, true},
        {"/tmp/tmux-0/default,4242,0", "xterm-256color", false},
        {nullptr, "tmux-256color", false},
        {nullptr, "screen", false},
        {nullptr, "screen.xterm-256color", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminalMayAskPictureProtocol(c.tmux, c.term), c.asked)
            << (c.tmux ? c.tmux : "-") << " " << (c.term ? c.term : "-");
    EXPECT_EQ(terminalQueries(true).rfind("\033_G", 0), 0u);
    EXPECT_EQ(terminalQueries(false).find("\033_"), std::string::npos);
    for (bool protocol : {true, false}) {
        std::string queries = terminalQueries(protocol);
        EXPECT_EQ(queries.substr(queries.size() - 3), "\033[c");
        // The sixel size question is not among them: it is asked only after the attributes.
        EXPECT_EQ(queries.find('S'), std::string::npos);
    }
}

// The queries go out on a terminal (a pseudo-terminal here, its other side answering as the
// terminal would), the answers are read, and nothing of them, nor a key typed meanwhile, is left
// for the screen to read as keys. Only a terminal whose attributes say sixel is asked its largest
// sixel picture, after them and within the same wait. A terminal that never answers, or stops
// answering half-way, costs the wait and no more.
TEST(TerminalProbeTest, AskingReadsTheAnswersAndLeavesNoInput) {
    struct Case {
        const char* name;
        std::vector<std::string> first;  // the answers to the queries, 20 ms apart
        std::vector<std::string> second; // to the sixel size question, if it is asked
        bool replied, sixel, sizeAsked;
        int cellWidth, sixelMaxWidth;
    } cases[] = {
        {"answers in pieces, a key between",
         {"\033[6;16;", "8t", "x\033[?6", "3;4cyz"},
         {"\033[?2;0;1000;", "1000S\033[?63;4c"},
         true,
         true,
         true,
         8,
         1000},
        {"sixel, the size question not understood",
         {"\033[?62;4c"},
         {"\033[?62;4c"},
         true,
         true,
         true,
         0,
         0},
        {"sixel, silent after the attributes", {"\033[?62;4c"}, {}, true, true, true, 0, 0},
        {"picture protocol without sixel",
         {"\033_Gi=31;OK\033\\\033[?62;22c"},
         {},
         true,
         false,
         false,
         0,
         0},
        {"tmux", {"\033[?1;2c"}, {}, true, false, false, 0, 0},
        {"no answer", {}, {}, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int terminal = -1, program = -1;
        ASSERT_EQ(openpty(&terminal, &program, nullptr, nullptr, nullptr), 0);
        std::string asked;
        std::thread answer([&]() {
            // Reads the questions up to each device attributes' query, then answers them; ends
            // once nothing more is asked.
            char buffer[256];
            size_t rounds = 0;
            for (;;) {
                struct pollfd ready = {terminal, POLLIN, 0};
                if (poll(&ready, 1, 700) <= 0) return;
                ssize_t got = read(terminal, buffer, sizeof buffer);
                if (got <= 0) return;
                asked.append(buffer, static_cast<size_t>(got));
                size_t queries = 0;
                for (size_t at = 0; (at = asked.find("\033[c", at)) != std::string::npos; ++at)
                    ++queries;
                for (; rounds < queries && rounds < 2; ++rounds)
                    for (const std::string& piece : rounds == 0 ? c.first : c.second) {
                        EXPECT_EQ(write(terminal, piece.data(), piece.size()),
                                  static_cast<ssize_t>(piece.size()));
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
            }
        });
        auto start = std::chrono::steady_clock::now();
        TerminalAnswers answers = terminalAsk(program, program, 300, true);
        auto took = std::chrono::steady_clock::now() - start;
        answer.join();
        EXPECT_EQ(asked, terminalQueries(true) + (c.sizeAsked ? terminalSixelSizeQuery() : ""));
        EXPECT_EQ(answers.replied, c.replied);
        EXPECT_EQ(answers.sixel, c.sixel);
        EXPECT_EQ(answers.cellWidthPx, c.cellWidth);
        EXPECT_EQ(answers.sixelMaxWidth, c.sixelMaxWidth);
        // The wait has its end: a terminal that is silent does not hold the start up.
        EXPECT_LT(took, std::chrono::seconds(5));
        // The terminal's mode is back; whatever came with the answers is gone (read without
        // waiting for a line).
        struct termios mode;
        ASSERT_EQ(tcgetattr(program, &mode), 0);
        EXPECT_NE(mode.c_lflag & ICANON, 0u);
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        ASSERT_EQ(tcsetattr(program, TCSANOW, &mode), 0);
        char left[64];
        EXPECT_EQ(read(program, left, sizeof left), 0);
        close(terminal);
        close(program);
    }
}

// A reply that comes after the wait at the start, once the screen reads keys, is dropped whole;
// keys pass, an Escape typed alone comes once nothing follows it.
TEST(TerminalReplyFilterTest, LateRepliesAreDroppedAndKeysPass) {
    using Clock = TerminalReplyFilter::Clock;
    struct Case {
        const char* name;
        std::u32string typed;
        int expireAfterMs; // -1: no expiry asked for
        std::u32string keys;
    } cases[] = {
        {"device attributes", U"\033[?64;1;2;4;6c", -1, U""},
        {"picture answer", U"\033_Gi=31;OK\033\\", -1, U""},
        {"sizes, then keys", U"\033[4;520;720t\033[6;13;6t\033[?2;0;1000;1000S5\r", -1, U"5\r"},
        {"keys around a reply", U"ab\033[?1;2cc", -1, U"abc"},
        {"an Escape alone", U"\033", 60, U"\033"},
        {"an Escape not yet given", U"\033", 10, U""},
        {"Escape twice", U"\033\033", 60, U"\033\033"},
        {"Escape then a key", U"\033x", -1, U"\033x"},
        {"Escape then a reply", U"\033\033[?62;4c", 60, U"\033"},
        {"a reply cut off", U"\033[?62;", 1100, U""},
        {"a reply not yet whole", U"\033[?62;", 500, U""},
        {"not a sequence", U"\033[1\r", -1, U"\033[1\r"},
        // However long a reply, none of it is typed, and what follows it is.
        {"a reply of 300", U"\033[?62" + std::u32string(296, U';') + U"4cx", -1, U"x"},
        {"a reply of 64 KiB", U"\033[?" + std::u32string(1 << 16, U'1') + U"cx", -1, U"x"},
        {"a picture answer of 64 KiB", U"\033_G" + std::u32string(1 << 16, U'x') + U"\033\\y", -1,
         U"y"},
        {"a long reply cut off", U"\033[?" + std::u32string(1000, U'1'), 1100, U""},
        {"a long reply broken by a key", U"\033[?" + std::u32string(1000, U'1') + U"\r", -1, U"\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalReplyFilter filter;
        Clock::time_point start = Clock::now();
        std::u32string keys;
        for (char32_t character : c.typed) keys += filter.feed(character, start);
        if (c.expireAfterMs >= 0)
            keys += filter.expire(start + std::chrono::milliseconds(c.expireAfterMs));
        EXPECT_TRUE(keys == c.keys);
    }
    // A named key (an arrow) gives back an Escape held before it at once.
    TerminalReplyFilter filter;
    Clock::time_point now = Clock::now();
    EXPECT_TRUE(filter.feed(U'\033', now).empty());
    EXPECT_TRUE(filter.holding());
    EXPECT_LE(filter.msLeft(now), 50);
    EXPECT_GT(filter.msLeft(now), 0);
    EXPECT_TRUE(filter.interrupt() == U"\033");
    EXPECT_FALSE(filter.holding());
}

// A reply that keeps coming is not cut after its first second: the wait counts from its last
// character, so that the rest of a long one over a slow line is not typed.
TEST(TerminalReplyFilterTest, AReplyStillComingIsNotCutOff) {
    using Clock = TerminalReplyFilter::Clock;
    TerminalReplyFilter filter;
    Clock::time_point now = Clock::now();
    std::u32string keys = filter.feed(U'\033', now);
    keys += filter.feed(U'[', now);
    for (int at = 0; at < 300; ++at) {
        now += std::chrono::milliseconds(10);
        keys += filter.expire(now);
        keys += filter.feed(U'1', now);
    }
    EXPECT_TRUE(filter.holding());
    keys += filter.feed(U'c', now);
    keys += filter.feed(U'x', now);
    EXPECT_TRUE(keys == U"x");
}

// Sizes that no terminal has, as the kernel or an answer may give them: the picture stays within
// the largest sent and within what was asked for, with every product in range (the sanitizers'
// build checks it), and none where a size is none.
TEST(TerminalPicturePlaceTest, AnySizesGiveAPictureWithinTheLargest) {
    const int big = std::numeric_limits<int>::max();
    struct Case {
        int columns, lines, cellWidth, cellHeight, maxWidth, maxHeight;
        bool fits;
    } cases[] = {
        {120, 40, 546, 1638, 100000, 100000, true}, // 65535x65535 pixels in 120x40 cells
        {65535, 65535, 65535, 65535, big, big, true},
        {80, 25, 30000000, 30000000, 1000, 1000, true},
        {80, 25, big, big, big, big, true},
        {1, 2, big, 8, big, big, true},
        {80, 25, 0, 16, 1000, 1000, false},
        {80, 25, 8, -16, 1000, 1000, false},
        {80, 1, 8, 16, 1000, 1000, false},
        {80, 25, 8, 16, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.lines << " cells of "
                                        << c.cellWidth << "x" << c.cellHeight);
        TerminalPicturePlace place = terminalPicturePlace(c.columns, c.lines, c.cellWidth,
                                                          c.cellHeight, c.maxWidth, c.maxHeight);
        if (!c.fits) {
            EXPECT_LE(place.width, 0);
            continue;
        }
        ASSERT_GT(place.width, 0);
        ASSERT_GT(place.height, 0);
        EXPECT_LE(place.width, std::min(c.maxWidth, TERMINAL_LARGEST_PICTURE_PX));
        EXPECT_LE(place.height, std::min(c.maxHeight, TERMINAL_LARGEST_PICTURE_PX));
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.textLine, c.lines - 1);
    }
    // As large as it may be: the whole width of the largest picture.
    EXPECT_GE(terminalPicturePlace(120, 40, 546, 1638, 65535, 65535).width,
              TERMINAL_LARGEST_PICTURE_PX - 6);
}

// The two waits told apart by what comes after them: the rest of a reply within a second of its
// Escape still belongs to it, however long after 50 ms; after the second it is keys again. An
// Escape alone waits only 50 ms for what follows it.
TEST(TerminalReplyFilterTest, ASequenceWaitsASecondForItsRestAndAnEscapeFiftyMs) {
    using Clock = TerminalReplyFilter::Clock;
    struct Piece {
        int atMs; // after the first piece; expire is asked at that time before the piece is fed
        std::u32string text;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::u32string keys;
    } cases[] = {
        {"a reply in pieces within the second",
         {{0, U"\033[?62;"}, {600, U"4c"}, {700, U"x"}},
         U"x"},
        {"a reply's rest just before the second", {{0, U"\033[?6"}, {60, U"2;"}, {999, U"c"}}, U""},
        {"a reply's rest after the second", {{0, U"\033[?62;"}, {1001, U"4c"}}, U"4c"},
        {"a picture answer in pieces", {{0, U"\033_Gi=31;"}, {900, U"OK\033\\"}}, U""},
        {"an Escape and then a key late", {{0, U"\033"}, {60, U"[A"}}, U"\033[A"},
        {"an Escape and then a reply in time", {{0, U"\033"}, {40, U"[?1c"}}, U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalReplyFilter filter;
        Clock::time_point start = Clock::now();
        std::u32string keys;
        for (const Piece& piece : c.pieces) {
            Clock::time_point at = start + std::chrono::milliseconds(piece.atMs);
            keys += filter.expire(at);
            for (char32_t character : piece.text) keys += filter.feed(character, at);
        }
        EXPECT_TRUE(keys == c.keys);
    }
    // Inside a sequence the screen's wait for a key is the second's rest.
    TerminalReplyFilter filter;
    Clock::time_point now = Clock::now();
    for (char32_t character : std::u32string(U"\033[?6")) filter.feed(character, now);
    EXPECT_GT(filter.msLeft(now + std::chrono::milliseconds(100)), 800);
}

TEST(TerminalPicturePlaceTest, PictureKeepsTheShapeAboveTheLastLine) {
    struct Case {
        int columns, lines, cellWidth, cellHeight, maxWidth, maxHeight;
    } cases[] = {
        {120, 40, 6, 13, 1000, 1000}, {80, 24, 10, 20, 1000, 1000}, {300, 100, 10, 20, 1000, 1000},
        {80, 25, 9, 18, 640, 480},    {200, 30, 8, 16, 4096, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.lines);
        TerminalPicturePlace place = terminalPicturePlace(c.columns, c.lines, c.cellWidth,
                                                          c.cellHeight, c.maxWidth, c.maxHeight);
        ASSERT_GT(place.width, 0);
        EXPECT_EQ(place.height % 6, 0);
        EXPECT_LE(place.width, c.maxWidth);
        EXPECT_LE(place.height, c.maxHeight);
        EXPECT_NEAR(static_cast<double>(place.width) / place.height, 4.0 / (3.0 * 336 / 350),
                    2.0 / place.height);
        EXPECT_GE(place.left, 0);
        EXPECT_LE(place.left * c.cellWidth + place.width, c.columns * c.cellWidth);
        EXPECT_GE(place.top, 0);
        // The picture ends above the command line, which is above the last line or on it.
        EXPECT_LE(place.top * c.cellHeight + place.height, place.textLine * c.cellHeight);
        EXPECT_LE(place.textLine, c.lines - 1);
    }
    // 720x520 pixels: 504 rows (whole bands) by 700.
    TerminalPicturePlace xterm = terminalPicturePlace(120, 40, 6, 13, 1000, 1000);
    EXPECT_EQ(xterm.height, 504);
    EXPECT_EQ(xterm.width, 700);
    // A large terminal: the sixel limit holds the width to 1000.
    EXPECT_EQ(terminalPicturePlace(300, 100, 10, 20, 1000, 1000).width, 1000);
}

} // namespace
