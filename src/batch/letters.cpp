// The Latin letters with accents, strokes and ligatures of Latin-1 and Latin Extended-A, with
// their base letters, for the checker's findings and the spreadsheet import's drawable labels;
// and the UTF-8 decoding that both need.
#include "batch/letters.h"

#include <cstdio>

namespace {

// A capital and its small letter, the small one `step` code points after it (0x20 in Latin-1, 1
// in Latin Extended-A), both with the same mark.
struct LetterPair {
    uint32_t capital;
    uint32_t step;
    const char* base; // the capital's base letters; the small letter's are their lower case
    const char* mark; // "with grave", or the name of a letter of its own ("eth")
};

constexpr LetterPair LETTER_PAIRS[] = {
    {0xC0, 0x20, "A", "with grave"},
    {0xC1, 0x20, "A", "with acute"},
    {0xC2, 0x20, "A", "with circumflex"},
    {0xC3, 0x20, "A", "with tilde"},
    {0xC4, 0x20, "A", "with diaeresis"},
    {0xC5, 0x20, "A", "with ring above"},
    {0xC6, 0x20, "AE", "ligature"},
    {0xC7, 0x20, "C", "with cedilla"},
    {0xC8, 0x20, "E", "with grave"},
    {0xC9, 0x20, "E", "with acute"},
    {0xCA, 0x20, "E", "with circumflex"},
    {0xCB, 0x20, "E", "with diaeresis"},
    {0xCC, 0x20, "I", "with grave"},
    {0xCD, 0x20, "I", "with acute"},
    {0xCE, 0x20, "I", "with circumflex"},
    {0xCF, 0x20, "I", "with diaeresis"},
    {0xD0, 0x20, "D", "eth"},
    {0xD1, 0x20, "N", "with tilde"},
    {0xD2, 0x20, "O", "with grave"},
    {0xD3, 0x20, "O", "with acute"},
    {0xD4, 0x20, "O", "with circumflex"},
    {0xD5, 0x20, "O", "with tilde"},
    {0xD6, 0x20, "O", "with diaeresis"},
    {0xD8, 0x20, "O", "with stroke"},
    {0xD9, 0x20, "U", "with grave"},
    {0xDA, 0x20, "U", "with acute"},
    {0xDB, 0x20, "U", "with circumflex"},
    {0xDC, 0x20, "U", "with diaeresis"},
    {0xDD, 0x20, "Y", "with acute"},
    {0xDE, 0x20, "TH", "thorn"},
    {0x100, 1, "A", "with macron"},
    {0x102, 1, "A", "with breve"},
    {0x104, 1, "A", "with ogonek"},
    {0x106, 1, "C", "with acute"},
    {0x108, 1, "C", "with circumflex"},
    {0x10A, 1, "C", "with dot above"},
    {0x10C, 1, "C", "with caron"},
    {0x10E, 1, "D", "with caron"},
    {0x110, 1, "D", "with stroke"},
    {0x112, 1, "E", "with macron"},
    {0x114, 1, "E", "with breve"},
    {0x116, 1, "E", "with dot above"},
    {0x118, 1, "E", "with ogonek"},
    {0x11A, 1, "E", "with caron"},
    {0x11C, 1, "G", "with circumflex"},
    {0x11E, 1, "G", "with breve"},
    {0x120, 1, "G", "with dot above"},
    {0x122, 1, "G", "with cedilla"},
    {0x124, 1, "H", "with circumflex"},
    {0x126, 1, "H", "with stroke"},
    {0x128, 1, "I", "with tilde"},
    {0x12A, 1, "I", "with macron"},
    {0x12C, 1, "I", "with breve"},
    {0x12E, 1, "I", "with ogonek"},
    {0x132, 1, "IJ", "ligature"},
    {0x134, 1, "J", "with circumflex"},
    {0x136, 1, "K", "with cedilla"},
    {0x139, 1, "L", "with acute"},
    {0x13B, 1, "L", "with cedilla"},
    {0x13D, 1, "L", "with caron"},
    {0x13F, 1, "L", "with middle dot"},
    {0x141, 1, "L", "with stroke"},
    {0x143, 1, "N", "with acute"},
    {0x145, 1, "N", "with cedilla"},
    {0x147, 1, "N", "with caron"},
    {0x14A, 1, "N", "eng"},
    {0x14C, 1, "O", "with macron"},
    {0x14E, 1, "O", "with breve"},
    {0x150, 1, "O", "with double acute"},
    {0x152, 1, "OE", "ligature"},
    {0x154, 1, "R", "with acute"},
    {0x156, 1, "R", "with cedilla"},
    {0x158, 1, "R", "with caron"},
    {0x15A, 1, "S", "with acute"},
    {0x15C, 1, "S", "with circumflex"},
    {0x15E, 1, "S", "with cedilla"},
    {0x160, 1, "S", "with caron"},
    {0x162, 1, "T", "with cedilla"},
    {0x164, 1, "T", "with caron"},
    {0x166, 1, "T", "with stroke"},
    {0x168, 1, "U", "with tilde"},
    {0x16A, 1, "U", "with macron"},
    {0x16C, 1, "U", "with breve"},
    {0x16E, 1, "U", "with ring above"},
    {0x170, 1, "U", "with double acute"},
    {0x172, 1, "U", "with ogonek"},
    {0x174, 1, "W", "with circumflex"},
    {0x176, 1, "Y", "with circumflex"},
    {0x179, 1, "Z", "with acute"},
    {0x17B, 1, "Z", "with dot above"},
    {0x17D, 1, "Z", "with caron"},
};

// The letters of the two blocks without a partner of the other case.
struct SingleLetter {
    uint32_t codePoint;
    const char* base;
    const char* name;
};

constexpr SingleLetter SINGLE_LETTERS[] = {
    {0xDF, "ss", "sharp s"},
    {0xFF, "y", "y with diaeresis"},
    {0x130, "I", "I with dot above"},
    {0x131, "i", "dotless i"},
    {0x138, "k", "kra"},
    {0x149, "n", "n preceded by apostrophe"},
    {0x178, "Y", "Y with diaeresis"},
    {0x17F, "s", "long s"},
};

std::string lowered(const char* text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A mark is said after the letter ("e with acute"), a ligature after its letters ("ae ligature");
// a letter of its own is its name with its case ("capital eth").
std::string letterName(const std::string& base, const char* mark, bool capital) {
    std::string text = mark;
    if (text.rfind("with ", 0) == 0 || text == "ligature") return base + " " + text;
    return (capital ? "capital " : "small ") + text;
}

} // namespace

bool decodeUtf8(const uint8_t* bytes, size_t size, size_t& at, uint32_t& codePoint) {
    uint8_t lead = bytes[at];
    size_t start = at++;
    if (lead < 0x80) {
        codePoint = lead;
        return true;
    }
    int more;
    uint32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07u;
    } else {
        return false;
    }
    if (size - start <= static_cast<size_t>(more)) return false;
    for (int k = 1; k <= more; ++k) {
        uint8_t next = bytes[start + static_cast<size_t>(k)];
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3Fu);
    }
    // The shortest form only, and no surrogates or code points beyond Unicode.
    static constexpr uint32_t SMALLEST[4] = {0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[more] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return false;
    at = start + 1 + static_cast<size_t>(more);
    codePoint = value;
    return true;
}

bool latinLetter(uint32_t codePoint, LatinLetter& letter) {
    for (const SingleLetter& single : SINGLE_LETTERS) {
        if (single.codePoint != codePoint) continue;
        letter = {codePoint, single.base, single.name};
        return true;
    }
    for (const LetterPair& pair : LETTER_PAIRS) {
        if (codePoint == pair.capital) {
            letter = {codePoint, pair.base, letterName(pair.base, pair.mark, true)};
            return true;
        }
        if (codePoint == pair.capital + pair.step) {
            std::string base = lowered(pair.base);
            letter = {codePoint, base, letterName(base, pair.mark, false)};
            return true;
        }
    }
    return false;
}

std::string codePointName(uint32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}
