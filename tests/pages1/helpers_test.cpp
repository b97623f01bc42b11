// The texts and decisions of the pages that need no window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>

#include "pages/page_helpers.h"
#include "platform.h"

namespace fs = std::filesystem;

// This binary's own translated-program table (the front end only refers to it).
uint32_t (*page_table[2048])(uint32_t) = {};

namespace {

// Any non-null entry in page_table counts as a translated page, so this only has to be a function
// with the table's signature; its body is never relied on.
uint32_t dummy_page(uint32_t pc) { return pc; }

// Makes a new folder under the system temporary directory and removes it, with everything inside,
// when the object goes out of scope.
struct TempDir {
    fs::path p;
    TempDir() {
        static std::atomic<int> n{0};
        // The process id keeps separate test processes apart, and the static atomic counter keeps
        // two TempDirs in one process apart: the first gets suffix _0, the next _1.
        p = fs::temp_directory_path() / ("zb_pages1_h_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(p, ec);
    }
};

// Creates any missing parent folders first, then writes n copies of 'x', so the file's size is
// exactly n bytes.
void write_bytes(const fs::path& p, size_t n) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(n, 'x');
}

}  // namespace

// recording_label turns a name of the form prefix-YYYYMMDD-HHMMSS.vlm into a date and time
// separated by two spaces. Otherwise it drops the extension and everything up to the first hyphen
// and keeps the rest unchanged. For 20240131-235958.vlm the first hyphen removes the date, and
// 235958 is not a stamp, so it stays as it is.
TEST(PageTexts, RecordingLabelsFromFileNames) {
    struct Case {
        const char* name;
        const char* label;
    } cases[] = {
        {"zanthera-20240131-235958.vlm", "2024-01-31  23:59:58"},
        {"fakegame-19981225-010203.vlm", "1998-12-25  01:02:03"},
        {"my-take.vlm", "take"},                      // not a stamp: the rest as it is
        {"zanthera-20240131-235958-2.vlm", "20240131-235958-2"},  // a second file of one second
        {"20240131-235958.vlm", "235958"},            // the first hyphen drops what stands before it
        {"abc", "abc"},                               // shorter than an extension
        {"x.vlm", "x"},
    };
    // Each name is streamed into the failure message, so a failing case identifies itself.
    for (const auto& c : cases) EXPECT_EQ(vl::recording_label(c.name), c.label) << c.name;
}

// Up to 1048576 bytes the size is shown in whole kilobytes, rounded down: 1023 gives 0 KB and
// 1048576 gives 1024 KB. One byte more switches to megabytes with one decimal: 5 * 1048576 +
// 524288 = 5767168 bytes is 5.5 MB.
TEST(PageTexts, BrowserSizesAtTheKilobyteAndMegabyteBoundary) {
    struct Case {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0 KB"},
        {500, "0 KB"},
        {1023, "0 KB"},
        {1024, "1 KB"},
        {1048576, "1024 KB"},
        {1048577, "1.0 MB"},
        {5 * 1048576ull + 524288, "5.5 MB"},
        {std::numeric_limits<uint64_t>::max(), "?"},  // the size could not be read
    };
    // The maximum uint64_t value is the marker for an unreadable size and prints "?" instead of a
    // number.
    for (const auto& c : cases) EXPECT_EQ(vl::browser_size_text(c.size), c.text) << c.size;
}

// "auto" and "quick" get their own wording, and any other slot id is shown as "Slot " followed by
// the id.
TEST(PageTexts, SlotLabels) {
    EXPECT_EQ(vl::slot_label("auto"), "Continue (autosave)");
    EXPECT_EQ(vl::slot_label("quick"), "Quick slot");
    EXPECT_EQ(vl::slot_label("1"), "Slot 1");
    EXPECT_EQ(vl::slot_label("8"), "Slot 8");
}

TEST(PageTexts, LicencesAreSevenLinesWithoutATrailingNewline) {
    const std::string t = vl::licences_text();
    // Six newline characters with no newline at the end mean exactly seven lines.
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 6);
    EXPECT_NE(t.back(), '\n');
    // rfind with start position 0 can only match at the very beginning, so a result of 0 is a
    // starts-with check.
    EXPECT_EQ(t.rfind("Vantorel frontend - original work.\n", 0), 0u);
    EXPECT_NE(t.find("\nSDL2 - zlib licence.   stb_truetype / stb_image / stb_image_write - public domain.\n"),
              std::string::npos);
    EXPECT_NE(t.find("\nnlohmann/json - MIT.\n"), std::string::npos);
    EXPECT_NE(t.find("Press Start 2P"), std::string::npos);
    EXPECT_NE(t.find("Rajdhani"), std::string::npos);
    EXPECT_NE(t.find("SIL Open Font Licence 1.1"), std::string::npos);
    const std::string last = "\nGame data is not included and is property of its owners.";
    // Comparing the tail of the text with the whole expected last line checks that it ends the
    // text, with nothing after it.
    EXPECT_EQ(t.substr(t.size() - last.size()), last);
}

// With an empty error there is no Last error paragraph. With an error, the whole text equals the
// plain text plus a blank line and "Last error: " and the message, so the error changes nothing
// else.
TEST(PageTexts, NoContentExplanationAddsTheLastErrorAsItsOwnParagraph) {
    const std::string plain = vl::nocontent_text("a.zip, b.zip", "");
    EXPECT_NE(plain.find("your own copy of a.zip, b.zip.\n\nPut it next"), std::string::npos);
    EXPECT_EQ(plain.find("Last error"), std::string::npos);
    const std::string failed = vl::nocontent_text("a.zip", "a.zip: bad crc");
    EXPECT_EQ(failed, vl::nocontent_text("a.zip", "") + "\n\nLast error: a.zip: bad crc");
    // Names are separated by a comma and a space, and an empty list gives an empty string.
    EXPECT_EQ(vl::joined_names({"a.zip", "b.zip", "c"}), "a.zip, b.zip, c");
    EXPECT_EQ(vl::joined_names({}), "");
}

// page_table is one global for the whole binary, so the first check needs every entry still null.
// Filling indexes 0, 5 and 2047 covers both ends of the 2048-entry table. translation_text uses
// "page" for exactly one and "pages" otherwise.
TEST(PageTexts, TranslationRowCountsTheTable) {
    EXPECT_EQ(vl::translated_page_count(), 0);
    EXPECT_EQ(vl::translation_text(0), "no translated pages in this build: the interpreter runs all code");
    page_table[0] = dummy_page;
    page_table[5] = dummy_page;
    page_table[2047] = dummy_page;
    EXPECT_EQ(vl::translated_page_count(), 3);
    EXPECT_EQ(vl::translation_text(3), "3 program pages of 8 KB native, the rest via the interpreter");
    EXPECT_EQ(vl::translation_text(1), "1 program page of 8 KB native, the rest via the interpreter");
    // Resetting every entry leaves the table empty again for any later code that reads the count
    // from it.
    for (auto& f : page_table) f = nullptr;
}

// The picture keeps its aspect ratio and is as large as both the area width and 0.8 of the area
// height allow, centred across the width. 320x240 in w 100, h 500 is width-limited: 100x75.
// 240x320 in w 1000, h 100 may be 80 high, so 60x80, and x = (1000 - 60) / 2 = 470. 192x144 in w
// 400, h 375 gives 400x300, which meets both limits at once.
TEST(ThumbnailFit, FitsTheWidthOrEightTenthsOfTheHeight) {
    struct Case {
        int tw, th;
        double x, y, w, h;
        double ex, ew, eh;
    } cases[] = {
        {320, 240, 0, 10, 100, 500, 0, 100, 75},        // wide picture, narrow area: fitted to w
        {240, 320, 0, 10, 1000, 100, 470, 60, 80},      // tall picture, wide area: fitted to 0.8 h
        {192, 144, 50, 0, 400, 375, 50, 400, 300},      // both limits meet
    };
    for (const auto& c : cases) {
        const vl::ThumbRect r = vl::thumb_fit(c.tw, c.th, c.x, c.y, c.w, c.h);
        EXPECT_NEAR(r.x, c.ex, 1e-9);
        // y is always the area's own y: the picture is only centred horizontally.
        EXPECT_NEAR(r.y, c.y, 1e-9);
        EXPECT_NEAR(r.w, c.ew, 1e-9);
        EXPECT_NEAR(r.h, c.eh, 1e-9);
    }
    // A zero picture width yields a rectangle of zero width.
    const vl::ThumbRect none = vl::thumb_fit(0, 10, 0, 0, 100, 100);
    EXPECT_EQ(none.w, 0);
}

// Unreserved characters (letters, digits, - _ . ~) and slashes stay as they are. Every other byte
// becomes % plus two uppercase hex digits: a space becomes %20 and %, #, ?, &, = and ; are encoded
// too. Each byte of a multi-byte UTF-8 character is encoded separately. Relative or empty paths
// give an empty string.
TEST(FolderUrl, PercentEncodesTheAbsolutePath) {
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/home/user/data", "file:///home/user/data"},
        {"/", "file:///"},
        {"/home/my user/Saves #1/100% done?/", "file:///home/my%20user/Saves%20%231/100%25%20done%3F/"},
        {"/a-b_c.d~e", "file:///a-b_c.d~e"},
        {"/tmp/caf\xc3\xa9", "file:///tmp/caf%C3%A9"},
        {"/x&y=z;q", "file:///x%26y%3Dz%3Bq"},
        {"relative/path", ""},  // only absolute paths make a file URL
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vl::file_url(c.path), c.url) << c.path;
}

// folder_url resolves a relative folder against the working folder, creates it if missing and
// reports success. On failure it returns false and empties url.
TEST(FolderUrl, ResolvesRelativeFoldersAndCreatesMissingOnes) {
    TempDir t;
    const fs::path old = fs::current_path();
    // The working folder is process-wide, so the old one is saved here and set back at the end of
    // the test.
    fs::current_path(t.p);
    std::string url;
    // The relative data folder names the working folder, not the root.
    ASSERT_TRUE(vl::folder_url("./", url));
    // canonical resolves links in the temporary path, so the expected URL matches the resolved
    // form that folder_url hands back.
    EXPECT_EQ(url, vl::file_url(fs::canonical(t.p).string()));
    ASSERT_TRUE(vl::folder_url("shots dir/", url));
    EXPECT_TRUE(fs::is_directory(t.p / "shots dir"));
    EXPECT_EQ(url, vl::file_url(fs::canonical(t.p).string()) + "/shots%20dir");
    // A folder that cannot be made gives no URL.
    write_bytes(t.p / "plain", 3);
    // The path runs through a regular file, so no folder can be created there.
    EXPECT_FALSE(vl::folder_url((t.p / "plain" / "sub").string(), url));
    EXPECT_TRUE(url.empty());
    fs::current_path(old);
}

TEST(Listing, OnlyFoldersAndRegularFilesWithAbsolutePaths) {
    TempDir t;
    write_bytes(t.p / "game.zip", 10);
    write_bytes(t.p / "GAME2.ZIP", 10);
    write_bytes(t.p / "other.7z", 10);
    write_bytes(t.p / ".hidden.zip", 10);
    fs::create_directories(t.p / "sub.zip");
    // The named pipe has the right extension but is not a regular file, so it must be left out.
    ASSERT_EQ(::mkfifo((t.p / "pipe.zip").c_str(), 0600), 0);
    fs::create_symlink(t.p / "game.zip", t.p / "link.zip");
    // A link whose target does not exist is not a regular file either, and is left out as well.
    fs::create_symlink(t.p / "missing.zip", t.p / "dangling.zip");
    // Hidden entries, other extensions, pipes and dangling links are dropped. The extension
    // matches without regard to case, and every path is absolute.
    const auto rows = vl::listable_entries(t.p.string(), {".zip"});
    std::vector<std::string> names;
    for (const auto& r : rows) {
        names.push_back(r.name);
        EXPECT_EQ(r.path.front(), '/');
    }
    // The folder comes first even though it matches the extension. game.zip before GAME2.ZIP shows
    // that case is ignored: sorting by byte value would put 'G' first.
    EXPECT_EQ(names, (std::vector<std::string>{"sub.zip", "game.zip", "GAME2.ZIP", "link.zip"}));
    // rows[3] is link.zip, and its 10 bytes are the size of the file it points to.
    EXPECT_EQ(rows[3].size, 10u);  // a link reports its target's size
}

// "." and "./" both give the working folder. A trailing slash is removed, except from "/" itself.
TEST(Listing, AbsoluteFolderOfRelativeAndTrailingPaths) {
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(vl::absolute_folder("."), cwd);
    EXPECT_EQ(vl::absolute_folder("./"), cwd);
    EXPECT_EQ(vl::absolute_folder("/"), "/");
    EXPECT_EQ(vl::absolute_folder("/tmp/x/"), "/tmp/x");
}
