/*
 * Exercises vl::Settings through its public interface. Reads take a dotted path and fall back from
 * the user layer to the profile layer and then to the caller's default. Writes build any missing
 * objects and mark the settings dirty. Profile loading merge-patches overlay files over embedded
 * text, and the user file goes through a load and save cycle. Temporary directories, captured log
 * lines and text helpers let each test check disk contents and log output. The order matters:
 * load_user sets the path that save_user later writes, and save_user writes only while dirty is
 * set.
 */
#include <gtest/gtest.h>
#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform.h"
#include "settings.h"
#include "log_capture.h"
#include "test_util.h"

namespace fs = std::filesystem;
using vl::Json;
using vltest::LogCapture;
using vltest::read_text;
using vltest::TempDir;
using vltest::write_text;

namespace {

// Builds a Settings with both layers parsed straight from text, without files or overlays, so the
// read tests control each layer exactly.
vl::Settings with(const char* user, const char* profile) {
    vl::Settings s;
    s.user = Json::parse(user);
    s.profile = Json::parse(profile);
    return s;
}

}  // namespace

// Reading settings ---------------------------------------------------------------

TEST(SettingsGet, FallbackOrderAndWrongKinds) {
    // Each case pairs a user layer and a profile layer with what get_bool must return for a
    // default of true. A user value of the wrong kind, or null, counts as absent, so the lookup
    // moves on to the profile and then to the default. A path whose step hits a non-object stops
    // the same way.
    struct Case { const char* user; const char* profile; bool want; };
    const Case cases[] = {
        {R"({"display": {"vsync": false}})", R"({})", false},
        {R"({"display": {"vsync": "no"}})", R"({})", true},                           // wrong kind: default
        {R"({"display": {"vsync": "no"}})", R"({"display": {"vsync": false}})", false},  // ... or profile
        {R"({"display": true})", R"({"display": {"vsync": false}})", false},          // path through a non-object
        {R"({"display": {"vsync": 0}})", R"({})", true},                              // a number is no boolean
        {R"({})", R"({"display": {"vsync": false}})", false},
        {R"({"display": {"vsync": null}})", R"({"display": {"vsync": false}})", false},
        {R"({"display": {"vsync": [false]}})", R"({})", true},
    };
    for (const Case& c : cases) {
        const vl::Settings s = with(c.user, c.profile);
        // Streaming both layers names the failing row in the test output.
        EXPECT_EQ(s.get_bool("display.vsync", true), c.want) << c.user << " / " << c.profile;
    }
}

// One pair of layers serves every typed read. The user layer holds one value of each kind, and the
// profile holds conflicting kinds so that a wrong-kind user value visibly falls through to it.
TEST(SettingsGet, TypedReadsTestTheKind) {
    const vl::Settings s = with(
        R"({"a": {"int": 7, "neg": -3, "real": 2.5, "text": "hi", "flag": true, "obj": {}, "arr": [1]}})",
        R"({"a": {"int": "x", "text": 5, "only_profile": "p"}})");
    EXPECT_EQ(s.get_int("a.int", 0), 7);
    EXPECT_EQ(s.get_int("a.neg", 0), -3);
    // get_int truncates a real number toward zero rather than rounding; -2.7 reads as -2 in the
    // next test.
    EXPECT_EQ(s.get_int("a.real", 0), 2);
    EXPECT_EQ(s.get_int("a.text", 11), 5);  // the user's string is absent: the profile's number
    EXPECT_EQ(s.get_int("a.flag", 11), 11);
    EXPECT_EQ(s.get_int("a.obj", 11), 11);
    EXPECT_EQ(s.get_int("a.arr", 11), 11);
    // get_double accepts integers as well, so 7 reads as 7.0. get_string accepts neither numbers
    // nor booleans, so a.real gives the default.
    EXPECT_DOUBLE_EQ(s.get_double("a.int", 0), 7.0);
    EXPECT_DOUBLE_EQ(s.get_double("a.real", 0), 2.5);
    EXPECT_DOUBLE_EQ(s.get_double("a.text", 1.5), 5.0);
    EXPECT_DOUBLE_EQ(s.get_double("a.flag", 1.5), 1.5);
    EXPECT_EQ(s.get_string("a.text", "d"), "hi");
    EXPECT_EQ(s.get_string("a.int", "d"), "x");
    EXPECT_EQ(s.get_string("a.real", "d"), "d");
    EXPECT_EQ(s.get_string("a.only_profile", "d"), "p");
    EXPECT_EQ(s.get_string("a.missing", "d"), "d");
    // A path that names an object, or the empty path, gives the default because neither reaches a
    // string.
    EXPECT_EQ(s.get_string("a", "d"), "d");
    EXPECT_EQ(s.get_string("", "d"), "d");
    // Stepping past a boolean into a deeper key is a miss, not an error.
    EXPECT_EQ(s.get_bool("a.flag.deeper", false), false);
}

// Out-of-range numbers saturate to the int32 limits instead of wrapping: 2147483648 becomes
// 2147483647 and -1e300 becomes -2147483648. Values in range are truncated toward zero.
TEST(SettingsGet, IntConversionClampsOutOfRangeNumbers) {
    struct Case { const char* json; int32_t want; };
    const Case cases[] = {
        {"99.9", 99},
        {"-2.7", -2},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483648},
        {"-2147483649", -2147483648},
        {"1e300", 2147483647},
        {"-1e300", -2147483648},
        {"18446744073709551615", 2147483647},
        {"-9223372036854775808", -2147483648},
        {"3000000000.5", 2147483647},
    };
    for (const Case& c : cases) {
        vl::Settings s;
        s.user = Json::object();
        // The value goes straight into user, so every parsed number form reaches get_int
        // unchanged, including the large unsigned one.
        s.user["n"] = Json::parse(c.json);
        EXPECT_EQ(s.get_int("n", 5), c.want) << c.json;
    }
    vl::Settings s;
    // NaN has no usable reading, so both typed reads return their defaults. Infinity instead
    // clamps like any other large number.
    s.set("n", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.get_int("n", 5), 5);
    EXPECT_DOUBLE_EQ(s.get_double("n", 1.25), 1.25);
    s.set("n", std::numeric_limits<double>::infinity());
    EXPECT_EQ(s.get_int("n", 5), 2147483647);
}

// Splitting on dots keeps empty pieces. ".x" means member "" then x, and "a." means a then "".
// "a..b" looks for a, "", b, which is absent, so find returns null.
TEST(SettingsGet, EmptyPiecesNameTheEmptyMember) {
    const vl::Settings s = with(R"({"": {"x": 1}, "a": {"": 2}})", "{}");
    EXPECT_EQ(s.get_int(".x", 0), 1);
    EXPECT_EQ(s.get_int("a.", 0), 2);
    EXPECT_EQ(vl::Settings::find(s.user, "a..b"), nullptr);
}

// feature looks only under features in the profile layer, so the user's rewind: false is ignored.
// A non-boolean such as "off" gives the default.
TEST(SettingsGet, FeatureReadsTheProfileOnly) {
    const vl::Settings s = with(R"({"features": {"rewind": false}})",
                                R"({"features": {"gadgets": false, "crt_shader": "off"}})");
    EXPECT_TRUE(s.feature("rewind", true));
    EXPECT_FALSE(s.feature("gadgets", true));
    EXPECT_TRUE(s.feature("crt_shader", true));  // not a boolean
    EXPECT_FALSE(s.feature("missing", false));
}

// Storing settings -------------------------------------------------------------------

TEST(SettingsSet, CreatesPathsAndReplacesNonObjects) {
    // set walks the dotted path, creating objects for missing steps and replacing a non-object
    // step: audio was 5 and becomes {volume: 80}. Existing siblings such as vsync survive.
    vl::Settings s = with(R"({"audio": 5, "display": {"vsync": true}})", "{}");
    // A Settings starts clean, and the first set raises dirty.
    EXPECT_FALSE(s.dirty);
    s.set("audio.volume", 80);
    EXPECT_TRUE(s.dirty);
    EXPECT_EQ(s.user["audio"], Json::parse(R"({"volume": 80})"));
    s.set("display.zoom", 1.5);
    EXPECT_EQ(s.user["display"], Json::parse(R"({"vsync": true, "zoom": 1.5})"));
    // A whole subtree can be set at once. A later set of a plain value at the same key replaces
    // the whole subtree.
    s.set("input", Json::parse(R"({"deadzone": 0.3})"));
    EXPECT_DOUBLE_EQ(s.get_double("input.deadzone", 0), 0.3);
    s.set("input", "flat");
    EXPECT_EQ(s.get_string("input", ""), "flat");

    // A default-built Settings has no user object yet, and set must still create one.
    vl::Settings fresh;  // nothing loaded yet
    fresh.set("ui.theme", "mono");
    EXPECT_EQ(fresh.get_string("ui.theme", ""), "mono");
}

// The profile and its overlays ----------------------------------------------------------

class ProfileOverlay : public ::testing::Test {
protected:
    // Each test gets its own directory. packager and users are overlay paths applied in that
    // order, and LogCapture collects what the loader logs.
    TempDir dir;
    std::string packager = dir / "packager.json";
    std::string users = dir / "profile.json";
    const char* embedded = R"({"game_id": "zanthera", "theme": "arcade_gold",
        "features": {"rewind": true, "gadgets": true}, "display": {"zoom": 1.0}})";
    vl::Settings s;
    LogCapture log;

    // Overlay paths are passed as a list; an overlay file that does not exist is skipped without a
    // log line, as the next test checks.
    void load() { s.load_profile_from(embedded, {packager, users}); }
};

TEST_F(ProfileOverlay, NoOverlayFilesKeepsTheEmbeddedProfile) {
    load();
    EXPECT_EQ(s.profile, Json::parse(embedded));
    EXPECT_TRUE(log.lines.empty());
}

// The overlays follow merge-patch rules: objects merge key by key, null removes a key, and a
// non-object value replaces the old value whole. display goes from {zoom: 1.0} to 3 in the
// packager file, then back to an object with zoom 2.0 in the user overlay.
TEST_F(ProfileOverlay, MergePatchRules) {
    write_text(packager, R"({"features": {"rewind": false}, "display": 3})");
    write_text(users, R"({"theme": null, "display": {"zoom": 2.0}, "content": ["/roms"]})");
    load();
    EXPECT_FALSE(s.feature("rewind", true));
    EXPECT_TRUE(s.feature("gadgets", false));         // only rewind changed
    EXPECT_EQ(s.get_string("ui.theme", "crimson"), "crimson");
    EXPECT_EQ(s.find(s.profile, "theme"), nullptr);   // null removed it
    EXPECT_DOUBLE_EQ(s.get_double("display.zoom", 0), 2.0);  // replaced by a number, then made an object
    EXPECT_EQ(s.profile["content"], Json::parse(R"(["/roms"])"));
    EXPECT_TRUE(log.lines.empty());
}

// Each listed overlay leaves the embedded profile unchanged and logs exactly one line naming the
// file. The list covers an array, a bare string or number, truncated text, a trailing comment,
// empty text and invalid bytes.
TEST_F(ProfileOverlay, BadOverlaysAreLoggedAndIgnored) {
    struct Case { const char* text; bool logged; };
    const Case cases[] = {
        {"[1, 2]", true}, {"\"text\"", true}, {"{\"a\": ", true}, {"{} // comment", true},
        {"42", true},     {"", true},         {"\xff\xfe", true},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        write_text(packager, c.text);
        // Removing the user overlay makes the single log line belong to the packager file.
        fs::remove(users);
        load();
        EXPECT_EQ(s.profile, Json::parse(embedded)) << c.text;
        ASSERT_EQ(log.lines.size(), 1u) << c.text;
        EXPECT_EQ(log.lines[0], "profile " + packager + " is not valid JSON - ignored");
    }
}

// Both overlays nest past the parser's depth limit, one as arrays and one as objects inside an
// object. Each is refused with its own log line, and the embedded profile survives.
TEST_F(ProfileOverlay, DeepNestingIsRefused) {
    write_text(packager, std::string(100000, '[') + std::string(100000, ']'));
    write_text(users, "{\"a\":" + std::string(5000, '{') + std::string(5000, '}') + "}");
    load();
    EXPECT_EQ(s.profile, Json::parse(embedded));
    EXPECT_EQ(log.lines.size(), 2u);
}

// Overlays apply in list order, so the users file overrides theme while title from the packager
// file stays.
TEST_F(ProfileOverlay, LaterOverlayWins) {
    write_text(packager, R"({"theme": "crimson", "title": "A"})");
    write_text(users, R"({"theme": "azure"})");
    load();
    EXPECT_EQ(s.get_string("theme", ""), "azure");
    EXPECT_EQ(s.get_string("title", ""), "A");
}

// Embedded text that fails to parse yields an empty object, and load_profile_from still returns
// true for these cases. Text that parses to a non-object such as [1] is kept as it is, and reads
// through it fall to the default.
TEST(SettingsProfile, EmbeddedTextThatDoesNotParse) {
    struct Case { const char* text; Json want; };
    const Case cases[] = {{"{", Json::object()}, {"", Json::object()}, {"not json", Json::object()},
                          {"[1]", Json::parse("[1]")}};
    for (const Case& c : cases) {
        vl::Settings s;
        EXPECT_TRUE(s.load_profile_from(c.text, {}));
        EXPECT_EQ(s.profile, c.want) << c.text;
        EXPECT_EQ(s.get_string("theme", "d"), "d");
    }
    vl::Settings s;
    // A default string_view ends up as an empty object, like the empty text in the cases above.
    s.load_profile_from(std::string_view(), {});
    EXPECT_EQ(s.profile, Json::object());
}

// The user's settings file --------------------------------------------------------------

TEST(SettingsFile, LoadKeepsOnlyObjects) {
    // load_user records the path in every case but keeps the parsed content only when it is an
    // object; anything else leaves an empty object. Loading alone never sets dirty, and a missing
    // file also gives an empty object.
    TempDir dir;
    struct Case { const char* text; bool kept; };
    const Case cases[] = {{R"({"ui": {"theme": "mono"}})", true}, {"[1, 2]", false}, {"{broken", false},
                          {"null", false}, {"", false}, {"\"x\"", false}};
    for (const Case& c : cases) {
        const std::string path = dir / "settings.json";
        write_text(path, c.text);
        vl::Settings s;
        s.load_user(path);
        EXPECT_EQ(s.user_path, path);
        EXPECT_TRUE(s.user.is_object()) << c.text;
        EXPECT_EQ(s.get_string("ui.theme", "d"), c.kept ? "mono" : "d") << c.text;
        EXPECT_FALSE(s.dirty);
    }
    vl::Settings s;
    s.load_user(dir / "missing.json");
    EXPECT_EQ(s.user, Json::object());
}

// The array file was replaced by an empty object on load, so the first save writes an object
// holding only the new setting.
TEST(SettingsFile, ArrayFileIsRewrittenAsAnObject) {
    TempDir dir;
    const std::string path = dir / "settings.json";
    write_text(path, "[1, 2]");
    vl::Settings s;
    s.load_user(path);
    s.set("ui.theme", "azure");
    s.save_user();
    EXPECT_FALSE(s.dirty);
    EXPECT_EQ(Json::parse(read_text(path)), Json::parse(R"({"ui": {"theme": "azure"}})"));
}

// The saved text is indented by two spaces, with keys in sorted order and no trailing newline.
// Non-ASCII text is written as it is, not escaped.
TEST(SettingsFile, WrittenIndentedAndSorted) {
    TempDir dir;
    vl::Settings s;
    s.load_user(dir / "settings.json");
    s.set("zeta", 1);
    s.set("alpha.b", true);
    s.set("name", "Zanthéra");
    s.save_user();
    EXPECT_EQ(read_text(dir / "settings.json"),
              "{\n  \"alpha\": {\n    \"b\": true\n  },\n  \"name\": \"Zanthéra\",\n  \"zeta\": 1\n}");
}

// save_user does nothing when there is no path, and writes nothing while the state is clean, not
// even the missing folder. A save into a folder that does not exist fails and leaves dirty set, so
// the same call succeeds once the folder is made.
TEST(SettingsFile, SavesOnlyWhenDirtyAndRetriesAfterAFailure) {
    TempDir dir;
    vl::Settings s;
    s.save_user();  // no path yet: nothing to do
    s.load_user(dir / "sub/settings.json");
    s.save_user();
    EXPECT_FALSE(fs::exists(dir / "sub"));  // nothing changed, nothing written

    s.set("audio.volume", 50);
    s.save_user();  // the folder is missing
    EXPECT_TRUE(s.dirty);
    fs::create_directory(dir / "sub");
    s.save_user();
    EXPECT_FALSE(s.dirty);
    EXPECT_EQ(Json::parse(read_text(dir / "sub/settings.json")), Json::parse(R"({"audio": {"volume": 50}})"));
}

// A failed write is logged with the path and the system's reason once per
// run of failures; the changes stay unsaved, so every save retries.
TEST(SettingsFile, FailedWritesAreLoggedOncePerRunOfFailures) {
    TempDir dir;
    vl::Settings s;
    const std::string path = dir / "settings.json";
    s.load_user(path);
    // A directory at the .tmp path blocks the temporary file the save needs, so the target file is
    // never created.
    fs::create_directory(path + ".tmp");  // the temporary file cannot be made
    LogCapture log;
    s.set("audio.volume", 85);
    EXPECT_FALSE(s.save_user());
    EXPECT_TRUE(s.save_failing);
    ASSERT_EQ(log.lines.size(), 1u);
    // The message carries the path and the system's error text.
    EXPECT_EQ(log.lines[0], "could not save settings to " + path + ": Is a directory");
    s.set("audio.volume", 70);
    EXPECT_FALSE(s.save_user());
    EXPECT_FALSE(s.save_user());
    // save_failing suppresses repeat messages while failures continue, so only the first of the
    // three failed saves logged a line.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(s.dirty);
    EXPECT_FALSE(fs::exists(path));

    fs::remove(path + ".tmp");
    EXPECT_TRUE(s.save_user());  // the retry writes the latest value
    EXPECT_FALSE(s.save_failing);
    EXPECT_EQ(Json::parse(read_text(path))["audio"]["volume"], 70);
    EXPECT_TRUE(s.save_user());  // nothing to write is no failure

    fs::create_directory(path + ".tmp");
    s.set("audio.volume", 60);
    EXPECT_FALSE(s.save_user());  // a new run of failures is told again
    EXPECT_EQ(log.lines.size(), 2u);
    // The failed save leaves the last good file in place, still holding 70.
    EXPECT_EQ(Json::parse(read_text(path))["audio"]["volume"], 70);
}

// A string with invalid bytes does not block the save. The file parses under vl::parse_json with
// each bad byte replaced, and the valid setting beside it is kept.
TEST(SettingsFile, InvalidUtf8NeverStopsTheSave) {
    TempDir dir;
    vl::Settings s;
    s.load_user(dir / "settings.json");
    s.set("content.path", std::string("/media/\xff\xfe-roms/zanthera.zip"));
    s.set("ui.theme", "mono");
    s.save_user();
    ASSERT_FALSE(s.dirty);
    const Json back = vl::parse_json(read_text(dir / "settings.json"));
    ASSERT_TRUE(back.is_object());
    EXPECT_EQ(back["ui"]["theme"], "mono");
    EXPECT_EQ(back["content"]["path"], "/media/\xEF\xBF\xBD\xEF\xBF\xBD-roms/zanthera.zip");
}

// A file that exists but cannot be used is moved aside whole, never lost to
// the next save; an empty file holds nothing to keep.
TEST(SettingsFile, UnusableFileIsKeptBesideAsBad) {
    // big exceeds kSettingsFileMax by its wrapper characters. deep has 70 levels and deep_object
    // 66, both past the 64 levels parse_json accepts in the last test.
    const std::string big = "{\"a\": \"" + std::string(vl::kSettingsFileMax, 'x') + "\"}";
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    const std::string deep_object = "{\"a\": " + std::string(65, '[') + std::string(65, ']') + "}";
    struct Case { const char* name; std::string text; bool kept_aside; };
    const Case cases[] = {
        {"larger than the cap", big, true},
        {"nested too deeply", deep, true},
        {"object nested too deeply", deep_object, true},
        {"broken", "{\"ui\": ", true},
        {"array", "[1, 2]", true},
        {"empty", "", false},
        {"good", R"({"ui": {"theme": "mono"}})", false},
    };
    // Each case starts with an older .bad file. Only an unusable file replaces it, and only then
    // is load_notice set, naming the kept file. Empty and good files leave the older .bad file
    // alone.
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "settings.json";
        write_text(dir / "settings.json.bad", "older");
        write_text(path, c.text);
        vl::Settings s;
        s.load_user(path);
        EXPECT_TRUE(s.user.is_object()) << c.name;
        s.set("audio.volume", 50);
        s.save_user();
        EXPECT_FALSE(s.dirty) << c.name;
        EXPECT_EQ(read_text(dir / "settings.json.bad"), c.kept_aside ? c.text : "older") << c.name;
        EXPECT_EQ(s.load_notice.empty(), !c.kept_aside) << c.name;
        if (c.kept_aside) {
            EXPECT_NE(s.load_notice.find("settings.json.bad"), std::string::npos) << c.name;
        }
        EXPECT_EQ(vl::parse_json(read_text(path))["audio"]["volume"], 50) << c.name;
    }
}

// The parser takes a NUL byte for the end of the text: a file holding one
// would load only what stands before it, and the next save would drop the
// rest. Such a file is kept beside whole, like any other unusable one.
TEST(SettingsFile, FileWithANulByteIsKeptBesideAsBad) {
    using namespace std::string_literals;
    // Each case hides content after a NUL byte, which the parser would otherwise silently cut off.
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"NUL between two objects", "{\"display\":{\"scale\":3}}\0{\"input\":{\"deadzone\":0.3}}"s},
        {"trailing NUL", "{\"display\":{\"scale\":3}}\0"s},
        {"NUL inside a string", "{\"ui\":{\"theme\":\"mo\0no\"}}"s},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "settings.json";
        const std::string bad = dir / "settings.json.bad";
        write_text(path, c.text);
        vl::Settings s;
        {
            LogCapture log;
            s.load_user(path);
            // The load logs one line naming the NUL byte and where the file was kept, and nothing
            // from the file is loaded.
            ASSERT_EQ(log.lines.size(), 1u) << c.name;
            EXPECT_NE(log.lines[0].find("NUL byte"), std::string::npos) << log.lines[0];
            EXPECT_NE(log.lines[0].find("kept as " + bad), std::string::npos) << log.lines[0];
        }
        EXPECT_EQ(s.user, Json::object()) << c.name;
        EXPECT_EQ(s.load_notice, "Settings file unusable - kept as settings.json.bad, using defaults") << c.name;
        s.set("audio.volume", 50);
        s.save_user();
        EXPECT_EQ(read_text(bad), c.text) << c.name;
        EXPECT_EQ(vl::parse_json(read_text(path)), Json::parse(R"({"audio": {"volume": 50}})")) << c.name;

        // The next run reads the new file and leaves the kept one alone.
        vl::Settings next;
        next.load_user(path);
        EXPECT_TRUE(next.load_notice.empty()) << c.name;
        next.set("audio.volume", 60);
        next.save_user();
        // The second run finds a usable file, so the copy kept by the first run stays as it was.
        EXPECT_EQ(read_text(bad), c.text) << c.name;
    }
}

// is_json_text accepts empty text and well-formed multibyte sequences. It refuses stray bytes and
// a sequence cut off at the end.
TEST(SettingsFile, JsonTextIsValidUtf8Only) {
    EXPECT_TRUE(vl::is_json_text("/home/p/Zanth\xc3\xa9ra/zanthera.zip"));
    EXPECT_TRUE(vl::is_json_text(""));
    EXPECT_FALSE(vl::is_json_text("/media/\xff\xfe-roms/zanthera.zip"));
    EXPECT_FALSE(vl::is_json_text("/truncated/\xc3"));
}

// parse_json accepts nesting up to 64 levels and refuses 65. It also refuses trailing text,
// comments, invalid bytes inside strings, empty text and a null pointer. Each refusal shows as a
// discarded value rather than an exception.
TEST(ParseJson, RefusesWhatCannotBeTrusted) {
    struct Case { std::string text; bool ok; };
    const Case cases[] = {
        {R"({"a": [1, {"b": null}]})", true},
        {std::string(63, '[') + std::string(63, ']'), true},
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        {"{\"a\": 1} trailing", false},
        {"/* c */ {}", false},
        {std::string("{\"a\": \"\xc3\"}"), false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Printing at most 40 characters keeps failure output short for the long nesting cases.
        EXPECT_EQ(!vl::parse_json(c.text).is_discarded(), c.ok) << c.text.substr(0, 40);
    }
    EXPECT_TRUE(vl::parse_json(nullptr, 0).is_discarded());
}
