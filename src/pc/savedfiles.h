// Files the program writes for the user (printout pages, screenshots, the set-up file), written so
// that no reader ever sees half of one: the bytes go to a hidden temporary file in the same folder,
// which is then renamed or linked onto its final name. Nothing here writes through a symlink.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Called with the file before each write of bytes by writeAllBytes; null in the program. The
// test build of the binary sets it to stop the program at a chosen point inside a file's writing.
extern void (*savedFileWriteHook)(int fd);

// Writes `size` bytes to fd, again after short writes and EINTR. False with errno set on failure.
bool writeAllBytes(int fd, const void* bytes, size_t size);
// The same for `size` bytes and then `moreSize` bytes from elsewhere, in one write when the system
// takes them so.
bool writeAllBytes(int fd, const void* bytes, size_t size, const void* more, size_t moreSize);

// A file being written under a hidden temporary name (".NAME.XXXXXX") beside its final name. The
// temporary file is removed when the object goes unless it was renamed into place.
class PendingFile {
  public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes the temporary file in `directory` (empty: the current one) for a final `name`. mode is
    // the final file's permissions before the umask. False with a one-line reason.
    bool create(const std::string& directory, const std::string& name, std::string& error,
                mode_t mode = 0666);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the file (after fsync when `sync`) and checks that every byte reached it. False with a
    // one-line reason naming `shownName`; the temporary file stays until the object goes.
    bool close(const std::string& shownName, bool sync, std::string& error);
    // Renames the closed file onto finalPath, replacing what is there (a symlink is replaced, never
    // followed). False with a one-line reason.
    bool replace(const std::string& finalPath, std::string& error);
    // Gives the closed file the name finalPath only if nothing has that name yet. Returns 0 when
    // it did, EEXIST when the name is taken, or another errno with a one-line reason. Until
    // settle() the name can be given back by unpublish().
    int publishIfFree(const std::string& finalPath, std::string& error);
    void unpublish();
    void settle();

  private:
    void discard();
    int fd_ = -1;
    std::string path_;
    std::string published_;
    // Published by a second hard link (the temporary name still names the file), else by rename.
    bool linked_ = false;
};

// Writes a whole file at `path` through a temporary file in its folder: `write` gets the open
// temporary file and fills it (false with a reason on failure), then the file is closed (and
// synced when `sync`) and renamed onto path. On any failure the temporary file is removed and path
// is untouched; the reason names path and the system's words, and errno is the failing call's.
bool writeFileReplacing(const std::string& path,
                        const std::function<bool(int fd, std::string& error)>& write,
                        std::string& error, bool sync = false, mode_t mode = 0666);
bool writeFileReplacing(const std::string& path, const std::string& bytes, std::string& error,
                        bool sync = false, mode_t mode = 0666);

// Gives closed pending files the first free numbered name set in `directory`: for number from
// `number` upwards (at most lastNumber), the base name is format with the number (for example
// "kalvo-print-%03d") and files[i] takes base + suffixes[i]; a number where any of the names is
// taken (by any file, directory or symlink) is skipped whole. On success number is the one taken
// and the paths given are returned in `paths`; false with a one-line reason otherwise.
bool publishNumbered(const std::string& directory, const char* format, int& number, int lastNumber,
                     const std::vector<PendingFile*>& files,
                     const std::vector<std::string>& suffixes, std::vector<std::string>& paths,
                     std::string& error);
