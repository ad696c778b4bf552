// Whole files or none: every file the program saves for the user is written under a hidden
// temporary name in its own folder and only then given its name, by rename (the user chose the
// name and it is replaced) or by link (a counting name is taken only if it is still free, so two
// copies of the program never take the same one).
#include "pc/savedfiles.h"

#include <cerrno>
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
    return writeFileReplacing(
        path,
        [&](int fd, std::string& writeError) {
            if (writeAllBytes(fd, bytes.data(), bytes.size())) return true;
            writeError = "cannot write " + reason(path, errno);
            return false;
        },
        error, sync, mode);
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
