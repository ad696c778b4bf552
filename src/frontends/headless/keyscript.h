// Key scripts of the headless front-end: a plain character is that key, <Name> a named key,
// << a literal '<', and <shot NAME> a shot of the screen, which is no key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptStep {
    enum Kind { KEY, EXTENDED_KEY, SHOT };
    Kind kind;
    // KEY: the byte DOS delivers; EXTENDED_KEY: the scan code that follows the 0 byte.
    uint8_t code;
    // SHOT: the name the shot's files get (NAME.png, NAME.txt).
    std::string shotName;
};

// Parses a script into its steps. Named keys: Enter Esc Tab Bksp Up Down Left Right Home End
// PgUp PgDn Ins Del F1..F10. Returns false with a one-line reason for an unknown name, a '<'
// that is not closed, or a shot without a name.
bool parseKeyScript(const std::string& script, std::vector<ScriptStep>& steps, std::string& error);
