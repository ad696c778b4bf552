// Printer sinks that never block the program and the ways a run ends from outside: a command or
// FIFO that takes no bytes is a busy printer the user leaves by Escape, a signal mid-print ends
// the run with 128 + signal and no broken page, and file-size and memory limits become the
// printer's error or the program's message instead of a death.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "support/run.h"

namespace {

const std::string TO_CHART = "<Enter><Enter>sales<Enter>dat<Enter>";
const std::string COMMAND_LINE = "1=Print  2=Rotate";
const std::string NOT_READY = "Printer Not Ready.   Press ESCAPE to Cancel Printing...";
const std::string IO_ERROR =
    "Error:  Printer Reports an I/O Error.      Press Any Key to Continue...";

// A run of the binary that the test can signal while it runs: in a process group of its own
// (so that a printer command it leaves behind can be ended too), through /bin/sh when limits
// ("ulimit -f 100") are given, standard error read through a pipe. asNobody: run by the user
// nobody when the tests run as root, for whom a folder's permissions are no bar.
class Child {
  public:
    Child(const TempDir& dir, const std::string& limits, const std::vector<std::string>& args,
          bool asNobody = false) {
        int errPipe[2];
        if (pipe2(errPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::string script = limits + (limits.empty() ? "" : "; ") + "exec \"$0\" \"$@\"";
        std::vector<std::string> argvText = {"sh", "-c", script, KALVO_BINARY};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argvText) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            int nullFd = open("/dev/null", O_RDWR);
            dup2(nullFd, 0);
            dup2(nullFd, 1);
            dup2(errPipe[1], 2);
            if (chdir(dir.path().c_str()) != 0) _exit(126);
            if (asNobody && !dropRootPrivileges()) _exit(125);
            execv("/bin/sh", argv.data());
            _exit(127);
        }
        close(errPipe[1]);
        err_ = errPipe[0];
    }
    ~Child() {
        if (pid_ > 0) kill(-pid_, SIGKILL);
        if (!reaped_ && pid_ > 0) waitpid(pid_, nullptr, 0);
        if (err_ >= 0) close(err_);
    }

    // Reads standard error until it holds text or timeoutMs pass; returns whether it does.
    bool waitForText(const std::string& text, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (stderrText.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline || !readSome(100)) return false;
        }
        return true;
    }

    void signal(int number) { kill(pid_, number); }

    // Waits for the end (the rest of standard error read); returns the wait status, or -1 when
    // the run was still going after timeoutMs.
    int finish(int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            readSome(50);
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                while (readSome(0)) {
                }
                return status;
            }
        }
        return -1;
    }

    std::string stderrText;

  private:
    // Reads what is there within waitMs; false at the end of the stream.
    bool readSome(int waitMs) {
        if (err_ < 0) return false;
        pollfd stream = {err_, POLLIN, 0};
        if (poll(&stream, 1, waitMs) <= 0) return true;
        char buffer[4096];
        ssize_t got = read(err_, buffer, sizeof buffer);
        if (got <= 0) {
            close(err_);
            err_ = -1;
            return false;
        }
        stderrText.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int err_ = -1;
    bool reaped_ = false;
};

std::string lastRow(const TempDir& dir, const std::string& shot) {
    std::string text = readFile(dir.file(shot + ".txt"));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// A fresh directory with the set-up that leads to the main menu and the sample chart.
std::unique_ptr<TempDir> chartDir() {
    auto dir = std::make_unique<TempDir>();
    writeSetupFile(*dir, 0, 0);
    copyExample(*dir, "SALES.DAT");
    return dir;
}

// One headless run with the sample chart under a limit of its address space, in kilobytes.
struct LimitedRun {
    int status = -1; // the wait status
    std::string stderrText;
    std::string lastRow; // of the shot "printed", when the run took it
};

LimitedRun runUnderLimit(int kilobytes, const std::string& keys) {
    std::unique_ptr<TempDir> dir = chartDir();
    Child child(*dir, "ulimit -v " + std::to_string(kilobytes), {"--headless", "--keys", keys});
    LimitedRun run;
    run.status = child.finish(30000);
    run.stderrText = child.stderrText;
    if (fileExists(dir->file("printed.txt"))) run.lastRow = lastRow(*dir, "printed");
    return run;
}

// The least limit, to 8 kilobytes, under which the binary comes to wait for a key with screen
// (a text of its screen line) after keys, where its key script runs out: below it the loader, the
// C++ library or the program fails before.
int leastLimitReaching(const std::string& keys, const std::string& screen) {
    auto reaches = [&](int kilobytes) {
        LimitedRun run = runUnderLimit(kilobytes, keys);
        return WIFEXITED(run.status) && WEXITSTATUS(run.status) == PC_EXIT_SCRIPT_DONE &&
               run.stderrText.find(screen) != std::string::npos;
    };
    int below = 1024, enough = 1 << 20;
    if (!reaches(enough)) {
        ADD_FAILURE() << "the program does not reach \"" << screen << "\" under " << enough
                      << " KB";
        return enough;
    }
    while (enough - below > 8) {
        int middle = (below + enough) / 2;
        (reaches(middle) ? enough : below) = middle;
    }
    return enough;
}

// A FIFO nobody reads and a command that never reads: the print waits as for a printer that is
// not ready, Escape gives it up, and the chart screen goes on without an error to acknowledge.
// The end of the run says what became of the port; waiting for a command still running has a
// way out, the user's Ctrl+C.
TEST(BlockingSinks, APrinterThatTakesNothingIsNotReadyAndEscapeLeaves) {
    const std::string keys = TO_CHART + "1<shot waiting><Esc><shot after>5";
    {
        std::unique_ptr<TempDir> dir = chartDir();
        ASSERT_EQ(mkfifo(dir->file("fifo").c_str(), 0600), 0);
        RunResult run = runKalvo(*dir, {"--headless", "--lpt1", "file:fifo", "--keys", keys});
        EXPECT_EQ(run.status, 0) << run.stderrText;
        EXPECT_EQ(lastRow(*dir, "waiting"), NOT_READY);
        EXPECT_EQ(lastRow(*dir, "after").rfind(COMMAND_LINE, 0), 0u) << lastRow(*dir, "after");
        EXPECT_NE(run.stderrText.find("kalvo: LPT1 file \"fifo\": nothing reads from it"),
                  std::string::npos)
            << run.stderrText;
    }
    {
        std::unique_ptr<TempDir> dir = chartDir();
        Child run(*dir, "", {"--headless", "--lpt1", "pipe:sleep 30", "--keys", keys});
        // The program quits ('5') and, with the screen given back, says what it waits for.
        ASSERT_TRUE(run.waitForText("kalvo: waiting for LPT1 command \"sleep 30\"", 20000))
            << run.stderrText;
        run.signal(SIGINT);
        int status = run.finish(5000);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(lastRow(*dir, "waiting"), NOT_READY);
        EXPECT_EQ(lastRow(*dir, "after").rfind(COMMAND_LINE, 0), 0u) << lastRow(*dir, "after");
        EXPECT_NE(run.stderrText.find("kalvo: LPT1 command \"sleep 30\" was"), std::string::npos)
            << run.stderrText;
    }
}

// Whether a page file is a whole picture.
bool decodes(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    bool whole = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    return whole;
}

// A signal while pages are being printed ends the run with 128 + signal at the next safe point;
// every page left under a page's name is whole, and every page the end names is there.
TEST(Signals, ASignalMidPrintEndsTheRunWithNoBrokenPage) {
    for (int number : {SIGTERM, SIGINT}) {
        std::unique_ptr<TempDir> dir = chartDir();
        // Far more prints than are done before the signal: it comes once the first page is out.
        Child run(*dir, "", {"--headless", "--keys", TO_CHART + std::string(400, '1')});
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fileExists(dir->file("kalvo-print-001.png")) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(fileExists(dir->file("kalvo-print-001.png"))) << run.stderrText;
        run.signal(number);
        int status = run.finish(10000);
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << run.stderrText;
        EXPECT_EQ(WEXITSTATUS(status), 128 + number);
        for (const auto& entry : std::filesystem::directory_iterator(dir->path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("kalvo-print-", 0) == 0 && name.size() > 4 &&
                name.substr(name.size() - 4) == ".png") {
                EXPECT_TRUE(decodes(entry.path().string())) << name;
            }
        }
        const std::string written = "kalvo: printer output written to ";
        for (size_t at = run.stderrText.find(written); at != std::string::npos;
             at = run.stderrText.find(written, at + 1)) {
            size_t end = run.stderrText.find('\n', at);
            std::string file =
                run.stderrText.substr(at + written.size(), end - at - written.size());
            EXPECT_TRUE(fileExists(dir->file(file))) << file;
        }
    }
}

// A sink whose writes fail (a full device; a file past the size limit, which would otherwise end
// the program with SIGXFSZ) is the printer's I/O error on screen, the run goes on to its normal
// end, and the failure is told on standard error with the system's reason.
TEST(Limits, FailingFileWritesAreThePrintersIoError) {
    struct Case {
        const char* limits;
        const char* sink;
        const char* line;
    } cases[] = {
        {"ulimit -f 100", "file:out.prn", "kalvo: LPT1 file \"out.prn\": File too large"},
        {"", "file:full", "kalvo: LPT1 file \"full\": No space left on device"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TempDir> dir = chartDir();
        std::string reason;
        if (c.sink == std::string("file:full") &&
            !makeCharDevice(dir->file("full"), FULL_DEVICE_MAJOR, FULL_DEVICE_MINOR, reason)) {
            GTEST_SKIP() << reason; // the device is the last case
        }
        Child run(*dir, c.limits,
                  {"--headless", "--lpt1", c.sink, "--keys", TO_CHART + "1<shot failed>x5"});
        int status = run.finish(30000);
        ASSERT_TRUE(WIFEXITED(status)) << c.sink << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.sink << ": " << run.stderrText;
        EXPECT_EQ(lastRow(*dir, "failed"),
                  "Error:  Printer Reports an I/O Error.      Press Any Key to Continue...")
            << c.sink;
        EXPECT_NE(run.stderrText.find(c.line), std::string::npos) << run.stderrText;
    }
    // The file took what the limit allowed: 100 blocks of 512 bytes.
    std::unique_ptr<TempDir> dir = chartDir();
    Child run(*dir, "ulimit -f 100",
              {"--headless", "--lpt1", "file:out.prn", "--keys", TO_CHART + "1x5"});
    ASSERT_TRUE(WIFEXITED(run.finish(30000)));
    struct stat info;
    ASSERT_EQ(stat(dir->file("out.prn").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 51200);
}

// A print whose stream does not fit under the file-size limit (which would end the program with
// SIGXFSZ) is taken back out of the capture file whole: the file holds the earlier run's stream,
// byte for byte, the end says the stream was not written and why, not that the file was
// written, and the next run's print follows at the stream's boundary.
TEST(Limits, AStreamThatDoesNotFitIsTakenBackAndTheNextFollowsIt) {
    std::unique_ptr<TempDir> dir = chartDir();
    const std::string capture = dir->file("kalvo-lpt1.prn");
    RunResult first = runKalvo(*dir, {"--headless", "--keys", TO_CHART + "1x5"});
    ASSERT_EQ(first.status, 0) << first.stderrText;
    const std::string stream = readFile(capture);
    ASSERT_EQ(stream.size(), 215361u);

    // 500 blocks of 512 bytes: room for the page's pictures, not for a second stream.
    Child limited(*dir, "ulimit -f 500", {"--headless", "--keys", TO_CHART + "1<shot failed>x5"});
    int status = limited.finish(30000);
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << limited.stderrText;
    EXPECT_EQ(WEXITSTATUS(status), 0) << limited.stderrText;
    EXPECT_EQ(lastRow(*dir, "failed"), IO_ERROR);
    EXPECT_NE(limited.stderrText.find("kalvo: LPT1 print stream was not written: cannot write "
                                      "kalvo-lpt1.prn: File too large\n"),
              std::string::npos)
        << limited.stderrText;
    EXPECT_EQ(limited.stderrText.find("written to kalvo-lpt1.prn"), std::string::npos)
        << limited.stderrText;
    EXPECT_EQ(readFile(capture).size(), stream.size());

    RunResult next = runKalvo(*dir, {"--headless", "--keys", TO_CHART + "1x5"});
    ASSERT_EQ(next.status, 0) << next.stderrText;
    std::string both = readFile(capture);
    EXPECT_EQ(both.size(), 2 * stream.size());
    EXPECT_TRUE(both == stream + stream);
}

// Printing into a folder nothing can be written into (one without write permission, /proc): the
// screen's I/O error and the run's status as before, and at the end a line naming the file the
// printer could not write and the system's reason; a batch print's line gives the same reason
// and the run ends with the status of a failed output.
TEST(Limits, APrinterFolderThatCannotBeWrittenIsToldOnStandardError) {
    std::string reason;
    if (!unprivilegedMayRun(KALVO_BINARY, reason)) GTEST_SKIP() << reason;
    struct Case {
        const char* sink;
        const char* line;
    } cases[] = {
        {"printer:ro", "kalvo: LPT1 print stream was not written: cannot write "
                       "ro/kalvo-lpt1.prn: Permission denied\n"},
        {"paper:/proc", "kalvo: LPT1 print stream was not written: cannot write "
                        "/proc/kalvo-lpt1.prn: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TempDir> dir = chartDir();
        // The run's own folder stays writable for nobody (its screenshots); ro does not.
        ASSERT_EQ(chmod(dir->path().c_str(), 0777), 0);
        ASSERT_EQ(mkdir(dir->file("ro").c_str(), 0555), 0);
        Child run(*dir, "",
                  {"--headless", "--lpt1", c.sink, "--keys", TO_CHART + "1<shot failed>x5"}, true);
        int status = run.finish(30000);
        ASSERT_TRUE(WIFEXITED(status)) << c.sink << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.sink << ": " << run.stderrText;
        EXPECT_EQ(lastRow(*dir, "failed"), IO_ERROR) << c.sink;
        EXPECT_NE(run.stderrText.find(c.line), std::string::npos) << run.stderrText;
        EXPECT_FALSE(fileExists(dir->file("ro/kalvo-lpt1.prn")));
    }

    std::unique_ptr<TempDir> dir = chartDir();
    ASSERT_EQ(chmod(dir->path().c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dir->file("ro").c_str(), 0555), 0);
    Child batch(*dir, "", {"--render", "SALES.DAT", "--png", "p.png", "--print", "ro"}, true);
    int status = batch.finish(30000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 4) << batch.stderrText;
    const std::string why =
        "LPT1 print stream was not written: cannot write ro/kalvo-lpt1.prn: Permission denied";
    EXPECT_EQ(batch.stderrText, "kalvo: printing failed: Error:  Printer Reports an I/O Error. (" +
                                    why + ")\nkalvo: " + why + "\n");
    EXPECT_TRUE(fileExists(dir->file("p.png")));
}

// Too little memory for the printer's sheet or for the program: the printer's error on screen,
// or the program's own ends, both with status 55 (its screen when the chart's vertex list cannot
// be had, its line "kalvo: out of memory" where memory runs out elsewhere); never an abort. The
// limits are the binary's own, found by halving: between what it needs to start and what it needs
// for the chart, the vertex list cannot be had; from there up to a page printed, the print runs
// short, and the out-of-memory line must be seen.
TEST(Limits, RunningOutOfMemoryIsNeverADeath) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
    // The file's extension fills its field: no Enter after it.
    const std::string toChart = "<Enter><Enter>sales<Enter>dat";
    const std::string print = toChart + "1<shot printed>x5";
    const int start = leastLimitReaching("", "[ESCAPE] exits Kalvo");
    const int chart = leastLimitReaching(toChart, COMMAND_LINE);
    ASSERT_GT(chart, start) << "the chart takes no memory beyond the start's " << start << " KB";
    for (int kilobytes : {start, (start + chart) / 2, chart - 8}) {
        LimitedRun run = runUnderLimit(kilobytes, toChart);
        EXPECT_EQ(run.status, PC_EXIT_SCRIPT_DONE << 8) << kilobytes << " KB: " << run.stderrText;
        EXPECT_NE(run.stderrText.find("(screen row 18: \"Press Any Key...\")"), std::string::npos)
            << kilobytes << " KB: " << run.stderrText;
        run = runUnderLimit(kilobytes, print);
        ASSERT_TRUE(WIFEXITED(run.status)) << kilobytes << " KB: " << run.status << "\n"
                                           << run.stderrText;
        EXPECT_EQ(WEXITSTATUS(run.status), 55) << kilobytes << " KB: " << run.stderrText;
    }

    // From the chart's need up: in steps of 64 KB over a megabyte, and 3 MB more, where the page
    // is printed.
    int outOfMemory = 0;
    for (int step = 0; step <= 17; ++step) {
        int kilobytes = chart + (step < 17 ? step * 64 : 3072);
        LimitedRun run = runUnderLimit(kilobytes, print);
        ASSERT_TRUE(WIFEXITED(run.status)) << kilobytes << " KB: " << run.status << "\n"
                                           << run.stderrText;
        EXPECT_EQ(run.stderrText.find("terminate"), std::string::npos) << run.stderrText;
        if (WEXITSTATUS(run.status) == 55) {
            EXPECT_NE(run.stderrText.find("kalvo: out of memory\n"), std::string::npos)
                << kilobytes << " KB: " << run.stderrText;
            ++outOfMemory;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << kilobytes << " KB: " << run.stderrText;
        const std::string& row = run.lastRow;
        if (step == 17) {
            EXPECT_EQ(row.rfind(COMMAND_LINE, 0), 0u) << kilobytes << " KB: " << row;
            continue;
        }
        EXPECT_TRUE(row ==
                        "Error:  Printer Reports an I/O Error.      Press Any Key to Continue..." ||
                    row == "Error:  Not Enough RAM memory for printing.      Press Any Key to "
                           "Continue..." ||
                    row.rfind(COMMAND_LINE, 0) == 0)
            << kilobytes << " KB: " << row;
    }
    EXPECT_GT(outOfMemory, 0) << "no print from " << chart << " KB up ran out of memory";
}

} // namespace
