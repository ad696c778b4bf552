// The headless front-end. The next key of the script reaches the queue only when the program
// waits on an empty queue, so the program's flushes of type-ahead never throw a script key away,
// and a shot shows the screen the person would be looking at when typing the next key.
#include "frontends/headless/headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontends/common/cp437.h"
#include "frontends/common/screenshot.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/video.h"

static KeyScript script;
static size_t nextStep = 0;
static std::string finalShotName;

// The largest key file read: far more keys than any run types, and little memory.
static constexpr off_t KEY_FILE_MAX_BYTES = 16 * 1024 * 1024;

// A key file is a regular file of at most KEY_FILE_MAX_BYTES. It is opened without blocking, so
// that a FIFO without a writer is refused instead of waited on, and a device or a directory is
// refused before a byte is read.
static bool readKeyFile(const std::string& path, std::string& text, std::string& error) {
    std::string what = "key file '" + path + "'";
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + what + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        error = "cannot read " + what + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = what + " is " + (S_ISDIR(info.st_mode) ? "a directory" : "not a regular file");
        close(fd);
        return false;
    }
    if (info.st_size > KEY_FILE_MAX_BYTES) {
        error = what + " is larger than 16 MB";
        close(fd);
        return false;
    }
    // Line ends only lay the script out over lines (and an editor adds one at the end); a key
    // file types Enter as <Enter>. A file that grows while it is read is cut at the limit.
    text.clear();
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    off_t total = 0;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot read " + what + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        total += got;
        if (total > KEY_FILE_MAX_BYTES) {
            error = what + " is larger than 16 MB";
            close(fd);
            return false;
        }
        for (ssize_t i = 0; i < got; i++)
            if (buffer[i] != '\r' && buffer[i] != '\n') text += buffer[i];
    }
    close(fd);
    return true;
}

bool headlessReadSwitches(const PcSwitch* switches, size_t count, std::string& error) {
    std::string keys, keysFile, finalShot;
    bool keysGiven = false, keysFileGiven = false;
    for (size_t i = 0; i < count; i++) {
        std::string name = switches[i].name;
        if (name == "--keys") {
            keys = switches[i].value;
            keysGiven = true;
        } else if (name == "--keys-file") {
            keysFile = switches[i].value;
            keysFileGiven = true;
        } else if (name == "--final-shot") {
            if (*switches[i].value == '\0') {
                error = "option '--final-shot' needs a name";
                return false;
            }
            finalShot = switches[i].value;
        }
    }
    if (keysGiven && keysFileGiven) {
        error = "options '--keys' and '--keys-file' cannot both be given";
        return false;
    }
    if (keysFileGiven && !readKeyFile(keysFile, keys, error)) return false;
    KeyScript steps;
    if (!parseKeyScript(keys, steps, error)) return false;
    script = std::move(steps);
    nextStep = 0;
    finalShotName = finalShot;
    return true;
}

static void writeFinalShot() {
    // Shots the script asked for after the program's last wait were never taken: say so, since
    // a test looking for them would otherwise only find them missing.
    for (size_t i = nextStep; i < script.size(); i++)
        if (script.kind(i) == ScriptStep::SHOT)
            std::fprintf(stderr, "kalvo: shot %s not taken: the program ended first\n",
                         script.shotName(i).c_str());
    nextStep = script.size();
    if (!finalShotName.empty()) writeShot(finalShotName.c_str());
}

// The text of a row of the displayed page without its outer blanks.
static std::string shownRowText(int row) {
    uint8_t page = pcDisplayedPage();
    std::string text;
    for (int column = 0; column < PC_TEXT_COLUMNS; column++)
        appendCp437Utf8(text, pcCellChar(page, row, column));
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
}

// Where the program stood when the keys ran out: the row of a visible cursor, where a prompt or a
// field is, or else the lowest row that shows anything (a menu hides the cursor).
static std::string waitingScreenLine() {
    int row = PC_TEXT_ROWS, column = 0;
    if (!pcGraphicsMode() && !pcCursorHidden()) pcCursorPosition(pcDisplayedPage(), &row, &column);
    std::string text;
    if (row >= 0 && row < PC_TEXT_ROWS) text = shownRowText(row);
    for (int lower = PC_TEXT_ROWS - 1; text.empty() && lower >= 0; lower--) {
        text = shownRowText(lower);
        row = lower;
    }
    if (text.empty()) return "the screen is blank";
    return "screen row " + std::to_string(row + 1) + ": \"" + text + "\"";
}

static PcOpenResult headlessOpen(const PcSwitch* switches, size_t count, std::string& error) {
    if (!headlessReadSwitches(switches, count, error)) return PcOpenResult::BAD_SWITCH;
    // The lines the program prints on the PC's console also go to the host's standard error.
    pcSetConsoleCopy(pcCopyConsoleToStderr);
    pcAtExit(writeFinalShot);
    return PcOpenResult::OPENED;
}

static void headlessWaitInput() {
    while (nextStep < script.size() && script.kind(nextStep) == ScriptStep::SHOT) {
        writeShot(script.shotName(nextStep).c_str());
        nextStep++;
    }
    if (nextStep == script.size()) {
        // Said after the console's transcript, as the last line of the run.
        pcAddExitMessage("kalvo: the key script ran out while the program waited for a key (" +
                         waitingScreenLine() + ")");
        pcExit(PC_EXIT_SCRIPT_DONE);
    }
    size_t step = nextStep++;
    if (script.kind(step) == ScriptStep::EXTENDED_KEY)
        pcPushExtendedKey(script.code(step));
    else
        pcPushKey(script.code(step));
}

static void headlessClose() {
    pcSetConsoleCopy(nullptr);
}

const PcFrontend headlessFrontend = {.name = "headless",
                                     .open = headlessOpen,
                                     .waitInput = headlessWaitInput,
                                     .close = headlessClose};
