// Whole files or none: every file the program saves for the user is written under a hidden
// temporary name in its own folder and only then given its name, by rename (the user chose the
// name and it is replaced) or by link (a counting name is taken only if it is still free, so two
// copies of the program never take the same one). A name the user gives that is a device or a
// pipe is written straight instead, and a link is followed to the file it names.
#include "pc/savedfiles.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "pc/machine.h"

namespace {

std::string inDirectory(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + "/" + name;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Six letters and digits for a temporary name, mixed from the clock's nanoseconds, where this
// copy of the program lies in memory and the attempt: different from try to try and from copy to
// copy, and where two names still meet, the exclusive creation tries again.
std::string temporarySuffix(unsigned attempt) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_sec) << 30 ^ static_cast<uint64_t>(now.tv_nsec) ^
                 static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&now)) << 12 ^
                 static_cast<uint64_t>(reinterpret_cast<uintptr_t>(LETTERS)) ^
                 (attempt + 1) * uint64_t{0x9E3779B97F4A7C15};
    // The bits mixed through (the last steps of splitmix64).
    x = (x ^ x >> 30) * uint64_t{0xBF58476D1CE4E5B9};
    x = (x ^ x >> 27) * uint64_t{0x94D049BB133111EB};
    x ^= x >> 31;
    std::string suffix(6, ' ');
    for (char& c : suffix) {
        c = LETTERS[x % 62];
        x /= 62;
    }
    return suffix;
}

// How many names a temporary file tries before it gives up.
const unsigned TEMPORARY_ATTEMPTS = 100;

// The writer of a file's whole bytes, its failure named by the name the user knows.
std::function<bool(int fd, std::string& error)> bytesWriter(const std::string& path,
                                                            const std::string& bytes) {
    return [&path, &bytes](int fd, std::string& writeError) {
        if (writeAllBytes(fd, bytes.data(), bytes.size())) return true;
        writeError = "cannot write " + reason(path, errno);
        return false;
    };
}

} // namespace

void (*savedFileWriteHook)(int fd) = nullptr;

bool writeAllBytes(int fd, const void* bytes, size_t size, const void* more, size_t moreSize) {
    if (savedFileWriteHook != nullptr) savedFileWriteHook(fd);
    iovec pieces[2] = {{const_cast<void*>(bytes), size}, {const_cast<void*>(more), moreSize}};
    iovec* next = pieces;
    int left = 2;
    while (left > 0) {
        if (next->iov_len == 0) {
            next++;
            left--;
            continue;
        }
        ssize_t written = ::writev(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        // Past the pieces written whole, into the one written in part.
        auto done = static_cast<size_t>(written);
        for (; left > 0 && done >= next->iov_len; next++, left--) done -= next->iov_len;
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

bool writeAllBytes(int fd, const void* bytes, size_t size) {
    return writeAllBytes(fd, bytes, size, nullptr, 0);
}

PendingFile::~PendingFile() {
    discard();
}

void PendingFile::discard() {
    unpublish();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
}

bool PendingFile::create(const std::string& directory, const std::string& name, std::string& error,
                         mode_t mode) {
    discard();
    // Made only if the name is free (never through a symlink), with the permissions any new file
    // would have: mode less the umask, which the system applies.
    int failure = EEXIST;
    for (unsigned attempt = 0; attempt < TEMPORARY_ATTEMPTS && failure == EEXIST; attempt++) {
        std::string path = inDirectory(directory, "." + name + "." + temporarySuffix(attempt));
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_ = fd;
            path_ = path;
            return true;
        }
        failure = errno;
    }
    error = "cannot write " + reason(inDirectory(directory, name), failure);
    return false;
}

bool PendingFile::close(const std::string& shownName, bool sync, std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + shownName;
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (sync && fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        error = "cannot write " + reason(shownName, saved);
        return false;
    }
    if (::close(fd) != 0 && errno != EINTR) {
        error = "cannot write " + reason(shownName, errno);
        return false;
    }
    return true;
}

bool PendingFile::replace(const std::string& finalPath, std::string& error) {
    if (path_.empty() || fd_ >= 0) {
        error = "cannot write " + finalPath;
        return false;
    }
    if (rename(path_.c_str(), finalPath.c_str()) != 0) {
        error = "cannot write " + reason(finalPath, errno);
        return false;
    }
    path_.clear();
    return true;
}

int PendingFile::publishIfFree(const std::string& finalPath, std::string& error) {
    if (path_.empty() || fd_ >= 0 || !published_.empty()) {
        error = "cannot write " + finalPath;
        return EINVAL;
    }
    // link() never replaces: of two programs linking the same name, one gets EEXIST.
    if (link(path_.c_str(), finalPath.c_str()) == 0) {
        published_ = finalPath;
        linked_ = true;
        return 0;
    }
    int linkError = errno;
    if (linkError == EEXIST) return EEXIST;
    if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP &&
        linkError != EMLINK && linkError != ENOSYS) {
        error = "cannot write " + reason(finalPath, linkError);
        return linkError;
    }
    // A file system without hard links: the name is claimed by an empty file made exclusively,
    // which the finished file then replaces.
    int claim = open(finalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0) {
        int saved = errno;
        if (saved == EEXIST) return EEXIST;
        error = "cannot write " + reason(finalPath, saved);
        return saved;
    }
    ::close(claim);
    if (rename(path_.c_str(), finalPath.c_str()) != 0) {
        int saved = errno;
        unlink(finalPath.c_str());
        error = "cannot write " + reason(finalPath, saved);
        return saved;
    }
    published_ = finalPath;
    linked_ = false;
    return 0;
}

void PendingFile::unpublish() {
    if (published_.empty()) return;
    if (linked_)
        unlink(published_.c_str());
    else if (rename(published_.c_str(), path_.c_str()) != 0)
        unlink(published_.c_str());
    published_.clear();
}

void PendingFile::settle() {
    if (published_.empty()) return;
    if (linked_) unlink(path_.c_str());
    path_.clear();
    published_.clear();
}

bool writeFileReplacing(const std::string& path,
                        const std::function<bool(int fd, std::string& error)>& write,
                        std::string& error, bool sync, mode_t mode) {
    int failure = 0;
    {
        PendingFile file;
        if (file.create(folderOf(path), nameOf(path), error, mode) && write(file.fd(), error) &&
            file.close(path, sync, error) && file.replace(path, error))
            return true;
        failure = errno;
    }
    // The temporary file is gone; the caller sees the failing call's errno.
    errno = failure;
    return false;
}

bool writeFileReplacing(const std::string& path, const std::string& bytes, std::string& error,
                        bool sync, mode_t mode) {
    return writeFileReplacing(path, bytesWriter(path, bytes), error, sync, mode);
}

bool publishNumbered(const std::string& directory, const char* format, int& number, int lastNumber,
                     const std::vector<PendingFile*>& files,
                     const std::vector<std::string>& suffixes, std::vector<std::string>& paths,
                     std::string& error) {
    for (; number <= lastNumber; ++number) {
        char base[64];
        std::snprintf(base, sizeof base, format, number);
        std::vector<std::string> taken;
        bool free = true;
        for (size_t i = 0; i < files.size() && free; ++i) {
            std::string path = inDirectory(directory, base + suffixes[i]);
            int result = files[i]->publishIfFree(path, error);
            if (result == 0) {
                taken.push_back(path);
                continue;
            }
            // Names given already go back: the set moves on to the next number whole.
            free = false;
            for (size_t j = 0; j < taken.size(); ++j) files[j]->unpublish();
            if (result != EEXIST) return false;
        }
        if (free) {
            for (PendingFile* file : files) file->settle();
            paths = taken;
            return true;
        }
    }
    error = "cannot write " + inDirectory(directory, format) + ": no free name";
    return false;
}

// ---- Outputs the user names ----

namespace {

// The most links one name is followed through, as many as the system itself follows.
const int MOST_LINKS = 40;

// How long a FIFO is waited on for a reader before it is refused: long enough for a reader
// started beside the program in the same command line, short enough that a FIFO nobody will read
// never holds the run.
const int FIFO_READER_WAIT_MS = 2000;
const int FIFO_READER_POLL_MS = 20;

// The name where a chain of symlinks ends, read one link at a time (a relative target from the
// link's own folder); a name that is no link ends at itself, and so does a missing one. False with
// errno when a link cannot be read or the chain is longer than MOST_LINKS (ELOOP).
bool endOfLinks(const std::string& path, std::string& end) {
    std::string current = path;
    for (int hop = 0; hop <= MOST_LINKS; hop++) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) return false;
            end = current;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            end = current;
            return true;
        }
        char target[PATH_MAX];
        ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length < 0) return false;
        if (length == 0 || static_cast<size_t>(length) == sizeof target) {
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        std::string next(target, static_cast<size_t>(length));
        current = next[0] == '/' ? next : inDirectory(folderOf(current), next);
    }
    errno = ELOOP;
    return false;
}

bool refused(const std::string& path, int failure, const std::string& why, std::string& error) {
    error = "cannot write " + path + ": " + why;
    errno = failure;
    return false;
}

// The standard stream (1 or 2) that is the file described by info, or -1.
int standardStreamOf(const struct stat& info) {
    for (int fd : {1, 2}) {
        struct stat stream;
        if (fstat(fd, &stream) == 0 && stream.st_dev == info.st_dev && stream.st_ino == info.st_ino)
            return fd;
    }
    return -1;
}

// Opens a device or FIFO for writing without following it anywhere else and without waiting: a
// FIFO without a reader is tried again until FIFO_READER_WAIT_MS have passed. Returns the
// descriptor (blocking again, so that a slow reader slows the writer), or -1 with the reason.
int openStraight(const std::string& path, std::string& error) {
    int fd = -1;
    for (int waitedMs = 0;; waitedMs += FIFO_READER_POLL_MS) {
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || waitedMs >= FIFO_READER_WAIT_MS) break;
        pcCheckSignal();
        usleep(FIFO_READER_POLL_MS * 1000);
    }
    if (fd < 0) {
        int failure = errno;
        refused(path, failure, failure == ENXIO ? "nothing reads from it" : std::strerror(failure),
                error);
        return -1;
    }
    // What was opened is what was looked at: a name swapped for a file or a disk in between is
    // left alone.
    struct stat info;
    if (fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        ::close(fd);
        refused(path, EAGAIN, "it changed while it was opened", error);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

int makeMissingDirectory(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 && mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return errno;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ENOTDIR;
    return 0;
}

bool namedOutputAllowed(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return true;
    if (S_ISDIR(info.st_mode)) return refused(path, EISDIR, std::strerror(EISDIR), error);
    if (S_ISBLK(info.st_mode))
        return refused(path, EPERM, "it is a block device (a disk), not written", error);
    return true;
}

bool writeOutputToDescriptor(int fd, const std::function<bool(int fd, std::string& error)>& write,
                             std::string& error) {
    // A reader that has gone makes the write fail with EPIPE instead of the signal that would end
    // the program without a word.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    bool written = write(fd, error);
    int failure = errno;
    sigaction(SIGPIPE, &previous, nullptr);
    errno = failure;
    return written;
}

bool writeNamedOutput(const std::string& path,
                      const std::function<bool(int fd, std::string& error)>& write,
                      std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        int failure = errno;
        if (failure != ENOENT) return refused(path, failure, std::strerror(failure), error);
        // Missing, or a link to nothing: the file is made where the links end.
        std::string end;
        if (!endOfLinks(path, end)) return refused(path, errno, std::strerror(errno), error);
        return writeFileReplacing(end, write, error);
    }
    if (!namedOutputAllowed(path, error)) return false;
    if (S_ISREG(info.st_mode)) {
        // The file the links end at is replaced, beside itself; the links stay.
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) return refused(path, errno, std::strerror(errno), error);
        std::string target = real;
        std::free(real);
        return writeFileReplacing(target, write, error);
    }
    if (S_ISSOCK(info.st_mode)) {
        // A socket cannot be opened by name; as a standard stream it is open already.
        int stream = standardStreamOf(info);
        if (stream < 0) return refused(path, ENXIO, "a socket is not written by name", error);
        return writeOutputToDescriptor(stream, write, error);
    }
    int fd = openStraight(path, error);
    if (fd < 0) return false;
    bool written = writeOutputToDescriptor(fd, write, error);
    int failure = errno;
    if (::close(fd) != 0 && errno != EINTR && written) {
        failure = errno;
        written = refused(path, failure, std::strerror(failure), error);
    }
    errno = failure;
    return written;
}

bool writeNamedOutput(const std::string& path, const std::string& bytes, std::string& error) {
    return writeNamedOutput(path, bytesWriter(path, bytes), error);
}

namespace {

// The path with "." and empty parts dropped and ".." taking off the part before it, made
// absolute from the current folder: for names whose folders do not exist yet.
std::string plainPath(const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char* here = getcwd(nullptr, 0);
        whole = std::string(here != nullptr ? here : ".") + "/" + whole;
        std::free(here);
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t slash = whole.find('/', start);
        if (slash == std::string::npos) slash = whole.size();
        std::string part = whole.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string plain;
    for (const std::string& part : parts) plain += "/" + part;
    return plain.empty() ? "/" : plain;
}

} // namespace

OutputIdentity outputIdentity(const std::string& path) {
    OutputIdentity identity;
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    std::string end;
    if (!endOfLinks(path, end)) end = path;
    // The folder as the system finds it (its links followed), the last name as it will be made.
    std::string folder = folderOf(end);
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    std::string name = nameOf(end);
    if (real != nullptr && name != "." && name != "..") {
        identity.path = plainPath(std::string(real) + "/" + name);
        std::free(real);
    } else {
        std::free(real);
        identity.path = plainPath(end);
    }
    return identity;
}

bool sameOutput(const OutputIdentity& a, const OutputIdentity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.path == b.path;
}
