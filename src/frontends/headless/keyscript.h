// Key scripts of the headless front-end: a plain character is that key, <Name> a named key,
// << a literal '<', and <shot NAME> a shot of the screen, which is no key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One step of a script, as the front-end reads it.
struct ScriptStep {
    enum Kind { KEY, EXTENDED_KEY, SHOT };
    Kind kind;
    // KEY: the byte DOS delivers; EXTENDED_KEY: the scan code that follows the 0 byte.
    uint8_t code;
    // SHOT: the name the shot's files get (NAME.png, NAME.txt).
    std::string shotName;
};

// A parsed script, stored compactly: a script of millions of keys costs two bytes a key. Each
// step is a kind byte and a code byte in one vector; a shot's name lives in a side table.
class KeyScript {
  public:
    size_t size() const { return steps_.size() / 2; }
    bool empty() const { return steps_.empty(); }
    ScriptStep::Kind kind(size_t index) const {
        return static_cast<ScriptStep::Kind>(steps_[index * 2]);
    }
    uint8_t code(size_t index) const { return steps_[index * 2 + 1]; }
    // The name of the shot at index (a SHOT step).
    const std::string& shotName(size_t index) const;
    // The whole step at index (index < size()).
    ScriptStep operator[](size_t index) const;
    // The bytes the steps take (the side table's names apart).
    size_t stepBytes() const { return steps_.capacity(); }

    void clear();
    void reserve(size_t steps);
    void addKey(ScriptStep::Kind kind, uint8_t code);
    void addShot(std::string name);
    // Gives back spare room once the script is complete.
    void shrink();

  private:
    std::vector<uint8_t> steps_;
    // (step index, name) for every shot, in step order.
    std::vector<std::pair<size_t, std::string>> shots_;
};

// Parses a script into its steps. Named keys: Enter Esc Tab Bksp Up Down Left Right Home End
// PgUp PgDn Ins Del F1..F10. Returns false with a one-line reason for an unknown name, a '<'
// that is not closed, or a shot without a name.
bool parseKeyScript(const std::string& script, KeyScript& steps, std::string& error);
