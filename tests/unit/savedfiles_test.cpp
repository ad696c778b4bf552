// Saved files: a replaced file gets the permissions a new file would (the mode less the umask),
// temporary names never take one that is there, and a write in two pieces lands whole and in
// order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

} // namespace
