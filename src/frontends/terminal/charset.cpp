// The terminal's stand-ins for code page 437 where the locale is not UTF-8 and for the EGA's
// colours where it has too few. The double lines of the PC's boxes have no line-drawing character
// of their own and are shown as single lines, the half blocks and shades as the solid block and
// the checker board.
#include "frontends/terminal/charset.h"

namespace {

// The nearest ASCII character for each byte 0x80-0xFF and for the control range 0x00-0x1F;
// 0x20-0x7E are themselves.
// clang-format off
const char LOW_ASCII[33] =
    " oov****#o#ooddo><|!PS-|^v><L-^v";
const char HIGH_ASCII[129] =
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>" "###|++++++|+++++"
    "++++-++++++++=++" "+++++++++++#####" "aBGpSsutFTOd8fen" "=+><()/~o..vn2# ";
// clang-format on

// The line-drawing key of each byte that has one, 0 for the rest.
char lineDrawingKey(uint8_t ch) {
    switch (ch) {
    case 0xB3:
    case 0xBA:
        return 'x'; // vertical line
    case 0xC4:
    case 0xCD:
        return 'q'; // horizontal line
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
        return 'l'; // upper left corner
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
        return 'k'; // upper right corner
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
        return 'm'; // lower left corner
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
        return 'j'; // lower right corner
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
        return 't'; // tee pointing right
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
        return 'u'; // tee pointing left
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
        return 'w'; // tee pointing down
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
        return 'v'; // tee pointing up
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7:
        return 'n'; // crossing
    case 0xB0:
    case 0xB1:
    case 0xB2:
        return 'a'; // checker board
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
        return '0'; // solid block
    case 0x18:
    case 0x1E:
        return '-'; // arrow up
    case 0x19:
    case 0x1F:
        return '.'; // arrow down
    case 0x1A:
    case 0x10:
        return '+'; // arrow right
    case 0x1B:
    case 0x11:
        return ','; // arrow left
    case 0x04:
        return '`'; // diamond
    case 0xF8:
        return 'f'; // degree
    case 0xF1:
        return 'g'; // plus or minus
    case 0xF3:
        return 'y'; // less or equal
    case 0xF2:
        return 'z'; // greater or equal
    case 0xE3:
        return '{'; // pi
    case 0x9C:
        return '}'; // pound sign
    case 0x07:
    case 0xF9:
    case 0xFA:
        return '~'; // bullet
    default:
        return 0;
    }
}

} // namespace

TerminalGlyph terminalNarrowGlyph(uint8_t cp437) {
    if (char key = lineDrawingKey(cp437)) return {true, key};
    if (cp437 < 0x20) return {false, LOW_ASCII[cp437]};
    if (cp437 >= 0x80) return {false, HIGH_ASCII[cp437 - 0x80]};
    if (cp437 == 0x7F) return {false, '^'};
    return {false, static_cast<char>(cp437)};
}

namespace {

constexpr char32_t UPPER_HALF = U'\u2580';
constexpr char32_t LOWER_HALF = U'\u2584';
constexpr char32_t FULL_BLOCK = U'\u2588';
constexpr char32_t LIGHT_SHADE = U'\u2591';
constexpr char32_t MEDIUM_SHADE = U'\u2592';
constexpr char32_t DARK_SHADE = U'\u2593';

// Each EGA colour's character where the terminal has no colour. The chart's own colours go from
// light to full as their faces and lines do on the monitor: the title panels (blue), the bars'
// fronts (red), their tops and sides (light red), the lines and letters (grey); the colours the
// chart does not use get characters of their own.
// clang-format off
const char32_t NO_COLOUR_UNICODE[16] = {
    U' ', LIGHT_SHADE, U'+', U'=', MEDIUM_SHADE, U'*', U'o', FULL_BLOCK,
    U',', U';', U'x', U'&', DARK_SHADE, U'$', U'O', U'@'};
const char32_t NO_COLOUR_ASCII[16] = {
    U' ', U'.', U'+', U'=', U':', U'*', U'o', U'#',
    U',', U';', U'x', U'&', U'%', U'$', U'O', U'@'};
// clang-format on

// A cell of one colour on a terminal of eight colours (in ASCII, or where bold is not bright).
// The dark half is the background itself; a bright colour is its dark one in bold where bold is
// bright, else a shade of it on black (dark grey, whose dark one is black, a light shade of grey).
TerminalCellLook eightColourCell(const TerminalKind& kind, uint8_t colour) {
    int8_t dark = static_cast<int8_t>(colour & 7);
    if (colour < 8) return {U' ', dark, dark, false};
    if (kind.boldIsBright) return {U'#', dark, dark, true};
    if (dark == 0) return {kind.unicode ? LIGHT_SHADE : U':', 7, 0, false};
    return {kind.unicode ? DARK_SHADE : U'#', dark, 0, false};
}

} // namespace

bool terminalCellHalves(const TerminalKind& kind) {
    if (!kind.unicode) return false;
    return kind.colours >= TerminalColours::SIXTEEN ||
           (kind.colours == TerminalColours::EIGHT && kind.boldIsBright);
}

TerminalCellLook terminalCellLook(const TerminalKind& kind, uint8_t upper, uint8_t lower) {
    upper &= 15;
    lower &= 15;
    if (kind.colours == TerminalColours::NONE)
        return {(kind.unicode ? NO_COLOUR_UNICODE : NO_COLOUR_ASCII)[upper], -1, -1, false};
    if (!terminalCellHalves(kind)) {
        if (kind.colours >= TerminalColours::SIXTEEN) {
            int8_t colour = static_cast<int8_t>(upper);
            return {U' ', colour, colour, false};
        }
        return eightColourCell(kind, upper);
    }
    int8_t top = static_cast<int8_t>(upper), bottom = static_cast<int8_t>(lower);
    if (kind.colours >= TerminalColours::SIXTEEN) return {UPPER_HALF, top, bottom, false};
    // Eight colours, bold bright: only the foreground can be bright, so the bright half is drawn
    // in the foreground, and of two bright halves the lower one is shown as its dark colour
    // through a shade.
    bool upperBright = upper >= 8, lowerBright = lower >= 8;
    int8_t upperDark = static_cast<int8_t>(upper & 7), lowerDark = static_cast<int8_t>(lower & 7);
    if (!upperBright && !lowerBright) return {UPPER_HALF, top, bottom, false};
    if (upperBright && !lowerBright) return {UPPER_HALF, upperDark, bottom, true};
    if (!upperBright) return {LOWER_HALF, lowerDark, top, true};
    if (upper == lower) return {FULL_BLOCK, upperDark, upperDark, true};
    return {MEDIUM_SHADE, upperDark, lowerDark, true};
}
