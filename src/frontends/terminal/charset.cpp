// The terminal's stand-ins for code page 437 where the locale is not UTF-8. The double lines of
// the PC's boxes have no line-drawing character of their own and are shown as single lines, the
// half blocks and shades as the solid block and the checker board.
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
