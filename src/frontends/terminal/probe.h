// Asking the terminal what pictures it can show, before the screen is taken: its device
// attributes, an answer to the picture protocol's query, its size in pixels and its largest
// sixel picture. Every reply is read here, so that none reaches the program as keys; one that
// comes too late for the wait is dropped from the keys by TerminalReplyFilter.
#pragma once

#include <chrono>
#include <string>

struct TerminalAnswers {
    bool replied = false; // the device attributes came: every earlier reply is in
    bool sixel = false;   // the attributes list 4
    bool kitty = false;   // the picture query was answered OK
    int pixelWidth = 0;   // the text area in pixels (CSI 14 t), 0 when not told
    int pixelHeight = 0;
    int cellWidthPx = 0; // a character cell in pixels (CSI 16 t), 0 when not told
    int cellHeightPx = 0;
    int sixelMaxWidth = 0; // the largest sixel picture (XTSMGRAPHICS), 0 when not told
    int sixelMaxHeight = 0;
};

// The queries, sent together: the picture protocol's query (when asked for), the size in pixels
// of the text area and of a cell, the largest sixel picture, and last the primary device
// attributes, which every terminal answers, and answers after the others.
std::string terminalQueries(bool askPictureProtocol);

// Reads what the terminal answered so far (bytes, in any number of pieces).
TerminalAnswers terminalParseAnswers(const std::string& bytes);

// Sends the queries on outFd and reads the replies from inFd (a terminal, put into raw mode for
// the time) until the device attributes come or timeoutMs passes; then drops whatever input is
// left. Returns what was learnt.
TerminalAnswers terminalAsk(int inFd, int outFd, int timeoutMs, bool askPictureProtocol);

// Whether the picture protocol's query may be sent: not inside tmux or screen (TMUX set, or a
// TERM of theirs), which take its sequence for the window's title and pass no pictures on.
bool terminalMayAskPictureProtocol(const char* tmux, const char* term);

// Sits between the terminal's characters and the keys once the screen is taken. An escape
// sequence that no key of the terminal's type names (a reply that came after the wait at the
// start, over a slow line) is dropped whole: ESC [ ... final, and ESC _ ... ESC \. An Escape
// typed alone is given back once nothing follows it within ESCAPE_WAIT; a sequence that stops
// half-way is dropped after SEQUENCE_WAIT.
class TerminalReplyFilter {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto ESCAPE_WAIT = std::chrono::milliseconds(50);
    static constexpr auto SEQUENCE_WAIT = std::chrono::milliseconds(1000);

    // One character from the terminal (not a key it named); returns the characters to take as
    // keys now, in order (often none while a sequence may be coming).
    std::u32string feed(char32_t character, Clock::time_point now);
    // What is held once its wait is over at now: an Escape given back, a broken sequence
    // dropped. Before that, nothing.
    std::u32string expire(Clock::time_point now);
    // A named key came (an arrow): an Escape held is given back at once, before it.
    std::u32string interrupt();
    // Whether characters are held, and how long until expire gives or drops them.
    bool holding() const { return state != State::NONE; }
    int msLeft(Clock::time_point now) const;

  private:
    enum class State { NONE, ESCAPE, CSI, APC, APC_ESCAPE };
    State state = State::NONE;
    std::u32string held;
    Clock::time_point since;
};
