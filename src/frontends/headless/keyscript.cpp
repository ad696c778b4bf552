// The key script parser of the headless front-end. Names are matched as written (the names are
// part of the script language, like the keys' captions); everything else in a script is typed
// byte for byte.
#include "frontends/headless/keyscript.h"

#include <algorithm>

#include "frontends/common/keys.h"

// Binary search by step index. It relies on shots_ being in ascending order, which holds because
// addShot only appends, with a growing index. A step that is not a shot gets the shared empty
// string, so the returned reference is valid in either case.
const std::string& KeyScript::shotName(size_t index) const {
    auto found = std::lower_bound(
        shots_.begin(), shots_.end(), index,
        [](const std::pair<size_t, std::string>& shot, size_t at) { return shot.first < at; });
    static const std::string none;
    return found != shots_.end() && found->first == index ? found->second : none;
}

ScriptStep KeyScript::operator[](size_t index) const {
    ScriptStep step{kind(index), code(index), {}};
    if (step.kind == ScriptStep::SHOT) step.shotName = shotName(index);
    return step;
}

void KeyScript::clear() {
    steps_.clear();
    shots_.clear();
}

// Two bytes a step: addKey stores the kind, then the code.
void KeyScript::reserve(size_t steps) {
    steps_.reserve(steps * 2);
}

void KeyScript::addKey(ScriptStep::Kind kind, uint8_t code) {
    steps_.push_back(static_cast<uint8_t>(kind));
    steps_.push_back(code);
}

void KeyScript::addShot(std::string name) {
    // The name is filed before addKey, while size() is still the index the new step will get: in
    // "a<shot x>b" the shot is step 1.
    shots_.emplace_back(size(), std::move(name));
    addKey(ScriptStep::SHOT, 0);
}

void KeyScript::shrink() {
    steps_.shrink_to_fit();
    shots_.shrink_to_fit();
}

// On failure steps keeps what was parsed before the error, so headlessReadSwitches parses into a
// local script and moves it over only on success.
bool parseKeyScript(const std::string& script, KeyScript& steps, std::string& error) {
    steps.clear();
    // Each character is at most one step; the room left over is given back at the end.
    steps.reserve(script.size());
    size_t at = 0;
    while (at < script.size()) {
        char ch = script[at];
        if (ch != '<') {
            steps.addKey(ScriptStep::KEY, static_cast<uint8_t>(ch));
            at++;
            continue;
        }
        // Tested before the search for '>', so "<<Up>" types '<', 'U', 'p' and '>' rather than
        // naming a key.
        if (at + 1 < script.size() && script[at + 1] == '<') {
            steps.addKey(ScriptStep::KEY, '<');
            at += 2;
            continue;
        }
        size_t close = script.find('>', at + 1);
        if (close == std::string::npos) {
            error = "key script: '<' at character " + std::to_string(at + 1) +
                    " is not closed by '>' (write << for the key '<')";
            return false;
        }
        // For "<Up>" at 0, close is 3 and the two characters from 1 are taken.
        std::string name = script.substr(at + 1, close - at - 1);
        // A bare "shot" is caught here too, so it is reported as lacking a NAME, not as an unknown
        // key.
        if (name.rfind("shot ", 0) == 0 || name == "shot") {
            std::string shotName = name.size() > 5 ? name.substr(5) : "";
            if (shotName.empty() || shotName.find_first_of(" \t\n") != std::string::npos) {
                error = "key script: <" + name + "> needs one NAME without blanks: <shot NAME>";
                return false;
            }
            steps.addShot(shotName);
            at = close + 1;
            continue;
        }
        const PcNamedKey* key = pcNamedKeyWhere(&PcNamedKey::scriptName, name);
        if (key == nullptr) {
            error = "key script: unknown key <" + name + "> at character " + std::to_string(at + 1);
            return false;
        }
        // A zero character marks a key that is sent by its scan code instead.
        if (key->character != 0)
            steps.addKey(ScriptStep::KEY, key->character);
        else
            steps.addKey(ScriptStep::EXTENDED_KEY, key->scanCode);
        at = close + 1;
    }
    steps.shrink();
    return true;
}
