// Decoding tar's listing into page names: strict UTF-8, the ANSI code page fallback, the filters
// and the refusal of entry names that are unsafe on tar's command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "main-program/special-viewers/comics/tar_listing.h"

namespace {

// The code page decoder handed to DecodeTarListing as the fallback. Windows-1251 gives one UTF-16
// unit per byte, so the buffer is sized by the byte count. A failed conversion gives an empty
// string.
std::wstring Cp1251(std::string_view bytes) {
    std::wstring text(bytes.size(), L'\0');
    const int n = MultiByteToWideChar(1251, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                      static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

TEST(DecodeStrictUtf8, AcceptsOnlyWellFormedSequences) {
    struct Case {
        std::string bytes;
        bool ok;
        std::wstring text;
    } cases[] = {
        {"page.jpg", true, L"page.jpg"},
        {"\xD1\x81\xD1\x82\xD1\x80", true, L"стр"},
        {"\xE2\x82\xAC", true, L"\u20AC"},
        {"\xF0\x9F\x98\x80", true, L"\U0001F600"},
        {"", true, L""},
        {"\xC0\xAF", false, L""},           // overlong '/'
        {"\xE0\x80\xAF", false, L""},       // overlong, three bytes
        {"\xED\xA0\x80", false, L""},       // a surrogate
        {"\xF4\x90\x80\x80", false, L""},   // above U+10FFFF
        {"\xD1", false, L""},               // cut
        {"\x80", false, L""},               // a lone continuation byte
        {"\xF1\x80\x41\x80", false, L""},   // an ASCII byte inside a sequence
        {"\xF3\xF2\xF0", false, L""},       // "стр" in Windows-1251
    };
    for (const Case& c : cases) {
        std::wstring out;
        EXPECT_EQ(DecodeStrictUtf8(c.bytes, out), c.ok) << c.bytes;
        // On failure the test does not look at out.
        if (c.ok) {
            EXPECT_EQ(out, c.text);
        }
    }
}

TEST(DecodeTarListing, SplitsAtLineFeedsAndDropsCarriageReturns) {
    // The empty line between the CR LF pairs is dropped, and the last line counts even without a
    // line feed.
    const auto names = DecodeTarListing("a.jpg\r\nsub/b.png\r\n\r\nc.gif", Cp1251);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.jpg", L"sub/b.png", L"c.gif"}));
    // A cut output loses its incomplete last line only.
    EXPECT_EQ(DecodeTarListing("a.jpg\r\nsub/b.p", Cp1251, true), (std::vector<std::wstring>{L"a.jpg"}));
    EXPECT_TRUE(DecodeTarListing("no line end", Cp1251, true).empty());
}

TEST(DecodeTarListing, Utf8FirstThenTheAnsiCodePageForTheWholeListing) {
    // All lines UTF-8: read as UTF-8.
    EXPECT_EQ(DecodeTarListing("\xD0\x93\xD0\xBB/1.jpg\n", Cp1251), (std::vector<std::wstring>{L"Гл/1.jpg"}));
    // One line is not UTF-8: every line is the code page's, also one that happens to be valid UTF-8.
    const auto names = DecodeTarListing("\xC3\xE1.jpg\n\xD0\xA0.jpg\n", Cp1251);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Гб.jpg", L"Р\u00A0.jpg"}));
}

TEST(IsComicPageEntry, KeepsPicturesAndSkipsTheRest) {
    struct Case {
        const wchar_t* entry;
        bool page;
    } cases[] = {
        {L"page1.jpg", true},        {L"sub/page3.JPEG", true},    {L"Глава 1/стр 2.png", true},
        {L"a.webp", true},           {L"b.svg", true},             {L"c.tga", true},
        {L"[ab].jpg", true},         {L"star*.jpg", true},         {L"notes.txt", false},
        {L"sub/", false},            {L"sub\\", false},            {L"__MACOSX/page.jpg", false},
        {L"x/__MACOSX/p.jpg", false}, {L".hidden.jpg", false},     {L"sub/.thumb.png", false},
        {L".dir/page.jpg", true},    {L"jpg", false},              {L"noext", false},
        {L"-rf.jpg", false},         {L"quote\".jpg", false},      {L"../up.jpg", false},
        {L"a/../../up.jpg", false},  {L"/abs.jpg", false},         {L"C:evil.jpg", false},
    };
    // Extensions compare without case ("JPEG"). A trailing slash or backslash marks a folder.
    // "__MACOSX" is skipped at any depth, and so is a dot-file name, though a dot folder is kept.
    // A bare "jpg" has no extension, and unsafe entries are skipped too.
    for (const Case& c : cases) EXPECT_EQ(IsComicPageEntry(c.entry), c.page) << c.entry;
}

TEST(IsSafeComicEntry, RefusesWhatCouldInjectOrClimbOut) {
    struct Case {
        const wchar_t* entry;
        bool safe;
    } cases[] = {
        {L"page.jpg", true},           {L"a..b.jpg", true},          {L"sub/..x/p.jpg", true},
        {L"[a]*?.jpg", true},          {L"", false},                 {L"-x.jpg", false},
        {L"--options.jpg", false},     {L"a\"b.jpg", false},         {L"..", false},
        {L"../a.jpg", false},          {L"a/..", false},             {L"a\\..\\b.jpg", false},
        {L"C:\\evil.jpg", false},      {L"C:evil.jpg", false},       {L"\\abs.jpg", false},
        {L"/abs.jpg", false},          {L"\\\\server\\s.jpg", false}, {L"line\nfeed.jpg", false},
        {L"page.jpg:stream", false},
    };
    // ".." is refused only as a whole path part, so "a..b" and "..x" pass. The empty name, a
    // leading dash, a quote, drive, root and UNC forms, a line feed and a colon are all refused.
    for (const Case& c : cases) EXPECT_EQ(IsSafeComicEntry(c.entry), c.safe) << c.entry;
}

TEST(ComicPagesOfListing, FiltersInArchiveOrderWithinTheLimit) {
    const std::string listing = ".hidden.jpg\r\n__MACOSX/._p.jpg\r\nnotes.txt\r\np10.jpg\r\np2.jpg\r\nsub/\r\nsub/p3.png\r\n";
    // The pages keep archive order (p10 before p2), with no natural sort here. In the second call,
    // false means the output was not cut, and 2 caps the count.
    EXPECT_EQ(ComicPagesOfListing(listing, Cp1251), (std::vector<std::wstring>{L"p10.jpg", L"p2.jpg", L"sub/p3.png"}));
    EXPECT_EQ(ComicPagesOfListing(listing, Cp1251, false, 2), (std::vector<std::wstring>{L"p10.jpg", L"p2.jpg"}));
}

}  // namespace
