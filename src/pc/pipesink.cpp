// The "pipe:COMMAND" printer sink: feeds a port's bytes, unchanged, to a command of the user's on
// its standard input. A command that ends early becomes the port's error status; it never ends
// the program, and SIGPIPE is held off while writing to it.
#include "pc/pipesink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "pc/machine.h"

extern char** environ;

namespace {

constexpr size_t PIPE_BUFFER_BYTES = 4096;

class PipePrinterSink : public PrinterSink {
  public:
    PipePrinterSink(std::string command, int port) : command_(std::move(command)), port_(port) {}
    ~PipePrinterSink() override { stop(false); }

    uint8_t status() override {
        return failed_ ? PRINTER_STATUS_READY | PRINTER_STATUS_IO_ERROR : PRINTER_STATUS_READY;
    }

    uint8_t put(uint8_t byte) override {
        if (!failed_ && pid_ < 0) start();
        if (!failed_) {
            buffer_[used_++] = byte;
            // A page is handed over whole, and a command that has already ended is noticed there.
            if (used_ == PIPE_BUFFER_BYTES || byte == 0x0C) flush();
            if (!failed_ && byte == 0x0C && commandEnded()) fail();
        }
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
        pid_ = pid;
        fd_ = fds[1];
    }

    // Writes what is buffered. A reader that has gone makes the write fail with EPIPE instead of
    // the signal that would end the program.
    void flush() {
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        size_t done = 0;
        while (done < used_ && fd_ >= 0) {
            ssize_t n = write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fail();
                break;
            }
            done += static_cast<size_t>(n);
        }
        sigaction(SIGPIPE, &previous, nullptr);
        used_ = 0;
    }

    bool commandEnded() {
        int status;
        if (pid_ < 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        noteEnd(status);
        return true;
    }

    void noteEnd(int status) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !endedEarly_) return;
        std::string line =
            "kalvo: LPT" + std::to_string(port_ + 1) + " command \"" + command_ + "\"";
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
        used_ = 0;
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

    // Gives the command the end of its input and, when asked, waits for it to end.
    void stop(bool wait) {
        if (fd_ >= 0 && used_ > 0) flush();
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        if (pid_ >= 0 && wait) {
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
            noteEnd(status);
        } else if (wait && failed_ && !reported_) {
            pcAddExitMessage("kalvo: LPT" + std::to_string(port_ + 1) + " command \"" + command_ +
                             "\" could not take the printer's bytes");
            reported_ = true;
        }
    }

    std::string command_;
    int port_;
    pid_t pid_ = -1;
    int fd_ = -1;
    uint8_t buffer_[PIPE_BUFFER_BYTES];
    size_t used_ = 0;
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
