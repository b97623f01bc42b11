// The entry-point log file: loading outside text, saving in ascending order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board.h"
#include "core.h"

namespace {

class EntryLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("zb_entrylog_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                   .string();
    }
    void TearDown() override { std::filesystem::remove(path); }

    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read() {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    static int marks() {
        int n = 0;
        for (size_t i = 0; i < 0x800000; i++) n += entrylog_map[i] != 0;
        return n;
    }

    std::string path;
};

TEST_F(EntryLogTest, LoadsAndSavesAscending) {
    write("c000\n692\n");
    entrylog_load(path.c_str());
    ASSERT_NE(entrylog_map, nullptr);
    EXPECT_EQ(marks(), 2);
    EXPECT_EQ(entrylog_map[0xC000 >> 1], 1);
    EXPECT_EQ(entrylog_map[0x692 >> 1], 1);
    entrylog_map[0xFFFFFE >> 1] = 1;
    entrylog_save();
    EXPECT_EQ(read(), "000692\n00c000\nfffffe\n");
}

TEST_F(EntryLogTest, SkipsLinesThatAreNotEvenAddresses) {
    write("  1000  \n"
          "zz\n"
          "\n"
          "1001\n"          // odd: no instruction starts there
          "1000000\n"       // beyond 24 bits
          "ffffffffffffffffffff\n"
          "-4\n"
          "12 34\n"
          "2000junk\n"
          "0x3000\r\n"
          "\tABCDEE\n" +
          std::string(400, '7') + "\n"  // an overlong line is one bad line
          "4000");
    entrylog_load(path.c_str());
    ASSERT_NE(entrylog_map, nullptr);
    EXPECT_EQ(marks(), 4);
    EXPECT_EQ(entrylog_map[0x1000 >> 1], 1);
    EXPECT_EQ(entrylog_map[0x3000 >> 1], 1);
    EXPECT_EQ(entrylog_map[0xABCDEE >> 1], 1);
    EXPECT_EQ(entrylog_map[0x4000 >> 1], 1) << "last line without a newline";
}

TEST_F(EntryLogTest, MissingFileGivesAnEmptyMapAndReloadClears) {
    write("100\n");
    entrylog_load(path.c_str());
    EXPECT_EQ(marks(), 1);
    std::filesystem::remove(path);
    entrylog_load(path.c_str());
    ASSERT_NE(entrylog_map, nullptr);
    EXPECT_EQ(marks(), 0);
    entrylog_save();
    EXPECT_EQ(read(), "");
}

}  // namespace
