// The entry-point log file: loading outside text, saving in ascending order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "core.h"
#include "fifo_reader.h"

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
    // Counts the nonzero entries in the map. There is one byte per even address of the 24-bit
    // space, so there are 0x800000 entries, and address a is at index a >> 1.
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
    // Save takes no path. It writes to the file of the last load, as the read below shows.
    // Addresses come out as six lowercase hex digits in ascending order, including marks set
    // straight into the map.
    entrylog_save();
    EXPECT_EQ(read(), "000692\n00c000\nfffffe\n");
}

// The file comes from outside: each case is the whole file and the marked
// addresses it must give.
struct LoadCase {
    const char* what;
    std::string text;
    std::vector<uint32_t> marked;
};

TEST_F(EntryLogTest, ParsesEveryWhitespaceSeparatedToken) {
    // Tokens are hex with an optional 0x or 0X prefix. Odd addresses mark the even address below.
    // A token fails if it has a sign, trailing junk, a bare prefix, a value of 0x1000000 or more,
    // or too many significant digits. A failed token is dropped and the rest are kept.
    const std::vector<LoadCase> cases = {
        {"blanks around a number", "  1000  \n", {0x1000}},
        {"several on one line", "12 34\t56\n", {0x12, 0x34, 0x56}},
        {"any whitespace, no final newline", "100\r\n\n\v200\f300", {0x100, 0x200, 0x300}},
        {"odd marks the even address below", "1001 3\nfffff", {0x1000, 0x2, 0xFFFFE}},
        {"0x prefix and upper case", "0x3000\r\n\tABCDEE 0XFE", {0x3000, 0xABCDEE, 0xFE}},
        {"bad tokens skipped, the rest kept",
         "zz 10 2000junk -4 0x 20\n1000000 30 ffffffffffffffffffff 40 +8 x50 60",
         {0x10, 0x20, 0x30, 0x40, 0x60}},
        {"an overlong token is one bad token", std::string(400, '7') + " 70\n" + std::string(7, '1') + " 80",
         {0x70, 0x80}},
        {"leading zeros are not overlong", "000000000000008a", {0x8a}},
        {"empty file", "", {}},
        {"only whitespace", " \n\t\r\n", {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        // Each load starts from an empty map, so the count must equal exactly the marks of this
        // case.
        entrylog_load(path.c_str());
        ASSERT_NE(entrylog_map, nullptr);
        EXPECT_EQ(marks(), int(c.marked.size()));
        for (uint32_t a : c.marked) EXPECT_EQ(entrylog_map[a >> 1], 1) << std::hex << a;
    }
}

TEST_F(EntryLogTest, MissingFileGivesAnEmptyMapAndReloadClears) {
    write("100\n");
    entrylog_load(path.c_str());
    EXPECT_EQ(marks(), 1);
    std::filesystem::remove(path);
    // The file is removed before the second load. That load still gives an empty map, and the save
    // then writes an empty file.
    entrylog_load(path.c_str());
    ASSERT_NE(entrylog_map, nullptr);
    EXPECT_EQ(marks(), 0);
    entrylog_save();
    EXPECT_EQ(read(), "");
}

// A log named like a FIFO must not hang the load; it counts as no file.
TEST_F(EntryLogTest, LoadOfAFifoReturnsWithAnEmptyMap) {
    ASSERT_TRUE(vltest::make_fifo(path));
    EXPECT_TRUE(vltest::returns_without_a_writer(path, [this] { entrylog_load(path.c_str()); }));
    ASSERT_NE(entrylog_map, nullptr);
    EXPECT_EQ(marks(), 0);
}

}  // namespace
