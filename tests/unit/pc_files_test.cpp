// DOS file names: a name that does not exist as typed is found in its directory without regard
// to case; a name that is nowhere stays missing. Opening for reading takes ordinary files only,
// never waits, and says why it did not open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/files.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        here = fs::current_path();
        directory = fs::temp_directory_path() / ("pc_files_test_" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory / "data");
        fs::current_path(directory);
        std::ofstream("REPORT.DAT") << "upper";
        std::ofstream("setup.sys") << "lower";
        std::ofstream("data/Sales.Dat") << "mixed";
    }
    void TearDown() override {
        fs::current_path(here);
        fs::remove_all(directory);
    }
    fs::path here, directory;
};

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCase) {
    struct Case {
        const char* typed;
        const char* host;
    };
    for (Case c : {Case{"report.dat", "REPORT.DAT"}, Case{"REPORT.DAT", "REPORT.DAT"},
                   Case{"Report.Dat", "REPORT.DAT"}, Case{"SETUP.SYS", "setup.sys"},
                   Case{"data/SALES.DAT", "data/Sales.Dat"}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(dosHostName(c.typed), c.host);
        EXPECT_TRUE(dosFileExists(c.typed));
        FILE* file = dosOpenFile(c.typed, "rb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
}

TEST_F(FilesTest, MissingNamesStayMissing) {
    for (const char* typed : {"report.da", "sales.dat", "DATA/sales.dat", "nodir/report.dat", ""}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(dosHostName(typed), typed);
        EXPECT_FALSE(dosFileExists(typed));
        EXPECT_EQ(dosOpenFile(typed, "rb"), nullptr);
    }
}

TEST_F(FilesTest, OfSeveralMatchesTheFirstInSortedOrderIsTaken) {
    std::ofstream("Report.dat") << "second";
    EXPECT_EQ(dosHostName("report.DAT"), "REPORT.DAT");
    // Writing through a name that exists in another case writes that file, as DOS would.
    FILE* file = dosOpenFile("SETUP.sys", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
    std::ifstream in("setup.sys");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
}

TEST_F(FilesTest, OpeningForReadingTakesOrdinaryFilesOnly) {
    ASSERT_EQ(mkfifo("pipe.dat", 0644), 0);
    fs::create_symlink("/dev/zero", "zero.dat");
    fs::create_symlink("loop.dat", "loop.dat");
    fs::create_symlink("nowhere", "dangling.dat");
    const std::string tooLong(300, 'n');
    struct Case {
        std::string typed;
        bool found;
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {"data", true, EISDIR, "Is a directory"},
        // A named pipe without a writer, and a device, are refused without being waited for.
        {"PIPE.DAT", true, 0, "Not a regular file"},
        {"zero.dat", true, 0, "Not a regular file"},
        // What cannot be looked up is not found, each with its own reason.
        {"none.dat", false, ENOENT, "No such file or directory"},
        {"dangling.dat", false, ENOENT, "No such file or directory"},
        {"loop.dat", false, ELOOP, "Too many levels of symbolic links"},
        {tooLong, false, ENAMETOOLONG, "File name too long"},
        {"REPORT.DAT/x", false, ENOTDIR, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        DosReadFile file = dosOpenForReading(c.typed.c_str());
        EXPECT_EQ(file.fd, -1);
        EXPECT_EQ(file.found, c.found);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(file.reason, c.reason);
    }
}

TEST_F(FilesTest, AnOrdinaryFileIsOpenedByItsNameWithoutRegardToCase) {
    const std::pair<const char*, const char*> cases[] = {{"report.dat", "upper"},
                                                         {"data/SALES.DAT", "mixed"}};
    for (const auto& [typed, content] : cases) {
        SCOPED_TRACE(typed);
        DosReadFile file = dosOpenForReading(typed);
        ASSERT_GE(file.fd, 0) << file.reason;
        EXPECT_TRUE(file.found);
        EXPECT_EQ(file.reason, "");
        // Not blocking, and not inherited by a printer command the program starts.
        EXPECT_NE(fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_TRUE(dosReadAll(file.fd, 100, bytes, reason));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
        close(file.fd);
    }
}

TEST_F(FilesTest, ReadingAllGivesTheBytesOrTheReason) {
    std::string big(200000, 'b');
    std::ofstream("BIG.DAT") << big;
    struct Case {
        const char* name;
        size_t maxBytes;
        bool read;
        const char* reason;
    };
    const Case cases[] = {
        // More than one piece of the read, exactly up to the limit.
        {"BIG.DAT", 200000, true, ""},
        {"BIG.DAT", 199999, false, "File too large"},
        {"/proc/self/mem", 100, false, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = open(c.name, O_RDONLY);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_EQ(dosReadAll(fd, c.maxBytes, bytes, reason), c.read);
        EXPECT_EQ(reason, c.reason);
        if (c.read) {
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == big);
        }
        close(fd);
    }
}

} // namespace
