// Asking the terminal what pictures it can show, before the screen is taken: its device
// attributes, an answer to the picture protocol's query, its size in pixels and, of a terminal
// that shows sixel, its largest sixel picture. Every reply is read here, so that none reaches the
// program as keys; one that comes too late for the wait is dropped from the keys by
// TerminalReplyFilter. What the terminal sends is taken as it comes, whatever it is: no answer is
// kept beyond the length a real one has.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// The longest answer kept, with room to spare over any a terminal gives to these questions. A
// sequence longer than this is no answer and no key: it is skipped to its end without being kept.
constexpr size_t TERMINAL_LONGEST_ANSWER = 256;
// The largest number an answer may hold: the kernel keeps a terminal's sizes in 16 bits. An
// answer with a larger one is ignored whole.
constexpr int TERMINAL_LARGEST_NUMBER = 65535;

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
// of the text area and of a cell, and last the primary device attributes, which every terminal
// answers, and answers after the others.
std::string terminalQueries(bool askPictureProtocol);
// The question sent once the attributes say sixel: the largest sixel picture (XTSMGRAPHICS),
// then the device attributes again, whose second reply comes after its answer.
std::string terminalSixelSizeQuery();

// The escape sequences a terminal answers with, recognised a character at a time: CSI (ESC [,
// parameters 0x20-0x3F, a final 0x40-0x7E) and APC (ESC _ ... ESC \). Holds at most
// TERMINAL_LONGEST_ANSWER characters: a longer sequence is skipped to its end, never kept.
class TerminalSequenceScanner {
  public:
    enum class Step {
        PASS,   // the character is no part of a sequence
        HOLD,   // the character is held as part of one (or skipped, in one too long to keep)
        DONE,   // the character ended a sequence: held() is the whole of it, empty if too long
        BROKEN, // held() was no sequence after all; the character was not taken: feed it again
    };
    Step feed(char32_t character);
    // The sequence so far, or the one that DONE or BROKEN just gave, until the next feed.
    const std::u32string& held() const { return held_; }
    // Whether a sequence is begun, and whether what is held is an Escape alone.
    bool inside() const { return state != State::NONE; }
    bool escapeOnly() const { return state == State::ESCAPE; }
    // Forgets what is held.
    void reset();

  private:
    enum class State { NONE, ESCAPE, CSI, APC, APC_ESCAPE, SKIP_CSI, SKIP_APC, SKIP_APC_ESCAPE };
    Step finish(Step step);
    State state = State::NONE;
    std::u32string held_;
};

// Reads the terminal's answers as they come, in pieces of any size and split anywhere; keeps no
// more than the one answer it is in the middle of. An answer with a number larger than
// TERMINAL_LARGEST_NUMBER is ignored; whatever else comes meanwhile is dropped.
class TerminalAnswerReader {
  public:
    void feed(const char* bytes, size_t length);
    const TerminalAnswers& answers() const { return answers_; }
    // How many replies of device attributes came.
    int attributeReplies() const { return attributeReplies_; }
    // Whether an answer is begun and not yet ended.
    bool inside() const { return scanner.inside(); }

  private:
    void take(const std::u32string& sequence);
    TerminalSequenceScanner scanner;
    TerminalAnswers answers_;
    int attributeReplies_ = 0;
};

// Reads what the terminal answered so far (bytes, in any number of pieces).
TerminalAnswers terminalParseAnswers(const std::string& bytes);

// Sends the queries on outFd and reads the replies from inFd (a terminal, put into raw mode for
// the time) until the device attributes come (after them, of a terminal that shows sixel, the
// sixel size question and its attributes once more), timeoutMs passes, the terminal hangs up or a
// signal is recorded (pcPendingSignal); then reads and drops whatever input is left (keys typed
// meanwhile, and an answer begun, to its end) and puts the mode back.
// A second signal meanwhile, which ends the program at once, puts the mode back too. Returns what
// was learnt.
TerminalAnswers terminalAsk(int inFd, int outFd, int timeoutMs, bool askPictureProtocol);

// Whether the picture protocol's query may be sent: not inside tmux or screen (TMUX set, or a
// TERM of theirs), which take its sequence for the window's title and pass no pictures on.
bool terminalMayAskPictureProtocol(const char* tmux, const char* term);

// Sits between the terminal's characters and the keys once the screen is taken. An escape
// sequence that no key of the terminal's type names (a reply that came after the wait at the
// start, over a slow line) is dropped whole: ESC [ ... final, and ESC _ ... ESC \, however long.
// An Escape typed alone is given back once nothing follows it within ESCAPE_WAIT; a sequence that
// stops half-way is dropped once nothing more of it came for SEQUENCE_WAIT.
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
    bool holding() const { return scanner.inside(); }
    int msLeft(Clock::time_point now) const;

  private:
    TerminalSequenceScanner scanner;
    // When the last character held came.
    Clock::time_point since;
};
