// The terminal's answers and keys as a hostile terminal may send them: the bytes read as the
// start-up questions' answers, whole and in pieces, and typed as characters through the reply
// filter that stands between the terminal and the keys, with time passing between them. The first
// byte chooses where the pieces are cut and how fast the characters come; the rest is what the
// terminal sends.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "frontends/terminal/probe.h"
#include "fuzz_machine.h"

namespace {

bool sameAnswers(const TerminalAnswers& a, const TerminalAnswers& b) {
    return a.replied == b.replied && a.sixel == b.sixel && a.kitty == b.kitty &&
           a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight &&
           a.cellWidthPx == b.cellWidthPx && a.cellHeightPx == b.cellHeightPx &&
           a.sixelMaxWidth == b.sixelMaxWidth && a.sixelMaxHeight == b.sixelMaxHeight;
}

bool inRange(int size) {
    return size >= 0 && size <= TERMINAL_LARGEST_NUMBER;
}

// Whether every character of keys came from sent, in the order sent: the filter drops, it never
// makes a character nor changes their order.
bool takenInOrder(const std::u32string& keys, const std::string& sent) {
    size_t at = 0;
    for (char32_t key : keys) {
        while (at < sent.size() && static_cast<unsigned char>(sent[at]) != key) ++at;
        if (at == sent.size()) return false;
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    std::string sent(reinterpret_cast<const char*>(data + 1), size - 1);

    // The answers, whole and in pieces of 1 to 16 bytes: the same is learnt either way.
    TerminalAnswers whole = terminalParseAnswers(sent);
    TerminalAnswerReader reader;
    size_t piece = (control & 15) + 1;
    for (size_t at = 0; at < sent.size(); at += piece)
        reader.feed(sent.data() + at, std::min(piece, sent.size() - at));
    if (!sameAnswers(whole, reader.answers()))
        fuzzFails("the answers read in pieces of " + std::to_string(piece) +
                  " differ from the answers read whole");
    for (int value : {whole.pixelWidth, whole.pixelHeight, whole.cellWidthPx, whole.cellHeightPx,
                      whole.sixelMaxWidth, whole.sixelMaxHeight})
        if (!inRange(value)) fuzzFails("an answer gave the size " + std::to_string(value));

    // The same bytes as characters through the reply filter, 0 to 240 ms apart, each wait
    // looked at as the screen's key wait does.
    using Clock = TerminalReplyFilter::Clock;
    TerminalReplyFilter filter;
    Clock::time_point now{};
    const auto step = std::chrono::milliseconds((control >> 4) * 16);
    std::u32string keys;
    for (char byte : sent) {
        now += step;
        keys += filter.expire(now);
        keys += filter.feed(static_cast<unsigned char>(byte), now);
    }
    keys += filter.interrupt();
    if (filter.holding()) fuzzFails("the filter still holds characters after giving them back");
    if (!takenInOrder(keys, sent)) fuzzFails("the filter made keys that were not sent");
    return 0;
}
