// Runs the kalvo binary as a child process for the scenario tests: fork and exec in the test's
// temporary directory, both output streams read through pipes while it runs, and a time-out so
// that a run that waits for a key it never gets fails instead of hanging the suite.
#include "support/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Runs the program in a directory made for one test and gives back its output with its exit status
// or ending signal. The public run functions choose the binary and the standard input, then hand
// over to runChild, which takes ownership of the input descriptor and collects output until the
// pipes close, the child exits or this limit passes. Around it stand helpers that prepare and read
// files, drain a FIFO on a thread, pick an unused display and give up root rights. Trouble with a
// run or a file becomes a test failure, while the helpers that probe what the system permits
// return false.
constexpr int RUN_TIMEOUT_MS = 60000;

std::string describeArgs(const std::vector<std::string>& args) {
    std::string text = "kalvo";
    for (const std::string& arg : args) text += " '" + arg + "'";
    return text;
}

} // namespace

TempDir::TempDir() {
    char pattern[] = "/tmp/kalvo-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array. path_
    // is set only on success, and the destructor leaves an empty path alone.
    if (mkdtemp(pattern) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    // The variable only has to exist; its value is not looked at.
    if (std::getenv("KALVO_KEEP_TEST_DIRS") != nullptr) {
        std::fprintf(stderr, "kept test directory %s\n", path_.c_str());
        return;
    }
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

namespace {

// Runs the binary with inputFd (closed here) as its standard input, or /dev/null for -1.
RunResult runChild(const std::string& binary, const TempDir& dir,
                   const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   int inputFd);

} // namespace

RunResult runKalvo(const TempDir& dir, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment) {
    return runKalvoBinary(KALVO_BINARY, dir, args, environment);
}

RunResult runKalvoBinary(const std::string& binary, const TempDir& dir,
                         const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
    return runChild(binary, dir, args, environment, -1);
}

RunResult runKalvoFed(const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& input) {
    int inPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    // All of it goes in before the child starts, so no writer waits on a reader that has gone.
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    // The write end does not block, so input larger than the pipe's room comes back as a short
    // count and not as a hang: 70000 bytes into a 64 KiB pipe fail the check below.
    ssize_t put = write(inPipe[1], input.data(), input.size());
    // With the only write end closed, the child meets end of file after the last byte.
    close(inPipe[1]);
    if (put != static_cast<ssize_t>(input.size())) {
        ADD_FAILURE() << "the input of " << input.size() << " bytes does not fit in a pipe";
        // runChild would have closed the read end, but it is not reached on this path.
        close(inPipe[0]);
        return {};
    }
    return runChild(KALVO_BINARY, dir, args, {}, inPipe[0]);
}

RunResult runKalvoReading(const TempDir& dir, const std::vector<std::string>& args,
                          const std::string& inputPath) {
    // Opened before the child changes directory, so a relative inputPath is resolved from the
    // test's own directory. runChild closes the descriptor.
    int fd = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << inputPath << ": " << std::strerror(errno);
        return {};
    }
    return runChild(KALVO_BINARY, dir, args, {}, fd);
}

namespace {

RunResult runChild(const std::string& binary, const TempDir& dir,
                   const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   int inputFd) {
    RunResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these descriptors out of the program; only the copies that dup2 puts on
    // 1 and 2 survive the exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        if (inputFd >= 0) close(inputFd);
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    std::vector<std::string> argvText{"kalvo"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argvText, so they are taken once all its strings are in place, and it
    // must not change before execv. execv also needs the null pointer at the end.
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        if (inputFd >= 0) close(inputFd);
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        // The child: only async-signal-safe work apart from setenv, then exec.
        setpgid(0, 0);
        int input = inputFd >= 0 ? inputFd : open("/dev/null", O_RDONLY);
        if (input >= 0) dup2(input, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The child inherits the test's environment with these changes. An empty value removes the
        // variable and does not set it to an empty string.
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // _exit leaves without flushing the stream buffers or running the exit handlers copied
        // from the test process. The statuses 126 and 127 are recognised at the end of this
        // function as a failed start.
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // The parent's copies of the write ends must go, or its reads would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (inputFd >= 0) close(inputFd);

    // Both streams are read while the child runs, so that a full pipe never stalls it. The
    // child's exit is checked as well, in case a command it started still holds the pipes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RUN_TIMEOUT_MS);
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.stdoutText, &result.stderrText};
    int openStreams = 2;
    int waitStatus = 0;
    bool reaped = false;
    while (openStreams > 0 && !reaped) {
        auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
        if (leftMs <= 0) {
            result.timedOut = true;
            break;
        }
        // Waits at most 100 ms at a time, so that the exit check below gets its turn during
        // silence. With 40 ms left before the deadline it waits only 40.
        int ready = poll(streams, 2, static_cast<int>(std::min<long long>(leftMs, 100)));
        if (ready < 0 && errno != EINTR) break;
        // Looked at only when poll reports nothing to read. From here the pipes are read without
        // blocking, since a process that outlives the child may hold them open without writing.
        if (ready == 0 && waitpid(pid, &waitStatus, WNOHANG) == pid) {
            reaped = true;
            for (pollfd& stream : streams)
                if (stream.fd >= 0) fcntl(stream.fd, F_SETFL, O_NONBLOCK);
        }
        for (int i = 0; i < 2; i++) {
            // After the child is reaped both open pipes are read whatever poll said, to fetch any
            // last output.
            if (streams[i].fd < 0 || (!reaped && streams[i].revents == 0)) continue;
            char buffer[4096];
            ssize_t got;
            while ((got = read(streams[i].fd, buffer, sizeof buffer)) > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
                // While the child runs, one read for each poll result is the limit, as a second
                // could block. After the reap the loop goes on until the pipe is empty.
                if (!reaped) break;
            }
            // A read of 0 means that every writer has closed. EAGAIN means empty but still held
            // open, so that stream stays for the clean-up after the loop.
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                close(streams[i].fd);
                // poll passes over negative descriptors, so the closed stream can keep its place
                // in the array.
                streams[i].fd = -1;
                openStreams--;
            }
        }
    }
    // The child made itself the leader of a process group, so the negative pid also reaches what
    // it started. The kill comes before the blocking wait below, which would otherwise last as
    // long as the run.
    if (result.timedOut) kill(-pid, SIGKILL);
    for (pollfd& stream : streams)
        if (stream.fd >= 0) close(stream.fd);
    if (!reaped)
        while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
        }
    // Whatever the run started and left behind goes with it.
    kill(-pid, SIGKILL);
    // Status and signal exclude each other: an exit with 3 sets status to 3 and leaves signal at
    // its start value.
    if (WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.signal = WTERMSIG(waitStatus);
    }
    // The time-out is tested first because a run killed for it normally shows SIGKILL as its
    // signal too, which would hide the cause.
    if (result.timedOut)
        ADD_FAILURE() << describeArgs(args) << " did not end within " << RUN_TIMEOUT_MS / 1000
                      << " s and was killed; its standard error:\n"
                      << result.stderrText;
    else if (result.signal != 0)
        ADD_FAILURE() << describeArgs(args) << " was ended by signal " << result.signal << " ("
                      << strsignal(result.signal) << "); its standard error:\n"
                      << result.stderrText;
    else if (result.status == 127 || result.status == 126)
        ADD_FAILURE() << "could not run " << binary << " in " << dir.path();
    return result;
}

} // namespace

void writeFile(const TempDir& dir, const std::string& name, const std::string& bytes) {
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check that follows also catches errors that appear only
    // then.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << dir.file(name);
}

void writeSetupFile(const TempDir& dir, uint8_t videoConfig, uint8_t printerPort) {
    std::string notice = "Set-up file written by the KALVO scenario tests.";
    // Blanks fill the notice to 79 bytes, which puts videoConfig at offset 79, printerPort at 80
    // and the zero byte at 81, 82 bytes in all.
    notice.resize(79, ' ');
    std::string bytes = notice;
    bytes += static_cast<char>(videoConfig);
    bytes += static_cast<char>(printerPort);
    bytes += '\0';
    writeFile(dir, "kalvo.sys", bytes);
}

void copyExample(const TempDir& dir, const std::string& name) {
    std::error_code error;
    std::filesystem::copy_file(std::string(KALVO_SOURCE_DIR) + "/examples/" + name, dir.file(name),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) ADD_FAILURE() << "cannot copy example " << name << ": " << error.message();
}

std::vector<std::string> exampleFiles() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KALVO_SOURCE_DIR) + "/examples"))
        if (entry.is_regular_file() && entry.path().extension() == ".DAT")
            names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting makes it the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        // An unreadable file gives the same empty string as an empty one; only the test failure
        // tells them apart.
        return "";
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

bool makeCharDevice(const std::string& path, unsigned major, unsigned minor, std::string& reason) {
    // Creating a device node normally takes root rights, so a refusal goes into reason and is not
    // a test failure.
    if (mknod(path.c_str(), S_IFCHR | 0600, makedev(major, minor)) == 0) return true;
    reason = "no device node can be made here: " + std::string(std::strerror(errno));
    return false;
}

FifoReader::FifoReader(const std::string& path, int timeoutMs) {
    // Opening without blocking succeeds before any writer exists, and gives a later writer the
    // reader it needs. It happens before the thread starts, so the reader is in place when the
    // constructor returns.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        ADD_FAILURE() << "cannot open FIFO " << path << ": " << std::strerror(errno);
        return;
    }
    thread_ = std::thread([this, timeoutMs] {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Set by the first bytes that arrive. Until then a read of 0 is taken as a writer still to
        // come.
        bool writerSeen = false;
        char buffer[65536];
        while (std::chrono::steady_clock::now() < end) {
            struct pollfd readable = {fd_, POLLIN, 0};
            // The short wait lets the loop check its deadline while an open writer is silent; the
            // read then fails and the loop goes round again.
            poll(&readable, 1, 50);
            ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                bytes_.append(buffer, static_cast<size_t>(got));
                writerSeen = true;
            } else if (got == 0) {
                // No writer: none came yet, or the one that came has closed it.
                if (writerSeen) break;
                // poll may return at once when nobody has the other end open, so this pause keeps
                // the loop from spinning.
                usleep(5000);
            }
        }
    });
}

FifoReader::~FifoReader() {
    // Joins the thread before the descriptor it reads from is closed; destroying a thread still
    // joinable would end the whole test process.
    bytes();
    if (fd_ >= 0) close(fd_);
}

const std::string& FifoReader::bytes() {
    // Blocks until the writer has closed or the time is up. The thread alone appends to bytes_, so
    // it may be read only after this join; later calls return the same bytes at once.
    if (thread_.joinable()) thread_.join();
    return bytes_;
}

std::string staleDisplayName() {
    std::ifstream unixSockets("/proc/net/unix");
    std::string listening((std::istreambuf_iterator<char>(unixSockets)),
                          std::istreambuf_iterator<char>());
    // Starting from the process id spreads test processes that run side by side: process 12345
    // begins at display 7345.
    for (int display = 7000 + getpid() % 1000;; ++display) {
        std::string number = std::to_string(display);
        std::string socket = "/tmp/.X11-unix/X" + number;
        if (fileExists(socket) || fileExists("/tmp/.X" + number + "-lock")) continue;
        // Linux lists abstract sockets with a leading '@'. The line end in the search keeps
        // display 7345 from matching a socket of 73450.
        if (listening.find("@" + socket + "\n") != std::string::npos) continue;
        return ":" + number;
    }
}

bool dropRootPrivileges() {
    if (geteuid() != 0) return true;
    // The order matters: the current directory changes owner and the groups are set while the
    // process is still root, since after setuid it could do neither. The change cannot be undone,
    // so a test process that still needs root must call this in a child.
    return chown(".", UNPRIVILEGED_ID, UNPRIVILEGED_ID) == 0 && setgroups(0, nullptr) == 0 &&
           setgid(UNPRIVILEGED_ID) == 0 && setuid(UNPRIVILEGED_ID) == 0 && geteuid() != 0;
}

bool unprivilegedMayRun(const std::string& path, std::string& reason) {
    if (geteuid() != 0) return true;
    if (!canDropRootPrivileges(reason)) return false;
    pid_t child = fork();
    if (child == 0) {
        // Done in a child, as the parent has to stay root. Unlike dropRootPrivileges this leaves
        // the owner of the current directory as it is.
        if (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 ||
            setuid(UNPRIVILEGED_ID) != 0)
            _exit(2);
        // access judges by the real user id, which setuid changes along with the effective one
        // when root calls it.
        _exit(access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    // A failed fork or an abnormal end counts as no, just like a refused access.
    bool may = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    if (!may)
        reason = "the user nobody (" + std::to_string(UNPRIVILEGED_ID) + ") cannot run " + path +
                 ": a folder on its path is closed to others";
    return may;
}

bool canDropRootPrivileges(std::string& reason) {
    if (geteuid() != 0) return true;
    char pattern[] = "/tmp/kalvo-test-nobody-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        reason = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    pid_t child = fork();
    // The trial runs in a throwaway directory because dropRootPrivileges gives the current
    // directory to the unprivileged user.
    if (child == 0) _exit(chdir(pattern) == 0 && dropRootPrivileges() ? 0 : 1);
    int status = 0;
    bool dropped = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
    // The parent is still root and can remove the directory whoever owns it now.
    rmdir(pattern);
    if (!dropped)
        reason = "running as root, and this system does not let a process become nobody (" +
                 std::to_string(UNPRIVILEGED_ID) + "): root reads and writes any file";
    return dropped;
}
