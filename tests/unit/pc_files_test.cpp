// DOS file names: a name that does not exist as typed is found in its directory without regard
// to case; a name that is nowhere stays missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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

} // namespace
