// The "pipe:COMMAND" printer sink: feeds a port's bytes, unchanged, to a command of the user's on
// its standard input, without ever blocking: a command that takes no more for now is a busy
// printer. A command that ends early becomes the port's error status; it never ends the program.
#include "pc/pipesink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "pc/machine.h"

extern char** environ;

namespace {

// How long the end of the run waits for a command silently before it says that it waits.
constexpr auto QUIET_WAIT = std::chrono::milliseconds(300);

class PipePrinterSink : public PrinterSink {
  public:
    PipePrinterSink(std::string command, int port) : command_(std::move(command)), port_(port) {}
    ~PipePrinterSink() override { stop(false); }

    uint8_t status() override {
        if (failed_) return PRINTER_STATUS_READY | PRINTER_STATUS_IO_ERROR;
        if (pending_.full()) flush();
        if (failed_) return PRINTER_STATUS_READY | PRINTER_STATUS_IO_ERROR;
        // Busy while the command has not taken a buffer's worth.
        return pending_.full() ? PRINTER_STATUS_SELECTED : PRINTER_STATUS_READY;
    }

    uint8_t put(uint8_t byte) override {
        if (!failed_ && pid_ < 0) start();
        if (!failed_ && pending_.full()) flush();
        if (failed_) return status();
        // Not taken: the command still takes nothing, and the caller did not wait.
        if (pending_.full()) return PRINTER_STATUS_SELECTED | PRINTER_STATUS_TIMEOUT;
        pending_.add(byte);
        // A page is handed over as far as the command takes it, and a command that has already
        // ended is noticed there.
        if (pending_.full() || byte == 0x0C) flush();
        if (!failed_ && byte == 0x0C && commandEnded()) fail();
        return status();
    }

    void finish() override { stop(true); }

  private:
    void start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            fail();
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
        pid_t pid;
        int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        if (rc != 0) {
            close(fds[1]);
            fail();
            return;
        }
        // Our end never blocks: a command that does not read leaves the printer busy.
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        pid_ = pid;
        fd_ = fds[1];
    }

    // Writes what the command takes now; a reader that has gone (EPIPE) is a failure.
    void flush() {
        if (fd_ >= 0 && pending_.drain(fd_) != 0) fail();
    }

    bool commandEnded() {
        int status;
        if (pid_ < 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        noteEnd(status);
        return true;
    }

    std::string name() const {
        return "LPT" + std::to_string(port_ + 1) + " command \"" + command_ + "\"";
    }

    void noteEnd(int status) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !endedEarly_) return;
        std::string line = "kalvo: " + name();
        if (WIFEXITED(status))
            line += " ended with status " + std::to_string(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            line += " ended by signal " + std::to_string(WTERMSIG(status));
        if (endedEarly_) line += " before it had taken all the printer's bytes";
        pcAddExitMessage(line);
        reported_ = true;
    }

    void fail() {
        failed_ = true;
        endedEarly_ = true;
        pending_.clear();
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        int status;
        if (pid_ >= 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            noteEnd(status);
        }
    }

    // Whether the command ends within a moment, without a word.
    bool endsQuietly(int& status) {
        auto until = std::chrono::steady_clock::now() + QUIET_WAIT;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Gives the command what is pending and the end of its input and, when asked, waits for it
    // to end, saying so when that takes more than a moment. A signal ends the wait: the command
    // is left to finish on its own.
    void stop(bool wait) {
        if (fd_ >= 0 && !pending_.empty() && wait) {
            flush();
            if (fd_ >= 0 && !pending_.empty()) {
                std::fprintf(stderr, "kalvo: waiting for %s to take the last printer bytes\n",
                             name().c_str());
                std::fflush(stderr);
                int error = pending_.drainAll(fd_);
                if (error == EINTR) {
                    pcAddExitMessage("kalvo: " + name() + " was left with " +
                                     std::to_string(pending_.size()) + " bytes not taken");
                    reported_ = true;
                } else if (error != 0) {
                    fail();
                }
            }
        }
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        if (pid_ >= 0 && wait && pcPendingSignal() == 0) {
            int status;
            bool ended = endsQuietly(status);
            if (!ended) {
                std::fprintf(stderr, "kalvo: waiting for %s to end (Ctrl+C: do not wait)\n",
                             name().c_str());
                std::fflush(stderr);
                for (;;) {
                    if (waitpid(pid_, &status, 0) == pid_) {
                        ended = true;
                        break;
                    }
                    if (errno != EINTR || pcPendingSignal() != 0) break;
                }
            }
            if (ended) {
                pid_ = -1;
                noteEnd(status);
            }
        }
        if (pid_ >= 0 && wait) {
            pcAddExitMessage("kalvo: " + name() + " was still running at the end of the run");
            reported_ = true;
            pid_ = -1;
        } else if (wait && failed_ && !reported_) {
            pcAddExitMessage("kalvo: " + name() + " could not take the printer's bytes");
            reported_ = true;
        }
    }

    std::string command_;
    int port_;
    pid_t pid_ = -1;
    int fd_ = -1;
    PendingBytes pending_;
    bool failed_ = false;
    bool endedEarly_ = false;
    bool reported_ = false;
};

} // namespace

std::unique_ptr<PrinterSink> pcMakePipePrinterSink(const std::string& command, int port,
                                                   std::string& error) {
    if (command.empty()) {
        error = "pipe: needs a command, as in pipe:lp";
        return nullptr;
    }
    return std::make_unique<PipePrinterSink>(command, port);
}
