// Base64 back to bytes, six bits a character.
#include "support/base64.h"

// Gathers six bits per character and emits a byte whenever at least eight are waiting, stopping at
// the first '='.
std::string decodeBase64(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (char ch : text) {
        if (ch == '=') break;
        int digit = ch >= 'A' && ch <= 'Z'   ? ch - 'A'
                    : ch >= 'a' && ch <= 'z' ? ch - 'a' + 26
                    : ch >= '0' && ch <= '9' ? ch - '0' + 52
                    : ch == '+'              ? 62
                                             : 63;
        // The mask keeps the next shift within an int; at most 12 low bits are still unread.
        value = (value << 6 | digit) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(value >> bits & 0xFF);
        }
    }
    return out;
}
