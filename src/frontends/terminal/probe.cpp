// The terminal's answers are escape sequences: CSI ? ... c (device attributes), APC G ...;OK ST
// (the picture query), CSI 4 ; H ; W t and CSI 6 ; H ; W t (the sizes in pixels) and
// CSI ? 2 ; 0 ; W ; H S (the largest sixel picture, asked only of a terminal whose attributes
// say it shows sixel). Anything else that comes meanwhile is dropped with them. The same scanner
// finds them in the answers at the start and in the keys after it, so that the two never disagree
// on where a sequence ends.
#include "frontends/terminal/probe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "pc/machine.h"

std::string terminalQueries(bool askPictureProtocol) {
    std::string queries = askPictureProtocol ? "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\" : "";
    return queries + "\033[14t\033[16t\033[c";
}

std::string terminalSixelSizeQuery() {
    // Action 4, the largest the terminal allows: action 1 gives the size as it is now (xterm's
    // window), which a larger window would not change.
    return "\033[?2;4;0S\033[c";
}

namespace {

// The numbers of a CSI sequence's parameters ("63;1;4" -> 63, 1, 4); false when one is larger
// than TERMINAL_LARGEST_NUMBER (the answer is then not to be believed).
bool numbers(const std::u32string& text, std::vector<int>& result) {
    result.assign(1, 0);
    for (char32_t ch : text) {
        if (ch == U';') {
            result.push_back(0);
        } else if (ch >= U'0' && ch <= U'9') {
            result.back() = result.back() * 10 + static_cast<int>(ch - U'0');
            if (result.back() > TERMINAL_LARGEST_NUMBER) return false;
        }
    }
    return true;
}

} // namespace

void TerminalSequenceScanner::reset() {
    state = State::NONE;
    held_.clear();
}

TerminalSequenceScanner::Step TerminalSequenceScanner::finish(Step step) {
    state = State::NONE;
    return step;
}

TerminalSequenceScanner::Step TerminalSequenceScanner::feed(char32_t character) {
    if (state == State::NONE) held_.clear();
    // A parameter of a CSI sequence, or the final character that ends it.
    bool parameter = character >= 0x20 && character <= 0x3F;
    bool final = character >= 0x40 && character <= 0x7E;
    switch (state) {
    case State::NONE:
        if (character != U'\033') return Step::PASS;
        state = State::ESCAPE;
        break;
    case State::ESCAPE:
        if (character != U'[' && character != U'_') return finish(Step::BROKEN);
        state = character == U'[' ? State::CSI : State::APC;
        break;
    case State::CSI:
        if (final) {
            held_ += character;
            return finish(Step::DONE);
        }
        if (!parameter) return finish(Step::BROKEN);
        break;
    case State::SKIP_CSI:
        if (final) return finish(Step::DONE);
        // Nothing was kept to give back; the character starts afresh.
        if (!parameter) return finish(Step::BROKEN);
        return Step::HOLD;
    case State::APC:
    case State::APC_ESCAPE:
        if (state == State::APC_ESCAPE && character == U'\\') {
            held_ += character;
            return finish(Step::DONE);
        }
        state = character == U'\033' ? State::APC_ESCAPE : State::APC;
        break;
    case State::SKIP_APC:
    case State::SKIP_APC_ESCAPE:
        if (state == State::SKIP_APC_ESCAPE && character == U'\\') return finish(Step::DONE);
        state = character == U'\033' ? State::SKIP_APC_ESCAPE : State::SKIP_APC;
        return Step::HOLD;
    }
    if (held_.size() + 1 >= TERMINAL_LONGEST_ANSWER) {
        // Too long for an answer: the rest is skipped as it comes, and nothing is kept.
        state = state == State::CSI          ? State::SKIP_CSI
                : state == State::APC_ESCAPE ? State::SKIP_APC_ESCAPE
                : state == State::APC        ? State::SKIP_APC
                                             : state;
        held_.clear();
        return Step::HOLD;
    }
    held_ += character;
    return Step::HOLD;
}

void TerminalAnswerReader::feed(const char* bytes, size_t length) {
    for (size_t at = 0; at < length; ++at) {
        char32_t character = static_cast<unsigned char>(bytes[at]);
        TerminalSequenceScanner::Step step = scanner.feed(character);
        if (step == TerminalSequenceScanner::Step::BROKEN) step = scanner.feed(character);
        if (step == TerminalSequenceScanner::Step::DONE && !scanner.held().empty())
            take(scanner.held());
    }
}

void TerminalAnswerReader::take(const std::u32string& sequence) {
    if (sequence[1] == U'_') {
        // APC: ESC _ body ESC \.
        std::u32string body = sequence.substr(2, sequence.size() - 4);
        if (body.rfind(U"Gi=31", 0) == 0 && body.find(U";OK") != std::u32string::npos)
            answers_.kitty = true;
        return;
    }
    // CSI: ESC [ parameters final.
    std::u32string parameters = sequence.substr(2, sequence.size() - 3);
    char32_t final = sequence.back();
    bool privateMark = !parameters.empty() && parameters[0] == U'?';
    std::vector<int> values;
    if (!numbers(privateMark ? parameters.substr(1) : parameters, values)) return;
    if (final == U'c' && privateMark) {
        answers_.replied = true;
        ++attributeReplies_;
        for (size_t index = 1; index < values.size(); ++index)
            if (values[index] == 4) answers_.sixel = true;
    } else if (final == U't' && values.size() >= 3 && values[0] == 4) {
        answers_.pixelHeight = values[1];
        answers_.pixelWidth = values[2];
    } else if (final == U't' && values.size() >= 3 && values[0] == 6) {
        answers_.cellHeightPx = values[1];
        answers_.cellWidthPx = values[2];
    } else if (final == U'S' && privateMark && values.size() >= 4 && values[0] == 2 &&
               values[1] == 0) {
        answers_.sixelMaxWidth = values[2];
        answers_.sixelMaxHeight = values[3];
    }
}

TerminalAnswers terminalParseAnswers(const std::string& bytes) {
    TerminalAnswerReader reader;
    reader.feed(bytes.data(), bytes.size());
    return reader.answers();
}

TerminalAnswers terminalAsk(int inFd, int outFd, int timeoutMs, bool askPictureProtocol) {
    TerminalAnswers answers;
    struct termios before;
    if (tcgetattr(inFd, &before) != 0) return answers;
    struct termios raw = before;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(inFd, TCSANOW, &raw) != 0) return answers;
    // A second signal ends the program at once: it puts the terminal's mode back itself.
    pcSetEmergencyRestore(inFd, nullptr, 0, &before);
    TerminalAnswerReader reader;
    std::string queries = terminalQueries(askPictureProtocol);
    ssize_t written = write(outFd, queries.data(), queries.size());
    auto now = std::chrono::steady_clock::now();
    auto deadline = now + std::chrono::milliseconds(timeoutMs);
    // Once the answers are in, or the wait is over, what the terminal sent meanwhile is read
    // and dropped; an answer begun is read to its end (within TRAILING_WAIT of quiet, and
    // LONGEST_TRAILING in all), so that no tail of one is left to be taken for keys.
    constexpr auto TRAILING_WAIT = std::chrono::milliseconds(100);
    constexpr auto LONGEST_TRAILING = std::chrono::milliseconds(1000);
    auto lastChance = deadline + LONGEST_TRAILING;
    bool waiting = true;
    // The device attributes' replies waited for: a second once the sixel size is asked.
    int repliesWanted = 1;
    // A signal cuts the poll short (the handler is installed without SA_RESTART) and ends the
    // wait: the caller acts on it once the mode is back.
    while (written > 0 && pcPendingSignal() == 0) {
        now = std::chrono::steady_clock::now();
        // Only a terminal that says it shows sixel is asked its largest sixel picture: others
        // may take the question for an error (and log it). The question ends with the device
        // attributes once more, whose reply says that its answer, if any, came; all within the
        // one wait.
        if (waiting && repliesWanted == 1 && reader.attributeReplies() >= 1 &&
            reader.answers().sixel && now < deadline) {
            std::string size = terminalSixelSizeQuery();
            if (write(outFd, size.data(), size.size()) == static_cast<ssize_t>(size.size()))
                repliesWanted = 2;
        }
        if (waiting && (reader.attributeReplies() >= repliesWanted || now >= deadline)) {
            waiting = false;
            lastChance = std::min(lastChance, now + LONGEST_TRAILING);
        }
        if (!waiting && now >= lastChance) break;
        auto until = waiting ? deadline : reader.inside() ? now + TRAILING_WAIT : now;
        until = std::min(until, lastChance);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        struct pollfd ready = {inFd, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (polled < 0 && errno != EINTR) break;
        if (polled == 0 && !waiting) break; // nothing more: every answer begun has ended
        if (polled <= 0) continue;
        char buffer[256];
        ssize_t got = read(inFd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break; // hung up
        if (got < 0) continue;
        reader.feed(buffer, static_cast<size_t>(got));
    }
    // A reply later than all this is left to the screen's TerminalReplyFilter: it begins with
    // its Escape, as the input is not flushed, which could cut one in two.
    tcsetattr(inFd, TCSANOW, &before);
    pcSetEmergencyRestore(-1, nullptr, 0, nullptr);
    return reader.answers();
}

// An empty TMUX counts as unset, and a null TERM as an empty one, which allows the query. TERM is
// matched by its start, so "screen-256color" is refused too.
bool terminalMayAskPictureProtocol(const char* tmux, const char* term) {
    if (tmux != nullptr && *tmux != '\0') return false;
    std::string type = term != nullptr ? term : "";
    return type.rfind("tmux", 0) != 0 && type.rfind("screen", 0) != 0;
}

std::u32string TerminalReplyFilter::feed(char32_t character, Clock::time_point now) {
    std::u32string keys;
    for (;;) {
        switch (scanner.feed(character)) {
        case TerminalSequenceScanner::Step::PASS:
            return keys + character;
        case TerminalSequenceScanner::Step::BROKEN:
            // Not a sequence after all: what was held goes as it came, and the character anew.
            keys += scanner.held();
            continue;
        case TerminalSequenceScanner::Step::HOLD:
            since = now;
            return keys;
        case TerminalSequenceScanner::Step::DONE:
            // A reply, or a key that the PC does not have.
            return keys;
        }
    }
}

int TerminalReplyFilter::msLeft(Clock::time_point now) const {
    if (!scanner.inside()) return 0;
    auto wait = scanner.escapeOnly() ? Clock::duration(ESCAPE_WAIT) : SEQUENCE_WAIT;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(since + wait - now);
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::u32string TerminalReplyFilter::expire(Clock::time_point now) {
    if (!scanner.inside() || msLeft(now) > 0) return U"";
    return interrupt();
}

std::u32string TerminalReplyFilter::interrupt() {
    std::u32string keys = scanner.escapeOnly() ? scanner.held() : U"";
    scanner.reset();
    return keys;
}
