// The JSON re-indenter and the information lines, as plain functions over text.
#include <gtest/gtest.h>

#include <string>

#include "main-program/special-viewers/json/json_format.h"

using namespace JsonView;

TEST(JsonFormat, ReindentsTokensAndKeepsEmptyContainersOnTheirKeyLine) {
    struct Case {
        const wchar_t* input;
        const wchar_t* formatted;
        size_t lines;
    } cases[] = {
        {L"{\"a\":[1,2],\"b\":{}}", L"{\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ],\r\n  \"b\": {}\r\n}", 7},
        {L"[]", L"[]", 1},
        {L"{ }", L"{}", 1},
        {L"[[],{},[ \r\n\t]]", L"[\r\n  [],\r\n  {},\r\n  []\r\n]", 5},
        {L"  {\n\"k\" :\ttrue ,\"n\":null}\n", L"{\r\n  \"k\": true,\r\n  \"n\": null\r\n}", 4},
        {L"42", L"42", 1},
        {L"\"just a string\"", L"\"just a string\"", 1},
        {L"[-1.5e3,\"x\"]", L"[\r\n  -1.5e3,\r\n  \"x\"\r\n]", 4},
    };
    for (const Case& c : cases) {
        const FormatResult r = FormatJson(c.input);
        EXPECT_TRUE(r.looksLikeJson) << c.input;
        EXPECT_FALSE(r.tooLarge) << c.input;
        EXPECT_EQ(r.text, c.formatted) << c.input;
        EXPECT_EQ(r.lines, c.lines) << c.input;
    }
}

TEST(JsonFormat, StringsAreCopiedWithTheirEscapesAndBrackets) {
    struct Case {
        const wchar_t* input;
        const wchar_t* formatted;
    } cases[] = {
        {L"{\"a{[\":\"b]}, :\"}", L"{\r\n  \"a{[\": \"b]}, :\"\r\n}"},
        {L"[\"say \\\"hi\\\", {x}\"]", L"[\r\n  \"say \\\"hi\\\", {x}\"\r\n]"},
        {L"[\"back\\\\\",\"slash\"]", L"[\r\n  \"back\\\\\",\r\n  \"slash\"\r\n]"},
        {L"[\"  spaced\t\\n  \"]", L"[\r\n  \"  spaced\t\\n  \"\r\n]"},
        {L"[\"\\u0041\\ud83d\\ude00\"]", L"[\r\n  \"\\u0041\\ud83d\\ude00\"\r\n]"},
        {L"{\"\U0001F600\":\"Привет\"}", L"{\r\n  \"\U0001F600\": \"Привет\"\r\n}"},
    };
    for (const Case& c : cases) {
        const FormatResult r = FormatJson(c.input);
        EXPECT_TRUE(r.looksLikeJson) << c.input;
        EXPECT_EQ(r.text, c.formatted) << c.input;
    }
}

// Broken texts are not JSON: nothing formatted, and the line count is that of the text as it is.
TEST(JsonFormat, BrokenTextsDoNotLookLikeJson) {
    struct Case {
        const wchar_t* input;
        size_t lines;
    } cases[] = {
        {L"", 1},
        {L"  \r\n ", 2},
        {L"{\"a\":1", 1},                // a bracket left open
        {L"{\"a\":1}}", 1},              // one closed too many
        {L"1]\n[2", 2},                  // below zero, then back to zero
        {L"{\"a\":\"open", 1},           // ends inside a string
        {L"[\"a\\", 1},                  // a backslash at the very end
        {L"[1,2,", 1},                   // ends with a comma
        {L"[1,2],", 1},
        {L"[1,2]\n[", 2},                // ends with an opening bracket
        {L"\"a\":", 1},                  // ends with a colon
        {L"[1]\n\n]", 3},               // below zero at the end
    };
    for (const Case& c : cases) {
        const FormatResult r = FormatJson(c.input);
        EXPECT_FALSE(r.looksLikeJson) << c.input;
        EXPECT_TRUE(r.text.empty()) << c.input;
        EXPECT_EQ(r.lines, c.lines) << c.input;
    }
    // The re-indenter does not validate: stray words are values like any other, spaces between
    // them dropped.
    const FormatResult words = FormatJson(L"one two\n\\three");
    EXPECT_TRUE(words.looksLikeJson);
    EXPECT_EQ(words.text, L"onetwo\\three");
    EXPECT_EQ(FormatJson(L"{\"a\":\"open\\").lines, 1u);
}

// 100,000 levels indent by up to 200,000 spaces a line: the output stops at the limit, the scan
// still finds the brackets balanced, and the work stays linear.
TEST(JsonFormat, DeepNestingIsCappedAtTheLimit) {
    std::wstring deep(100000, L'[');
    deep += L"1";
    deep.append(100000, L']');
    const FormatResult r = FormatJson(deep);
    EXPECT_TRUE(r.looksLikeJson);
    EXPECT_TRUE(r.tooLarge);
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(r.lines, 1u);  // the raw text's count, as it will be shown raw

    // Within a small limit the same holds for a modest depth; just under it the text is whole.
    const std::wstring nested = L"[[[[1]]]]";
    const FormatResult whole = FormatJson(nested);
    ASSERT_TRUE(whole.looksLikeJson);
    EXPECT_EQ(FormatJson(nested, whole.text.size()).text, whole.text);
    EXPECT_TRUE(FormatJson(nested, whole.text.size() - 1).tooLarge);
    EXPECT_TRUE(FormatJson(nested, whole.text.size() - 1).text.empty());

    // Unbalanced deep openings: bounded too, and not JSON.
    const FormatResult open = FormatJson(std::wstring(100000, L'{'));
    EXPECT_FALSE(open.looksLikeJson);
    EXPECT_TRUE(open.text.empty());
}

TEST(JsonFormat, LinesWordAndDigitGroups) {
    struct Case {
        uint64_t n;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 строк"},          {1, L"1 строка"},         {2, L"2 строк"},
        {11, L"11 строк"},        {21, L"21 строка"},       {111, L"111 строк"},
        {101, L"101 строка"},     {1000, L"1 000 строк"},   {1234567, L"1 234 567 строк"},
        {100001, L"100 001 строка"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupDigits(c.n) + LinesWord(c.n), c.text) << c.n;
    }
}

TEST(JsonFormat, ByteSizesInBinaryUnits) {
    struct Case {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 Б"},
        {1023, L"1023 Б"},
        {1024, L"1.0 КБ"},
        {1536, L"1.5 КБ"},
        {25165824, L"24.0 МБ"},
        {3ull << 30, L"3.0 ГБ"},
        {5ull << 40, L"5120.0 ГБ"},  // three divisions at most
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(JsonFormat, StatusLineJoinsCountSizeAndNotes) {
    struct Case {
        StatusFacts facts;
        const wchar_t* text;
    } cases[] = {
        {{7, 18, true, false, false}, L"7 строк · 18 Б"},
        {{21, 2048, false, false, false}, L"21 строка · 2.0 КБ · не похоже на JSON, показан как есть"},
        {{1, 25165824, true, false, true}, L"1 строка · 24.0 МБ · показано начало файла"},
        {{3, 100, true, true, true},
         L"3 строк · 100 Б · слишком глубокая вложенность, показан как есть · показано начало файла"},
        {{1, 5, false, false, true}, L"1 строка · 5 Б · не похоже на JSON, показан как есть · показано начало файла"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStatusLine(c.facts), c.text);
    }
}
