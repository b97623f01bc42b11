// ROM set loading: directories and zip archives, sizes, checksums, the
// messages and standard-error lines, and that a failed load keeps the
// running set.
#include <gtest/gtest.h>

#include <functional>

#include "board.h"
#include "core.h"
#include "romset_maker.h"
#include "video.h"
#include "ymz280b.h"

using namespace romtest;

namespace {

// The generic failure text the directory cases expect, and also the text for a regular file whose
// name ends in mixed-case .Zip; other zip failures name the file or the archive instead.
const char* const NOT_VALID = "not a valid 'zanthera' romset";

// One set (seed 1), its CRC reference and one scratch directory shared by every test in the
// binary. root is a reference into scratch.path, so it must stay declared after scratch, because
// members are initialized in declaration order.
struct Shared {
    RomSet set = make_set(1);
    RomReference ref = reference_of(set);
    ScratchDir scratch{"romset"};
    const std::string& root = scratch.path;
};

// A function-local static, so the set, the reference and the directory are made on the first call
// and the directory is removed at exit by ScratchDir's destructor. cases() makes that first call
// while the tests are being registered.
Shared& shared() {
    static Shared s;
    return s;
}

// Eight lowercase hex digits with leading zeros, e.g. 0x1a2b gives "00001a2b", as the warning
// lines print CRCs.
std::string hex8(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// Copies the shared set and flips bits in one byte of one file. It is deterministic, so the err
// lambdas can call it again with the same arguments to get the same CRC. at must lie inside that
// file's size.
RomSet modified(int file, size_t at) {
    RomSet s = shared().set;
    s.files[size_t(file)][at] ^= 0x5A;
    return s;
}

// One load: the path the case builds, and what must come of it.
struct LoadCase {
    // Also the gtest parameter name and the case's own subdirectory under root, so it must be
    // unique and made only of letters, digits and underscores.
    const char* name;
    // Receives root/name, which does not exist yet; each builder creates what it needs there.
    std::function<std::string(const std::string& dir)> build;  // returns the path to load
    bool ok;
    // Both take the path because some expected standard-error lines contain it.
    std::function<std::string(const std::string& path)> message;  // "" when the load succeeds
    std::function<std::string(const std::string& path)> err;      // expected standard-error text
};

// Wraps a constant text as an expectation that ignores the path.
auto fixed(std::string s) {
    return [s](const std::string&) { return s; };
}

std::vector<LoadCase> cases() {
    const RomSet& a = shared().set;
    const RomReference& ref = shared().ref;
    // Builds the standard-error line expected for one file whose CRC differs from the reference:
    // the file name, the CRC actually found and the expected one.
    auto warn = [&ref](int file, const RomSet& s) {
        return "warning: " + std::string(rom_files[file].name) + " crc " +
               hex8(crc32_of(s.files[size_t(file)].data(), s.files[size_t(file)].size())) + " (expected " +
               hex8(ref.crc[file]) + ")\n";
    };
    return {
        {"dir_all_right", [&a](const std::string& d) { write_dir(d, a); return d; }, true, fixed(""), fixed("")},
        {"dir_missing_file",
         [&a](const std::string& d) {
             write_dir(d, a);
             // One absent file makes the whole directory set invalid.
             fs::remove(d + "/hx01-u49.bin");
             return d;
         },
         false, fixed(NOT_VALID), fixed("")},
        {"dir_short_file",
         [&a](const std::string& d) {
             write_dir(d, a);
             std::vector<uint8_t> s = a.files[3];
             // One byte short of the table size is refused.
             s.pop_back();
             write_file(d + "/hx01-u26.bin", s);
             return d;
         },
         false, fixed(NOT_VALID), fixed("")},
        {"dir_file_is_a_folder",
         [&a](const std::string& d) {
             write_dir(d, a);
             fs::remove(d + "/eeprom-zanthera.bin");
             // A folder carrying a file's name counts as a missing file.
             fs::create_directory(d + "/eeprom-zanthera.bin");
             return d;
         },
         false, fixed(NOT_VALID), fixed("")},
        {"dir_longer_file_reads_its_start",
         [&a](const std::string& d) {
             write_dir(d, a);
             std::vector<uint8_t> s = a.files[7];
             // One extra byte is accepted, so only the table's size is read from the start of the
             // file.
             s.push_back(0xEE);
             write_file(d + "/eeprom-zanthera.bin", s);
             return d;
         },
         true, fixed(""), fixed("")},
        {"dir_path_over_1024_characters",
         [&a](const std::string& d) {
             // Adds 200-character components until the path is over 1300 characters, past the 1024
             // in the case name.
             std::string p = d;
             while (p.size() < 1300) p += "/" + std::string(200, 'x');
             write_dir(p, a);
             return p;
         },
         true, fixed(""), fixed("")},
        {"dir_named_mixed_case_Zip",
         [&a](const std::string& d) { write_dir(d + "/set.Zip", a); return d + "/set.Zip"; }, true, fixed(""),
         fixed("")},
        {"zip_file_named_mixed_case_Zip_is_a_directory",
         [&a](const std::string& d) {
             // Per the expectations, only an all-lower or all-upper .zip extension marks an
             // archive. .Zip is taken as a directory, so a real zip file with that name fails.
             fs::create_directories(d);
             write_zip(d + "/set.Zip", entries_of(a));
             return d + "/set.Zip";
         },
         false, fixed(NOT_VALID), fixed("")},
        {"zip_all_right",
         [&a](const std::string& d) {
             fs::create_directories(d);
             write_zip(d + "/zanthera.zip", entries_of(a));
             return d + "/zanthera.zip";
         },
         true, fixed(""), fixed("")},
        {"zip_upper_case_extension_deflated",
         [&a](const std::string& d) {
             fs::create_directories(d);
             // The one case that passes true, so entries are deflated and the loader has to
             // decompress them.
             write_zip(d + "/ZANTHERA.ZIP", entries_of(a), true);
             return d + "/ZANTHERA.ZIP";
         },
         true, fixed(""), fixed("")},
        {"zip_files_in_sub_folder",
         [&a](const std::string& d) {
             fs::create_directories(d);
             // Entries sit under a folder prefix, yet the load succeeds, so entries are matched by
             // their base name.
             write_zip(d + "/z.zip", entries_of(a, "zanthera/roms/"));
             return d + "/z.zip";
         },
         true, fixed(""), fixed("")},
        {"zip_names_differ_in_case",
         [&a](const std::string& d) {
             fs::create_directories(d);
             std::vector<ZipEntry> e = entries_of(a);
             for (ZipEntry& x : e)
                 for (char& c : x.name) c = char(std::toupper(static_cast<unsigned char>(c)));
             write_zip(d + "/z.zip", e);
             return d + "/z.zip";
         },
         true, fixed(""), fixed("")},
        {"zip_exact_name_wins_over_case_insensitive",
         [&a](const std::string& d) {
             fs::create_directories(d);
             std::vector<ZipEntry> e = entries_of(a);
             // Puts a decoy named like file 0 in upper case, filled with 0x11, before the real
             // entry. If the loader took the decoy, the program CRC would differ and the load
             // would fail.
             e.insert(e.begin(), ZipEntry{"HX01-U34.ZBX", std::vector<uint8_t>(524288, 0x11)});
             write_zip(d + "/z.zip", e);
             return d + "/z.zip";
         },
         true, fixed(""), fixed("")},
        {"zip_missing_file",
         [&a](const std::string& d) {
             fs::create_directories(d);
             std::vector<ZipEntry> e = entries_of(a);
             // Drops the last entry, the EEPROM file; the expected stderr line also names the
             // archive path.
             e.pop_back();
             write_zip(d + "/z.zip", e);
             return d + "/z.zip";
         },
         false, fixed("missing eeprom-zanthera.bin - this is not the 'zanthera' arcade set (Zanthera Blitz)"),
         [](const std::string& p) { return "missing eeprom-zanthera.bin in " + p + "\n"; }},
        {"zip_missing_and_short_reports_first_in_table_order",
         [&a](const std::string& d) {
             fs::create_directories(d);
             std::vector<ZipEntry> e = entries_of(a);
             // Shortens entry 4 by 100 bytes and removes entry 6. Stderr lists both in table
             // order, and the message names only the first, hx01-u50.bin.
             e[4].data.resize(e[4].data.size() - 100);
             e.erase(e.begin() + 6);
             write_zip(d + "/z.zip", e);
             return d + "/z.zip";
         },
         false, fixed("hx01-u50.bin has the wrong size (bad dump or different version)"),
         [](const std::string& p) { return "bad size hx01-u50.bin\nmissing hx01-u19.bin in " + p + "\n"; }},
        {"zip_huge_recorded_size_is_refused_unread",
         [&a](const std::string& d) {
             fs::create_directories(d);
             write_zip(d + "/z.zip", entries_of(a));
             // Only the header sizes are patched. The stderr has just the bad-size line, and
             // HugeRecordedSizeIsNeverAllocated checks that this size is never allocated.
             patch_recorded_size(d + "/z.zip", "hx01-u19.bin", 0xFFFFFF00u);
             return d + "/z.zip";
         },
         false, fixed("hx01-u19.bin has the wrong size (bad dump or different version)"),
         fixed("bad size hx01-u19.bin\n")},
        {"zip_entry_longer_than_its_recorded_size",
         [&a](const std::string& d) {
             fs::create_directories(d);
             std::vector<ZipEntry> e = entries_of(a);
             // The factory words read 128 bytes of this file, so its data here is at least 130
             // bytes. The patched size of 128 therefore disagrees with the stored data, and the
             // loader must catch that.
             e[7].data.push_back(1);
             e[7].data.push_back(2);
             write_zip(d + "/z.zip", e);
             patch_recorded_size(d + "/z.zip", "eeprom-zanthera.bin", 128);
             return d + "/z.zip";
         },
         false, fixed("eeprom-zanthera.bin has the wrong size (bad dump or different version)"),
         fixed("bad size eeprom-zanthera.bin\n")},
        {"zip_not_an_archive",
         [](const std::string& d) {
             fs::create_directories(d);
             // 1000 bytes of 0x42 under a .zip name: the file exists but libzip cannot open it as
             // an archive.
             write_file(d + "/z.zip", std::vector<uint8_t>(1000, 0x42));
             return d + "/z.zip";
         },
         false, fixed("cannot open the zip file"), fixed("")},
        {"zip_does_not_exist", [](const std::string& d) { return d + "/nothing.zip"; }, false,
         fixed("cannot open the zip file"), fixed("")},
        {"program_rom_odd_modified",
         [](const std::string& d) { write_dir(d, modified(1, 777)); return d; }, false,
         fixed("hx01-u33.zbx does not match Zanthera Blitz (World 98/09/25) - wrong version or bad dump"),
         [warn](const std::string&) { return warn(1, modified(1, 777)); }},
        {"both_program_roms_modified_names_the_first",
         [](const std::string& d) {
             // Both program files are changed, but the message and the single warning name only
             // file 0, so checking stops at the first program mismatch.
             RomSet s = modified(0, 5);
             s.files[1][9] ^= 1;
             write_dir(d, s);
             return d;
         },
         false, fixed("hx01-u34.zbx does not match Zanthera Blitz (World 98/09/25) - wrong version or bad dump"),
         [warn](const std::string&) { return warn(0, modified(0, 5)); }},
        {"sample_rom_modified_only_warns",
         [](const std::string& d) {
             // A mismatch in the sample ROM (index 6) only warns: the load succeeds, but it is
             // marked unverified.
             fs::create_directories(d);
             write_zip(d + "/z.zip", entries_of(modified(6, 4000)));
             return d + "/z.zip";
         },
         true, fixed(""), [warn](const std::string&) { return warn(6, modified(6, 4000)); }},
        {"graphics_and_eeprom_modified_warn_in_order",
         [](const std::string& d) {
             // Two non-program mismatches give two warnings in table order, file 2 before file 7.
             // The lambda below rebuilds the same set to compute the same CRCs.
             RomSet s = modified(7, 3);
             s.files[2][1] ^= 0x80;
             write_dir(d, s);
             return d;
         },
         true, fixed(""),
         [warn](const std::string&) {
             RomSet s = modified(7, 3);
             s.files[2][1] ^= 0x80;
             return warn(2, s) + warn(7, s);
         }},
    };
}

class RomsetLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(RomsetLoad, ResultMessageAndStandardError) {
    const LoadCase& c = GetParam();
    // Each case works in its own subdirectory, so cases cannot see each other's files.
    const std::string path = c.build(shared().root + "/" + c.name);
    // Stderr is captured around the load call alone, so only the loader's lines are compared.
    testing::internal::CaptureStderr();
    const int r = core_load_romset_with(path.c_str(), &shared().ref);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, c.ok ? 1 : 0);
    EXPECT_EQ(std::string(core_last_error()), c.message(path));
    EXPECT_EQ(err, c.err(path));
    // After every load, good or bad, each file buffer in rom_files is expected to be released and
    // set back to null.
    for (const RomFile& f : rom_files) EXPECT_EQ(f.data, nullptr) << f.name;
    if (c.ok) {
        // The cached program CRC must equal the CRC of the assembled program image.
        EXPECT_EQ(core_program_crc, crc32_of(core_program_rom, CORE_PROGRAM_ROM_SIZE));
        // Verified only when every file matched: a warning means one did not.
        EXPECT_EQ(core_romset_verified, c.err(path).empty() ? 1 : 0);
    }
}

// Names each instance after its case, e.g.
// Cases/RomsetLoad.ResultMessageAndStandardError/zip_all_right.
INSTANTIATE_TEST_SUITE_P(Cases, RomsetLoad, ::testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<LoadCase>& i) { return std::string(i.param.name); });

// Returns 0 for a null pointer, so memories that were never built can be compared without reading
// through null.
uint32_t checksum(const uint8_t* p, size_t n) { return p ? crc32_of(p, n) : 0; }

TEST(RomsetBuild, MemoriesAreBuiltFromTheFiles) {
    const RomSet& a = shared().set;
    const std::string dir = shared().root + "/build";
    write_dir(dir, a);
    // Clears the working words so the check below proves the load copied the factory contents into
    // them.
    std::memset(eeprom_words, 0, sizeof eeprom_words);
    ASSERT_EQ(core_load_romset_with(dir.c_str(), &shared().ref), 1);
    EXPECT_STREQ(core_last_error(), "");
    // File 0 gives the even bytes and file 1 the odd bytes of the program image; k = 524287 is the
    // last byte of each 512 KB file, the layout set_program writes.
    for (size_t k : {size_t(0), size_t(1), size_t(4321), size_t(524287)}) {
        EXPECT_EQ(core_program_rom[2 * k], a.files[0][k]);
        EXPECT_EQ(core_program_rom[2 * k + 1], a.files[1][k]);
    }
    EXPECT_EQ(core_program_crc, crc32_of(core_program_rom, CORE_PROGRAM_ROM_SIZE));
    // Sprites: low nibble first, the second file after the first.
    ASSERT_NE(video_sprite_gfx, nullptr);
    // Each byte becomes two 4-bit pixels, so the second file starts at pixel 8388608 = 2 ×
    // 4194304, and index 4194303 is the last byte of a 4 MB file.
    for (size_t i : {size_t(0), size_t(99), size_t(4194303)}) {
        EXPECT_EQ(video_sprite_gfx[2 * i], a.files[2][i] & 0xF);
        EXPECT_EQ(video_sprite_gfx[2 * i + 1], a.files[2][i] >> 4);
        EXPECT_EQ(video_sprite_gfx[8388608 + 2 * i], a.files[3][i] & 0xF);
        EXPECT_EQ(video_sprite_gfx[8388608 + 2 * i + 1], a.files[3][i] >> 4);
    }
    // Tiles: high nibble first, one chip per file.
    for (int c = 0; c < 2; c++) {
        ASSERT_NE(video_tile_gfx[c], nullptr);
        // Each tile file holds 2097152 bytes, or 4194304 pixels, so 65536 tiles means 64 pixels
        // per tile.
        EXPECT_EQ(video_tile_count[c], 65536u);
        for (size_t i : {size_t(0), size_t(31), size_t(2097151)}) {
            EXPECT_EQ(video_tile_gfx[c][2 * i], a.files[size_t(4 + c)][i] >> 4);
            EXPECT_EQ(video_tile_gfx[c][2 * i + 1], a.files[size_t(4 + c)][i] & 0xF);
        }
    }
    // The sample ROM is file 6 verbatim. The mask is its size minus one, 4194304 − 1.
    EXPECT_EQ(checksum(ymz_rom, 4194304), shared().ref.crc[6]);
    EXPECT_EQ(ymz_rom_mask, 4194303u);
    for (int k = 0; k < 64; k++) {
        // Each factory word is a big-endian byte pair, e.g. bytes 0x12 and 0x34 give 0x1234, and
        // the working words start as a copy of it.
        EXPECT_EQ(eeprom_factory[k], (a.files[7][size_t(2 * k)] << 8) | a.files[7][size_t(2 * k + 1)]);
        EXPECT_EQ(eeprom_words[k], eeprom_factory[k]);
    }
}

TEST(RomsetBuild, WithoutReferenceTheSetLoadsUnverifiedWithOneLine) {
    const std::string dir = shared().root + "/unverified";
    write_dir(dir, modified(0, 1));
    const std::string good = shared().root + "/verified";
    write_dir(good, shared().set);
    // A verified load comes first, so the 0 checked below shows the flag is actually reset.
    ASSERT_EQ(core_load_romset_with(good.c_str(), &shared().ref), 1);
    EXPECT_EQ(core_romset_verified, 1);
    testing::internal::CaptureStderr();
    // With a null reference, even a changed program ROM loads, with exactly one line containing
    // "not verified".
    EXPECT_EQ(core_load_romset_with(dir.c_str(), nullptr), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(core_romset_verified, 0);
    EXPECT_NE(err.find("not verified"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Only when the built-in genuine reference is absent is core_load_romset expected to behave
    // like passing null; the identical stderr shows it.
    if (!romset_genuine_reference.present) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(core_load_romset(dir.c_str()), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), err);
    }
}

// What the running game sees of the loaded set.
struct Snapshot {
    // The pointers are part of the snapshot, so a failed load that rebuilt a buffer with the same
    // contents still counts as a change.
    uint32_t program, crc, sprites, tiles0, tiles1, samples, factory, words;
    const uint8_t *sprite_ptr, *tile_ptr0, *tile_ptr1, *sample_ptr;
    bool operator==(const Snapshot&) const = default;
};

// The words checksum includes word 5, which SetUp set by hand, so a load that reset the working
// EEPROM would be caught.
Snapshot snapshot() {
    return {checksum(core_program_rom, CORE_PROGRAM_ROM_SIZE),
            core_program_crc,
            checksum(video_sprite_gfx, VIDEO_SPRITE_GFX_SIZE),
            checksum(video_tile_gfx[0], VIDEO_TILE_GFX_SIZE),
            checksum(video_tile_gfx[1], VIDEO_TILE_GFX_SIZE),
            checksum(ymz_rom, ymz_rom_mask + 1u),
            checksum(reinterpret_cast<const uint8_t*>(eeprom_factory), sizeof eeprom_factory),
            checksum(reinterpret_cast<const uint8_t*>(eeprom_words), sizeof eeprom_words),
            video_sprite_gfx,
            video_tile_gfx[0],
            video_tile_gfx[1],
            ymz_rom};
}

// Fails the n-th allocation from now (counting from 1); 0 fails none.
int alloc_countdown = 0;
// The largest size requested through test_alloc, read by HugeRecordedSizeIsNeverAllocated.
size_t alloc_largest = 0;
void* test_alloc(size_t n) {
    alloc_largest = std::max(alloc_largest, n);
    // With a countdown of 3, the third call returns null. The countdown is then 0, so later calls
    // succeed.
    if (alloc_countdown > 0 && --alloc_countdown == 0) return nullptr;
    return std::malloc(n);
}

class RomsetKeepsRunningSet : public ::testing::Test {
protected:
    // Loads the good set and takes the snapshot before installing test_alloc, so the setup load
    // itself is never failed on purpose.
    void SetUp() override {
        const std::string dir = shared().root + "/running";
        // Reuses the directory if an earlier test already wrote it.
        if (!fs::exists(dir)) write_dir(dir, shared().set);
        ASSERT_EQ(core_load_romset_with(dir.c_str(), &shared().ref), 1);
        eeprom_words[5] = 0x1234;  // the game has been playing
        before = snapshot();
        romset_set_allocator(test_alloc);
    }
    void TearDown() override {
        // Restores the default allocator and clears the countdown so later tests allocate
        // normally.
        romset_set_allocator(nullptr);
        alloc_countdown = 0;
    }
    Snapshot before{};
};

TEST_F(RomsetKeepsRunningSet, FailedLoadsChangeNothingButTheMessage) {
    // A seed-2 set whose program files do not match the reference, so its load fails.
    const RomSet other = make_set(2);
    const std::string dir = shared().root + "/other";
    write_dir(dir, other);
    testing::internal::CaptureStderr();
    EXPECT_EQ(core_load_romset_with(dir.c_str(), &shared().ref), 0);  // not the reference program
    // Neither the directory nor the .zip path exists, so both loads fail.
    EXPECT_EQ(core_load_romset_with((dir + "/missing").c_str(), &shared().ref), 0);
    EXPECT_EQ(core_load_romset_with((dir + "/missing.zip").c_str(), &shared().ref), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(snapshot() == before);
    // core_last_error holds only the most recent failure's message.
    EXPECT_STREQ(core_last_error(), "cannot open the zip file");
}

TEST_F(RomsetKeepsRunningSet, EveryFailedAllocationFailsTheLoadAndKeepsTheSet) {
    const std::string dir = shared().root + "/running";
    // Eight file buffers, then the sprite and the two tile images.
    for (int n = 1; n <= 11; n++) {
        SCOPED_TRACE(n);
        // Fails the n-th allocation: n = 1 to 8 hits the file buffers, n = 9 to 11 the graphics
        // images.
        alloc_countdown = n;
        testing::internal::CaptureStderr();
        EXPECT_EQ(core_load_romset_with(dir.c_str(), &shared().ref), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_STRNE(core_last_error(), "");
        EXPECT_TRUE(snapshot() == before);
        for (const RomFile& f : rom_files) EXPECT_EQ(f.data, nullptr);
    }
    // After the loop, the last failure (n = 11, the second tile image) set this message.
    EXPECT_STREQ(core_last_error(), "not enough memory for the game's graphics");
    alloc_countdown = 0;
    // A load that is allowed to succeed works again, so the failed attempts left nothing behind
    // that blocks it.
    EXPECT_EQ(core_load_romset_with(dir.c_str(), &shared().ref), 1);
}

TEST_F(RomsetKeepsRunningSet, HugeRecordedSizeIsNeverAllocated) {
    const std::string path = shared().root + "/huge.zip";
    write_zip(path, entries_of(shared().set));
    patch_recorded_size(path, "hx01-u25.bin", 0xFFFFFF00u);
    alloc_largest = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(core_load_romset_with(path.c_str(), &shared().ref), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad size hx01-u25.bin\n");
    // The largest request is the 4 MB file buffer, so the patched 0xFFFFFF00 size was refused
    // before any allocation.
    EXPECT_EQ(alloc_largest, size_t(4194304));
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(RomsetKeepsRunningSet, ASuccessfulLoadReplacesTheSet) {
    const RomSet other = make_set(3);
    // The seed-3 set comes with its own reference, so it verifies and is expected to replace the
    // running set.
    const RomReference ref = reference_of(other);
    const std::string path = shared().root + "/third.zip";
    write_zip(path, entries_of(other));
    ASSERT_EQ(core_load_romset_with(path.c_str(), &ref), 1);
    const Snapshot after = snapshot();
    EXPECT_NE(after.program, before.program);
    EXPECT_NE(after.sprites, before.sprites);
    // The sample memory now holds file 6 of the new set byte for byte.
    EXPECT_EQ(after.samples, ref.crc[6]);
}

}  // namespace
