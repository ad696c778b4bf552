// The golden printer streams: the comparison and a small reader of the printer's commands, enough
// to name the command a differing byte lies in.
#include "support/printstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/run.h"

namespace {

// Compares a printer stream with a stored golden file and, at the first difference, names the
// printer command each side is in. A byte's meaning depends on what precedes it, so the stream is
// decoded from its first byte: commandAt reads one Command, and describePrinterCommandAt steps
// over that command and its graphics data to the next until the offset falls inside one.
struct Command {
    size_t start = 0;
    // Never 0, so that the walk from command to command moves on; text and control bytes keep this
    // 1.
    size_t length = 1;
    // How many of the bytes after the command's own are graphics data.
    size_t dataBytes = 0;
    std::string name;
};

// The escape sequences the program sends and their parameter counts; any other escape code is
// read with none.
int parameterCount(uint8_t code) {
    switch (code) {
    case '*':
        return 3;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        return 2;
    case 'A':
    case '3':
    case 'J':
        return 1;
    default:
        return 0;
    }
}

const char* escapeName(uint8_t code) {
    switch (code) {
    case '@':
        return "reset";
    case 'A':
        return "line spacing n/72 inch";
    case '3':
        return "line spacing n/216 inch";
    case 'J':
        return "paper feed n/216 inch";
    case '*':
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        return "bit-image graphics";
    default:
        return "escape";
    }
}

std::string controlName(uint8_t byte) {
    switch (byte) {
    case '\r':
        return "CR";
    case '\n':
        return "LF";
    case '\f':
        return "FF";
    default:
        break;
    }
    char text[16];
    if (byte >= 0x20 && byte < 0x7F)
        std::snprintf(text, sizeof text, "text '%c'", byte);
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", byte);
    return text;
}

// The command that starts at at.
Command commandAt(const std::string& s, size_t at) {
    Command c;
    c.start = at;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    // An ESC that is the last byte has no code after it and is named as a plain byte, "byte 0x1B".
    if (byte(at) != 0x1B || at + 1 >= s.size()) {
        c.name = controlName(byte(at));
        return c;
    }
    uint8_t code = byte(at + 1);
    size_t parameters = static_cast<size_t>(parameterCount(code));
    // Clamped so that a sequence cut off by the end of the stream reads no parameters beyond it.
    size_t end = std::min(s.size(), at + 2 + parameters);
    c.length = end - at;
    // A cut-off sequence has no full column count to read, so its dataBytes stays 0.
    bool complete = end == at + 2 + parameters;
    // Graphics give their column count in the last two parameters, one data byte a column.
    if (complete && (code == '*' || parameters == 2))
        c.dataBytes = byte(end - 2) + 256u * byte(end - 1);
    c.name = std::string("ESC ") + static_cast<char>(code);
    // With data, the two count bytes are shown as one number: ESC * 1 192 3 becomes "ESC * 1 960",
    // from 192 + 256 * 3. Without data each parameter is listed as it stands.
    if (c.dataBytes > 0) {
        if (code == '*') c.name += " " + std::to_string(byte(at + 2));
        c.name += " " + std::to_string(c.dataBytes);
    } else {
        for (size_t i = at + 2; i < end; ++i) c.name += " " + std::to_string(byte(i));
    }
    c.name += std::string(" (") + escapeName(code) + ")";
    return c;
}

std::string hexAround(const std::string& s, size_t offset) {
    // offset is unsigned, so offset - 8 would wrap near the start of the stream.
    size_t from = offset < 8 ? 0 : offset - 8;
    // When offset is the stream's length, the last 8 bytes are shown and none is bracketed.
    size_t to = std::min(s.size(), offset + 8);
    std::string text;
    char hex[8];
    for (size_t i = from; i < to; ++i) {
        std::snprintf(hex, sizeof hex, i == offset ? "[%02X]" : "%02X", static_cast<uint8_t>(s[i]));
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return "at " + std::to_string(from) + ": " + text;
}

} // namespace

std::string describePrinterCommandAt(const std::string& stream, size_t offset) {
    if (offset >= stream.size()) return "end of stream";
    size_t at = 0;
    // Ends because each command is at least 1 byte long and offset lies inside the stream; at
    // never passes offset, so commandAt has a byte to read.
    for (;;) {
        Command c = commandAt(stream, at);
        size_t dataEnd = c.start + c.length + c.dataBytes;
        if (offset < c.start + c.length) {
            if (offset == c.start) return c.name;
            // Counted from the ESC as 0, so byte 1 is the code letter.
            return c.name + ", its byte " + std::to_string(offset - c.start);
        }
        if (offset < dataEnd)
            return c.name + ", data byte " + std::to_string(offset - c.start - c.length) + " of " +
                   std::to_string(c.dataBytes);
        at = dataEnd;
    }
}

void expectStreamMatchesGolden(const std::string& stream, const std::string& goldenName) {
    std::string golden = std::string(KALVO_SOURCE_DIR) + "/tests/golden/" + goldenName + ".prn";
    // Both ASSERT_NE and FAIL leave the function, so a golden just written is not compared with
    // the stream it came from.
    if (!fileExists(golden)) {
        FILE* out = std::fopen(golden.c_str(), "wb");
        ASSERT_NE(out, nullptr) << golden;
        std::fwrite(stream.data(), 1, stream.size(), out);
        std::fclose(out);
        FAIL() << "golden " << golden << " written: look at it, then commit it";
    }
    std::string expected = readFile(golden);
    // Stops at the end of the shorter stream. If 100 bytes match the start of a 120-byte golden,
    // the offset is 100 and the stream's side is described as "end of stream".
    auto mismatch = std::mismatch(stream.begin(), stream.end(), expected.begin(), expected.end());
    if (mismatch.first == stream.end() && mismatch.second == expected.end()) return;
    size_t offset = static_cast<size_t>(mismatch.first - stream.begin());
    ADD_FAILURE() << "the printer stream (" << stream.size() << " bytes) differs from " << golden
                  << " (" << expected.size() << " bytes) first at offset " << offset
                  << "\n  stream: " << hexAround(stream, offset) << "\n          in "
                  << describePrinterCommandAt(stream, offset)
                  << "\n  golden: " << hexAround(expected, offset) << "\n          in "
                  << describePrinterCommandAt(expected, offset);
}
