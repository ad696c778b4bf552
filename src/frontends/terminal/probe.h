// Asking the terminal what pictures it can show, before the screen is taken: its device
// attributes, an answer to the picture protocol's query, its size in pixels and its largest
// sixel picture. Every reply is read here, so that none reaches the program as keys.
#pragma once

#include <string>

struct TerminalAnswers {
    bool replied = false; // the device attributes came: every earlier reply is in
    bool sixel = false;   // the attributes list 4
    bool kitty = false;   // the picture query was answered OK
    int pixelWidth = 0;   // the text area in pixels (CSI 14 t), 0 when not told
    int pixelHeight = 0;
    int sixelMaxWidth = 0; // the largest sixel picture (XTSMGRAPHICS), 0 when not told
    int sixelMaxHeight = 0;
};

// The queries, sent together: the picture query, the size in pixels, the largest sixel picture,
// and last the primary device attributes, which every terminal answers.
extern const char TERMINAL_QUERIES[];

// Reads what the terminal answered so far (bytes, in any number of pieces).
TerminalAnswers terminalParseAnswers(const std::string& bytes);

// Sends the queries on outFd and reads the replies from inFd (a terminal, put into raw mode for
// the time) until the device attributes come or timeoutMs passes; then drops whatever input is
// left. Returns what was learnt.
TerminalAnswers terminalAsk(int inFd, int outFd, int timeoutMs);
