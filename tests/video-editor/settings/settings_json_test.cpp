// The flat JSON object of settings.json: what the reader accepts and refuses, how values and
// strings are written, and the typed readers.
#include "video-editor/settings/settings_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Gives the text every successful parse is compared against: the serialised form, which puts each
// member on its own line indented by two spaces, and writes an empty object as an opening brace, a
// newline and a closing brace.
std::string Describe(const SettingsJson& json) { return json.serialise(); }

}  // namespace

// Each row feeds one text to a fresh object, and the serialised form of each accepted row fixes
// how values come out. The plus sign is dropped, hexadecimal is read, 1e15 and above is written in
// exponent form, and other values keep six significant digits (0.1234567 gives 0.123457). The rows
// also show that the reader stops at the closing brace and ignores what follows, and that a
// repeated key keeps its first position but takes the last value.
TEST(SettingsJson, ParseAcceptsAndRefuses) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string serialised;  // of the object after a successful parse
    };
    const Case cases[] = {
        {"empty object", "{}", true, "{\n}"},
        {"blank around", " \t\r\n{ \n } ", true, "{\n}"},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}", true, "{\n  \"a\": 1\n}"},
        {"mark alone", "\xEF\xBB\xBF", false, ""},
        {"empty text", "", false, ""},
        {"top-level array", "[{\"a\":1}]", false, ""},
        {"nested object", "{\"a\":1,\"b\":{\"c\":2}}", false, ""},
        {"array value", "{\"a\":[1]}", false, ""},
        {"brace after comma", "{\"a\":1,}", false, ""},
        {"missing colon", "{\"a\" 1}", false, ""},
        {"unquoted key", "{a:1}", false, ""},
        {"unterminated string", "{\"a\":\"abc}", false, ""},
        {"unterminated object", "{\"a\":1", false, ""},
        {"bad escape", "{\"a\":\"\\x\"}", false, ""},
        {"short \\u", "{\"a\":\"\\u12\"}", false, ""},
        {"bare word", "{\"a\":yes}", false, ""},
        {"text after the brace", "{\"a\":true} garbage [", true, "{\n  \"a\": true\n}"},
        {"duplicate key keeps first place", "{\"a\":1,\"b\":2,\"a\":3}", true, "{\n  \"a\": 3,\n  \"b\": 2\n}"},
        {"literals", "{\"t\":true,\"f\":false,\"n\":null}", true,
         "{\n  \"t\": true,\n  \"f\": false,\n  \"n\": null\n}"},
        {"literal runs into next byte", "{\"t\":truex}", false, ""},
        {"plus sign", "{\"a\":+5}", true, "{\n  \"a\": 5\n}"},
        {"leading point", "{\"a\":.5}", true, "{\n  \"a\": 0.5\n}"},
        {"hexadecimal", "{\"a\":0x1F}", true, "{\n  \"a\": 31\n}"},
        {"hexadecimal with exponent", "{\"a\":0x1.8p1}", true, "{\n  \"a\": 3\n}"},
        {"zero before x", "{\"a\":0x}", false, ""},
        {"infinity", "{\"a\":-Infinity}", true, "{\n  \"a\": -inf\n}"},
        {"nan", "{\"a\":nan}", true, "{\n  \"a\": nan\n}"},
        {"exponent", "{\"a\":12.5e2}", true, "{\n  \"a\": 1250\n}"},
        {"exponent without digits", "{\"a\":1e}", false, ""},
        {"trailing point", "{\"a\":5.}", true, "{\n  \"a\": 5\n}"},
        {"huge", "{\"a\":1e999}", true, "{\n  \"a\": inf\n}"},
        {"tiny", "{\"a\":1e-999}", true, "{\n  \"a\": 0\n}"},
        {"not whole", "{\"a\":0.1234567}", true, "{\n  \"a\": 0.123457\n}"},
        {"large whole", "{\"a\":1e15}", true, "{\n  \"a\": 1e+15\n}"},
        {"below 1e15", "{\"a\":999999999999999}", true, "{\n  \"a\": 999999999999999\n}"},
        {"negative whole", "{\"a\":-42}", true, "{\n  \"a\": -42\n}"},
        {"escapes", "{\"a\":\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"}", true, "{\n  \"a\": \"\\\"/\\\\\\u0008\\u000c\\n\\r\\t\"\n}"},
        {"\\u to UTF-8", "{\"a\":\"\\u0041\\u00e9\\u20AC\"}", true, "{\n  \"a\": \"A\xC3\xA9\xE2\x82\xAC\"\n}"},
        {"surrogate pair", "{\"a\":\"\\ud83d\\ude00\"}", true, "{\n  \"a\": \"\xF0\x9F\x98\x80\"\n}"},
        {"lone high", "{\"a\":\"\\ud83dx\"}", true, "{\n  \"a\": \"\xEF\xBF\xBDx\"\n}"},
        {"high then not low", "{\"a\":\"\\ud83d\\u0041\"}", true, "{\n  \"a\": \"\xEF\xBF\xBD" "A\"\n}"},
        {"high then high", "{\"a\":\"\\ud83d\\ud83d\\ude00\"}", true,
         "{\n  \"a\": \"\xEF\xBF\xBD\xF0\x9F\x98\x80\"\n}"},
        {"lone low", "{\"a\":\"\\ude00\"}", true, "{\n  \"a\": \"\xEF\xBF\xBD\"\n}"},
        {"raw bytes pass", "{\"a\":\"\x01\xFF\xC3\"}", true, "{\n  \"a\": \"\\u0001\xFF\xC3\"\n}"},
        {"escaped key", "{\"k\\ny\":1}", true, "{\n  \"k\\ny\": 1\n}"},
    };
    for (const Case& c : cases) {
        SettingsJson json;
        // A refused row checks only the return value; its serialised field is empty and is never
        // compared.
        EXPECT_EQ(json.parse(c.text), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(Describe(json), c.serialised) << c.name;
        }
    }
}

// ScanNumber returns how many bytes form the number, or 0 when none do. Leading blanks count ("
// \v\f7}" takes 4). A dangling exponent or x is left out: "1e+" takes 1, and "0xg" takes only the
// 0. "infinity" is taken whole, and "inf" alone is accepted too.
TEST(SettingsJson, NumberScanStopsWhereTheNumberEnds) {
    struct Case {
        const char* text;
        std::size_t consumed;
        double value;
    };
    const Case cases[] = {
        {"12,", 2, 12},      {" \v\f7}", 4, 7},   {"-0.5e1x", 6, -5},  {"0x10p", 4, 16},
        {"0xg", 1, 0},       {"1e+", 1, 1},       {"inf,", 3, INFINITY}, {"infinityx", 8, INFINITY},
        {"+.", 0, 0},        {"-", 0, 0},         {"x", 0, 0},         {"00012", 5, 12},
    };
    for (const Case& c : cases) {
        // The value is compared only when bytes were consumed, so rows with a count of 0 say
        // nothing about what ScanNumber leaves in it.
        double value = -1;
        EXPECT_EQ(ScanNumber(c.text, value), c.consumed) << c.text;
        if (c.consumed) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Setting b a second time, to false, changes its value and type but leaves it first. set_number
// writes -3.0 as a whole number, and the 64-bit set keeps all twelve digits. The tab and control
// bytes are escaped on output, the slash is not, and a parse of the output must give back the same
// text and the same string.
TEST(SettingsJson, SetKeepsFirstPositionAndWritesFormats) {
    SettingsJson json;
    json.set("b", 1);
    json.set("a", "x\ty\x01\x1f\"\\/");
    json.set_null("n");
    json.set("b", false);
    json.set_number("d", 2.5);
    json.set_number("w", -3.0);
    json.set("big", 123456789012LL);
    EXPECT_EQ(json.serialise(),
              "{\n  \"b\": false,\n  \"a\": \"x\\ty\\u0001\\u001f\\\"\\\\/\",\n  \"n\": null,\n  \"d\": 2.5,\n"
              "  \"w\": -3,\n  \"big\": 123456789012\n}");
    // Whatever is written reads back the same.
    SettingsJson again;
    ASSERT_TRUE(again.parse(json.serialise()));
    EXPECT_EQ(again.serialise(), json.serialise());
    EXPECT_EQ(again.get_string("a", ""), "x\ty\x01\x1f\"\\/");
    // A default object serialises exactly as a parsed "{}" does.
    EXPECT_EQ(SettingsJson().serialise(), "{\n}");
}

TEST(SettingsJson, TypedReaders) {
    SettingsJson json;
    ASSERT_TRUE(json.parse("{\"t\":true,\"f\":false,\"two\":2,\"zero\":0,\"s\":\"yes\",\"n\":null,"
                           "\"half\":12.5,\"minushalf\":-12.5,\"big\":3e9,\"inf\":inf,\"nan\":nan,"
                           "\"max\":2147483647,\"min\":-2147483648,\"over\":2147483647.6,\"small\":0.4}"));
    struct BoolCase {
        const char* key;
        bool fallback;
        bool expected;
    };
    const BoolCase bools[] = {
        {"t", false, true},  {"f", true, false},    {"two", false, true}, {"zero", true, false},
        {"s", false, false}, {"s", true, true},     {"n", true, true},    {"missing", true, true},
        {"nan", false, true}, {"small", false, true},
    };
    for (const BoolCase& c : bools) EXPECT_EQ(json.get_bool(c.key, c.fallback), c.expected) << c.key;

    struct IntCase {
        const char* key;
        int expected;
    };
    const IntCase ints[] = {
        {"t", 1},        {"f", 0},     {"two", 2},   {"s", 77},   {"n", 77},           {"missing", 77},
        {"half", 13},    {"minushalf", -13},         {"big", 0},  {"inf", 0},          {"nan", 0},
        {"max", 2147483647}, {"min", -2147483647 - 1}, {"over", 0}, {"small", 0},
    };
    for (const IntCase& c : ints) EXPECT_EQ(json.get_int(c.key, 77), c.expected) << c.key;

    EXPECT_EQ(json.get_string("s", "d"), "yes");
    // get_string gives the fallback for anything that is not a string, numbers included.
    EXPECT_EQ(json.get_string("two", "d"), "d");
    EXPECT_EQ(json.get_string("n", "d"), "d");
    EXPECT_EQ(json.get_string("missing", "d"), "d");
}

TEST(SettingsJson, HostileInputIsBounded) {
    // Deep brackets fail at once; a long run of members parses in linear time.
    SettingsJson json;
    // Arrays and nested objects are refused, so a run of a hundred thousand open brackets must
    // fail just as the single-bracket cases do.
    EXPECT_FALSE(json.parse("{\"a\":" + std::string(100000, '[')));
    EXPECT_FALSE(json.parse(std::string(100000, '{')));
    std::string many = "{";
    // Twenty thousand members cycle over five thousand keys, k0 to k4999. With "end" added that
    // leaves 5001 members, and k0 was last written at i = 15000, the last multiple of 5000 below
    // 20000.
    for (int i = 0; i < 20000; ++i) many += "\"k" + std::to_string(i % 5000) + "\":" + std::to_string(i) + ",";
    many += "\"end\":1}";
    ASSERT_TRUE(json.parse(many));
    EXPECT_EQ(json.size(), 5001u);
    EXPECT_EQ(json.get_int("k0", -1), 15000);
    // A long number is read from its first 64 bytes only.
    ASSERT_TRUE(json.parse("{\"a\":" + std::string(63, '1') + "}"));
    // Sixty-three digits fit inside the 64-byte window and parse; seventy do not, and the whole
    // parse is refused rather than cut short.
    EXPECT_FALSE(json.parse("{\"a\":" + std::string(70, '1') + "}"));
}
