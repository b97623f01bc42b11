/*
 * Checks the front end's colour words, its theme list and its embedded fonts. The colour tests fix
 * how rgb_alpha packs a colour into one word, how mixing and alpha scaling clamp and truncate, and
 * which texts parse_color accepts. The theme tests load the four built-ins from a folder that does
 * not exist, then use a temporary folder of JSON files. They show that a file theme starts from a
 * base already listed, that files load in case-insensitive name order, and that bad or oversized
 * files are dropped. The font tests open both embedded fonts with stb_truetype and check that
 * printable ASCII has glyphs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "fonts.h"
#include "settings.h"
#include "test_util.h"
#include "theme.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

using vl::Color;
using vl::Json;
using vltest::TempDir;
using vltest::write_text;

// Colour words -----------------------------------------------------------------------

TEST(ColorWord, ByteOrderIsRgbaInMemory) {
    // The RGB value 0x112233 with alpha 0x44 becomes the word 0x44332211, so red lands in the
    // lowest byte and alpha in the highest.
    const Color c = vl::rgb_alpha(0x112233, 0x44);
    EXPECT_EQ(c, 0x44332211u);
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);  // little-endian host: R, G, B, A
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    // Black with alpha 128 sets only the top byte, which shows the colour bits and the alpha never
    // overlap.
    EXPECT_EQ(vl::rgb_alpha(0, 128), 0x80000000u);
}

TEST(ColorWord, MixAndAlpha) {
    const Color black = vl::rgb_alpha(0x000000, 255), white = vl::rgb_alpha(0xffffff, 255);
    // Mixing 0 and 255 at 0.5 gives 127.5 per channel, stored as 0x7f. Factors outside 0..1 are
    // clamped, as 2.0 and -1.0 show.
    EXPECT_EQ(vl::mix_color(black, white, 0.5), vl::rgb_alpha(0x7f7f7f, 255));
    EXPECT_EQ(vl::mix_color(black, white, 2.0), white);
    EXPECT_EQ(vl::mix_color(black, white, -1.0), black);
    EXPECT_EQ(vl::mix_color(white, black, 0.5), vl::rgb_alpha(0x7f7f7f, 255));  // 127.5 truncates down
    // Alpha is mixed like the colour channels: 0 + 0.25 * 200 = 50.
    EXPECT_EQ(vl::mix_color(vl::rgb_alpha(0x102030, 0), vl::rgb_alpha(0x102030, 200), 0.25),
              vl::rgb_alpha(0x102030, 50));

    struct Case { double a; int want; };
    // with_alpha replaces the old alpha 9 with a * 255, truncated and clamped: 0.5 gives 127,
    // while 2.0 and -1.0 give 255 and 0.
    for (const Case& c : {Case{0.5, 127}, Case{1.0, 255}, Case{0.0, 0}, Case{2.0, 255}, Case{-1.0, 0}}) {
        EXPECT_EQ(vl::with_alpha(vl::rgb_alpha(0xabcdef, 9), c.a), vl::rgb_alpha(0xabcdef, c.want)) << c.a;
    }
}

TEST(ParseColor, GoodAndBadTexts) {
    const Color fallback = vl::rgb_alpha(0x010203, 4);
    struct Case { Json value; Color want; };
    // Only a string of "#" plus exactly six or eight characters is parsed. The characters are read
    // as one hex number N up to the first non-digit, and six characters mean full alpha. Any other
    // length and any non-string (number, null, array) gives the fallback.
    const Case cases[] = {
        {"#FF000080", vl::rgb_alpha(0xff0000, 0x80)},
        {"#ff0000", vl::rgb_alpha(0xff0000, 0xff)},
        {"#aBcDeF", vl::rgb_alpha(0xabcdef, 0xff)},
        {"#12345G", vl::rgb_alpha(0x012345, 0xff)},  // reading stops at G: N = 0x12345
        {"#G12345", vl::rgb_alpha(0x000000, 0xff)},  // no digit read: 0
        {"#1234567Z", vl::make_color(0x01, 0x23, 0x45, 0x67)},  // N = 0x1234567
        {"#00000000", vl::make_color(0, 0, 0, 0)},
        {"#+12345", vl::rgb_alpha(0x000000, 0xff)},  // no sign, no "0x": not a digit
        {"#-FFFFF", vl::rgb_alpha(0x000000, 0xff)},
        {"# fffff", vl::rgb_alpha(0x000000, 0xff)},  // no leading blanks either
        {"ff0000", fallback},
        {"#f00", fallback},
        {"#ff00000", fallback},
        {"#ff0000000", fallback},
        {"", fallback},
        {"0xff0000", fallback},
        {16711680, fallback},
        {nullptr, fallback},
        {Json::array({255, 0, 0}), fallback},
    };
    for (const Case& c : cases) {
        // dump() puts the failing JSON value in the message.
        EXPECT_EQ(vl::parse_color(c.value, fallback), c.want) << c.value.dump();
    }
}

// Built-in themes ---------------------------------------------------------------------

TEST(Themes, BuiltInsComeFirstInTheirOrder) {
    std::vector<vl::Theme> list;
    // A folder that does not exist is not an error: the list then holds only the built-ins.
    vl::load_themes(list, "/no/such/folder");
    EXPECT_EQ(vl::theme_ids(list), (std::vector<std::string>{"arcade_gold", "crimson", "azure", "mono"}));
    const vl::Theme& gold = list[0];
    EXPECT_EQ(gold.name, "Arcade Gold");
    EXPECT_EQ(gold.backdrop, "grid");
    EXPECT_EQ(gold.panel, vl::rgb_alpha(0x10111c, 0xd7));
    EXPECT_EQ(gold.accent, vl::rgb_alpha(0xe8b33a, 0xff));
    EXPECT_EQ(gold.error, vl::rgb_alpha(0xff4a4a, 0xff));
    EXPECT_EQ(list[1].backdrop, "stripes");
    EXPECT_EQ(list[2].name, "Azure Circuit");
    EXPECT_EQ(list[2].backdrop, "stars");
    EXPECT_EQ(list[3].highlight_text, vl::rgb_alpha(0x080808, 0xff));
}

TEST(Themes, LookupsFallBackToTheFirstTheme) {
    std::vector<vl::Theme> list;
    vl::load_themes(list, "");
    EXPECT_EQ(vl::find_theme(list, "azure").id, "azure");
    // An unknown or empty id returns the first theme instead of failing.
    EXPECT_EQ(vl::find_theme(list, "nope").id, "arcade_gold");
    EXPECT_EQ(vl::find_theme(list, "").id, "arcade_gold");
    EXPECT_EQ(vl::theme_name(list, "crimson"), "Crimson Cabinet");
    EXPECT_EQ(vl::theme_name(list, "AZURE"), "Arcade Gold");  // ids compare byte for byte
    // Even an empty list yields arcade_gold, so callers always get a theme back.
    EXPECT_EQ(vl::find_theme({}, "x").id, "arcade_gold");     // never without a theme
}

// Theme files -------------------------------------------------------------------------

class ThemeFiles : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so dir and list start afresh every time.
    TempDir dir;
    std::vector<vl::Theme> list;
    void file(const std::string& name, const std::string& text) { write_text(dir / name, text); }
    void load() { vl::load_themes(list, dir.path()); }
};

TEST_F(ThemeFiles, FileThemeStartsFromItsBase) {
    // Only accent is given, so the name falls back to the id and every other field comes from
    // azure.
    file("neon.json", R"({"id": "neon", "base": "azure", "colors": {"accent": "#00ff88"}})");
    load();
    // The four built-ins come first, which puts the file theme at index 4.
    ASSERT_EQ(list.size(), 5u);
    const vl::Theme& neon = list[4];
    const vl::Theme& azure = list[2];
    EXPECT_EQ(neon.id, "neon");
    EXPECT_EQ(neon.name, "neon");
    EXPECT_EQ(neon.backdrop, "stars");
    EXPECT_EQ(neon.accent, vl::rgb_alpha(0x00ff88, 0xff));
    EXPECT_EQ(neon.background, azure.background);
    EXPECT_EQ(neon.panel, azure.panel);
    EXPECT_EQ(neon.highlight_text, azure.highlight_text);
    // error matches the value arcade_gold shows.
    EXPECT_EQ(neon.error, vl::rgb_alpha(0xff4a4a, 0xff));
}

TEST_F(ThemeFiles, BaseMustBeListedEarlier) {
    // Listing order is by name ignoring case: a_child, B_parent, c_grandchild.
    file("a_child.json", R"({"id": "child", "base": "parent"})");
    file("B_parent.json", R"({"id": "parent", "base": "crimson", "name": "Parent",
                             "colors": {"text": "#123456"}, "backdrop": "waves"})");
    file("c_grandchild.json", R"({"id": "grandchild", "base": "parent"})");
    // a_child sorts first, so when it loads, its base "parent" is not yet known.
    load();
    EXPECT_EQ(vl::theme_ids(list),
              (std::vector<std::string>{"arcade_gold", "crimson", "azure", "mono", "child", "parent", "grandchild"}));
    const vl::Theme& child = list[4];
    const vl::Theme& gold = list[0];
    EXPECT_EQ(child.text, gold.text);  // parent was not yet known: arcade_gold
    EXPECT_EQ(child.backdrop, "grid");
    EXPECT_EQ(child.name, "child");
    const vl::Theme& parent = list[5];
    EXPECT_EQ(parent.backdrop, "waves");  // any word is kept
    // parent takes its accent from crimson, its base.
    EXPECT_EQ(parent.accent, list[1].accent);
    const vl::Theme& grandchild = list[6];
    // grandchild loads after parent, so it gets parent's text colour and backdrop.
    EXPECT_EQ(grandchild.text, vl::rgb_alpha(0x123456, 0xff));
    EXPECT_EQ(grandchild.backdrop, "waves");
    EXPECT_EQ(grandchild.name, "grandchild");
}

// Duplicates stay in the list, but a lookup returns the first match, so the built-in mono still
// wins.
TEST_F(ThemeFiles, DuplicateIdsAreListedButNeverFound) {
    file("mono.json", R"({"id": "mono", "name": "My Mono"})");
    file("empty_id.json", R"({"id": ""})");
    load();
    EXPECT_EQ(vl::theme_ids(list),
              (std::vector<std::string>{"arcade_gold", "crimson", "azure", "mono", "", "mono"}));
    EXPECT_EQ(vl::theme_name(list, "mono"), "Monochrome");
    EXPECT_EQ(&vl::find_theme(list, ""), &list[4]);  // an empty id is an id like any other
}

// Each file fails in its own way: not an object, broken JSON, no id, a member of the wrong type,
// deep nesting, binary bytes, a wrong extension, a directory or a FIFO. UPPER.JSON still loads,
// because the extension check ignores case and bad colour values do not reject a file.
TEST_F(ThemeFiles, BadFilesAreSkipped) {
    file("array.json", "[1, 2]");
    file("broken.json", "{\"id\": ");
    file("no_id.json", R"({"name": "Nameless"})");
    file("id_number.json", R"({"id": 5})");
    file("base_number.json", R"({"id": "b", "base": 1})");
    file("name_object.json", R"({"id": "n", "name": {}})");
    file("colors_array.json", R"({"id": "c", "colors": ["#ffffff"]})");
    file("backdrop_bool.json", R"({"id": "d", "backdrop": true})");
    // Two hundred levels of nesting make the file unreadable, and it is skipped.
    file("deep.json", "{\"id\": \"deep\", \"x\": " + std::string(200, '[') + std::string(200, ']') + "}");
    file("binary.json", std::string("\0\1\2\xff", 4));
    file("readme.txt", R"({"id": "txt"})");      // not a theme file
    file("UPPER.JSON", R"({"id": "upper", "colors": {"panel": "#nothex", "text": 7, "accent": "#0000ff"}})");
    std::filesystem::create_directory(dir / "folder.json");
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);  // must not hang the start-up
    load();
    EXPECT_EQ(vl::theme_ids(list), (std::vector<std::string>{"arcade_gold", "crimson", "azure", "mono", "upper"}));
    const vl::Theme& upper = list[4];
    EXPECT_EQ(upper.panel, vl::rgb_alpha(0x000000, 0xff));  // "#nothex" is 7 bytes: N = 0
    EXPECT_EQ(upper.text, list[0].text);                    // not a string: the base's colour
    EXPECT_EQ(upper.accent, vl::rgb_alpha(0x0000ff, 0xff));
}

TEST_F(ThemeFiles, OversizedFileIsSkipped) {
    // The padding alone is kThemeFileMax bytes, so the JSON around it pushes the file over the
    // limit.
    std::string big = R"({"id": "big", "pad": ")" + std::string(vl::kThemeFileMax, 'x') + "\"}";
    file("big.json", big);
    load();
    // Only the four built-ins remain.
    EXPECT_EQ(list.size(), 4u);
}

// Fonts ----------------------------------------------------------------------------------

TEST(Fonts, BothFontsAreUsableTrueTypeData) {
    for (int font : {vl::kFontDisplay, vl::kFontInterface}) {
        const vl::EmbeddedData f = vl::font_file(font);
        ASSERT_NE(f.data, nullptr);
        ASSERT_GT(f.size, 1000u);
        EXPECT_EQ(f.data[f.size], 0);  // the embedding adds a terminating zero
        stbtt_fontinfo info;
        // Index 0 at offset 0 means a plain font file, not a collection.
        ASSERT_EQ(stbtt_GetFontOffsetForIndex(f.data, 0), 0) << font;
        ASSERT_TRUE(stbtt_InitFont(&info, f.data, 0)) << font;
        // Glyph index 0 is the missing glyph, so every printable ASCII code from 32 to 126 must
        // map elsewhere.
        for (int c = 32; c <= 126; ++c) EXPECT_NE(stbtt_FindGlyphIndex(&info, c), 0) << font << " char " << c;
    }
    // Font ids outside the two known ones give null data and zero size.
    EXPECT_EQ(vl::font_file(2).data, nullptr);
    EXPECT_EQ(vl::font_file(-1).size, 0u);
}
