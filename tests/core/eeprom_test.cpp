// The serial EEPROM driven bit by bit through the board's port, and its file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board.h"
#include "core.h"
#include "fifo_reader.h"

namespace {

constexpr uint32_t PORT = 0xC00000;
constexpr uint32_t IN1 = 0xB00002;

// Packs CS into bit 9, CLK into bit 10 and DI into bit 11 of one 16-bit write. For example,
// lines(1, 1, 1) writes 0x0E00. That value is the 0x0E on the even byte in
// OnlyTheHighLaneReachesThePort.
void lines(int cs, int clk, int di) { bus_write16(PORT, uint32_t((di << 11) | (clk << 10) | (cs << 9))); }
// The chip's data-out line shows as bit 11 of IN1. That is why a driven 0 reads 0xF7FF while every
// other bit stays 1.
int data_out() { return (bus_read16(IN1) >> 11) & 1; }

// Sets DI with the clock low, then raises the clock. The chip acts only on the rising edge, as
// DeselectMidWriteAndLineEdges shows, so DI is already steady when it is sampled.
void clock_bit(int di) {
    lines(1, 0, di);
    lines(1, 1, di);
}

// Selects with the clock low, so the first clock_bit gives a real rising edge.
void select_chip() { lines(1, 0, 0); }
void deselect_chip() { lines(0, 0, 0); }

// Start bit, two opcode bits, six address bits.
void command(int opcode, int address) {
    // The chip stays selected on return, so the caller must send any data bits and then deselect.
    // For example, command(2, 5) clocks a start bit, then bits = 0x85, MSB first: 1 0, then
    // 000101. Only the low six address bits are sent, so address 64 would reach word 0.
    select_chip();
    clock_bit(1);
    const int bits = (opcode << 6) | (address & 0x3F);
    for (int i = 7; i >= 0; i--) clock_bit((bits >> i) & 1);
}

// Sends 16 bits, MSB first: 0x1234 goes out as 0001 0010 0011 0100.
void data_bits(uint16_t value) {
    for (int i = 15; i >= 0; i--) clock_bit((value >> i) & 1);
}

// Each rising edge after the dummy 0 moves the next bit onto data-out, and the bit is sampled
// after that edge. Sixteen shifts build the word MSB first. The final deselect returns the chip to
// Idle, so each call is a fresh single-word read.
uint16_t read_word(int address) {
    command(2, address);
    EXPECT_EQ(data_out(), 0) << "dummy 0 after the address bits";
    uint16_t v = 0;
    for (int i = 0; i < 16; i++) {
        clock_bit(0);
        v = uint16_t((v << 1) | data_out());
    }
    deselect_chip();
    return v;
}

// Opcode 0 with address 0x30 enables writes. The same opcode with 0x00, 0x10 and 0x20 gives EWDS,
// WRAL and ERAL in the tests below.
void ewen() {
    command(0, 0x30);
    deselect_chip();
}

// Deselects right after the data bits without checking the state. If the chip is still protected,
// nothing is stored.
void write_word(int address, uint16_t value) {
    command(1, address);
    data_bits(value);
    deselect_chip();
}

class EepromTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives each word its own value, with word k set to 0x1111 * (k & 0xF) + k. Word 4 becomes
        // 0x4448 and word 63 becomes 0xFFFF + 63 truncated to 0x003E. Word 0 is 0x0000, which
        // EraseAndEraseAll relies on.
        for (int k = 0; k < 64; k++) eeprom_words[k] = uint16_t(0x1111 * (k & 0xF) + k);
        core_input_words[0] = core_input_words[1] = 0;
        eeprom_reset_lines();  // what the board reset does to the chip
    }
};

TEST_F(EepromTest, ReadShiftsOutTheWordMsbFirstThenOnes) {
    eeprom_words[5] = 0xA53C;
    // With both input words cleared, IN1 reads all ones while no read is in progress.
    EXPECT_EQ(data_out(), 1) << "idle chip drives 1";
    EXPECT_EQ(bus_read16(IN1), 0xFFFFu);
    // Address 5 with opcode 2 puts the chip in READ state and drives the dummy 0 at once.
    command(2, 5);
    EXPECT_EQ(eeprom_state, EEPROM_READ);
    EXPECT_EQ(data_out(), 0);
    // Only bit 11 drops, so the read does not disturb the other input bits sharing IN1.
    EXPECT_EQ(bus_read16(IN1), 0xF7FFu);
    std::vector<int> bits;
    // Takes 34 clocks: 16 word bits, 16 zeros and 2 ones. The pattern shows the output is a 32-bit
    // shift register, loaded with the word in its top half, that fills with 1s.
    for (int i = 0; i < 34; i++) {
        clock_bit(0);
        bits.push_back(data_out());
    }
    // The word's bits, then the zeros that followed it in the register, then
    // the 1s shifted in behind.
    std::vector<int> expected = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
    // The 16 word bits above are 0xA53C written out MSB first.
    expected.insert(expected.end(), 16, 0);
    expected.insert(expected.end(), 2, 1);
    EXPECT_EQ(bits, expected);
    deselect_chip();
    EXPECT_EQ(eeprom_state, EEPROM_IDLE);
    EXPECT_EQ(data_out(), 1);
    // The chip was deselected first, so reading word 63 checks that the earlier read left nothing
    // behind.
    EXPECT_EQ(read_word(63), eeprom_words[63]) << "no sequential read";
}

TEST_F(EepromTest, WriteProtectedAfterResetUntilEwen) {
    const uint16_t old = eeprom_words[9];
    // After reset the chip is protected. The write still takes its 16 data bits, then falls to
    // Idle without storing anything.
    command(1, 9);
    data_bits(0x1234);
    EXPECT_EQ(eeprom_state, EEPROM_IDLE) << "protected write returns to Idle after the data bits";
    deselect_chip();
    EXPECT_EQ(eeprom_words[9], old);

    ewen();
    EXPECT_EQ(eeprom_write_protect, 0);
    command(1, 9);
    data_bits(0x1234);
    EXPECT_EQ(eeprom_state, EEPROM_DONE);
    // An extra rising edge while the state is DONE changes nothing.
    clock_bit(1);
    EXPECT_EQ(eeprom_state, EEPROM_DONE) << "stays Done until deselected";
    deselect_chip();
    EXPECT_EQ(eeprom_words[9], 0x1234);
    EXPECT_EQ(read_word(9), 0x1234);

    // EWDS is the same opcode 0 as EWEN, but with address 0x00. It turns protection back on.
    command(0, 0x00);  // EWDS
    deselect_chip();
    EXPECT_EQ(eeprom_write_protect, 1);
    write_word(9, 0xFFFF);
    EXPECT_EQ(eeprom_words[9], 0x1234);

    ewen();
    // Reset turns protection back on but leaves the stored words as they are.
    eeprom_reset_lines();
    EXPECT_EQ(eeprom_write_protect, 1) << "reset turns protection back on";
    EXPECT_EQ(eeprom_words[9], 0x1234) << "contents survive the reset";
}

TEST_F(EepromTest, EraseAndEraseAll) {
    const uint16_t w3 = eeprom_words[3];
    // Erase takes no data bits, so a protected erase is already back in Idle right after its
    // command bits.
    command(3, 3);
    EXPECT_EQ(eeprom_state, EEPROM_IDLE);
    deselect_chip();
    EXPECT_EQ(eeprom_words[3], w3);
    command(0, 0x20);
    deselect_chip();
    // Word 0 was 0x0000 from SetUp. If it stays 0, the refused ERAL did not set the memory to
    // 0xFFFF.
    EXPECT_EQ(eeprom_words[0], 0x0000) << "ERAL refused while protected";

    ewen();
    command(3, 3);
    EXPECT_EQ(eeprom_state, EEPROM_DONE);
    deselect_chip();
    // Erase sets one word to all ones. Word 4 keeps its SetUp value of 0x4448.
    EXPECT_EQ(eeprom_words[3], 0xFFFF);
    EXPECT_EQ(eeprom_words[4], uint16_t(0x1111 * 4 + 4));

    command(0, 0x20);
    deselect_chip();
    for (int k = 0; k < 64; k++) EXPECT_EQ(eeprom_words[k], 0xFFFF) << k;
}

TEST_F(EepromTest, WriteAllOnlyClearsBits) {
    ewen();
    uint16_t before[64];
    std::memcpy(before, eeprom_words, sizeof before);
    command(0, 0x10);
    data_bits(0x00FF);
    deselect_chip();
    // WRAL ANDs the data into every word, so each word keeps only its low byte. For example, word
    // 4 goes from 0x4448 to 0x0048.
    for (int k = 0; k < 64; k++) EXPECT_EQ(eeprom_words[k], before[k] & 0x00FF) << k;

    command(0, 0x20);  // ERAL then WRAL sets every word
    deselect_chip();
    command(0, 0x10);
    data_bits(0x5A5A);
    deselect_chip();
    // After ERAL every word is 0xFFFF, so ANDing with 0x5A5A leaves exactly 0x5A5A.
    for (int k = 0; k < 64; k++) EXPECT_EQ(eeprom_words[k], 0x5A5A) << k;

    // Reset re-arms protection. The WRAL of 0x0000 below must then leave 0x5A5A in place.
    eeprom_reset_lines();
    command(0, 0x10);
    data_bits(0x0000);
    deselect_chip();
    EXPECT_EQ(eeprom_words[0], 0x5A5A) << "WRAL refused while protected";
}

TEST_F(EepromTest, DeselectMidWriteAndLineEdges) {
    ewen();
    const uint16_t old = eeprom_words[7];
    command(1, 7);
    // Only 10 of the 16 data bits are sent. The deselect drops the write and leaves word 7
    // unchanged.
    for (int i = 0; i < 10; i++) clock_bit(0);
    deselect_chip();
    EXPECT_EQ(eeprom_state, EEPROM_IDLE);
    EXPECT_EQ(eeprom_words[7], old);

    // Clock held high while selecting: the selecting write is no edge.
    lines(1, 1, 1);
    // Selecting makes the state SELECTED even though DI is already 1 and the clock is already
    // high.
    EXPECT_EQ(eeprom_state, EEPROM_SELECTED);
    lines(1, 1, 1);
    EXPECT_EQ(eeprom_state, EEPROM_SELECTED) << "no edge without a change";
    lines(1, 0, 1);
    EXPECT_EQ(eeprom_state, EEPROM_SELECTED) << "falling edge does nothing";
    lines(1, 1, 0);
    EXPECT_EQ(eeprom_state, EEPROM_SELECTED) << "a 0 is not a start bit";
    // A falling edge, then a rising edge with DI at 1, is the first real start bit, so the chip
    // moves to COMMAND.
    lines(1, 0, 1);
    lines(1, 1, 1);
    EXPECT_EQ(eeprom_state, EEPROM_COMMAND);
    deselect_chip();
}

TEST_F(EepromTest, OnlyTheHighLaneReachesThePort) {
    // The lines sit on the high byte of the word, so writes to the odd byte are ignored.
    bus_write8(PORT + 1, 0xFF);  // odd byte: no line moves
    EXPECT_EQ(eeprom_cs, 0);
    EXPECT_EQ(eeprom_state, EEPROM_IDLE);
    // A masked write that enables only the low byte lane also leaves the lines alone.
    bus_write16_masked(PORT, 0xFFFF, 0x00FF);
    EXPECT_EQ(eeprom_cs, 0);
    bus_write8(PORT, 0x02);  // even byte carries CS in its bit 1
    EXPECT_EQ(eeprom_cs, 1);
    EXPECT_EQ(eeprom_state, EEPROM_SELECTED);
    bus_write8(PORT, 0x0E);  // DI and CLK rise
    EXPECT_EQ(eeprom_state, EEPROM_COMMAND);
    // The port reads back as 0 even while lines are high, so the lines cannot be read back from
    // it.
    EXPECT_EQ(bus_read16(PORT), 0u);
    bus_write16(PORT + 2, 0);  // not the port
    EXPECT_EQ(eeprom_cs, 1);
    deselect_chip();
}

// ---------------------------------------------------------------------------
// NV file.

class NvFileTest : public EepromTest {
protected:
    void SetUp() override {
        // The directory name uses the process id and the test name, so concurrent runs and
        // separate tests never share files. It is removed before it is created, so anything left
        // by a crashed run is gone. TearDown removes it again.
        EepromTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("zb_nv_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "zanthera.nv").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static void write_file(const std::string& p, const std::vector<uint8_t>& bytes) {
        std::ofstream f(p, std::ios::binary);
        // Creates the file, or truncates it, before writing the exact bytes given.
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> read_file(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        // If the file cannot be opened, this returns an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }

    std::filesystem::path dir;
    std::string path;
};

TEST_F(NvFileTest, LoadNeedsAFullImage) {
    uint16_t before[64];
    std::memcpy(before, eeprom_words, sizeof before);
    // A missing file leaves the words as they were.
    core_nv_load((dir / "missing.nv").c_str());
    EXPECT_EQ(std::memcmp(before, eeprom_words, sizeof before), 0);

    write_file(path, std::vector<uint8_t>(100, 0x00));
    core_nv_load(path.c_str());
    EXPECT_EQ(std::memcmp(before, eeprom_words, sizeof before), 0) << "a short file changes nothing";

    // A file longer than 128 bytes loads its first 128 bytes as 64 big-endian words. Word 63 comes
    // from bytes 126 and 127, which are 0x7E and 0x7F.
    std::vector<uint8_t> image(130, 0xEE);
    for (int i = 0; i < 128; i++) image[i] = uint8_t(i);
    image[0] = 0x12;
    image[1] = 0x34;
    write_file(path, image);
    core_nv_load(path.c_str());
    EXPECT_EQ(eeprom_words[0], 0x1234);
    EXPECT_EQ(eeprom_words[63], 0x7E7F) << "big-endian words; bytes past 128 ignored";
}

TEST_F(NvFileTest, LoadOfAFifoReturnsAndChangesNothing) {
    ASSERT_TRUE(vltest::make_fifo(path));
    uint16_t before[64];
    std::memcpy(before, eeprom_words, sizeof before);
    // Opening a FIFO with no writer could block. The load must still return, and it must leave the
    // words as they were.
    EXPECT_TRUE(vltest::returns_without_a_writer(path, [this] { core_nv_load(path.c_str()); }));
    EXPECT_EQ(std::memcmp(before, eeprom_words, sizeof before), 0);
}

TEST_F(NvFileTest, SaveWritesBigEndianAndRoundTrips) {
    eeprom_words[0] = 0xABCD;
    eeprom_words[63] = 0x0102;
    // Save returns 1 on success. It writes exactly 128 bytes, high byte first, and leaves no
    // path.tmp behind.
    ASSERT_EQ(core_nv_save(path.c_str()), 1);
    const std::vector<uint8_t> bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[1], 0xCD);
    EXPECT_EQ(bytes[126], 0x01);
    EXPECT_EQ(bytes[127], 0x02);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    uint16_t saved[64];
    std::memcpy(saved, eeprom_words, sizeof saved);
    // Words are zeroed before the reload, so the comparison shows the file alone restored them.
    std::memset(eeprom_words, 0, sizeof eeprom_words);
    core_nv_load(path.c_str());
    EXPECT_EQ(std::memcmp(saved, eeprom_words, sizeof saved), 0);
}

TEST_F(NvFileTest, FailedSaveKeepsTheOldFileAndReportsIt) {
    std::vector<uint8_t> old(128);
    for (int i = 0; i < 128; i++) old[i] = uint8_t(0x80 + i);
    write_file(path, old);
    eeprom_words[0] = 0x0000;

    // Every failure is one line with the path and the system's reason.
    // The temporary file cannot be created.
    std::filesystem::create_directory(path + ".tmp");
    testing::internal::CaptureStderr();
    EXPECT_EQ(core_nv_save(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not save " + path + ": Is a directory\n");
    EXPECT_EQ(read_file(path), old);
    std::filesystem::remove(path + ".tmp");

    // The target cannot be replaced (it is a non-empty directory).
    const std::string dir_target = (dir / "occupied").string();
    std::filesystem::create_directories(dir_target + "/inside");
    testing::internal::CaptureStderr();
    EXPECT_EQ(core_nv_save(dir_target.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not save " + dir_target + ": Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir_target + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(dir_target + ".tmp")) << "no stray temporary file";

    // A directory that does not exist, and a path under a file.
    for (const std::string& bad : {(dir / "no" / "such" / "zanthera.nv").string(), path + "/zanthera.nv"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(core_nv_save(bad.c_str()), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.rfind("could not save " + bad + ": ", 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
    EXPECT_EQ(read_file(path), old);
}

// A file the load refused for its size may be the player's only copy of the
// scores: the first save that replaces it keeps it as "zanthera.nv.bad".
TEST_F(NvFileTest, RefusedFileIsKeptAsBadBeforeTheSaveReplacesIt) {
    enum Bad { kNone, kSame, kOther };
    struct Case {
        const char* name;
        // A size of -1 means no file is written. kept marks the cases where the first save must
        // copy the file to path.bad and log it.
        int size;  // -1: no file
        Bad bad_before;
        bool kept;
    };
    const Case cases[] = {
        {"missing", -1, kNone, false},      {"empty", 0, kNone, true},
        {"127 bytes", 127, kNone, true},    {"129 bytes", 129, kNone, true},
        {"exactly 128", 128, kOther, false}, {"identical .bad there", 127, kSame, true},
        {"different .bad there", 127, kOther, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string bad = path + ".bad";
        std::vector<uint8_t> file;
        // The file's bytes follow 0x31 * i + 7 modulo 256: 0x07, 0x38, 0x69 and so on.
        for (int i = 0; i < c.size; i++) file.push_back(uint8_t(0x31 * i + 7));
        if (c.size >= 0) write_file(path, file);
        const std::vector<uint8_t> other_bad = {1, 2, 3};
        if (c.bad_before == kSame) write_file(bad, file);
        if (c.bad_before == kOther) write_file(bad, other_bad);
        // If path.bad does not exist, stat fails and the struct stays zeroed. Its values are
        // compared only in the kSame case.
        struct stat bad_st_before = {};
        ::stat(bad.c_str(), &bad_st_before);

        // The load reads at least 128 bytes only in the 128 and 129 byte cases, and there the
        // first 128 replace these words. Otherwise the save writes A5 00, A5 01, and so on.
        for (int k = 0; k < 64; k++) eeprom_words[k] = uint16_t(0xA500 + k);
        std::vector<uint8_t> expect_saved;
        for (int k = 0; k < 64; k++) {
            expect_saved.push_back(uint8_t(eeprom_words[k] >> 8));
            expect_saved.push_back(uint8_t(eeprom_words[k]));
        }
        // 128 bytes or more: the first 128 are the contents.
        if (c.size >= 128) expect_saved.assign(file.begin(), file.begin() + 128);

        // The load and the first save are captured together, so the log line is checked whichever
        // of the two prints it.
        testing::internal::CaptureStderr();
        core_nv_load(path.c_str());
        const int saved = core_nv_save(path.c_str());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, 1) << c.name;
        EXPECT_EQ(read_file(path), expect_saved) << c.name;
        if (c.kept) {
            // The expected line has the form: unusable path (size bytes, expected 128) kept as
            // path.bad. It holds even when 129 bytes still loaded into the words.
            EXPECT_EQ(log, "unusable " + path + " (" + std::to_string(c.size) + " bytes, expected 128) kept as " +
                               bad + "\n")
                << c.name;
            // A different path.bad already there is replaced by the refused file.
            EXPECT_EQ(read_file(bad), file) << c.name;
        } else {
            EXPECT_EQ(log, "") << c.name;
            EXPECT_EQ(std::filesystem::exists(bad), c.bad_before != kNone) << c.name;
            if (c.bad_before == kOther) {
                EXPECT_EQ(read_file(bad), other_bad) << c.name;
            }
        }
        if (c.bad_before == kSame) {
            struct stat st = {};
            ::stat(bad.c_str(), &st);
            // An unchanged inode and nanosecond modification time show that an identical path.bad
            // is left in place, not written again.
            EXPECT_EQ(st.st_ino, bad_st_before.st_ino) << c.name << ": not rewritten";
            EXPECT_EQ(st.st_mtim.tv_nsec, bad_st_before.st_mtim.tv_nsec) << c.name << ": not rewritten";
        }

        // Kept once: later saves just write the file.
        const std::vector<uint8_t> bad_now = read_file(bad);
        // The new first word 0x0FF0 must reach the file while path.bad stays as it was.
        eeprom_words[0] = 0x0FF0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(core_nv_save(path.c_str()), 1) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(read_file(bad), bad_now) << c.name;
        EXPECT_EQ(read_file(path)[0], 0x0F) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << c.name;
    }
}

// When the refused file cannot be kept, it is not replaced either.
TEST_F(NvFileTest, RefusedFileThatCannotBeKeptIsNotReplaced) {
    const std::vector<uint8_t> file(127, 0x5C);
    write_file(path, file);
    // A non-empty directory at path.bad makes keeping the file impossible. Each save then returns
    // 0 and leaves the 127-byte file in place.
    std::filesystem::create_directories(path + ".bad/inside");
    testing::internal::CaptureStderr();
    core_nv_load(path.c_str());
    EXPECT_EQ(core_nv_save(path.c_str()), 0);
    EXPECT_EQ(core_nv_save(path.c_str()), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "could not save " + path + ": the unusable file (127 bytes) cannot be kept as " + path +
                             ".bad (Is a directory)\n";
    EXPECT_EQ(log, line + line) << "one line for each failed write";
    EXPECT_EQ(read_file(path), file);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Once there is room for it, the next save keeps it and goes ahead.
    std::filesystem::remove_all(path + ".bad");
    testing::internal::CaptureStderr();
    EXPECT_EQ(core_nv_save(path.c_str()), 1);
    // The log of the successful save is captured only to keep it off the test output. Its text is
    // not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(path + ".bad"), file);
    EXPECT_EQ(read_file(path).size(), 128u);
}

TEST_F(NvFileTest, FactoryReset) {
    // The factory reset copies eeprom_factory word for word into eeprom_words.
    for (int k = 0; k < 64; k++) eeprom_factory[k] = uint16_t(0xF000 + k);
    core_eeprom_factory_reset();
    for (int k = 0; k < 64; k++) EXPECT_EQ(eeprom_words[k], 0xF000 + k);
}

}  // namespace
