// The test build of the binary (kalvo-test): the program as it ships, with two hooks of the machine
// set from the environment, so that a test driving a real run knows where the program is instead
// of guessing from the clock. The shipped binary has no such object, and its hooks stay null.
//   KALVO_TEST_KEY_WAITS=FILE  one byte is appended to FILE each time the program begins to wait
//                              for a key: the file's size counts the waits.
//   KALVO_TEST_STOP_IN=TEXT:N  the Nth write into a saved file whose name holds TEXT kills the
//                              program (SIGKILL, as a kill from outside would) before its bytes go.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/keyboard.h"
#include "pc/savedfiles.h"

namespace {

int keyWaitsFd = -1;
std::string stopText;
long stopAt = 0;
long stopSeen = 0;

void noteKeyWait() {
    // A short write to a file opened for appending goes whole; a failure only leaves the test
    // waiting for a key wait it never sees, which it reports.
    ssize_t ignored = write(keyWaitsFd, "w", 1);
    (void)ignored;
}

void stopInWrite(int fd) {
    char path[4096];
    ssize_t length =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    if (std::strstr(name, stopText.c_str()) == nullptr) return;
    if (++stopSeen == stopAt) kill(getpid(), SIGKILL);
}

// Read once, before main: the hooks are set before the machine starts.
const bool installed = [] {
    if (const char* file = std::getenv("KALVO_TEST_KEY_WAITS")) {
        keyWaitsFd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (keyWaitsFd >= 0) pcKeyWaitHook = noteKeyWait;
    }
    if (const char* stop = std::getenv("KALVO_TEST_STOP_IN")) {
        std::string text = stop;
        size_t colon = text.rfind(':');
        if (colon != std::string::npos && colon > 0) {
            stopText = text.substr(0, colon);
            stopAt = std::atol(text.c_str() + colon + 1);
            if (stopAt > 0) savedFileWriteHook = stopInWrite;
        }
    }
    return true;
}();

} // namespace
