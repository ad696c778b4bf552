// The terminal's answers are escape sequences: CSI ? ... c (device attributes), APC G ...;OK ST
// (the picture query), CSI 4 ; H ; W t and CSI 6 ; H ; W t (the sizes in pixels) and
// CSI ? 2 ; 0 ; W ; H S (the largest sixel picture). Anything else that comes meanwhile is
// dropped with them.
#include "frontends/terminal/probe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

// The id 31 in the picture query is the one terminalParseAnswers looks for in the reply, so the
// two must change together.
std::string terminalQueries(bool askPictureProtocol) {
    std::string queries = askPictureProtocol ? "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\" : "";
    return queries + "\033[14t\033[16t\033[?2;1S\033[c";
}

namespace {

// The numbers of a CSI sequence's parameters ("63;1;4" -> 63, 1, 4).
std::vector<int> numbers(const std::string& text) {
    // The list starts with one 0, so empty text gives {0} and an empty parameter counts as 0:
    // "4;;80" becomes 4, 0, 80. Characters other than digits and semicolons are skipped.
    std::vector<int> result(1, 0);
    for (char ch : text) {
        if (ch == ';')
            result.push_back(0);
        else if (ch >= '0' && ch <= '9')
            result.back() = result.back() * 10 + (ch - '0');
    }
    return result;
}

} // namespace

TerminalAnswers terminalParseAnswers(const std::string& bytes) {
    TerminalAnswers answers;
    for (size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] != '\033') continue;
        if (bytes[at + 1] == '_') {
            // APC: up to ST.
            size_t end = bytes.find("\033\\", at + 2);
            // A sequence whose end has not come yet stops the parse. terminalAsk passes all the
            // bytes again once more arrive, so a reply split between two reads is still found
            // whole.
            if (end == std::string::npos) break;
            std::string body = bytes.substr(at + 2, end - at - 2);
            if (body.rfind("Gi=31", 0) == 0 && body.find(";OK") != std::string::npos)
                answers.kitty = true;
            // Leaves at on the backslash of ST, and the loop's step then moves past it.
            at = end + 1;
        } else if (bytes[at + 1] == '[') {
            size_t end = at + 2;
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
            if (end >= bytes.size()) break;
            std::string parameters = bytes.substr(at + 2, end - at - 2);
            char final = bytes[end];
            bool privateMark = !parameters.empty() && parameters[0] == '?';
            std::vector<int> values = numbers(privateMark ? parameters.substr(1) : parameters);
            if (final == 'c' && privateMark) {
                answers.replied = true;
                // The first number is the terminal's class, not a feature, so the search starts at
                // the second: "?63;1;4c" gives 63, 1, 4 and sets sixel.
                for (size_t index = 1; index < values.size(); ++index)
                    if (values[index] == 4) answers.sixel = true;
            } else if (final == 't' && values.size() >= 3 && values[0] == 4) {
                // The size replies give height before width: CSI 4 ; 600 ; 800 t means 800 wide
                // and 600 high.
                answers.pixelHeight = values[1];
                answers.pixelWidth = values[2];
            } else if (final == 't' && values.size() >= 3 && values[0] == 6) {
                answers.cellHeightPx = values[1];
                answers.cellWidthPx = values[2];
            } else if (final == 'S' && privateMark && values.size() >= 4 && values[0] == 2 &&
                       values[1] == 0) {
                // Here the width comes first, unlike in the t replies. The 0 checked before it is
                // the status for success.
                answers.sixelMaxWidth = values[2];
                answers.sixelMaxHeight = values[3];
            }
            at = end;
        }
    }
    return answers;
}

TerminalAnswers terminalAsk(int inFd, int outFd, int timeoutMs, bool askPictureProtocol) {
    TerminalAnswers answers;
    struct termios before;
    if (tcgetattr(inFd, &before) != 0) return answers;
    struct termios raw = before;
    // Without ICANON the replies can be read before any newline comes; without ECHO they are not
    // printed on the screen. ISIG is left as it was, so Ctrl+C keeps its effect.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0, read returns at once with whatever is there; the waiting is done by poll,
    // which keeps to the deadline.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(inFd, TCSANOW, &raw) != 0) return answers;
    std::string bytes;
    std::string queries = terminalQueries(askPictureProtocol);
    ssize_t written = write(outFd, queries.data(), queries.size());
    // Fixed once for the whole exchange, so replies that trickle in do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // If the write failed there is nothing to wait for, but the input mode is still put back
    // below.
    while (written > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        struct pollfd ready = {inFd, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) break;
        if (polled <= 0) continue;
        char buffer[256];
        ssize_t got = read(inFd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break; // hung up
        if (got < 0) continue;
        bytes.append(buffer, static_cast<size_t>(got));
        answers = terminalParseAnswers(bytes);
        if (answers.replied) break;
    }
    // Keys typed meanwhile are dropped with the rest; a reply later than the wait is left to the
    // screen's TerminalReplyFilter.
    tcflush(inFd, TCIFLUSH);
    tcsetattr(inFd, TCSANOW, &before);
    return answers;
}

// An empty TMUX counts as unset, and a null TERM as an empty one, which allows the query. TERM is
// matched by its start, so "screen-256color" is refused too.
bool terminalMayAskPictureProtocol(const char* tmux, const char* term) {
    if (tmux != nullptr && *tmux != '\0') return false;
    std::string type = term != nullptr ? term : "";
    return type.rfind("tmux", 0) != 0 && type.rfind("screen", 0) != 0;
}

std::u32string TerminalReplyFilter::feed(char32_t character, Clock::time_point now) {
    // No reply is this long; a run-away sequence is dropped and the characters pass again.
    constexpr size_t LONGEST = 256;
    switch (state) {
    case State::NONE:
        if (character != U'\033') return std::u32string(1, character);
        state = State::ESCAPE;
        held = character;
        // Set only at the Escape, so the waits run from the start of a sequence, not from its
        // latest character.
        since = now;
        return U"";
    case State::ESCAPE:
        if (character == U'[' || character == U'_') {
            state = character == U'[' ? State::CSI : State::APC;
            held += character;
            return U"";
        }
        {
            // Escape and then a key: both are keys.
            std::u32string out = held;
            // The state is cleared before the character is fed again, so it is judged afresh:
            // after two Escapes the first is given back and the second is held with a new wait.
            state = State::NONE;
            held.clear();
            return out + feed(character, now);
        }
    case State::CSI:
        if (character >= 0x40 && character <= 0x7E) {
            // The final character: a reply, or a key that the PC does not have.
            state = State::NONE;
            held.clear();
            return U"";
        }
        // Parameter and intermediate characters lie in 0x20-0x3F. Anything else, such as a new
        // Escape, releases what was held and may itself begin a sequence.
        if (character < 0x20 || character > 0x3F || held.size() >= LONGEST) {
            // Not a sequence after all: what was held goes as it came.
            std::u32string out = held;
            state = State::NONE;
            held.clear();
            return out + feed(character, now);
        }
        held += character;
        return U"";
    case State::APC:
    case State::APC_ESCAPE:
        if (state == State::APC_ESCAPE && character == U'\\') {
            state = State::NONE;
            held.clear();
            return U"";
        }
        // An Escape not followed by a backslash is part of the body; a repeated Escape stays in
        // APC_ESCAPE, so a backslash after it still ends the sequence.
        state = character == U'\033' ? State::APC_ESCAPE : State::APC;
        held += character;
        // Unlike an overlong CSI, the held text is dropped here, not given back as keys.
        if (held.size() >= LONGEST) {
            state = State::NONE;
            held.clear();
        }
        return U"";
    }
    return U"";
}

// Returns 0 both when nothing is held and when the wait is over; holding() tells the two apart. An
// Escape held for 20 ms gives 30.
int TerminalReplyFilter::msLeft(Clock::time_point now) const {
    if (state == State::NONE) return 0;
    auto wait = state == State::ESCAPE ? Clock::duration(ESCAPE_WAIT) : SEQUENCE_WAIT;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(since + wait - now);
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::u32string TerminalReplyFilter::expire(Clock::time_point now) {
    if (state == State::NONE || msLeft(now) > 0) return U"";
    return interrupt();
}

std::u32string TerminalReplyFilter::interrupt() {
    // Only a lone Escape can be a key the user typed; a sequence already begun is discarded.
    std::u32string out = state == State::ESCAPE ? held : U"";
    state = State::NONE;
    held.clear();
    return out;
}
