// Running the real kalvo binary for a scenario test: a temporary working directory, the files a
// run needs in it (kalvo.sys, example data files), and one process per run with its exit status
// and its standard error.
//
//   TempDir dir;
//   writeSetupFile(dir, 0, 0);                 // EGA, LPT1: the main menu comes first
//   copyExample(dir, "SALES.DAT");
//   RunResult run = runKalvo(dir, {"--headless", "--keys", "<shot menu><Esc>"});
//   EXPECT_EQ(run.status, 0);
//   Picture menu = readShotPng(dir.file("menu.png"));      // see picture.h
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A fresh directory under /tmp (mkdtemp), removed with everything in it when the object goes,
// unless the environment variable KALVO_KEEP_TEST_DIRS is set (its path is then printed).
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;

  private:
    std::string path_;
};

struct RunResult {
    // The exit status, or -1 when the process did not exit by itself (signal or time-out).
    int status = -1;
    // The signal that ended the process, or 0.
    int signal = 0;
    bool timedOut = false;
    std::string stdoutText;
    std::string stderrText;
};

// Runs KALVO_BINARY with args (argv[0] is "kalvo") in dir, standard input from /dev/null, and
// waits for it. environment: "NAME", "VALUE" pairs set for the run; an empty VALUE unsets NAME.
// A run still going after 60 s is killed; that, and a death by a signal, fails the test (with the
// arguments and standard error in the message).
RunResult runKalvo(const TempDir& dir, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment = {});
// The same with another copy of the binary (one placed beside modules of a test's choosing).
RunResult runKalvoBinary(const std::string& binary, const TempDir& dir,
                         const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});

// The same with standard input a pipe holding input and then its end, as `cat FILE | kalvo`
// gives it; input fits in the pipe (64 KiB at most), else the test fails.
RunResult runKalvoFed(const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& input);
// The same with standard input opened from inputPath (a device node of the test's own, in its
// scratch folder).
RunResult runKalvoReading(const TempDir& dir, const std::vector<std::string>& args,
                          const std::string& inputPath);

// Writes dir/kalvo.sys: 82 bytes, a 79-byte notice, then videoConfig, printerPort and a spare 0.
void writeSetupFile(const TempDir& dir, uint8_t videoConfig, uint8_t printerPort);
// Copies KALVO_SOURCE_DIR/examples/<name> into dir under the same name.
void copyExample(const TempDir& dir, const std::string& name);
// The names of the sample data files in KALVO_SOURCE_DIR/examples, sorted; whatever else a run
// left there (a kalvo.sys, printouts) is none.
std::vector<std::string> exampleFiles();
// Writes bytes into dir/<name> (a hand-made data or setup file).
void writeFile(const TempDir& dir, const std::string& name, const std::string& bytes);
// The whole content of a file; fails the test and returns "" when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// A character device node of the test's own at path, in its scratch folder, so that no test
// writes to the machine's /dev: FULL_DEVICE's numbers make one that refuses every write with
// "No space left on device", as a full disk does. Returns false with the system's reason where
// nodes cannot be made (a user without the privilege); the caller skips its case then.
constexpr unsigned FULL_DEVICE_MAJOR = 1, FULL_DEVICE_MINOR = 7;
bool makeCharDevice(const std::string& path, unsigned major, unsigned minor, std::string& reason);

// A reader on a FIFO from the moment it is made (so a writer that opens it without waiting finds
// one), reading in a thread of its own until the writer closes it. A writer that never comes ends
// the reading after timeoutMs, so a wrong build cannot hang the test.
class FifoReader {
  public:
    explicit FifoReader(const std::string& path, int timeoutMs = 20000);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    // Waits for the end of the reading; the bytes read.
    const std::string& bytes();

  private:
    int fd_ = -1;
    std::string bytes_;
    std::thread thread_;
};

// The user and group a test that runs as root takes for its permission cases.
constexpr unsigned UNPRIVILEGED_ID = 65534;
// Run as root, makes this process nobody (UNPRIVILEGED_ID, no supplementary groups) and gives it
// the current directory, so that a file without permissions there is refused as it is to a user;
// any other user stays as it is. For a forked child only (a death test's statement): the change
// cannot be undone. Returns false when the privileges could not be dropped.
bool dropRootPrivileges();
// Whether dropRootPrivileges works here, tried in a child; reason says why not.
bool canDropRootPrivileges(std::string& reason);
// Whether a process that dropRootPrivileges made nobody may run the program at path: a tree
// built or copied into a folder closed to others (mkdtemp's 0700) is not; reason says why not.
bool unprivilegedMayRun(const std::string& path, std::string& reason);

// An X display name (":N") where no X server listens: no socket, no lock file, no abstract
// socket. N is far above the numbers the window tests give their own servers.
std::string staleDisplayName();
