// Letters beyond ASCII as the tools around the chart meet them in a user's files: UTF-8 decoded
// one character at a time, and the accented Latin letters (Latin-1 and Latin Extended-A) named and
// given the base letters that the stroke font can draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes the UTF-8 character that begins at bytes[at] (at < size): its code point, and at moved
// past it. A byte that does not begin a well-formed character (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, a code point above U+10FFFF) is not decoded: false,
// with at moved past that one byte.
bool decodeUtf8(const uint8_t* bytes, size_t size, size_t& at, uint32_t& codePoint);

// A letter beyond ASCII that the chart can show as plain letters: "e" for U+00E9, "ss" for U+00DF.
struct LatinLetter {
    uint32_t codePoint;
    std::string base; // its base letters, ASCII
    std::string name; // what it is: "e with acute", "sharp s"
};

// The letter at codePoint when it is one of the Latin-1 or Latin Extended-A letters (U+00C0 to
// U+017F, without the multiplication and division signs); false for any other code point.
bool latinLetter(uint32_t codePoint, LatinLetter& letter);

// "U+00E9": a code point as the Unicode charts write it.
std::string codePointName(uint32_t codePoint);
