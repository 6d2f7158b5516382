// The JSON document as the preview worker builds it from real files: formatting compared with an
// independent pretty-printer, the encodings, the size limits and the cut at them, failures.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "main-program/special-viewers/json/json_document.h"
#include "tests/support/test_paths.h"

using namespace JsonView;

namespace {

std::string Bytes(const std::wstring& text, UINT codePage) {
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& bytes) {
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string Utf16Le(const std::wstring& text, bool bom = true) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (wchar_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::wstring WithoutCr(std::wstring text) {
    std::erase(text, L'\r');
    return text;
}

Document FromText(const std::string& bytes, bool truncated = false) {
    return BuildDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), truncated);
}

}  // namespace

// Compact canonical documents format exactly as `jq --indent 2 .` prints them, apart from the
// line ends (the fixture script wrote jq's output beside each document).
TEST(JsonDocument, CanonicalDocumentsFormatAsTheReferencePrettyPrinter) {
    const wchar_t* names[] = {L"example", L"empty", L"escapes", L"unicode", L"numbers",
                              L"nested", L"scalar", L"top-array", L"large"};
    for (const wchar_t* name : names) {
        const std::wstring base = FixturePath(std::wstring(L"json-") + name);
        const std::string reference = ReadFileBytes(base + L".jq.txt");
        ASSERT_FALSE(reference.empty()) << "missing fixture " << name << " (tests/fixtures/make-json.sh)";
        std::wstring expected = FromUtf8(reference);
        ASSERT_EQ(expected.back(), L'\n');
        expected.pop_back();

        Document doc;
        ASSERT_TRUE(ReadDocument(base + L".json", doc)) << name;
        EXPECT_TRUE(doc.looks_like_json) << name;
        EXPECT_FALSE(doc.truncated) << name;
        EXPECT_EQ(WithoutCr(doc.formatted), expected) << name;
        EXPECT_EQ(doc.raw, FromUtf8(ReadFileBytes(base + L".json"))) << name;
        // Every line break of the formatted text is CR LF, and the status counts them.
        size_t lines = 1;
        for (size_t i = 0; i < doc.formatted.size(); ++i) {
            if (doc.formatted[i] == L'\n') {
                ++lines;
                EXPECT_TRUE(i > 0 && doc.formatted[i - 1] == L'\r') << name;
            }
        }
        EXPECT_EQ(lines, static_cast<size_t>(std::count(expected.begin(), expected.end(), L'\n') + 1)) << name;
    }
}

TEST(JsonDocument, StatusLinesOfBothViews) {
    Document doc = FromText("{\"a\":[1,2],\"b\":{}}");
    EXPECT_EQ(doc.status_formatted, L"7 строк · 18 Б");
    EXPECT_EQ(doc.status_raw, L"1 строка · 18 Б");
    EXPECT_EQ(doc.bytes, 18u);

    Document broken = FromText("{\"a\":\n[1,2\n");
    EXPECT_FALSE(broken.looks_like_json);
    EXPECT_EQ(broken.formatted, broken.raw);
    EXPECT_EQ(broken.status_formatted, L"3 строк · 11 Б · не похоже на JSON, показан как есть");
    EXPECT_EQ(broken.status_raw, broken.status_formatted);

    // 100,000 levels: the formatted text would not fit the text box; the raw text is shown with a note.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    Document nested = FromText(deep);
    EXPECT_TRUE(nested.looks_like_json);
    EXPECT_TRUE(nested.too_large);
    EXPECT_EQ(nested.formatted, nested.raw);
    EXPECT_EQ(nested.status_formatted, L"1 строка · 195.3 КБ · слишком глубокая вложенность, показан как есть");
    EXPECT_EQ(nested.status_raw, L"1 строка · 195.3 КБ");
}

// Each encoding read from a real file. The test program runs with the UTF-8 active code page, so
// the fallback must be the system locale's code page, not CP_ACP.
TEST(JsonDocument, DecodesByteOrderMarksUtf8AndTheSystemCodePage) {
    const std::wstring text = L"{\"имя\":\"Фото №5 \U0001F600\"}";
    const std::wstring cyrillic = L"{\"имя\":\"Фото\"}";
    const UINT systemCodePage = SystemAnsiCodePage();
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"UTF-8", Bytes(text, CP_UTF8), text},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + Bytes(text, CP_UTF8), text},
        {"UTF-16 LE with BOM", Utf16Le(text), text},
        {"UTF-16 LE, odd last byte", Utf16Le(text) + "\x41", text},
        {"BOM only", "\xEF\xBB\xBF", L""},
        {"UTF-16 BOM only", "\xFF\xFE", L""},
        {"empty", "", L""},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const std::wstring path = dir / L"doc.json";
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        Document doc;
        ASSERT_TRUE(ReadDocument(path, doc)) << c.what;
        EXPECT_EQ(doc.raw, c.expected) << c.what;
        EXPECT_EQ(doc.bytes, c.bytes.size()) << c.what;
        EXPECT_FALSE(doc.truncated) << c.what;
    }

    // Bytes that are not UTF-8: read in the system locale's code page.
    if (systemCodePage == 1251) {
        const std::wstring path = dir / L"ansi.json";
        ASSERT_TRUE(WriteFileBytes(path, "{\"\xE8\xEC\xFF\":\"\xD4\xEE\xF2\xEE\"}"));
        Document doc;
        ASSERT_TRUE(ReadDocument(path, doc));
        EXPECT_EQ(doc.raw, cyrillic);
        EXPECT_TRUE(doc.looks_like_json);
    } else {
        std::printf("the system code page is %u, not 1251: the Windows-1251 case is not run\n", systemCodePage);
    }
    // Whatever that code page, it is the one used.
    EXPECT_EQ(DecodeText(reinterpret_cast<const uint8_t*>("\xC0\xE1"), 2, false, 1251), L"Аб");
    EXPECT_EQ(DecodeText(reinterpret_cast<const uint8_t*>("\xC0\xE1"), 2, false, 1252), L"Àá");
    // A lone surrogate in UTF-16 is kept as it is; the text stays usable.
    EXPECT_EQ(DecodeText(reinterpret_cast<const uint8_t*>("\xFF\xFE\x00\xD8\x31\x00"), 6, false, 1251),
              std::wstring(L"\xD800") + L"1");
}

// Where reading stopped inside a character, that character is left out: the rest is still strict
// UTF-8 (not the code page's reading of it) and no half surrogate pair remains.
TEST(JsonDocument, ACutNeverSplitsACharacter) {
    struct Case {
        const wchar_t* last;  // the character the cut falls into
    } cases[] = {{L"ф"}, {L"€"}, {L"\U0001F600"}};
    for (const Case& c : cases) {
        const std::string whole = Bytes(std::wstring(L"[\"ab") + c.last, CP_UTF8);
        const size_t lastLength = whole.size() - 4;
        for (size_t keep = 1; keep < lastLength; ++keep) {
            const std::string bytes = whole.substr(0, 4 + keep);
            EXPECT_EQ(FromText(bytes, true).raw, L"[\"ab") << keep;
            // Not cut by the reading, the same bytes are simply not UTF-8.
            EXPECT_NE(FromText(bytes, false).raw, L"[\"ab") << keep;
        }
        EXPECT_EQ(FromText(whole, true).raw, std::wstring(L"[\"ab") + c.last);
    }
    EXPECT_EQ(FromText(Utf16Le(L"ab\U0001F600").substr(0, 8), true).raw, L"ab");
    EXPECT_EQ(FromText(Utf16Le(L"ab\U0001F600").substr(0, 9), true).raw, L"ab");

    // At the character limit: a pair across it is dropped whole.
    std::wstring pairs = L"x";
    while (pairs.size() < kMaxChars + 10) pairs += L"\U0001F600";
    Document doc = FromText(Utf16Le(pairs));
    EXPECT_TRUE(doc.truncated);
    ASSERT_EQ(doc.raw.size(), kMaxChars - 1);
    EXPECT_EQ(doc.raw, pairs.substr(0, kMaxChars - 1));
}

// A 30 MiB file shows its first 4,194,304 characters and says so; a 24 MiB cut through a
// two-byte character backs off to the character before it.
TEST(JsonDocument, LargeFilesAreReadUpToTheLimits) {
    TempFolder dir;
    {
        std::string big = "[";
        const std::string item = "\"0123456789abcdef\",";
        while (big.size() < (size_t{30} << 20)) big += item;
        big += "1]";
        ASSERT_TRUE(WriteFileBytes(dir / L"big.json", big));
        Document doc;
        ASSERT_TRUE(ReadDocument(dir / L"big.json", doc));
        EXPECT_TRUE(doc.truncated);
        EXPECT_EQ(doc.bytes, kMaxBytes);
        ASSERT_EQ(doc.raw.size(), kMaxChars);
        EXPECT_EQ(doc.raw, FromUtf8(big.substr(0, kMaxChars)));
        EXPECT_FALSE(doc.looks_like_json);  // the cut leaves brackets open
        EXPECT_EQ(doc.status_raw, L"1 строка · 24.0 МБ · не похоже на JSON, показан как есть · показано начало файла");
        std::shared_ptr<const Document> shared = LoadDocument(dir / L"big.json");
        ASSERT_TRUE(shared);
        EXPECT_TRUE(shared->truncated);
    }
    {
        // "x" then two-byte letters: byte 25,165,823, the last one read, starts a letter.
        std::string letters = "x";
        const std::string ef = Bytes(L"ф", CP_UTF8);
        while (letters.size() < kMaxBytes + 64) letters += ef;
        ASSERT_TRUE(WriteFileBytes(dir / L"letters.json", letters));
        Document doc;
        ASSERT_TRUE(ReadDocument(dir / L"letters.json", doc));
        EXPECT_TRUE(doc.truncated);
        ASSERT_EQ(doc.raw.size(), kMaxChars);
        EXPECT_EQ(doc.raw.substr(0, 3), L"xфф");
        EXPECT_EQ(doc.raw.back(), L'ф');
    }
}

TEST(JsonDocument, UnreadableFilesGiveNoDocument) {
    TempFolder dir;
    Document doc;
    doc.raw = L"kept";
    EXPECT_FALSE(ReadDocument(dir / L"missing.json", doc));
    EXPECT_FALSE(ReadDocument(dir.path(), doc));  // a folder
    EXPECT_EQ(doc.raw, L"kept");
    EXPECT_EQ(LoadDocument(dir / L"missing.json"), nullptr);
}
