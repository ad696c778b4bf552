// The browser front-end: the PC's screen on the page's canvas, the keys from the page's keyboard
// events, and the virtual printer's pages as downloads. The page's script (page.js) holds the
// other half; the two talk through the few calls declared in web.cpp.
#pragma once

#include <cstddef>
#include <string>

#include "pc/machine.h"

extern const PcFrontend webFrontend;

// The key script the page was opened with (the URL's #keys=), typed before the keyboard's keys.
// Returns false with a one-line reason when it does not parse; nothing is typed then.
bool webSetScript(const std::string& script, std::string& error);

// Hands the page the code page's characters (for the keys it turns into bytes) and takes the key
// script of the page's URL (#keys=...) as webSetScript does.
bool webTakePageScript(std::string& error);

// Tells the page what it must know of the program: the exit status that means the set-up file
// could not be read (the page then offers to forget the kalvo.sys it keeps), and the most bytes a
// data file may hold (a larger file the user adds is refused before it is read).
void webTellPage(int setupFailureStatus, size_t dataFileMaxBytes);

// The page shows beside each data file the user adds what checking it finds: the lines the
// checker gives for the file of that DOS name in the program's folder, one a line, or "" when it
// could not be read (the reason is on standard error). It is called while the program waits for
// a key, and must leave the program's state as it found it.
using WebDataFileCheck = std::string (*)(const char* dosName);
void webSetDataFileCheck(WebDataFileCheck check);
