// Saved files: a replaced file gets the permissions a new file would (the mode less the umask),
// temporary names never take one that is there, a write in two pieces lands whole and in order,
// and a name the user gives is written as what it names (a link's target, a device or a FIFO
// straight, a directory or a disk refused), with two names told apart by what they resolve to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pc/savedfiles.h"
#include "support/run.h"

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in the folder, the hidden ones included.
std::set<std::string> namesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(SavedFilesTest, AReplacedFileHasTheModeLessTheUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
        mode_t expected;
    };
    const Case cases[] = {{022, 0666, 0644}, {027, 0666, 0640}, {077, 0666, 0600},
                          {022, 0600, 0600}, {002, 0664, 0664}, {0, 0640, 0640}};
    TempDir dir;
    const mode_t saved = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.umask);
        SCOPED_TRACE(c.mode);
        umask(c.umask);
        std::string error;
        // Over a file of other permissions: the new one's count, not the old one's.
        std::string path = dir.file("saved.txt");
        ASSERT_TRUE(writeFileReplacing(path, "first", error, false, 0600)) << error;
        ASSERT_TRUE(writeFileReplacing(path, "second", error, false, c.mode)) << error;
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        EXPECT_EQ(contents(path), "second");
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"saved.txt"});
    }
    umask(saved);
}

TEST(SavedFilesTest, TemporaryNamesAreHiddenBesideTheNameAndNeverShared) {
    TempDir dir;
    std::string error;
    // Many pending at once in one folder: each its own new file, none taken over.
    std::vector<PendingFile> files(50);
    std::set<std::string> paths;
    for (PendingFile& file : files) {
        ASSERT_TRUE(file.create(dir.path(), "shot.png", error)) << error;
        std::string name = std::filesystem::path(file.path()).filename().string();
        EXPECT_EQ(name.rfind(".shot.png.", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string(".shot.png.").size() + 6) << name;
        paths.insert(file.path());
        ASSERT_TRUE(writeAllBytes(file.fd(), name.data(), name.size()));
    }
    EXPECT_EQ(paths.size(), files.size());
    for (PendingFile& file : files) {
        std::string name = std::filesystem::path(file.path()).filename().string();
        ASSERT_TRUE(file.close("shot.png", false, error)) << error;
        EXPECT_EQ(contents(file.path()), name);
    }
    files.clear();
    // Gone with their objects.
    EXPECT_TRUE(namesIn(dir).empty());
}

TEST(SavedFilesTest, AFolderThatIsNotThereGivesTheReason) {
    TempDir dir;
    PendingFile file;
    std::string error;
    EXPECT_FALSE(file.create(dir.file("missing"), "shot.png", error));
    EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
}

TEST(SavedFilesTest, TwoPiecesAreWrittenWholeAndInOrder) {
    const std::string big(300000, 'b');
    struct Case {
        std::string first;
        std::string second;
    };
    const Case cases[] = {{"head", "body"}, {"", "body"}, {"head", ""}, {"", ""}, {"h", big}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.size());
        SCOPED_TRACE(c.second.size());
        std::string path = dir.file("pieces");
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(
            writeAllBytes(fd, c.first.data(), c.first.size(), c.second.data(), c.second.size()));
        close(fd);
        EXPECT_EQ(contents(path), c.first + c.second);
    }
}

// A device node of the test's own, in its scratch folder: the machine's /dev is never named.
bool makeNode(const std::string& path, mode_t kind, unsigned major, unsigned minor) {
    return mknod(path.c_str(), kind | 0600, makedev(major, minor)) == 0;
}

TEST(SavedFilesTest, ANamedOutputIsWrittenAsWhatTheNameIs) {
    struct Case {
        const char* what;
        // Makes what the name "out" is before the write; false when this machine cannot.
        std::function<bool(const TempDir&)> make;
        bool written;
        // Where the bytes are read back ("" for none), or the words the refusal has.
        const char* readFrom;
        const char* refusal;
        std::set<std::string> names;
    };
    auto file = [](const char* name) {
        return [name](const TempDir& dir) {
            writeFile(dir, name, "old");
            return true;
        };
    };
    const Case cases[] = {
        {"missing", [](const TempDir&) { return true; }, true, "out", "", {"out"}},
        {"a file", file("out"), true, "out", "", {"out"}},
        {"a link to a file",
         [&](const TempDir& dir) {
             file("target")(dir);
             return symlink("target", dir.file("out").c_str()) == 0;
         },
         true,
         "target",
         "",
         {"out", "target"}},
        {"links to a file in another folder",
         [](const TempDir& dir) {
             mkdir(dir.file("sub").c_str(), 0755);
             writeFile(dir, "sub/target", "old");
             return symlink("sub/middle", dir.file("out").c_str()) == 0 &&
                    symlink("target", dir.file("sub/middle").c_str()) == 0;
         },
         true,
         "sub/target",
         "",
         {"out", "sub"}},
        {"a link to nothing",
         [](const TempDir& dir) { return symlink("made", dir.file("out").c_str()) == 0; },
         true,
         "made",
         "",
         {"out", "made"}},
        {"a character device that takes everything",
         [](const TempDir& dir) { return makeNode(dir.file("out"), S_IFCHR, 1, 3); },
         true,
         "",
         "",
         {"out"}},
        {"a character device that is full",
         [](const TempDir& dir) { return makeNode(dir.file("out"), S_IFCHR, 1, 7); },
         false,
         "",
         std::strerror(ENOSPC),
         {"out"}},
        {"a directory",
         [](const TempDir& dir) { return mkdir(dir.file("out").c_str(), 0755) == 0; },
         false,
         "",
         std::strerror(EISDIR),
         {"out"}},
        {"a link to a directory",
         [](const TempDir& dir) {
             return mkdir(dir.file("sub").c_str(), 0755) == 0 &&
                    symlink("sub", dir.file("out").c_str()) == 0;
         },
         false,
         "",
         std::strerror(EISDIR),
         {"out", "sub"}},
        // No disk answers at 0,0: even a write that reached it would go nowhere.
        {"a block device",
         [](const TempDir& dir) { return makeNode(dir.file("out"), S_IFBLK, 0, 0); },
         false,
         "",
         "block device",
         {"out"}},
    };
    const std::string bytes(200000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.make(dir)) {
            ADD_FAILURE() << "cannot make " << c.what << ": " << std::strerror(errno);
            continue;
        }
        struct stat before {};
        lstat(dir.file("out").c_str(), &before);
        std::string error;
        EXPECT_EQ(writeNamedOutput(dir.file("out"), bytes, error), c.written) << error;
        if (c.written && *c.readFrom != '\0') {
            EXPECT_TRUE(contents(dir.file(c.readFrom)) == bytes);
        } else if (!c.written) {
            EXPECT_NE(error.find(dir.file("out")), std::string::npos) << error;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
        // Whatever the name was, it still is: a link stays a link, a node the same node.
        struct stat after {};
        ASSERT_EQ(lstat(dir.file("out").c_str(), &after), 0);
        if (!S_ISREG(before.st_mode) && before.st_mode != 0) {
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }
        // Nothing is left under a temporary name.
        EXPECT_EQ(namesIn(dir), c.names);
    }
}

TEST(SavedFilesTest, AFifoIsWrittenToItsReaderAndRefusedWithoutOne) {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // More than a pipe holds, so the writer waits on its reader.
    const std::string bytes(300000, 'f');
    std::string error;
    {
        FifoReader reader(fifo);
        EXPECT_TRUE(writeNamedOutput(fifo, bytes, error)) << error;
        EXPECT_TRUE(reader.bytes() == bytes) << reader.bytes().size();
    }

    // Nobody opens it: the write gives up instead of waiting for ever.
    EXPECT_FALSE(writeNamedOutput(fifo, bytes, error));
    EXPECT_NE(error.find("nothing reads from it"), std::string::npos) << error;
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A pipe named by its descriptor (as /dev/stdout names a program's standard output) is written
// straight; a reader that has gone is the pipe's error, never the signal that ends the program.
TEST(SavedFilesTest, APipeNamedByItsDescriptorIsWrittenStraight) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string error;
    EXPECT_TRUE(writeNamedOutput(name, "through the pipe", error)) << error;
    char got[32] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 16);
    EXPECT_EQ(std::string(got), "through the pipe");

    close(ends[0]);
    EXPECT_FALSE(writeNamedOutput(name, std::string(100000, 'p'), error));
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EPIPE)), std::string::npos) << error;
    close(ends[1]);
}

TEST(SavedFilesTest, TwoNamesAreOneOutputWhenTheyResolveToOneFile) {
    TempDir dir;
    writeFile(dir, "a", "a");
    writeFile(dir, "b", "b");
    ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
    ASSERT_EQ(symlink("a", dir.file("la").c_str()), 0);
    ASSERT_EQ(symlink("d/../m", dir.file("lm").c_str()), 0);
    ASSERT_EQ(symlink("d", dir.file("ld").c_str()), 0);
    ASSERT_EQ(link(dir.file("a").c_str(), dir.file("h").c_str()), 0);
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {"a", "./a", true},    {"a", "d/../a", true},        {"a", "la", true},
        {"a", "h", true},      {"m", "./m", true},           {"m", "lm", true},
        {"ld/x", "d/x", true}, {"none/x", "none/./x", true}, {"a", "b", false},
        {"m", "n", false},     {"d/m", "m", false},          {"la", "b", false},
    };
    char* saved = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        EXPECT_EQ(sameOutput(outputIdentity(c.first), outputIdentity(c.second)), c.same);
        // Relative or absolute is the same name.
        EXPECT_EQ(sameOutput(outputIdentity(dir.file(c.first)), outputIdentity(c.second)), c.same);
    }
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved);
}

} // namespace
