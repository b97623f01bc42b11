/*
 * Exercises the vl platform helpers one group at a time: printf-style formatting, clamping and
 * easing, path splitting, home and browse folders, filtered and sorted directory listings, capped
 * file reads, atomic file replacement, Steam Deck and gamescope detection, PNG screenshots and
 * length-prefixed zlib blobs. File tests build their inputs inside a TempDir, and
 * environment-dependent tests set variables through ScopedEnv inside a block. The atomic-write
 * tests use vl::detail::set_write_fault to make one chosen step fail, and they reset it to None
 * straight after the call. PNG output is decoded back with stb_image, and blobs are compared
 * against zlib's own compress2.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform.h"
#include "test_util.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;
using vltest::read_text;
using vltest::ScopedEnv;
using vltest::TempDir;
using vltest::write_text;

// Formatting and numbers ------------------------------------------------------

TEST(Format, FormatsAndCutsAt2047Characters) {
    // %03d pads 7 to three digits.
    EXPECT_EQ(vl::format("%s-%03d", "slot", 7), "slot-007");
    const std::string long_text(3000, 'x');
    // A 3000-character argument comes back as its first 2047 characters rather than failing.
    const std::string out = vl::format("%s", long_text.c_str());
    EXPECT_EQ(out.size(), 2047u);
    EXPECT_EQ(out, long_text.substr(0, 2047));
}

TEST(Format, TextWithPercentSignsIsDataNotFormat) {
    const std::string user_text = "%s%n%x 100%";
    // Percent signs inside an argument are copied as text, and the %n in it is not acted on.
    EXPECT_EQ(vl::format("%s", user_text.c_str()), user_text);
}

TEST(Numbers, ClampAndEaseOut) {
    EXPECT_EQ(vl::clamp(-1, 0, 10), 0);
    EXPECT_EQ(vl::clamp(11, 0, 10), 10);
    EXPECT_EQ(vl::clamp(5.5, 0, 10), 5.5);
    // NaN passes through clamp unchanged.
    EXPECT_TRUE(std::isnan(vl::clamp(NAN, 0, 10)));

    struct Case { double t, want; };
    // Below 0 gives 0 and above 1 gives 1; 0.5 gives 0.875, which is 1 - (1 - 0.5)^3.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.5, 0.875}, Case{1, 1}, Case{2, 1}}) {
        EXPECT_DOUBLE_EQ(vl::ease_out(c.t), c.want) << "t=" << c.t;
    }
    // Unlike clamp, ease_out turns NaN into 0.
    EXPECT_EQ(vl::ease_out(NAN), 0.0);
}

// Paths --------------------------------------------------------------------------

TEST(Paths, JoinParentAndFileName) {
    struct Join { const char* a; const char* b; const char* want; };
    // A trailing slash on the first part is not doubled, an empty first part leaves the second
    // alone, and an absolute second part replaces the first.
    for (const Join& c : {Join{"/a/b", "c.zip", "/a/b/c.zip"}, Join{"/a/b/", "c.zip", "/a/b/c.zip"},
                          Join{"", "c.zip", "c.zip"}, Join{"/a", "/etc/x", "/etc/x"},
                          Join{"rel", "x/y", "rel/x/y"}}) {
        EXPECT_EQ(vl::path_join(c.a, c.b), c.want) << c.a << " + " << c.b;
    }
    struct One { const char* in; const char* parent; const char* name; };
    // The root is its own parent and has an empty name; a trailing slash leaves the name empty and
    // drops the slash from the parent; a bare name or "." has an empty parent.
    for (const One& c : {One{"/a/b/c.zip", "/a/b", "c.zip"}, One{"c.zip", "", "c.zip"},
                         One{"/", "/", ""}, One{".", "", "."}, One{"/a/b/", "/a/b", ""},
                         One{"", "", ""}, One{"/a", "/", "a"}}) {
        EXPECT_EQ(vl::parent_dir(c.in), c.parent) << c.in;
        EXPECT_EQ(vl::file_name(c.in), c.name) << c.in;
    }
}

TEST(Folders, HomeAndBrowseRoots) {
    {
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(vl::home_dir(), "/home/player");
        // With HOME set, the roots are home, its Downloads folder, /run/media and /, in that
        // order.
        const std::vector<std::string> want = {"/home/player", "/home/player/Downloads", "/run/media", "/"};
        EXPECT_EQ(vl::browse_roots(), want);
    }
    // With HOME given no value, home_dir falls back to ".".
    ScopedEnv no_home("HOME", nullptr);
    EXPECT_EQ(vl::home_dir(), ".");
}

TEST(TimeStamps, Shapes) {
    const std::string stamp = vl::now_stamp();
    // Only lengths and separator positions are checked, so the test holds at any time.
    ASSERT_EQ(stamp.size(), 15u);
    EXPECT_EQ(stamp[8], '-');
    const std::string text = vl::now_text();
    ASSERT_EQ(text.size(), 16u);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[10], ' ');
    EXPECT_EQ(text[13], ':');
}

// Directory listing ---------------------------------------------------------------

static std::vector<std::string> names(const std::vector<vl::DirEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}

TEST(ListDir, FilterOrderAndHiddenNames) {
    TempDir dir;
    write_text(dir / "b.ZIP", "12345");
    write_text(dir / "A.zip", "1");
    write_text(dir / ".hidden", "");
    write_text(dir / "a.zip.bak", "");
    write_text(dir / "notes.txt", "");
    fs::create_directory(dir / "Roms");
    fs::create_directory(dir / ".cache");

    // The filter matches the end of the name regardless of case, so b.ZIP is kept and a.zip.bak is
    // not; names starting with a dot are dropped, and folders come first whatever the filter.
    const auto rows = vl::list_dir(dir.path(), {".zip"});
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Roms", "A.zip", "b.ZIP"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].is_dir);
    // A folder's size is 0, and a file's is its byte count, 5 for b.ZIP.
    EXPECT_EQ(rows[0].size, 0u);
    EXPECT_EQ(rows[2].size, 5u);
    EXPECT_EQ(rows[2].path, dir / "b.ZIP");

    // An empty filter list keeps every file that is not hidden.
    EXPECT_EQ(names(vl::list_dir(dir.path(), {})),
              (std::vector<std::string>{"Roms", "A.zip", "a.zip.bak", "b.ZIP", "notes.txt"}));
    EXPECT_EQ(names(vl::list_dir(dir.path(), {".txt", ".bak"})),
              (std::vector<std::string>{"Roms", "a.zip.bak", "notes.txt"}));
}

TEST(ListDir, FollowsLinksToFolders) {
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    fs::create_symlink(dir / "missing", dir / "dangling.zip");
    const auto rows = vl::list_dir(dir.path(), {".zip"});
    // The link to a folder counts as a folder and sorts among them; the dangling link is kept as a
    // file because its name matches.
    ASSERT_EQ(names(rows), (std::vector<std::string>{"link", "real", "dangling.zip"}));
    EXPECT_TRUE(rows[0].is_dir);
    EXPECT_FALSE(rows[2].is_dir);
    EXPECT_EQ(rows[2].size, std::numeric_limits<uint64_t>::max());  // its size cannot be read
}

TEST(ListDir, MissingFolderOrFileGivesNothing) {
    TempDir dir;
    write_text(dir / "file", "x");
    // A missing path, a regular file and an empty path each give an empty list.
    EXPECT_TRUE(vl::list_dir(dir / "missing", {}).empty());
    EXPECT_TRUE(vl::list_dir(dir / "file", {}).empty());
    EXPECT_TRUE(vl::list_dir("", {}).empty());
}

TEST(ListDir, Order) {
    auto e = [](const char* name, bool is_dir) {
        vl::DirEntry d;
        d.name = name;
        d.is_dir = is_dir;
        return d;
    };
    struct Case { vl::DirEntry a, b; bool less; };
    // Folders sort first; names then compare byte by byte as unsigned after lower-casing, with a
    // prefix before its longer name, so Abc and aBC are equal both ways and '_' sorts before A
    // because A is compared as a.
    const Case cases[] = {
        {e("ab", false), e("abc", false), true},  {e("abc", false), e("ab", false), false},
        {e("a", false), e("B", false), true},     {e("B", false), e("a", false), false},
        {e("zz", true), e("aa", false), true},    {e("aa", false), e("zz", true), false},
        {e("Abc", false), e("aBC", false), false}, {e("aBC", false), e("Abc", false), false},
        {e("_x", false), e("a", false), true},     // '_' is 0x5f, below 'a'
        {e("_x", false), e("A", false), true},     // without lower-casing, A (0x41) would come first
        {e("\xc3\xa9", false), e("z", false), false},  // bytes compare unsigned
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each pair is checked through operator<, so equal names show as false in both directions.
        EXPECT_EQ(c.a < c.b, c.less) << "case " << i << ": " << c.a.name << " < " << c.b.name;
    }
}

// Reading files -------------------------------------------------------------------

TEST(ReadFile, RefusalsLeaveTheVectorUntouched) {
    TempDir dir;
    write_text(dir / "ten", "0123456789");
    const std::vector<uint8_t> sentinel = {9, 9, 9};

    struct Case { std::string path; size_t max; bool ok; };
    // The cap is inclusive: ten bytes pass with a cap of 10 and fail with a cap of 9.
    const Case cases[] = {
        {dir / "missing", vl::kReadFileDefaultMax, false},
        {dir.path(), vl::kReadFileDefaultMax, false},  // a folder
        {dir / "ten", 9, false},                       // over the cap
        {dir / "ten", 10, true},                       // exactly the cap
        {dir / "ten", vl::kReadFileDefaultMax, true},
    };
    for (const Case& c : cases) {
        // v starts as the sentinel, so a refused read that touched it would show.
        std::vector<uint8_t> v = sentinel;
        EXPECT_EQ(vl::read_file(c.path, v, c.max), c.ok) << c.path << " max " << c.max;
        if (c.ok) EXPECT_EQ(std::string(v.begin(), v.end()), "0123456789");
        else EXPECT_EQ(v, sentinel);
    }
}

TEST(ReadFile, OnlyRegularFilesAreRead) {
    TempDir dir;
    // A FIFO is not a regular file, and opening one for reading can wait for a writer.
    ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::vector<uint8_t> v;
    EXPECT_FALSE(vl::read_file(dir / "pipe.json", v));  // returns at once, no writer needed
    // /dev/zero never ends, and it is refused even with a 1 MiB cap.
    EXPECT_FALSE(vl::read_file("/dev/zero", v, 1 << 20));
    EXPECT_TRUE(v.empty());
}

TEST(ReadFile, EmptyFileAndFilesWithoutSize) {
    TempDir dir;
    write_text(dir / "empty", "");
    std::vector<uint8_t> v = {1};
    // Success replaces the contents, so the 1 is gone after reading an empty file.
    EXPECT_TRUE(vl::read_file(dir / "empty", v));
    EXPECT_TRUE(v.empty());
    // Files under /proc report size 0 but have content.
    std::vector<uint8_t> status;
    // The read must go on to end of file rather than trust the reported size.
    EXPECT_TRUE(vl::read_file("/proc/self/status", status, 1 << 20));
    EXPECT_FALSE(status.empty());
}

// Atomic writes --------------------------------------------------------------------

TEST(WriteFileAtomic, NewFileAndReplacement) {
    TempDir dir;
    const std::string path = dir / "settings.json";
    ASSERT_TRUE(vl::write_file_atomic(path, "first", 5));
    EXPECT_EQ(read_text(path), "first");
    ASSERT_TRUE(vl::write_file_atomic(path, "second!", 7));
    EXPECT_EQ(read_text(path), "second!");
    // A null pointer with zero bytes writes an empty file.
    ASSERT_TRUE(vl::write_file_atomic(path, nullptr, 0));
    EXPECT_EQ(read_text(path), "");
    // No .tmp or .old file is left beside the target after the replacements.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(fs::exists(path + ".old"));
}

TEST(WriteFileAtomic, MissingFolderFailsWithoutCreatingAnything) {
    TempDir dir;
    const std::string path = dir / "no/such/folder/file.bin";
    // The missing parent folders are not created.
    EXPECT_FALSE(vl::write_file_atomic(path, "x", 1));
    EXPECT_FALSE(fs::exists(dir / "no"));
}

// The reason is the system's text for the step that failed, also when the
// clean-up after it fails too.
TEST(WriteFileAtomic, FailureGivesTheSystemsReason) {
    TempDir dir;
    write_text(dir / "file", "x");
    fs::create_directories(dir / "busy.tmp");
    fs::create_directories(dir / "folder/inside");
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {dir / "no/such/file.bin", "No such file or directory"},
        {dir / "file/under.bin", "Not a directory"},
        {dir / "busy", "Is a directory"},  // its temporary file is a folder
        {dir / "folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        // why starts as "unset", so the test can see that it is set on failure and left alone on
        // success.
        std::string why = "unset";
        EXPECT_FALSE(vl::write_file_atomic(c.path, "x", 1, &why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
    std::string why = "unset";
    EXPECT_TRUE(vl::write_file_atomic(dir / "fine", "x", 1, &why));
    EXPECT_EQ(why, "unset") << "left alone on success";
}

TEST(Files, DirWritableMakesTheFolderAndLeavesNothingInIt) {
    TempDir dir;
    write_text(dir / "file", "x");
    std::string why;
    // dir_writable creates the missing a/b and leaves it empty; a file at the path, or on the way
    // to it, gives "Not a directory".
    EXPECT_TRUE(vl::dir_writable(dir / "a/b", why));
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    EXPECT_TRUE(fs::is_empty(dir / "a/b"));
    EXPECT_FALSE(vl::dir_writable(dir / "file", why));
    EXPECT_EQ(why, "Not a directory");
    EXPECT_FALSE(vl::dir_writable(dir / "file/sub", why));
    EXPECT_EQ(why, "Not a directory");
}

class AtomicWriteFault : public ::testing::TestWithParam<vl::detail::WriteFault> {
protected:
    // The fault is process-wide, so TearDown resets it even when a check fails partway through.
    void TearDown() override { vl::detail::set_write_fault(vl::detail::WriteFault::None); }
};

TEST_P(AtomicWriteFault, OldFileSurvivesAndFailureIsReported) {
    TempDir dir;
    const std::string path = dir / "slot_1.vls";
    write_text(path, "good old content");
    // The parameter picks the failing step, and the fault is reset straight after the write so
    // nothing else in the test runs with it.
    vl::detail::set_write_fault(GetParam());
    std::string why;
    EXPECT_FALSE(vl::write_file_atomic(path, "new", 3, &why));
    vl::detail::set_write_fault(vl::detail::WriteFault::None);
    EXPECT_FALSE(why.empty()) << "a reason to log";
    // The old content survives, and neither side file remains.
    EXPECT_EQ(read_text(path), "good old content");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(fs::exists(path + ".old"));
}

// Every fault listed here makes the write fail; Rename has its own test because the write still
// succeeds under it.
INSTANTIATE_TEST_SUITE_P(EveryStep, AtomicWriteFault,
                         ::testing::Values(vl::detail::WriteFault::Open, vl::detail::WriteFault::Write,
                                           vl::detail::WriteFault::Sync, vl::detail::WriteFault::Close,
                                           vl::detail::WriteFault::Retry));

TEST(WriteFileAtomic, FirstMoveFailingFallsBackWithoutLosingData) {
    TempDir dir;
    const std::string path = dir / "f";
    write_text(path, "old");
    // When the first move fails, write_file_atomic takes another route and still ends with the new
    // content and no side files.
    vl::detail::set_write_fault(vl::detail::WriteFault::Rename);
    EXPECT_TRUE(vl::write_file_atomic(path, "new", 3));
    vl::detail::set_write_fault(vl::detail::WriteFault::None);
    EXPECT_EQ(read_text(path), "new");
    EXPECT_FALSE(fs::exists(path + ".old"));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(WriteFileAtomic, FolderInTheWayIsLeftAlone) {
    TempDir dir;
    const std::string path = dir / "target";
    fs::create_directory(path);
    write_text(path + "/keep", "k");
    // A folder at the target is refused, and its contents are kept.
    EXPECT_FALSE(vl::write_file_atomic(path, "x", 1));
    EXPECT_EQ(read_text(path + "/keep"), "k");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(Files, ExistsAndEnsureDir) {
    TempDir dir;
    write_text(dir / "f", "x");
    EXPECT_TRUE(vl::file_exists(dir / "f"));
    // file_exists is false for a folder, and dir_exists is false for a file.
    EXPECT_FALSE(vl::file_exists(dir.path()));
    EXPECT_FALSE(vl::file_exists(dir / "missing"));
    EXPECT_TRUE(vl::dir_exists(dir.path()));
    EXPECT_FALSE(vl::dir_exists(dir / "f"));
    EXPECT_TRUE(vl::ensure_dir(dir / "a/b/c"));
    EXPECT_TRUE(vl::dir_exists(dir / "a/b/c"));
    // ensure_dir on a folder that already exists still succeeds.
    EXPECT_TRUE(vl::ensure_dir(dir / "a/b/c"));
    EXPECT_FALSE(vl::ensure_dir(dir / "f/sub"));  // a file is in the way
}

// Machine recognition ---------------------------------------------------------------

TEST(MachineRecognition, SteamDeckFromEnvironmentThenDmi) {
    TempDir dir;
    struct Case { const char* env; const char* vendor; const char* product; bool want; };
    // A SteamDeck value starting with 1, even "1abc", settles it without the files; "0" or an
    // empty value falls through to the files, whose first lines must be exactly Valve or Valve
    // Corporation and Jupiter or Galileo, case-sensitively; a missing file means no, and " 1" does
    // not count.
    const Case cases[] = {
        {"1abc", nullptr, nullptr, true},
        {"1", "Other", "Other", true},
        {"0", "Valve\n", "Jupiter\n", true},
        {"", "Valve Corporation\n", "Jupiter\n", true},
        {nullptr, "Valve\n", "Galileo\n", true},
        {nullptr, "valve\n", "Jupiter\n", false},  // case-sensitive
        {nullptr, "Valve\n", "jupiter\n", false},
        {nullptr, "Valve\n", "Steam Machine\n", false},
        {nullptr, "Dell\n", "Jupiter\n", false},
        {"0", nullptr, "Jupiter\n", false},          // vendor file missing
        {nullptr, "Valve", nullptr, false},          // product file missing
        {nullptr, "Other\nValve\n", "Jupiter\n", false},  // only the first line counts
        {" 1", "x", "y", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case gets its own file names, so a file written for one case cannot stand in for
        // one meant to be missing later.
        const std::string vendor = dir / ("vendor" + std::to_string(i));
        const std::string product = dir / ("product" + std::to_string(i));
        if (c.vendor) write_text(vendor, c.vendor);
        if (c.product) write_text(product, c.product);
        ScopedEnv env("SteamDeck", c.env);
        EXPECT_EQ(vl::is_steam_deck(vendor, product), c.want) << "case " << i;
    }
}

TEST(MachineRecognition, Gamescope) {
    struct Case { const char* wayland; const char* gamepad_ui; bool want; };
    // Either variable being set, even to an empty value, is enough; with neither set the result is
    // false.
    for (const Case& c : {Case{nullptr, nullptr, false}, Case{"gamescope-0", nullptr, true},
                          Case{nullptr, "", true}, Case{"", "1", true}}) {
        ScopedEnv a("GAMESCOPE_WAYLAND_DISPLAY", c.wayland);
        ScopedEnv b("SteamGamepadUI", c.gamepad_ui);
        EXPECT_EQ(vl::is_gamescope(), c.want);
    }
}

// Screenshots -----------------------------------------------------------------------

TEST(SavePng, DecodesBackToThePixels) {
    TempDir dir;
    const int w = 5, h = 3, stride = 7;
    // Rows are 7 pixels apart but only 5 are drawn; the padding holds 0xDEADBEEF, so padding
    // written into the PNG would show.
    std::vector<uint32_t> px(static_cast<size_t>(stride) * h, 0xDEADBEEF);  // padding is noise
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * stride + x] =
                0xFF000000u | static_cast<uint32_t>(x * 50) << 16 | static_cast<uint32_t>(y * 90) << 8 |
                static_cast<uint32_t>(x * 10 + y);
    const std::string path = dir / "shot.png";
    ASSERT_TRUE(vl::save_png(path, px.data(), w, h, stride));

    int dw = 0, dh = 0, channels = 0;
    // Passing 0 as the wanted channels makes stb_image return the file's own channel count.
    unsigned char* img = stbi_load(path.c_str(), &dw, &dh, &channels, 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(channels, 3);  // RGB, no alpha
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t word = px[static_cast<size_t>(y) * stride + x];
            const unsigned char* p = img + (static_cast<size_t>(y) * w + x) * 3;
            // The decoded bytes are red, green and blue, taken from bits 23-16, 15-8 and 7-0 of
            // the source word.
            EXPECT_EQ(p[0], (word >> 16) & 0xFF) << x << "," << y;
            EXPECT_EQ(p[1], (word >> 8) & 0xFF) << x << "," << y;
            EXPECT_EQ(p[2], word & 0xFF) << x << "," << y;
        }
    }
    stbi_image_free(img);
}

TEST(SavePng, RefusesBadShapesAndMissingFolders) {
    TempDir dir;
    const uint32_t px[4] = {};
    // A null buffer, zero width, a stride below the width and a missing folder are each refused,
    // and no file is left behind.
    EXPECT_FALSE(vl::save_png(dir / "a.png", nullptr, 2, 2, 2));
    EXPECT_FALSE(vl::save_png(dir / "a.png", px, 0, 2, 2));
    EXPECT_FALSE(vl::save_png(dir / "a.png", px, 2, 2, 1));
    EXPECT_FALSE(vl::save_png(dir / "missing/a.png", px, 2, 2, 2));
    EXPECT_FALSE(fs::exists(dir / "a.png"));
}

// Compressed blobs --------------------------------------------------------------------

static std::vector<uint8_t> with_length(uint32_t len, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> b(4 + stream.size());
    // The length goes first as four little-endian bytes, so 1001 becomes E9 03 00 00.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(len >> (8 * i));
    std::copy(stream.begin(), stream.end(), b.begin() + 4);
    return b;
}

static std::vector<uint8_t> zlib_of(const std::vector<uint8_t>& data) {
    // compressBound leaves room for the worst case, and the vector is then cut to the size
    // compress2 reports.
    uLongf len = compressBound(data.size());
    std::vector<uint8_t> out(len);
    EXPECT_EQ(compress2(out.data(), &len, data.data(), data.size(), 6), Z_OK);
    out.resize(len);
    return out;
}

TEST(Blob, RoundTrips) {
    std::vector<uint8_t> noise(100000);
    uint32_t s = 12345;
    // A fixed-seed linear congruential step that keeps the top byte makes the same
    // hard-to-compress bytes on every run.
    for (auto& b : noise) b = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24);
    // Empty, one byte, a long run of zeros and noise, each tried at levels 0, 1, 6 and 9.
    const std::vector<std::vector<uint8_t>> inputs = {{}, {42}, std::vector<uint8_t>(356583, 0), noise};
    for (const auto& in : inputs) {
        for (int level : {0, 1, 6, 9}) {
            const auto blob = vl::compress_blob(in, level);
            ASSERT_GE(blob.size(), 4u);
            // The first four bytes hold the input size, little-endian.
            EXPECT_EQ(blob[0] | blob[1] << 8 | blob[2] << 16 | uint32_t(blob[3]) << 24, in.size());
            std::vector<uint8_t> out;
            ASSERT_TRUE(vl::decompress_blob(blob.data(), blob.size(), out)) << in.size() << " level " << level;
            EXPECT_EQ(out, in);
        }
    }
}

// A packer kept from blob to blob (and a reused output buffer) gives the
// bytes of a fresh compression every time, whatever came before.
TEST(Blob, PackerReusedGivesTheSameBytesAsAFreshCompression) {
    std::vector<uint8_t> noise(70000);
    uint32_t s = 777;
    for (auto& b : noise) b = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> sparse(356583, 0);
    for (size_t i = 0; i < sparse.size(); i += 61) sparse[i] = static_cast<uint8_t>(i);
    // The empty and one-byte inputs between the large ones would show any state left over from the
    // previous pack.
    const std::vector<std::vector<uint8_t>> inputs = {noise, {}, sparse, {42}, noise, sparse};
    for (int level : {1, 6}) {
        vl::BlobPacker packer(level);
        std::vector<uint8_t> out;
        for (const auto& in : inputs) {
            ASSERT_TRUE(packer.pack(in.data(), in.size(), out)) << in.size();
            EXPECT_EQ(out, vl::compress_blob(in, level)) << in.size() << " level " << level;
        }
        // A null pointer with a nonzero size fails and clears out, and the packer still works
        // afterwards.
        EXPECT_FALSE(packer.pack(nullptr, 10, out));
        EXPECT_TRUE(out.empty());
        ASSERT_TRUE(packer.pack(sparse.data(), sparse.size(), out));  // still usable
        EXPECT_EQ(out, vl::compress_blob(sparse, level));
    }
}

TEST(Blob, EmptyDataIsZeroLengthThenTheStreamOfNothing) {
    // Even empty input gives a length of 0 followed by zlib's stream for no data, which is more
    // than four bytes in all.
    const auto blob = vl::compress_blob(nullptr, 0, 6);
    ASSERT_GT(blob.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 4, blob.end()), zlib_of({}));
}

TEST(Blob, CompressRefusesWhatCannotBeStored) {
    // A null pointer with a size is refused with an empty result, as is level 42, which is outside
    // zlib's levels.
    EXPECT_TRUE(vl::compress_blob(nullptr, 10, 6).empty());
    const uint8_t one = 1;
    EXPECT_TRUE(vl::compress_blob(&one, 1, 42).empty());  // no such level
}

TEST(Blob, EveryRefusal) {
    const std::vector<uint8_t> data(1000, 7);
    const auto good = vl::compress_blob(data, 6);
    const auto stream = std::vector<uint8_t>(good.begin() + 4, good.end());
    auto truncated = good;
    truncated.resize(good.size() - 6);
    auto corrupt = good;
    // Byte 6 is the third byte of the zlib stream after the four-byte length.
    corrupt[6] ^= 0xFF;
    // Claims 1 MiB, but the stream inflates to a single byte.
    std::vector<uint8_t> tiny_claims_big = with_length(1u << 20, zlib_of({1}));

    struct Case { const char* what; std::vector<uint8_t> blob; uint32_t max; };
    // The claimed length must fit both the format limit and the cap passed in, and must equal what
    // the stream inflates to, 1000 bytes here, so 999 and 1001 both fail.
    const Case cases[] = {
        {"empty", {}, vl::kBlobDefaultMax},
        {"three bytes", {1, 0, 0}, vl::kBlobDefaultMax},
        {"length only", {0, 0, 0, 0}, vl::kBlobDefaultMax},
        {"over the format's limit", with_length(vl::kBlobFormatMax + 1, stream), vl::kBlobFormatMax},
        {"over the caller's cap", good, 999},
        {"more than the stream can hold", tiny_claims_big, vl::kBlobFormatMax},
        {"inflates to fewer bytes", with_length(1001, stream), vl::kBlobDefaultMax},
        {"inflates to more bytes", with_length(999, stream), vl::kBlobDefaultMax},
        {"truncated stream", truncated, vl::kBlobDefaultMax},
        {"corrupt stream", corrupt, vl::kBlobDefaultMax},
        {"not zlib at all", with_length(5, {'h', 'e', 'l', 'l', 'o', '!', '!', '!'}), vl::kBlobDefaultMax},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(vl::decompress_blob(c.blob.data(), c.blob.size(), out, c.max)) << c.what;
        EXPECT_LE(out.size(), 1001u) << c.what;  // nothing big was allocated
    }
    std::vector<uint8_t> out;
    // A cap equal to the data size is accepted.
    EXPECT_TRUE(vl::decompress_blob(good.data(), good.size(), out, 1000));  // exactly the cap
    EXPECT_FALSE(vl::decompress_blob(nullptr, 10, out));
}

TEST(Blob, HighlyCompressedDataStillPasses) {
    // A long run compresses near the deflate limit; the size check must allow it.
    const std::vector<uint8_t> zeros(8u << 20, 0);
    // Deflate's best ratio is about 1032 to 1, so these 8 MiB of zeros still leave several
    // kilobytes of stream.
    const auto blob = vl::compress_blob(zeros, 9);
    std::vector<uint8_t> out;
    ASSERT_TRUE(vl::decompress_blob(blob.data(), blob.size(), out));
    EXPECT_EQ(out.size(), zeros.size());
}
