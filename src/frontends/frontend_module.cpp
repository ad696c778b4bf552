// Finds, checks and opens a front-end's module: the binary's folder first, then the install's
// module folder, both found from /proc/self/exe. A module is run only when it is the file the
// build recorded, in folders no one but root or the binary's owner can write; every symbol of it
// is bound when it is opened and its entry takes the machine's calls only in a table of its own
// version, so that a module that does not fit the binary fails here, with a reason, and not in
// mid-run.
#include "frontends/frontend_module.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontends/sha256.h"
#include "pc/keyboard.h"
#include "pc/savedfiles.h"
#include "pc/video.h"

// The install's module folder relative to the install's binary folder (set by the build from
// the install directories).
#ifndef KALVO_MODULES_FROM_BIN
#define KALVO_MODULES_FROM_BIN "../lib/kalvo/frontends"
#endif

// folder joined with a relative path, each leading "../" of it taking one name off folder's end.
static std::string joinFolder(std::string folder, std::string relative) {
    while (relative.rfind("../", 0) == 0) {
        size_t slash = folder.rfind('/');
        folder.erase(slash == std::string::npos || slash == 0 ? 1 : slash);
        relative.erase(0, 3);
    }
    if (relative.empty()) return folder;
    return folder == "/" ? "/" + relative : folder + "/" + relative;
}

std::vector<std::string> frontendModuleFolders() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    path[length] = '\0';
    std::string binary(path, static_cast<size_t>(length));
    size_t slash = binary.rfind('/');
    if (slash == std::string::npos) return {};
    std::string folder = slash == 0 ? "/" : binary.substr(0, slash);
    return {folder, joinFolder(folder, KALVO_MODULES_FROM_BIN)};
}

// A user as a message names them: "root", "user 1000 (ann)".
static std::string userName(uid_t uid) {
    if (uid == 0) return "root";
    std::string text = "user " + std::to_string(uid);
    if (const passwd* entry = getpwuid(uid)) text += std::string(" (") + entry->pw_name + ")";
    return text;
}

// Why a file or folder with this status may not hold code that the program runs, or "" when it
// may: its owner is root or the binary's, and no one else may write it. A sticky folder (as /tmp)
// may be writable by all, since no one can then rename or remove what others own in it.
static std::string untrustedBecause(const struct stat& status, uid_t binaryOwner) {
    if (status.st_uid != 0 && status.st_uid != binaryOwner)
        return "owned by " + userName(status.st_uid) + ", not by root or the binary's owner (" +
               userName(binaryOwner) + ")";
    bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(status.st_mode & 07777));
        return std::string("writable by ") +
               ((status.st_mode & S_IWOTH) != 0 ? "all users" : "its group") + " (mode " + mode +
               ")";
    }
    return "";
}

// What a file that is not a regular one is, for a message.
static const char* fileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// Checks each folder of an absolute path without links, from / down to the file's own folder.
// Returns "" when all may hold the program's code, else why not.
static std::string foldersRefusal(const std::string& realPath, uid_t binaryOwner) {
    for (size_t slash = 0; slash != std::string::npos && slash < realPath.size();
         slash = realPath.find('/', slash + 1)) {
        std::string folder = slash == 0 ? "/" : realPath.substr(0, slash);
        struct stat status;
        if (lstat(folder.c_str(), &status) != 0)
            return "the folder " + folder + " cannot be looked at (" + std::strerror(errno) + ")";
        if (!S_ISDIR(status.st_mode)) return folder + " is not a folder";
        std::string because = untrustedBecause(status, binaryOwner);
        if (!because.empty()) return "the folder " + folder + " is " + because;
    }
    return "";
}

static const FrontendModuleRecord* recordOf(const char* file) {
    for (size_t i = 0; i < FRONTEND_MODULE_RECORD_COUNT; i++)
        if (std::strcmp(FRONTEND_MODULE_RECORDS[i].file, file) == 0)
            return &FRONTEND_MODULE_RECORDS[i];
    return nullptr;
}

// Reads the whole open file and compares it with the record. Returns "" when it is the module
// the build made, else why not.
static std::string contentRefusal(int fd, const struct stat& status,
                                  const FrontendModuleRecord& record) {
    // A file cut short or of another build is told by its size before a byte of it is read.
    if (uint64_t(status.st_size) != record.sizeBytes)
        return "it is " + std::to_string(status.st_size) + " bytes, not the " +
               std::to_string(record.sizeBytes) + " bytes of the module this build made";
    Sha256 sha;
    uint64_t readBytes = 0;
    std::vector<char> buffer(size_t(1) << 16);
    for (;;) {
        ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("it cannot be read (") + std::strerror(errno) + ")";
        if (got == 0) break;
        sha.update(buffer.data(), size_t(got));
        readBytes += uint64_t(got);
    }
    if (readBytes != record.sizeBytes) return "it changed while it was read";
    uint8_t digest[Sha256::DIGEST_BYTES];
    sha.finish(digest);
    if (std::memcmp(digest, record.sha256, sizeof digest) != 0)
        return "its SHA-256 is not that of the module this build made (a module of another build, "
               "or changed)";
    return "";
}

// Opens path for loading when it is the module the record names in a safe place: the open
// descriptor (which the loader is then given), or -1 with why not in refusal.
static int openChecked(const std::string& path, const FrontendModuleRecord* record,
                       std::string& refusal) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) {
        refusal = errno == ELOOP
                      ? "its name leads into a loop of symbolic links"
                      : std::string("its name cannot be followed (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat status;
    uid_t binaryOwner = stat("/proc/self/exe", &status) == 0 ? status.st_uid : 0;
    refusal = foldersRefusal(real, binaryOwner);
    if (!refusal.empty()) return -1;
    // A device or a FIFO is refused before it is opened: opening one may do something.
    if (lstat(real, &status) != 0) {
        refusal = std::string("it cannot be looked at (") + std::strerror(errno) + ")";
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        refusal = std::string("it is ") + fileKind(status.st_mode) + ", not a regular file";
        return -1;
    }
    int fd = open(real, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        refusal = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return -1;
    }
    // The checks that count are of the file that was opened, whatever the name is by now.
    if (fstat(fd, &status) != 0)
        refusal = std::string("it cannot be looked at (") + std::strerror(errno) + ")";
    else if (!S_ISREG(status.st_mode))
        refusal = std::string("it is ") + fileKind(status.st_mode) + ", not a regular file";
    else if (std::string because = untrustedBecause(status, binaryOwner); !because.empty())
        refusal = "it is " + because;
    else if (record == nullptr)
        refusal = "this build made no module of that name";
    else
        refusal = contentRefusal(fd, status, *record);
    if (refusal.empty()) return fd;
    close(fd);
    return -1;
}

static void addExitMessageLine(const char* line) {
    pcAddExitMessage(line);
}
static void callSavedFileWriteHook(int fd) {
    if (savedFileWriteHook != nullptr) savedFileWriteHook(fd);
}

const PcMachineCalls& machineCallsForModules() {
    static const PcMachineCalls calls = {
        .version = KALVO_MODULE_VERSION,
        .size = sizeof(PcMachineCalls),
        .videoMode = pcVideoMode,
        .displayedPage = pcDisplayedPage,
        .graphicsMode = pcGraphicsMode,
        .cellChar = pcCellChar,
        .cellAttr = pcCellAttr,
        .cursorPosition = pcCursorPosition,
        .cursorShape = pcCursorShape,
        .cursorHidden = pcCursorHidden,
        .renderPage = pcRenderPage,
        .monochromeColours = pcMonochromeColours,
        .videoChanges = pcVideoChanges,
        .pushKey = pcPushKey,
        .pushExtendedKey = pcPushExtendedKey,
        .keysQueued = pcKeysQueued,
        .checkSignal = pcCheckSignal,
        .pendingSignal = pcPendingSignal,
        .addExitMessage = addExitMessageLine,
        .setEmergencyRestore = pcSetEmergencyRestore,
        .exit = pcExit,
        .beforeSavedFileWrite = callSavedFileWriteHook,
    };
    return calls;
}

// Hands the loaded module the machine's calls through its entry. Returns its front-end, or
// nullptr with fault and error set.
static const PcFrontend* enterModule(void* handle, const std::string& path, const char* what,
                                     std::string& error, ModuleFault& fault) {
    dlerror();
    void* found = dlsym(handle, KALVO_FRONTEND_ENTRY);
    if (found == nullptr) {
        const char* reason = dlerror();
        error = std::string(what) + "'s module " + path + " has no " + KALVO_FRONTEND_ENTRY + " (" +
                (reason != nullptr ? reason : "no such symbol") + ")";
        fault = ModuleFault::UNLOADABLE;
        return nullptr;
    }
    auto entry = reinterpret_cast<KalvoFrontendEntry>(found);
    uint32_t moduleVersion = 0;
    const PcFrontend* frontend = entry(&machineCallsForModules(), &moduleVersion);
    if (moduleVersion != KALVO_MODULE_VERSION) {
        error = std::string(what) + "'s module " + path + " is of module version " +
                std::to_string(moduleVersion) + ", not of this binary's module version " +
                std::to_string(KALVO_MODULE_VERSION);
        fault = ModuleFault::MISMATCHED;
        return nullptr;
    }
    if (frontend == nullptr) {
        error = std::string(what) + "'s module " + path + " gave no front-end for this binary's " +
                "table of the machine's calls";
        fault = ModuleFault::MISMATCHED;
        return nullptr;
    }
    fault = ModuleFault::NONE;
    return frontend;
}

const PcFrontend* loadFrontendModule(const char* file, const char* what, std::string& error,
                                     ModuleFault& fault) {
    std::vector<std::string> folders = frontendModuleFolders();
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + file;
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
        std::string refusal;
        int fd = openChecked(path, recordOf(file), refusal);
        if (fd < 0) {
            error = std::string(what) + "'s module " + path + " is refused: " + refusal;
            fault = ModuleFault::REFUSED;
            return nullptr;
        }
        // The loader opens the file that was checked, through its descriptor, which stays open
        // for the run as the module stays loaded (so the loader's name of it stays good).
        std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
        void* handle = dlopen(fdPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = dlerror();
            std::string text = reason != nullptr ? reason : "unknown error";
            close(fd);
            // The loader names the file it could not open first: the module itself (a module
            // that does not fit this binary) or a library that the module needs.
            std::string culprit = text.substr(0, text.find(':'));
            if (culprit == fdPath || culprit.empty()) {
                if (culprit == fdPath) text.replace(0, fdPath.size(), path);
                error =
                    std::string(what) + "'s module " + path + " cannot be loaded (" + text + ")";
                fault = ModuleFault::UNLOADABLE;
            } else {
                error = std::string(what) + " needs " + culprit + " (" + text + ")";
                fault = ModuleFault::MISSING;
            }
            return nullptr;
        }
        return enterModule(handle, path, what, error, fault);
    }
    error = std::string(what) + "'s module " + file + " is missing (looked in ";
    for (size_t i = 0; i < folders.size(); i++) error += (i == 0 ? "" : " and ") + folders[i];
    error += folders.empty() ? "no folder: the binary's path is unknown)" : ")";
    fault = ModuleFault::MISSING;
    return nullptr;
}
