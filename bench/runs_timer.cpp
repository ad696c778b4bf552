// Times whole runs of programs, interleaved: each round starts every case once (a case marked
// "every K" only each K-th round), so that all of them see the same load on the machine, and the
// medians are compared. bench/runs.sh builds it and gives it the cases.
//
//   runs_timer ROUNDS CASEFILE
//
// CASEFILE: one case a line, fields separated by tabs: name, every (1: each round), a folder to
// empty before each run ("-": none; not timed), the working folder, then the program and its
// arguments. Prints "name runs median_us min_us" a line. Standard output and error of the runs
// go to /dev/null; a run that fails ends the timing with its name.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Case {
    std::string name;
    int every = 1;
    std::string cleanFolder;
    std::string workFolder;
    std::vector<std::string> argv;
    std::vector<double> timesUs;
};

double nowUs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// Removes the files in folder (one level: the print folder holds only files).
void emptyFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

// One run of the case; returns its wall time in microseconds, or a negative number on failure.
double runOnce(const Case& c) {
    if (c.cleanFolder != "-") emptyFolder(c.cleanFolder);
    std::vector<char*> argv;
    for (const std::string& arg : c.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (chdir(c.workFolder.c_str()) != 0) return -1;
    double start = nowUs();
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    double elapsed = nowUs() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: runs_timer ROUNDS CASEFILE\n");
        return 2;
    }
    int rounds = std::atoi(argv[1]);
    std::ifstream file(argv[2]);
    std::vector<Case> cases;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) fields.push_back(field);
        if (fields.size() < 5) {
            std::fprintf(stderr, "runs_timer: bad case line: %s\n", line.c_str());
            return 2;
        }
        Case c;
        c.name = fields[0];
        c.every = std::max(1, std::atoi(fields[1].c_str()));
        c.cleanFolder = fields[2];
        c.workFolder = fields[3];
        c.argv.assign(fields.begin() + 4, fields.end());
        cases.push_back(c);
    }
    // One round untimed first: the files are in the page cache for every case alike.
    for (int round = -1; round < rounds; round++) {
        for (Case& c : cases) {
            if (round >= 0 && round % c.every != 0) continue;
            double us = runOnce(c);
            if (us < 0) {
                std::fprintf(stderr, "runs_timer: the case '%s' failed\n", c.name.c_str());
                return 1;
            }
            if (round >= 0) c.timesUs.push_back(us);
        }
    }
    for (Case& c : cases) {
        std::sort(c.timesUs.begin(), c.timesUs.end());
        size_t n = c.timesUs.size();
        double median =
            n % 2 == 1 ? c.timesUs[n / 2] : (c.timesUs[n / 2 - 1] + c.timesUs[n / 2]) / 2;
        std::printf("%s %zu %.1f %.1f\n", c.name.c_str(), n, median, c.timesUs[0]);
    }
    return 0;
}
