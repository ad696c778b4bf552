// What the text-phase scenarios share: one headless run in a temporary directory, its shots read
// back as text rows and as the colours of character cells.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/picture.h"
#include "support/run.h"

namespace shell_scenario {

// The program run headless with a key script; the shots are read from dir.
inline RunResult kalvo(const TempDir& dir, const std::string& keys,
                       std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless", "--keys", keys};
    args.insert(args.end(), extra.begin(), extra.end());
    return runKalvo(dir, args);
}

// The 25 rows of a shot, blanks at the end of each removed.
inline std::vector<std::string> shotRows(const TempDir& dir, const std::string& name) {
    std::vector<std::string> rows = readShotText(dir.file(name + ".txt"));
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    rows.resize(25);
    return rows;
}

// A row holding text from column on (blanks before it, nothing after it).
inline std::string at(int column, const std::string& text) {
    return std::string(column, ' ') + text;
}
inline std::string centred(const std::string& text) {
    return at((80 - static_cast<int>(text.size())) / 2, text);
}

// The colours of the 8x14 pixels of a character cell.
inline std::set<int> cellColours(const Picture& picture, int row, int column) {
    std::set<int> colours;
    for (int y = row * 14; y < row * 14 + 14; ++y)
        for (int x = column * 8; x < column * 8 + 8; ++x) colours.insert(picture.at(x, y));
    return colours;
}

} // namespace shell_scenario

namespace shell_scenario {

// An 80-column row made of texts at their columns, blanks at the end removed.
inline std::string row(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::u32string cells(80, U' ');
    for (const auto& [column, text] : pieces) {
        // The pieces are UTF-8; each character takes one cell.
        int c = column;
        for (size_t i = 0; i < text.size();) {
            unsigned char lead = static_cast<unsigned char>(text[i]);
            int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t ch = lead < 0x80 ? lead : lead & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k) ch = (ch << 6) | (text[i + k] & 0x3F);
            cells[c++] = ch;
            i += length;
        }
    }
    std::string out;
    for (char32_t ch : cells) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

inline std::string repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// The header rows 0-2 with the maker's notice and a title.
inline void expectHeader(const std::vector<std::string>& rows, const std::string& title) {
    EXPECT_EQ(rows[0], row({{0, "KALVO  Version 1.0"}, {57, "(c) 1987 Kalvo Graphics"}}));
    EXPECT_EQ(rows[1], "");
    int column = (80 - static_cast<int>(title.size())) / 2;
    EXPECT_EQ(rows[2], repeat("─", column) + title +
                           repeat("─", 80 - column - static_cast<int>(title.size())));
}

inline void expectMenuHelp(const std::vector<std::string>& rows, const std::string& text) {
    EXPECT_EQ(rows[21], at(22, "↑ and ↓ move highlight-menu-pointer."));
    EXPECT_EQ(rows[22], at(22, "[RETURN] selects highlighted choice."));
    EXPECT_EQ(rows[23], centred(text));
}

// The whole main menu screen, cell by cell as text.
inline void expectMainMenu(const std::vector<std::string>& rows) {
    expectHeader(rows, " Three Dimensional Bar Chart Program ");
    for (int r : {3, 4, 5, 6, 7, 8, 10, 15, 16, 17, 18, 19, 20, 24}) EXPECT_EQ(rows[r], "") << r;
    EXPECT_EQ(rows[9], at(32, "Make Choice:"));
    EXPECT_EQ(rows[11], at(28, " Retrieve a File"));
    EXPECT_EQ(rows[12], at(28, " Change Hardware Set-Up"));
    EXPECT_EQ(rows[13], at(28, " Change Software Defaults"));
    EXPECT_EQ(rows[14], at(28, " Print Registration Form"));
    expectMenuHelp(rows, "[ESCAPE] exits Kalvo (sends you to DOS).");
}

// The item of a menu drawn in the highlight: its first cell (a blank) in the given colours.
inline int highlightedItem(const Picture& picture, int topRow, int column, int count,
                           const std::set<int>& highlight) {
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (cellColours(picture, topRow + i, column) == highlight) {
            EXPECT_EQ(found, -1) << "two items highlighted";
            found = i;
        }
    return found;
}

} // namespace shell_scenario
