// The bencode reader over tokens and hostile inputs built here: what each token gives, what is
// refused, and that nothing the bytes claim can take unbounded memory.
#include <windows.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "main-program/special-viewers/torrent/bencode_parser.h"

namespace {

// The largest working set of this process so far, in MiB; 0 when the system does not say.
size_t PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    // The call fails on a zero return, and 0 then means no figure; otherwise the peak in bytes is
    // shifted right by 20 to give whole MiB, rounded down, so 300 MiB plus 5 bytes reads as 300.
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return counters.PeakWorkingSetSize >> 20;
}

// One record per parse, holding the result with the parser's counters so each case can be checked
// against it; infoBegin and infoEnd are byte offsets into the parsed text, and equal offsets give
// an empty span.
struct Parsed {
    bool ok = false;
    BencodeValue value;
    size_t position = 0;
    size_t values = 0;
    size_t infoBegin = 0;
    size_t infoEnd = 0;
};

// The counters are read after Parse whether it succeeded or not, because the hostile tests inspect
// values and position after a refusal; the parser reads text through its data pointer, so text
// must outlive it, which holds since the parser is local.
Parsed ParseText(const std::string& text) {
    Parsed p;
    BencodeParser parser(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    p.ok = parser.Parse(p.value);
    p.position = parser.position();
    p.values = parser.values();
    p.infoBegin = parser.infoBegin();
    p.infoEnd = parser.infoEnd();
    return p;
}

// Each 'l' opens a list inside the previous one and each 'e' closes one, so Nested(2) is "llee",
// two levels deep.
std::string Nested(int levels) { return std::string(levels, 'l') + std::string(levels, 'e'); }

TEST(BencodeTokens, EachTokenGivesItsValueOrFails) {
    using K = BencodeValue::Kind;
    struct Case {
        std::string text;
        bool ok;
        K kind;
        int64_t integer;
        std::string bytes;
        size_t position;  // where the parse stops when it succeeds
    };
    // Integers are read leniently: reading stops at the first non-digit and skips on to the 'e',
    // spaces and '+' are accepted, and overflow clamps, so twenty nines give INT64_MAX. Lengths
    // are strict: a sign, a space or an overflowing length fails. Bytes after a complete value are
    // left unread, so "4:spamtrailing" stops at 6.
    const Case cases[] = {
        {"i42e", true, K::Integer, 42, "", 4},
        {"i-3e", true, K::Integer, -3, "", 4},
        {"i12xe", true, K::Integer, 12, "", 5},
        {"i e", true, K::Integer, 0, "", 3},
        {"i  +7e", true, K::Integer, 7, "", 6},
        {"ie", true, K::Integer, 0, "", 2},
        {"i9223372036854775807e", true, K::Integer, INT64_MAX, "", 21},
        {"i99999999999999999999e", true, K::Integer, INT64_MAX, "", 22},
        {"i-99999999999999999999e", true, K::Integer, INT64_MIN, "", 23},
        {"i42", false, K::None, 0, "", 0},
        {"4:spam", true, K::Bytes, 0, "spam", 6},
        {"0:", true, K::Bytes, 0, "", 2},
        {"4:spamtrailing", true, K::Bytes, 0, "spam", 6},
        {"5:spam", false, K::None, 0, "", 0},
        {"4spam", false, K::None, 0, "", 0},
        {"4", false, K::None, 0, "", 0},
        {"-1:x", false, K::None, 0, "", 0},
        {"+1:x", false, K::None, 0, "", 0},
        {"1 :x", false, K::None, 0, "", 0},
        {"18446744073709551617:x", false, K::None, 0, "", 0},
        {"99999999999999999999999999:x", false, K::None, 0, "", 0},
        {"le", true, K::List, 0, "", 2},
        {"l", false, K::None, 0, "", 0},
        {"li1e", false, K::None, 0, "", 0},
        {"de", true, K::Dictionary, 0, "", 2},
        {"d3:keyi1e", false, K::None, 0, "", 0},
        {"d3:keye", false, K::None, 0, "", 0},
        {"di1ei2ee", false, K::None, 0, "", 0},
        {"d-1:xi1ee", false, K::None, 0, "", 0},
        {"x", false, K::None, 0, "", 0},
        {"", false, K::None, 0, "", 0},
    };
    for (const Case& c : cases) {
        Parsed p = ParseText(c.text);
        EXPECT_EQ(p.ok, c.ok) << c.text;
        // A mismatch in ok was already reported above, and a failed parse has no value to compare,
        // so the field checks run only when both sides succeed.
        if (!p.ok || !c.ok) continue;
        EXPECT_EQ(p.value.kind, c.kind) << c.text;
        EXPECT_EQ(p.value.integer, c.integer) << c.text;
        EXPECT_EQ(p.value.bytes, c.bytes) << c.text;
        EXPECT_EQ(p.position, c.position) << c.text;
    }
}

TEST(BencodeTokens, DictionariesKeepOrderAndDuplicatesAndFindTheFirst) {
    // The two literals join into one text; the last key "l" maps to the list holding "spam" and 5,
    // giving four entries in text order with "b" twice.
    Parsed p = ParseText("d1:bi1e1:ai2e1:bi3e1:l" "l4:spami5eee");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.value.entries.size(), 4u);
    EXPECT_EQ(p.value.entries[0].key, "b");
    EXPECT_EQ(p.value.entries[1].key, "a");
    EXPECT_EQ(p.value.entries[2].key, "b");
    EXPECT_EQ(p.value.Find("b")->integer, 1);
    EXPECT_EQ(p.value.Find("a", BencodeValue::Kind::Integer)->integer, 2);
    EXPECT_EQ(p.value.Find("a", BencodeValue::Kind::Bytes), nullptr) << "a wrong kind counts as absent";
    EXPECT_EQ(p.value.Find("c"), nullptr);
    const BencodeValue* list = p.value.Find("l", BencodeValue::Kind::List);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->list.size(), 2u);
    EXPECT_EQ(list->list[0].bytes, "spam");
    EXPECT_EQ(list->list[1].integer, 5);
}

TEST(BencodeHostile, ThirtyTwoLevelsParseAndThirtyThreeFail) {
    EXPECT_TRUE(ParseText(Nested(32)).ok);
    EXPECT_FALSE(ParseText(Nested(33)).ok);
    // The same limit for dictionaries inside lists.
    std::string mixed;
    // Each "d1:kl" adds a dictionary and the list under its key, two levels, so fifteen of them
    // make thirty levels before the last dictionary.
    for (int i = 0; i < 15; ++i) mixed += "d1:kl";
    mixed += "d1:ki1ee";  // levels 31 and 32
    for (int i = 0; i < 15; ++i) mixed += "ee";
    EXPECT_TRUE(ParseText(mixed).ok);
    // One more enclosing list pushes the deepest value to level 33, past the limit.
    EXPECT_FALSE(ParseText("l" + mixed + "e").ok);
    // A million levels fail at level 33 without going deeper.
    EXPECT_FALSE(ParseText(std::string(1'000'000, 'l')).ok);
}

TEST(BencodeHostile, SixtyFourMiBOfEmptyListsStopAtTheValueCap) {
    // One list holding 33 million empty lists: without a cap, gigabytes of values.
    std::string text = "l";
    text.reserve(64u << 20);
    while (text.size() + 3 < (64u << 20)) text += "le";
    text += "e";
    Parsed p = ParseText(text);
    EXPECT_FALSE(p.ok);
    EXPECT_LE(p.values, kMaxBencodeValues + 1);
    // The opening 'l' plus two bytes per counted list bounds how far a parse stopped at the cap
    // can have read.
    EXPECT_LT(p.position, 2 * kMaxBencodeValues + 2) << "the parse stopped at the cap";
    const size_t peak = PeakWorkingSetMiB();
    // With no figure from the system, the bound is skipped rather than compared against 0.
    if (peak == 0) {
        std::printf("the system reports no working set: the memory bound is not checked here\n");
    } else {
        std::printf("peak working set after 64 MiB of empty lists: %zu MiB\n", peak);
        EXPECT_LT(peak, 512u) << "MiB at most: the 64 MiB text, and a capped tree";
    }

    // Just under the cap parses.
    std::string fits = "l";
    // The loop runs cap minus one times; with the outer list that is exactly kMaxBencodeValues
    // values, the count checked below.
    for (size_t i = 0; i + 1 < kMaxBencodeValues; ++i) fits += "le";
    fits += "e";
    Parsed q = ParseText(fits);
    EXPECT_TRUE(q.ok);
    EXPECT_EQ(q.values, kMaxBencodeValues);
}

TEST(BencodeHostile, HugeLengthsFailWithoutAllocating) {
    // Each length claims far more bytes than the text holds, from 4 GiB down to 64 MiB, and each
    // must be refused.
    for (const std::string& text : {std::string("4294967296:abc"), std::string("9223372036854775807:x"),
                                    std::string("d67108864:abce"), std::string("l2000000000:ae")}) {
        EXPECT_FALSE(ParseText(text).ok) << text;
    }
}

TEST(BencodeInfo, OnlyTheRootsFirstInfoKeyIsRecorded) {
    struct Case {
        const char* name;
        std::string text;
        std::string info;  // the recorded bytes; empty: none recorded
    };
    // Only the root dictionary's first "info" key counts: a nested one or one inside a list is
    // ignored, a duplicate keeps the first, and the value need not be a dictionary.
    const Case cases[] = {
        {"plain", "d4:infod1:ai1eee", "d1:ai1ee"},
        {"nested first", "d1:ad4:infoi7ee4:infod1:bi2eee", "d1:bi2ee"},
        {"nested only", "d1:ad4:infod1:xi1eeee", ""},
        {"inside info", "d4:infod4:infoi9eee", "d4:infoi9ee"},
        {"duplicate", "d4:infod1:ai1ee4:infod1:ai2eee", "d1:ai1ee"},
        {"in a list", "ld4:infoi1eee", ""},
        {"not a dictionary", "d4:info3:abce", "3:abc"},
    };
    for (const Case& c : cases) {
        Parsed p = ParseText(c.text);
        ASSERT_TRUE(p.ok) << c.name;
        // For "plain", the value "d1:ai1ee" starts at offset 7 and infoEnd is 15, one past its
        // last 'e'.
        EXPECT_EQ(c.text.substr(p.infoBegin, p.infoEnd - p.infoBegin), c.info) << c.name;
    }
}

}  // namespace
