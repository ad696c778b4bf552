// The hardware set-up and the setup file: the two questions and their ways, the 82-byte file as it
// is written (over an existing file without truncating it) and read back, the video configuration
// applied, and the failures that end the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/run.h"
#include "unit/shell_fixture.h"

namespace {

using namespace shell_test;
using Bytes = std::vector<uint8_t>;

void writeBytes(const char* name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes readBytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A hand-made file: 79 bytes of anything, then the three settings, then an optional tail.
Bytes setupFile(uint8_t video, uint8_t printer, uint8_t spare, size_t tail = 0) {
    Bytes bytes(79, 0xEE);
    bytes.insert(bytes.end(), {video, printer, spare});
    for (size_t i = 0; i < tail; ++i) bytes.push_back(static_cast<uint8_t>('a' + i % 26));
    return bytes;
}

class SetupTest : public ShellTest {};

TEST_F(SetupTest, EgaAndLpt1WriteTheEightyTwoBytes) {
    std::vector<std::string> seen;
    onWait = [&] { seen.push_back(screenText()); };
    type("\r\r");
    hardwareSetup();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(cellsText(0, 2, 36, 8), " Set-Up ");
    EXPECT_NE(seen[0].find("\n                   Select your current video configuration:\n"),
              std::string::npos);
    EXPECT_NE(seen[0].find("\n\xB3   Note:  An EGA system must have an Enhanced Graphics Adapter "
                           "(EGA card)     \xB3\n"),
              std::string::npos);
    EXPECT_NE(seen[1].find("\n                   Select current printer setup:\n"),
              std::string::npos);
    EXPECT_NE(seen[1].find("\n                                Printer on LPT1\n"),
              std::string::npos);
    EXPECT_EQ(cellsText(0, 11, 39, 11), "Please Wait");

    Bytes file = readBytes("kalvo.sys");
    ASSERT_EQ(file.size(), 82u);
    for (int i = 0; i < 79; ++i) EXPECT_TRUE(file[i] >= 0x20 && file[i] < 0x7F) << i;
    EXPECT_EQ(file[79], 0);
    EXPECT_EQ(file[80], 0);
    EXPECT_EQ(file[81], 0);
    EXPECT_EQ(hardwareConfig.videoConfig, VIDEO_EGA);
    EXPECT_EQ(hardwareConfig.printerPort, PRINTER_LPT1);

    start({7, 0});
    initVideo();
    loadSetup();
    EXPECT_EQ(pcVideoMode(), 3);
    EXPECT_EQ(messageAttr, 0x17);
    EXPECT_EQ(highlightAttr, 0x47);
}

TEST_F(SetupTest, ThePrinterChoiceGoesToOffsetEighty) {
    struct Case {
        std::vector<int16_t> keys;
        uint8_t port;
    };
    for (const Case& c :
         {Case{{DOWN, ENTER}, 1}, Case{{'p', 'P', ENTER}, 2}, Case{{UP, ENTER, 'x'}, 3}}) {
        script.clear();
        press(ENTER);
        for (int16_t key : c.keys) press(key);
        hardwareSetup();
        EXPECT_EQ(readBytes("kalvo.sys")[80], c.port);
        EXPECT_EQ(hardwareConfig.printerPort, c.port);
    }
}

TEST_F(SetupTest, NoPrinterShowsItsNoticeFirst) {
    std::string notice;
    onWait = [&] {
        if (script.size() == 1) notice = screenText();
    };
    press(ENTER);
    press(UP);
    press(ENTER);
    press('x');
    hardwareSetup();
    EXPECT_EQ(notice, std::string(6, '\n') +
                          "          Please watch for KALVO upgrades to support\n"
                          "          other output devices.\n" +
                          std::string(14, '\n') + "          Press Any Key . . .\n\n\n");
    EXPECT_EQ(cellsText(0, 22, 10, 19), std::string(19, ' '));
    EXPECT_EQ(readBytes("kalvo.sys")[80], PRINTER_NONE);
}

TEST_F(SetupTest, EscapeAtThePrinterQuestionAsksTheVideoQuestionAgain) {
    std::vector<std::string> row9;
    onWait = [&] { row9.push_back(rowText(0, 9)); };
    for (int16_t key : {ENTER, ESC, ENTER, DOWN, ENTER}) press(key);
    hardwareSetup();
    ASSERT_EQ(row9.size(), 5u);
    EXPECT_EQ(row9[1], "                   connected to a parallel port (usually LPT1).");
    EXPECT_EQ(row9[2], "                   Select your current video configuration:");
    EXPECT_EQ(readBytes("kalvo.sys")[80], PRINTER_LPT2);
}

TEST_F(SetupTest, EscapeAtTheVideoQuestionEndsTheProgramWithZero) {
    press(ESC);
    EXPECT_EXIT(hardwareSetup(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists("kalvo.sys"));
}

TEST_F(SetupTest, HerculesOrOtherEndTheProgramAndWriteNothing) {
    const Bytes before = setupFile(0, 2, 0);
    writeBytes("kalvo.sys", before);
    onWait = [] { std::fprintf(stderr, "[%s|%s]", rowText(0, 4).c_str(), rowText(0, 22).c_str()); };
    for (int16_t choice : {DOWN, UP}) {
        script = {choice, ENTER, 'x'};
        EXPECT_EXIT(hardwareSetup(), ::testing::ExitedWithCode(0),
                    "\\[            KALVO Version 1\\.0 only works with EGA color graphics\\|"
                    "            Press Any Key \\. \\. \\.\\]");
        EXPECT_EQ(readBytes("kalvo.sys"), before);
    }
}

TEST_F(SetupTest, AnExistingFileIsWrittenOverWithoutLosingItsTail) {
    // Under another case of its name, as DOS finds it.
    writeBytes("KALVO.SYS", setupFile(1, 2, 7, 18));
    press(ENTER);
    press(ENTER);
    hardwareSetup();
    EXPECT_FALSE(std::filesystem::exists("kalvo.sys"));
    Bytes file = readBytes("KALVO.SYS");
    ASSERT_EQ(file.size(), 100u);
    EXPECT_EQ(file[79], 0);
    EXPECT_EQ(file[80], 0);
    EXPECT_EQ(file[81], 0);
    const Bytes tail = setupFile(0, 0, 0, 18);
    EXPECT_EQ(Bytes(file.begin() + 82, file.end()), Bytes(tail.begin() + 82, tail.end()));
    EXPECT_NE(file[0], 0xEE);

    // The longer file is read back without complaint.
    initVideo();
    loadSetup();
    EXPECT_EQ(hardwareConfig.printerPort, PRINTER_LPT1);
    EXPECT_EQ(pcVideoMode(), 3);
}

struct LoadCase {
    uint8_t startMode;
    uint8_t videoConfig;
    int16_t mode;
    // The screen was cleared by a mode set.
    bool modeSet;
    int16_t message, normal, highlight;
};

class LoadSetupTest : public ShellTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSetupTest, AppliesTheVideoConfiguration) {
    const LoadCase& c = GetParam();
    start({c.startMode, 0});
    initVideo();
    writeBytes("kalvo.sys", setupFile(c.videoConfig, 0xFF, 0xFE));
    writeText(0, 10, 10, "marker");
    loadSetup();
    EXPECT_EQ(videoMode, c.mode);
    EXPECT_EQ(pcVideoMode(), c.mode);
    EXPECT_EQ(pcCellChar(0, 10, 10), c.modeSet ? ' ' : 'm');
    EXPECT_EQ(messageAttr, c.message);
    EXPECT_EQ(normalAttr, c.normal);
    EXPECT_EQ(highlightAttr, c.highlight);
    // The setting bytes are signed.
    EXPECT_EQ(hardwareConfig.videoConfig, c.videoConfig);
    EXPECT_EQ(hardwareConfig.printerPort, -1);
    EXPECT_EQ(hardwareConfig.spareSetting, -2);
}

INSTANTIATE_TEST_SUITE_P(VideoConfigs, LoadSetupTest,
                         ::testing::Values(LoadCase{7, 0, 3, true, 0x17, 0x07, 0x47},
                                           LoadCase{3, 1, 7, true, 0x07, 0x07, 0x70},
                                           LoadCase{3, 2, 3, true, 0x07, 0x07, 0x70},
                                           LoadCase{15, 2, 7, true, 0x07, 0x07, 0x70},
                                           LoadCase{7, 2, 7, false, 0x07, 0x07, 0x70},
                                           LoadCase{16, 2, 2, false, 0x07, 0x07, 0x70},
                                           LoadCase{3, 9, 3, false, 0x17, 0x07, 0x47},
                                           LoadCase{7, 9, 7, false, 0x70, 0x07, 0x70}));

TEST_F(SetupTest, ShortOrMissingFilesEndTheProgramWithTheirMessage) {
    const auto failure = ::testing::ExitedWithCode(SETUP_FAILURE_EXIT_STATUS);
    EXPECT_EXIT(loadSetup(), failure, "^setup: No such file or directory\r?\n$");

    Bytes file = setupFile(0, 0, 0);
    file.pop_back();
    writeBytes("kalvo.sys", file);
    EXPECT_EXIT(loadSetup(), failure, "^error reading setup file\r?\n$");
    file.resize(40);
    writeBytes("kalvo.sys", file);
    EXPECT_EXIT(loadSetup(), failure, "^error reading setup file\r?\n$");
}

TEST_F(SetupTest, ASetupFileThatIsADirectoryGivesTheSystemsText) {
    std::filesystem::create_directory("kalvo.sys");
    const auto failure = ::testing::ExitedWithCode(SETUP_FAILURE_EXIT_STATUS);
    EXPECT_EXIT(loadSetup(), failure, "^setup: Is a directory\r?\n$");
    press(ENTER);
    press(ENTER);
    EXPECT_EXIT(hardwareSetup(), failure, "^setup: Is a directory\r?\n$");
}

// Only an ordinary file is read as the setup file, and what stops it is said in the system's
// words: a device is never opened (it could wait or act), a name that cannot be looked up says why.
TEST_F(SetupTest, ASetupFileThatCannotBeOpenedGivesTheReason) {
    const auto failure = ::testing::ExitedWithCode(SETUP_FAILURE_EXIT_STATUS);
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/zero", "^setup: Not a regular file\r?\n$"},
        {"kalvo.sys", "^setup: Too many levels of symbolic links\r?\n$"},
        {"missing/kalvo.sys", "^setup: No such file or directory\r?\n$"},
    };
    for (const auto& [target, message] : cases) {
        std::filesystem::remove("kalvo.sys");
        std::filesystem::create_symlink(target, "kalvo.sys");
        EXPECT_EXIT(loadSetup(), failure, message) << target;
    }
}

// Setup files that fail in other ways than by their length: a read error (the process's own
// memory read from its start) and a named pipe that nothing writes to or reads from (it must not
// keep the program waiting).
TEST_F(SetupTest, FailingSetupFilesEndTheProgramWithTheSystemsText) {
    const auto failure = ::testing::ExitedWithCode(SETUP_FAILURE_EXIT_STATUS);
    std::filesystem::create_symlink("/proc/self/mem", "kalvo.sys");
    EXPECT_EXIT(loadSetup(), failure, "^reading setup: Input/output error\r?\n$");

    std::filesystem::remove("kalvo.sys");
    ASSERT_EQ(mkfifo("kalvo.sys", 0644), 0);
    EXPECT_EXIT(loadSetup(), failure, "^setup: Not a regular file\r?\n$");
    type("\r\r");
    EXPECT_EXIT(hardwareSetup(), failure, "^setup: No such device or address\r?\n$");

    std::filesystem::remove("kalvo.sys");
}

// A setup file without permissions is neither read nor replaced. Root reads and writes any file:
// run as root, each case runs in a child that has become nobody.
TEST_F(SetupTest, ASetupFileWithoutPermissionsEndsTheProgramWithTheSystemsText) {
    std::string reason;
    if (!canDropRootPrivileges(reason)) GTEST_SKIP() << reason;
    const auto failure = ::testing::ExitedWithCode(SETUP_FAILURE_EXIT_STATUS);
    writeBytes("kalvo.sys", setupFile(0, 0, 0));
    // The same file with its permissions is read: what is refused below is the file's.
    EXPECT_EXIT(
        {
            if (!dropRootPrivileges()) _exit(99);
            loadSetup();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::permissions("kalvo.sys", std::filesystem::perms::none);
    EXPECT_EXIT(
        {
            if (!dropRootPrivileges()) _exit(99);
            loadSetup();
        },
        failure, "^setup: Permission denied\r?\n$");
    type("\r\r");
    EXPECT_EXIT(
        {
            if (!dropRootPrivileges()) _exit(99);
            hardwareSetup();
        },
        failure, "^setup: Permission denied\r?\n$");
    std::filesystem::permissions("kalvo.sys", std::filesystem::perms::owner_read);
    EXPECT_EQ(readBytes("kalvo.sys"), setupFile(0, 0, 0));
}

// Every entry in the working directory, hidden ones too.
std::vector<std::string> directoryNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A kalvo.sys that is a symlink, dangling or not, is refused: nothing is created or changed where
// it points, and the link itself stays.
TEST_F(SetupTest, ASymlinkedSetupFileIsRefusedAndNeverWrittenThrough) {
    const auto failure = ::testing::ExitedWithCode(SETUP_FAILURE_EXIT_STATUS);
    std::filesystem::create_directory("elsewhere");
    writeBytes("elsewhere/theirs", Bytes{'k', 'e', 'e', 'p'});
    std::vector<std::string> targets = {"elsewhere/theirs", "elsewhere/missing"};
    // A device behind the link: one of the test's own.
    std::string reason;
    if (makeCharDevice("elsewhere/full", FULL_DEVICE_MAJOR, FULL_DEVICE_MINOR, reason))
        targets.push_back("elsewhere/full");
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        std::filesystem::remove("kalvo.sys");
        std::filesystem::create_symlink(target, "kalvo.sys");
        type("\r\r");
        EXPECT_EXIT(hardwareSetup(), failure,
                    "^setup: kalvo.sys is a symbolic link; it is not written\r?\n$");
        EXPECT_TRUE(std::filesystem::is_symlink("kalvo.sys"));
        EXPECT_EQ(std::filesystem::read_symlink("kalvo.sys"), target);
        EXPECT_EQ(readBytes("elsewhere/theirs"), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_FALSE(std::filesystem::exists("elsewhere/missing"));
        EXPECT_EQ(directoryNames(), (std::vector<std::string>{"elsewhere", "kalvo.sys"}));
    }
}

// The set-up in a process whose files may not grow past limitBytes (the signal ignored, so the
// write that would pass the limit fails with EFBIG).
void setupUnderFileSizeLimit(rlim_t limitBytes) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {limitBytes, limitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    hardwareSetup();
}

// A write that fails part way (here the file size limit, as a full disk would) leaves no short
// setup file behind: a new one is not there at all, an old one (with a tail) is as it was, and no
// temporary file stays.
TEST_F(SetupTest, AFailedWriteLeavesNoPartialSetupFile) {
    const auto failure = ::testing::ExitedWithCode(SETUP_FAILURE_EXIT_STATUS);
    const Bytes old = setupFile(0, 2, 0, 30);
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "a new file");
        std::filesystem::remove("kalvo.sys");
        if (existing) writeBytes("kalvo.sys", old);
        type("\r\r");
        EXPECT_EXIT(setupUnderFileSizeLimit(60), failure, "^setup: File too large\r?\n$");
        if (existing) {
            EXPECT_EQ(readBytes("kalvo.sys"), old);
            EXPECT_EQ(directoryNames(), std::vector<std::string>{"kalvo.sys"});
        } else {
            EXPECT_EQ(directoryNames(), std::vector<std::string>{});
        }
    }
}

} // namespace
