// Slot files, their checks, thumbnails, play-time text and the rewind ring.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fake_adapter.h"
#include "platform.h"
#include "save_states.h"
#include "settings.h"

using vltest::FakeAdapter;
using vltest::three_part_file;

namespace {

// SaveStates is rooted in a fresh temp folder; slots land in "saves/slot_<name>.vls", as the first
// test checks. The picture is a 320x240 frame of 24-bit colours.
class SlotTest : public ::testing::Test {
protected:
    vltest::TempDir dir;
    FakeAdapter game;
    vl::SaveStates saves;
    std::vector<uint32_t> picture;

    void SetUp() override {
        saves.init(dir.path(), game.info());
        picture.resize(320 * 240);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    }

    std::vector<uint8_t> valid_state() {
        std::vector<uint8_t> s;
        game.save_state(s);
        return s;
    }

    // A slot file whose header is the given members over a valid one.
    std::vector<uint8_t> slot_file(const nlohmann::json& patch, std::vector<uint8_t> state = {}) {
        nlohmann::json h = {{"game", "fake"}, {"date", "2024-01-02 03:04"}, {"playtime", 12.5},
                            {"tw", 2}, {"th", 1}, {"format", 2}, {"compat", game.key}, {"frontend", "1.1.0"}};
        // A merge_patch with a non-object patch would replace the whole header, hence the check.
        if (patch.is_object()) h.merge_patch(patch);  // {} arrives as null
        if (state.empty()) state = valid_state();
        std::vector<uint8_t> thumb(2 * 4, 0x80);
        // Thumbnail blob first, then the state blob, each behind its length.
        return three_part_file("VLS1", h.dump(), vl::compress_blob(thumb, 6), vl::compress_blob(state, 6));
    }

    void write_slot(const std::string& slot, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(vl::write_file_atomic(saves.slot_path(slot), bytes.data(), bytes.size()));
    }
};

TEST_F(SlotTest, SaveAndLoadRoundTrip) {
    game.counter = 42;
    // 1000 random bytes that compress poorly, so the round trip carries real data.
    game.set_random_filler(1000, 7);
    const std::vector<uint8_t> filler = game.filler;
    std::string error;
    ASSERT_TRUE(saves.save(game, "3", picture, 320, 240, 75.25, error)) << error;
    EXPECT_TRUE(vl::file_exists(vl::path_join(dir.path(), "saves/slot_3.vls")));

    game.counter = 7;
    game.filler.clear();
    // A sentinel: load must overwrite it with the saved 75.25.
    double playtime = -1;
    ASSERT_TRUE(saves.load(game, "3", &playtime, error)) << error;
    EXPECT_EQ(game.counter, 42u);
    EXPECT_EQ(game.filler, filler);
    EXPECT_DOUBLE_EQ(playtime, 75.25);

    // The header carries the members readers look for.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(vl::read_file(saves.slot_path("3"), bytes));
    nlohmann::json header;
    // The null out-parameters ask only for the header.
    ASSERT_TRUE(vl::parse_state_file(bytes, header, nullptr, nullptr));
    EXPECT_EQ(header["game"], "fake");
    EXPECT_EQ(header["format"], 2);
    EXPECT_EQ(header["frontend"], "1.1.0");
    EXPECT_EQ(header["compat"], game.key);
    EXPECT_EQ(header["tw"], 160);
    EXPECT_EQ(header["th"], 120);
}

TEST_F(SlotTest, SaveFailuresLeaveNoFile) {
    std::string error;
    game.fail_save = true;
    EXPECT_FALSE(saves.save(game, "1", picture, 320, 240, 0, error));
    EXPECT_EQ(error, "The game could not create a snapshot.");
    EXPECT_FALSE(vl::file_exists(saves.slot_path("1")));

    game.fail_save = false;
    // Built without init; the fields are set by hand so that the saves folder path lies inside a
    // regular file.
    vl::SaveStates nowhere;
    vltest::TempDir other;
    const std::string blocker = vl::path_join(other.path(), "file");
    ASSERT_TRUE(vl::write_file_atomic(blocker, "x", 1));
    nowhere.saves_dir = vl::path_join(blocker, "saves");  // a folder inside a file
    nowhere.game_id = "fake";
    EXPECT_FALSE(nowhere.save(game, "1", picture, 320, 240, 0, error));
    // The error message names the slot path that could not be written.
    EXPECT_EQ(error, "Could not write " + nowhere.slot_path("1"));
}

TEST_F(SlotTest, ThumbnailIsBoxAverage) {
    // Each 2x2 block of a 320x240 picture becomes one thumbnail pixel.
    std::vector<uint32_t> pic(320 * 240, 0);
    pic[0] = 0xFF0000;                // top-left block: one red pixel of four
    pic[1] = 0x00FF00;
    pic[320] = 0x000004;
    pic[321] = 0xAB000003;            // the top byte is ignored
    std::string error;
    ASSERT_TRUE(saves.save(game, "1", pic, 320, 240, 0, error));
    // Pixel 0 averages the four pixels of the top-left 2x2 block, channel by channel. Pixel 1
    // comes from the all-zero block beside it. Both come back with 0xFF as the top byte.
    const vl::SlotInfo info = saves.slot_info("1");
    ASSERT_TRUE(info.exists);
    EXPECT_EQ(info.tw, 160);
    EXPECT_EQ(info.th, 120);
    ASSERT_EQ(info.pixels.size(), 160u * 120u);
    EXPECT_EQ(info.pixels[0], 0xFF3F3F01u);  // 255/4, 255/4, 7/4 truncated
    EXPECT_EQ(info.pixels[1], 0xFF000000u);
}

TEST_F(SlotTest, ThumbnailSizes) {
    struct Case { int w, h, tw, th; };
    // The expected sizes match dividing both sides by the smallest whole number that brings the
    // larger side to 192 or less. For 1000x10 the divisor is 6, because 1000/5 = 200 is still too
    // wide, giving 166x1. For 193x10 it is 2, giving 96x5.
    const Case cases[] = {{320, 240, 160, 120}, {240, 320, 120, 160}, {192, 192, 192, 192},
                          {193, 10, 96, 5}, {1000, 10, 166, 1}};
    for (const Case& c : cases) {
        std::vector<uint32_t> pic(static_cast<size_t>(c.w) * c.h, 0x123456);
        std::string error;
        ASSERT_TRUE(saves.save(game, "2", pic, c.w, c.h, 0, error));
        const vl::SlotInfo info = saves.slot_info("2");
        EXPECT_EQ(info.tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(info.th, c.th) << c.w << "x" << c.h;
        EXPECT_EQ(info.pixels.size(), static_cast<size_t>(c.tw) * c.th);
        if (!info.pixels.empty()) {
            // A uniform picture averages to the same colour, with the top byte set to 0xFF.
            EXPECT_EQ(info.pixels.back(), 0xFF123456u);
        }
    }
}

// Every damaged or foreign slot file is refused with its own text, and
// neither the game nor the caller's play time changes.
TEST_F(SlotTest, DamagedSlotsAreRefused) {
    const std::string damaged = "Save file is damaged.";
    const std::vector<uint8_t> good = slot_file({});
    {
        // Proves the untouched file loads, so every refusal below comes from its one change.
        write_slot("q", good);
        std::string error;
        ASSERT_TRUE(saves.load(game, "q", nullptr, error)) << error;
    }
    // Overwrites the little-endian header length in bytes 4..7.
    auto with_h = [&](uint32_t h) {
        std::vector<uint8_t> f = good;
        f[4] = static_cast<uint8_t>(h);
        f[5] = static_cast<uint8_t>(h >> 8);
        f[6] = static_cast<uint8_t>(h >> 16);
        f[7] = static_cast<uint8_t>(h >> 24);
        return f;
    };
    std::vector<uint8_t> bad_magic = good;
    // "VLS1" becomes "VLS2".
    bad_magic[3] = '2';
    std::vector<uint8_t> truncated = good;
    truncated.resize(good.size() - 3);
    std::vector<uint8_t> garbage_state = valid_state();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    // Unlike recordings, a header that is not JSON reads as a damaged file here. A compat of the
    // wrong type counts as missing, and a huge format counts as newer.
    std::vector<Case> cases = {
        {"15 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 15), damaged},
        {"other magic", bad_magic, damaged},
        {"header past the end", with_h(static_cast<uint32_t>(good.size())), damaged},
        {"header length that wraps", with_h(0xFFFFFFF8u), damaged},
        {"header length near 4 GiB", with_h(0xFFFFFFFFu), damaged},
        {"truncated state blob", truncated, damaged},
        {"state blob that does not inflate",
         three_part_file("VLS1", R"({"game":"fake"})", vl::compress_blob(std::vector<uint8_t>(8), 6),
                         {9, 0, 0, 0, 1, 2, 3, 4}),
         damaged},
        {"header not JSON", three_part_file("VLS1", "{game", {}, {}), damaged},
        {"header an array", three_part_file("VLS1", "[1,2]", vl::compress_blob(std::vector<uint8_t>(8), 6),
                                            vl::compress_blob(valid_state(), 6)),
         damaged},
        {"another game", slot_file({{"game", "other"}}), "Save belongs to a different game."},
        {"game of another kind", slot_file({{"game", 5}}), "Save belongs to a different game."},
        {"format 3", slot_file({{"format", 3}}), "Save was made by a newer version of this program."},
        {"format huge", slot_file({{"format", std::numeric_limits<uint64_t>::max()}}),
         "Save was made by a newer version of this program."},
        {"no compat", slot_file({{"compat", nullptr}}),
         "Save was made by an older build and cannot be checked; it was not loaded."},
        {"compat of another kind", slot_file({{"compat", 1}}),
         "Save was made by an older build and cannot be checked; it was not loaded."},
        {"another state key", slot_file({{"compat", "fake/prog-00000002/core-1/adapter-2"}}),
         "Save was made with a different ROM revision or program version; it was not loaded."},
        {"state the game refuses", slot_file({}, {'N', 'O', 'P', 'E', 0, 0, 0, 0}),
         "The game rejected this save (different version?)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_slot("q", c.bytes);
        // Both sentinels must stay as they are when a load is refused.
        game.counter = 99;
        double playtime = -1;
        std::string error;
        EXPECT_FALSE(saves.load(game, "q", &playtime, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(game.counter, 99u);
        EXPECT_EQ(playtime, -1);
    }

    std::string error;
    // A slot with no file gets its own message rather than the damaged text.
    EXPECT_FALSE(saves.load(game, "missing", nullptr, error));
    EXPECT_EQ(error, "No save in this slot.");
}

TEST_F(SlotTest, HeaderDefaults) {
    std::string error;
    double playtime = -1;
    // No "format" counts as format 1 and loads.
    write_slot("a", slot_file({{"format", nullptr}, {"playtime", nullptr}}));
    EXPECT_TRUE(saves.load(game, "a", &playtime, error)) << error;
    EXPECT_EQ(playtime, 0);

    // An empty current key skips the compatibility check.
    game.key.clear();
    write_slot("a", slot_file({{"compat", "something/else"}}));
    EXPECT_TRUE(saves.load(game, "a", nullptr, error)) << error;

    // Out-of-range play times count as absent.
    for (const nlohmann::json& p : {nlohmann::json(-5.0), nlohmann::json(1e300), nlohmann::json("12"),
                                    nlohmann::json(std::numeric_limits<uint64_t>::max())}) {
        write_slot("a", slot_file({{"playtime", p}}));
        playtime = -1;
        EXPECT_TRUE(saves.load(game, "a", &playtime, error)) << p;
        EXPECT_EQ(playtime, 0) << p;
        // slot_info applies the same range check as load.
        EXPECT_EQ(saves.slot_info("a").playtime, 0) << p;
    }
}

TEST_F(SlotTest, SlotInfoOfOddHeaders) {
    // Thumbnail sizes outside 1..192 show no thumbnail; the slot still exists.
    const nlohmann::json sizes[][2] = {
        {100000, 100000}, {193, 1}, {0, 2}, {-1, -8}, {2147483648LL, 2}, {4294967296LL, 1}, {"2", 1}, {2.5, 1}};
    for (const auto& s : sizes) {
        write_slot("4", slot_file({{"tw", s[0]}, {"th", s[1]}}));
        const vl::SlotInfo info = saves.slot_info("4");
        EXPECT_TRUE(info.exists) << s[0] << "x" << s[1];
        EXPECT_EQ(info.tw, 0);
        EXPECT_EQ(info.th, 0);
        EXPECT_TRUE(info.pixels.empty());
        EXPECT_EQ(info.date, "2024-01-02 03:04");
    }
    // A size that does not match the stored pixels: no pixels.
    write_slot("4", slot_file({{"tw", 3}, {"th", 1}}));
    // 3x1 needs three pixels, but the stored blob holds two.
    EXPECT_TRUE(saves.slot_info("4").pixels.empty());
    // The file's own thumbnail (2x1) when the size matches.
    write_slot("4", slot_file({}));
    // The stored bytes come back unchanged, four per pixel, top byte included.
    EXPECT_EQ(saves.slot_info("4").pixels, (std::vector<uint32_t>{0x80808080u, 0x80808080u}));
    // No date member: "?".
    write_slot("4", slot_file({{"date", nullptr}}));
    EXPECT_EQ(saves.slot_info("4").date, "?");

    // A thumbnail blob that claims a huge picture is a damaged file.
    std::vector<uint8_t> huge_thumb = {0, 0, 0, 0x10, 0x78, 0x9c};
    write_slot("4", three_part_file("VLS1", R"({"game":"fake","tw":2,"th":1})", huge_thumb,
                                    vl::compress_blob(valid_state(), 6)));
    vl::SlotInfo info = saves.slot_info("4");
    // A bad thumbnail blob makes the whole slot read as absent, with an empty date rather than
    // "?".
    EXPECT_FALSE(info.exists);
    EXPECT_EQ(info.date, "");

    info = saves.slot_info("missing");
    EXPECT_FALSE(info.exists);
    // A missing slot still reports its name.
    EXPECT_EQ(info.slot, "missing");
}

TEST_F(SlotTest, Remove) {
    std::string error;
    ASSERT_TRUE(saves.save(game, "quick", picture, 320, 240, 0, error));
    EXPECT_TRUE(saves.remove("quick"));
    EXPECT_FALSE(vl::file_exists(saves.slot_path("quick")));
    // Removing a slot that no longer exists returns false.
    EXPECT_FALSE(saves.remove("quick"));
}

TEST(FormatPlaytime, Texts) {
    struct Case { double s; const char* text; };
    const Case cases[] = {{0, "00:00"},         {59.9, "00:59"},          {3599, "59:59"},
                          {3600, "1:00:00"},    {36000, "10:00:00"},      {-5, "00:00"},
                          {std::nan(""), "00:00"}, {1e300, "277777:46:40"},
                          {std::numeric_limits<double>::infinity(), "277777:46:40"}};
    // Under an hour the text is mm:ss, and from 3600 on it is h:mm:ss. Fractions are dropped (59.9
    // gives 00:59), and negatives and NaN give 00:00. 1e300 and infinity both clamp to
    // 277777:46:40, which is 277777*3600 + 46*60 + 40 = 1,000,000,000 seconds.
    for (const Case& c : cases) EXPECT_EQ(vl::format_playtime(c.s), c.text) << c.s;
}

// Rewind is on, and 10000 random filler bytes make every snapshot about 10 KB even after
// compression.
class RewindTest : public ::testing::Test {
protected:
    FakeAdapter game;
    vl::SaveStates saves;

    void SetUp() override {
        saves.rewind_on = true;
        game.set_random_filler(10000, 1);  // about 10 KB per snapshot
    }
    // Inflates a ring entry and reads the fake's counter from bytes 4..7. Too short a blob gives
    // 0xFFFFFFFF, which no test frame uses.
    uint32_t counter_of(const std::vector<uint8_t>& blob) {
        std::vector<uint8_t> s;
        EXPECT_TRUE(vl::decompress_blob(blob.data(), blob.size(), s));
        return s.size() >= 8 ? vl::get_u32le(s.data() + 4) : 0xFFFFFFFF;
    }
};

TEST_F(RewindTest, CapturesEveryThirdFrameOnlyWhenOn) {
    for (uint64_t f = 1; f <= 9; ++f) {
        game.counter = static_cast<uint32_t>(f);
        saves.rewind_capture(game, f);
    }
    // With the default interval, only frames 3, 6 and 9 of 1..9 are captured, oldest first.
    ASSERT_EQ(saves.ring.size(), 3u);
    EXPECT_EQ(counter_of(saves.ring[0]), 3u);
    EXPECT_EQ(counter_of(saves.ring[2]), 9u);

    saves.rewind_on = false;
    saves.rewind_capture(game, 12);
    EXPECT_EQ(saves.ring.size(), 3u);
    saves.rewind_on = true;
    game.fail_save = true;
    // A failed snapshot adds no entry.
    saves.rewind_capture(game, 12);
    EXPECT_EQ(saves.ring.size(), 3u);
}

TEST_F(RewindTest, BudgetEvictsOldestFirst) {
    saves.rewind_interval = 1;
    // Three entries of about 10 KB plus their overhead fit, but a fourth does not.
    saves.rewind_budget = 35000;  // room for three snapshots
    for (uint32_t f = 1; f <= 10; ++f) {
        game.counter = f;
        saves.rewind_capture(game, f);
        size_t sum = 0;
        for (const auto& b : saves.ring) sum += vl::rewind_entry_cost(b);
        // ring_bytes must equal the summed cost after every capture, not only at the end.
        EXPECT_EQ(saves.ring_bytes, sum);
        EXPECT_LE(saves.ring_bytes, saves.rewind_budget);
    }
    ASSERT_EQ(saves.ring.size(), 3u);
    EXPECT_EQ(counter_of(saves.ring.front()), 8u);
    EXPECT_EQ(counter_of(saves.ring.back()), 10u);

    // Rewinding goes newest first and stops when the ring is empty.
    game.counter = 0;
    for (uint32_t want : {10u, 9u, 8u}) {
        ASSERT_TRUE(saves.rewind_step(game));
        EXPECT_EQ(game.counter, want);
    }
    // The step after the oldest entry finds the ring empty and returns false.
    EXPECT_FALSE(saves.rewind_step(game));
    EXPECT_EQ(saves.ring_bytes, 0u);
}

// A state like the game's: large, but mostly zeros, so it compresses to a
// small part of its size (and of the compression bound).
TEST_F(RewindTest, RingHoldsNoMoreMemoryThanItsBudget) {
    game.filler.assign(300000, 0);
    // Every 97th byte is set, 3000 of them. The blob compresses well, so the budget holds many
    // entries.
    for (size_t i = 0; i < 3000; ++i) game.filler[i * 97] = static_cast<uint8_t>(i * 31 + 7);
    saves.rewind_interval = 1;
    saves.rewind_budget = 64 * 1024;
    size_t scratch_cap = 0, packed_cap = 0;
    const uint8_t* scratch_at = nullptr;
    for (uint32_t f = 1; f <= 200; ++f) {
        game.counter = f;
        // Frames 1..200 flip bytes 1..200 in turn, so no two states are identical.
        game.filler[f % 1000] ^= 0x5A;  // every state differs a little
        saves.rewind_capture(game, f);
        if (f == 1) {
            scratch_cap = saves.scratch.capacity();
            packed_cap = saves.packed.capacity();
            scratch_at = saves.scratch.data();
        }
    }
    ASSERT_GT(saves.ring.size(), 3u);
    size_t held = 0, cost = 0;
    for (const auto& b : saves.ring) {
        // An entry with spare capacity would use memory the cost did not count.
        EXPECT_EQ(b.capacity(), b.size());  // nothing reserved beyond the compressed bytes
        EXPECT_LT(b.size(), 20000u);
        held += b.capacity();
        cost += vl::rewind_entry_cost(b);
    }
    EXPECT_EQ(saves.ring_bytes, cost);
    EXPECT_LE(cost, saves.rewind_budget);
    // The vector objects themselves are counted too.
    EXPECT_LE(held + saves.ring.size() * sizeof(std::vector<uint8_t>), saves.rewind_budget);
    // The state and compression buffers are reused, not grown or replaced.
    EXPECT_EQ(saves.scratch.capacity(), scratch_cap);
    EXPECT_EQ(saves.scratch.data(), scratch_at);
    EXPECT_EQ(saves.packed.capacity(), packed_cap);
    // The compression buffer stays below twice the raw state size.
    EXPECT_LT(packed_cap, 2 * game.filler.size());

    // The newest snapshot still restores the state it was taken from.
    ASSERT_TRUE(saves.rewind_step(game));
    EXPECT_EQ(game.counter, 200u);
    EXPECT_EQ(game.filler.size(), 300000u);
}

TEST(RewindEntryCost, CountsTheAllocatorsRoundingAndTheRecord) {
    struct Case { size_t cap; size_t cost; };
    const size_t rec = sizeof(std::vector<uint8_t>);
    // The expected cost rounds the capacity up to a multiple of 16 (1 and 16 both give 16, 17
    // gives 32, 9000 gives 9008), then adds 16 and the size of a vector object.
    const Case cases[] = {{1, 16 + 16 + rec}, {16, 16 + 16 + rec}, {17, 32 + 16 + rec}, {9000, 9008 + 16 + rec}};
    for (const Case& c : cases) {
        std::vector<uint8_t> v;
        v.reserve(c.cap);
        // reserve may give more than was asked; this makes sure each case measures the capacity it
        // names.
        ASSERT_EQ(v.capacity(), c.cap);
        EXPECT_EQ(vl::rewind_entry_cost(v), c.cost) << c.cap;
    }
}

TEST_F(RewindTest, SnapshotLargerThanBudgetDoesNotStay) {
    saves.rewind_budget = 5000;
    // Frame 3 matches the interval, but the 10 KB entry is over the 5000 budget, so it is dropped
    // and the ring stays empty.
    saves.rewind_capture(game, 3);
    EXPECT_TRUE(saves.ring.empty());
    EXPECT_EQ(saves.ring_bytes, 0u);

    game.filler.clear();  // small snapshots fit again
    // With no filler the snapshot is 8 bytes, and frame 6 matches the interval, so it is kept.
    saves.rewind_capture(game, 6);
    EXPECT_EQ(saves.ring.size(), 1u);
    saves.rewind_clear();
    EXPECT_TRUE(saves.ring.empty());
    EXPECT_EQ(saves.ring_bytes, 0u);
}

TEST_F(RewindTest, DamagedSnapshotEndsRewinding) {
    saves.rewind_capture(game, 3);
    ASSERT_EQ(saves.ring.size(), 1u);
    // Cuts the compressed entry in half. ring_bytes is then set by hand to keep it non-zero before
    // the step.
    saves.ring.back().resize(saves.ring.back().size() / 2);
    saves.ring_bytes = saves.ring.back().size();
    EXPECT_FALSE(saves.rewind_step(game));
    EXPECT_EQ(saves.ring_bytes, 0u);
    // The damage is caught while inflating, before the game's load_state is ever called, and the
    // ring is emptied.
    EXPECT_EQ(game.load_calls, 0);
}

}  // namespace
