// The DOS console: formatted output of the program written through the teletype service onto the
// displayed page, with a line end sent as CR LF, and a copy of every byte for a front-end that
// wants the text on the host side too.
#include "pc/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/video.h"

static void (*consoleCopy)(const char* bytes, size_t length) = nullptr;
// What the program wrote on its console and no copy hook took, the last of it.
static constexpr size_t TRANSCRIPT_LIMIT = 8192;
static std::string transcript;

static void writeConsole(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte == '\n') biosTeletype('\r');
        biosTeletype(byte);
    }
    if (consoleCopy != nullptr && length > 0) {
        consoleCopy(bytes, length);
    } else {
        transcript.append(bytes, length);
        if (transcript.size() > TRANSCRIPT_LIMIT)
            transcript.erase(0, transcript.size() - TRANSCRIPT_LIMIT);
    }
}

int dosPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return length;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        va_end(again);
        writeConsole(small, static_cast<size_t>(length));
        return length;
    }
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    writeConsole(large.data(), static_cast<size_t>(length));
    return length;
}

void dosPerror(const char* word) {
    // Writing to the screen must not change the error being reported.
    int error = errno;
    const char* reason = std::strerror(error);
    if (word != nullptr && word[0] != '\0')
        dosPrintf("%s: %s\n", word, reason);
    else
        dosPrintf("%s\n", reason);
    errno = error;
}

void pcSetConsoleCopy(void (*copy)(const char* bytes, size_t length)) {
    consoleCopy = copy;
}

void pcCopyConsoleToStderr(const char* bytes, size_t length) {
    std::fwrite(bytes, 1, length, stderr);
}

const std::string& pcConsoleTranscript() {
    return transcript;
}

void pcConsoleReset() {
    consoleCopy = nullptr;
    transcript.clear();
}
