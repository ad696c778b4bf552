// Files the program writes for the user (printout pages, screenshots, pictures, the set-up file),
// written so that no reader ever sees half of one: the bytes go to a hidden temporary file in the
// same folder, which is then renamed or linked onto its final name. Names the program chooses are
// never written through a symlink; a name the user gives is followed to what it names.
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

// Makes the folder at path when nothing has that name (one level, as mkdir does; another copy of
// the program making it at the same moment is no failure). Returns 0 when a folder is there then,
// ENOTDIR when something else is, or mkdir's errno.
int makeMissingDirectory(const std::string& path);

// ---- Outputs the user names ----
// A name given on the command line (a picture, a shot, a printer file) is taken for what it names
// now: a device, a pipe or a link is the user's way of saying where the bytes go, and is neither
// replaced nor renamed over.

// Refuses a name that can never take an output: a directory (the system's "Is a directory") and a
// block device (a disk is no picture's place). True when the name is missing or anything else.
bool namedOutputAllowed(const std::string& path, std::string& error);

// Writes a whole output at a path the user named. Missing: made, through a temporary file as
// writeFileReplacing does. A regular file: replaced whole the same way. A symbolic link (or a chain
// of them): followed, and the file at its end handled by these rules, its temporary file beside
// that file, so the link stays a link (a link to nothing makes its target). A character device or
// a FIFO: opened as it is (without waiting) and written straight, never renamed over; a FIFO that
// nobody reads is refused at once ("nothing reads from it"). A socket is written only when it is
// this program's standard output or error (as /dev/stdout names it). A directory or a block
// device: refused, nothing written. False with a one-line reason naming path ("cannot write PATH:
// ..." with the system's words); errno is the failing call's.
bool writeNamedOutput(const std::string& path,
                      const std::function<bool(int fd, std::string& error)>& write,
                      std::string& error);
bool writeNamedOutput(const std::string& path, const std::string& bytes, std::string& error);

// Writes an output straight into an open descriptor (a device, a pipe, standard output): `write`
// fills it, a reader that has gone is EPIPE and not the signal. The descriptor stays open. False
// with write's reason.
bool writeOutputToDescriptor(int fd, const std::function<bool(int fd, std::string& error)>& write,
                             std::string& error);

// What an output name will write: the file at the end of its links, for telling whether two names
// are one file before either is written.
struct OutputIdentity {
    // The absolute path with links followed and "." and ".." resolved as far as the folders exist.
    std::string path;
    // Something is there now; then device and inode are its own.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};
OutputIdentity outputIdentity(const std::string& path);
// Two names are one file: the same thing on disk when both exist, else the same resolved path.
bool sameOutput(const OutputIdentity& a, const OutputIdentity& b);
