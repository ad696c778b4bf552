// Code page 437, the character set of the PC's screen, as Unicode: what the text shots and the
// terminal show for each byte of a cell. The control range 0x01-0x1F and 0x7F are shown as the
// graphic characters the adapter draws for them; 0x00 is shown as a blank.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point shown for each byte of a cell.
extern const char32_t cp437ToUnicode[256];

// The byte 0x80-0xFF of the code page that shows a code point, as a key typed as text becomes
// the PC's character; -1 for a code point the upper half does not have.
int cp437Of(char32_t codePoint);

// Appends the UTF-8 encoding of a code point (U+0000..U+10FFFF) to text.
void appendUtf8(std::string& text, char32_t codePoint);
// Appends the UTF-8 encoding of what a cell holding byte ch shows.
void appendCp437Utf8(std::string& text, uint8_t ch);
