// DOS file names on a case-sensitive host: a name that does not exist as typed is looked up again
// in its directory without regard to case, so "report.dat" finds "REPORT.DAT" as DOS would.
#include "pc/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

bool sameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

} // namespace

std::string dosHostName(const char* name) {
    if (name == nullptr) return "";
    std::string typed = name;
    if (typed.empty() || access(name, F_OK) == 0) return typed;
    size_t slash = typed.rfind('/');
    std::string prefix = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string base = typed.substr(prefix.size());
    if (base.empty() || base == "." || base == "..") return typed;
    DIR* directory = opendir(prefix.empty() ? "." : prefix.c_str());
    if (directory == nullptr) return typed;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(directory)) {
        if (sameIgnoringCase(base, entry->d_name)) matches.push_back(entry->d_name);
    }
    closedir(directory);
    if (matches.empty()) return typed;
    return prefix + *std::min_element(matches.begin(), matches.end());
}

bool dosFileExists(const char* name) {
    if (name == nullptr) return false;
    return access(dosHostName(name).c_str(), F_OK) == 0;
}

FILE* dosOpenFile(const char* name, const char* mode) {
    if (name == nullptr) return nullptr;
    return std::fopen(dosHostName(name).c_str(), mode);
}

// ---- Opening a file for reading ----

namespace {

// Only an ordinary file is read; a directory gets the system's own words for it.
void refuseKind(DosReadFile& file, mode_t mode) {
    file.error = S_ISDIR(mode) ? EISDIR : 0;
    file.reason = S_ISDIR(mode) ? std::strerror(EISDIR) : "Not a regular file";
}

void refuseWithErrno(DosReadFile& file) {
    file.error = errno;
    file.reason = std::strerror(file.error);
}

} // namespace

DosReadFile dosOpenForReading(const char* name) {
    DosReadFile file;
    if (name == nullptr) name = "";
    // Looked at before it is opened: opening a device may wait or act (a terminal, a tape). The
    // name as typed is looked at first; only a name that is not there is looked up by its letters.
    std::string host = name;
    struct stat status;
    if (stat(host.c_str(), &status) != 0) {
        host = dosHostName(name);
        if (stat(host.c_str(), &status) != 0) {
            refuseWithErrno(file);
            return file;
        }
    }
    file.found = true;
    if (!S_ISREG(status.st_mode)) {
        refuseKind(file, status.st_mode);
        return file;
    }
    // Not blocking, and looked at again once open: a named pipe put in the file's place in
    // between is refused at once instead of waiting for a writer.
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refuseWithErrno(file);
        return file;
    }
    if (fstat(fd, &status) != 0) {
        refuseWithErrno(file);
    } else if (!S_ISREG(status.st_mode)) {
        refuseKind(file, status.st_mode);
    } else {
        file.fd = fd;
        return file;
    }
    close(fd);
    return file;
}

bool dosReadAll(int fd, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& reason) {
    bytes.clear();
    uint8_t piece[65536];
    for (;;) {
        ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            reason = std::strerror(EFBIG);
            return false;
        }
        bytes.insert(bytes.end(), piece, piece + got);
    }
}
