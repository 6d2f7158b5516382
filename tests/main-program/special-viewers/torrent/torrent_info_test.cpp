// The torrent reader over the fixture torrents (hashes compared with hashlib's and
// transmission-show's, written ahead by tests/fixtures/make-torrents.py) and over torrents built
// here: fields, trackers, files, limits of the file size; the size texts, the magnet link, the
// preview text and the dialog's summary.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/file_read.h"
#include "main-program/special-viewers/torrent/torrent_info.h"
#include "tests/support/test_paths.h"

namespace {

// Builds the path of a fixture torrent in the torrent subfolder, as L"torrent\\<name>.torrent"
// under FixturePath.
std::wstring Torrent(const std::wstring& name) { return FixturePath(L"torrent\\" + name + L".torrent"); }

// The first line of a reference file beside the fixture, as wide text; empty when missing.
std::wstring Reference(const std::wstring& name, const std::wstring& extension) {
    std::vector<uint8_t> bytes;
    // Any read failure, or a file over the 4096-byte cap given to ReadWholeFile, yields an empty
    // string, which callers treat as no reference.
    if (ReadWholeFile(FixturePath(L"torrent\\" + name + extension), bytes, 4096) != ReadResult::Ok) return {};
    std::wstring line;
    // Each byte is widened unchanged, which reads ASCII hex correctly. The loop stops at the first
    // CR or LF, so a trailing newline is dropped.
    for (uint8_t b : bytes) {
        if (b == '\n' || b == '\r') break;
        line += static_cast<wchar_t>(b);
    }
    return line;
}

// Parses bytes in memory, without a file, through ParseTorrentBytes.
bool Parse(const std::string& bytes, TorrentInfo& info) {
    return ParseTorrentBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), info);
}

// Bencodes a string as its length, a colon and its bytes, so "info" becomes "4:info".
std::string Str(const std::string& s) { return std::to_string(s.size()) + ":" + s; }

// A root dictionary with the given inner text of "info" and other root entries before it.
std::string WithInfo(const std::string& infoInner, const std::string& rootBefore = "") {
    // For example, WithInfo("4:name1:a") gives "d4:infod4:name1:aee". Entries in rootBefore come
    // before the info key.
    return "d" + rootBefore + Str("info") + "d" + infoInner + "ee";
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // Returns true only when WriteFile succeeded and every byte was written.
    return ok && written == bytes.size();
}

// "DD.MM.YYYY HH:MM" in local time of Unix seconds, through FileTimeToLocalFileTime (the reader
// converts with the time-zone rules of the date itself; the zone of the test world has none).
std::wstring LocalDate(int64_t seconds) {
    // Converts to FILETIME ticks: 10,000,000 ticks of 100 ns per second, plus the offset between
    // the FILETIME and Unix epochs.
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000ull + 116444736000000000ull;
    // FILETIME stores the 64-bit tick count as low and high DWORD halves.
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME st{};
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &st);
    wchar_t text[32];
    swprintf(text, 32, L"%02u.%02u.%04u %02u:%02u", st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute);
    return text;
}

TEST(TorrentFixtures, HashesAgreeWithHashlibAndTransmissionShow) {
    for (const wchar_t* name : {L"single", L"multi", L"utf8name", L"cp1251", L"nested", L"duplicate"}) {
        TorrentInfo info;
        ASSERT_TRUE(ReadTorrentFile(Torrent(name), info)) << name;
        const std::wstring sha1 = Reference(name, L".info-sha1");
        // Every fixture must have a SHA-1 reference of exactly 40 hex characters; a shorter or
        // missing one fails the test.
        ASSERT_EQ(sha1.size(), 40u) << name << ": the fixture script wrote no reference";
        EXPECT_EQ(info.infoHash, sha1) << name;
        const std::wstring shown = Reference(name, L".show-hash");
        // The transmission-show reference is optional. Without it the test only prints a note and
        // checks the SHA-1 alone.
        if (shown.empty()) {
            std::printf("no transmission-show hash for %ls (not canonical, or the tool was missing)\n", name);
        } else {
            EXPECT_EQ(info.infoHash, shown) << name;
        }
    }
}

TEST(TorrentFixtures, SingleFileFieldsAndTrackers) {
    TorrentInfo info;
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"single"), info));
    EXPECT_EQ(info.name, L"Фильм A&B.mkv");
    EXPECT_TRUE(info.singleFile);
    EXPECT_FALSE(info.isPrivate);
    EXPECT_EQ(info.totalSize, 100000u);
    EXPECT_EQ(info.pieceLength, 65536u);
    // Matches 100000 bytes in 65536-byte pieces: two pieces, the second only partly filled.
    EXPECT_EQ(info.pieceCount, 2u);
    EXPECT_EQ(info.comment, L"Комментарий к раздаче");
    EXPECT_EQ(info.createdBy, L"maker 1.0");
    EXPECT_EQ(info.publisher, L"Издатель & Co");
    ASSERT_TRUE(info.hasCreationDate);
    // The FILETIME is reassembled into 64-bit ticks and compared with Unix second 1700000000
    // converted without any time-zone shift, so the stored date is in UTC.
    const uint64_t ticks = (static_cast<uint64_t>(info.creationDate.dwHighDateTime) << 32) |
                           info.creationDate.dwLowDateTime;
    EXPECT_EQ(ticks, 1700000000ull * 10000000ull + 116444736000000000ull);
    const std::vector<std::wstring> trackers = {L"http://tracker.example/announce", L"udp://open.example:6969",
                                                L"wss://web.example/a"};
    // The fixture lists one tracker a second time in upper case; the check expects only three
    // entries.
    EXPECT_EQ(info.trackers, trackers) << "the upper-case copy is the same tracker";
    ASSERT_EQ(info.files.size(), 1u);
    // A single-file torrent lists one file whose path is the torrent's name.
    EXPECT_EQ(info.files[0].path, L"Фильм A&B.mkv");
    EXPECT_EQ(info.files[0].length, 100000u);
}

TEST(TorrentFixtures, NamesFromNameUtf8AndTheAnsiCodePage) {
    TorrentInfo info;
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"utf8name"), info));
    EXPECT_EQ(info.name, L"Книга.pdf");
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"cp1251"), info));
    // The Windows-1251 fixture's names are decoded through the system ANSI code page, so they can
    // only be compared where that page is 1251. Elsewhere the test prints a note and passes.
    if (SystemAnsiCodePage() != 1251) {
        std::printf("the system code page is %u, not 1251: the Windows-1251 names cannot be checked here\n",
                    SystemAnsiCodePage());
        return;
    }
    EXPECT_EQ(info.name, L"Фото");
    ASSERT_EQ(info.files.size(), 2u);
    // Path parts are joined with a backslash.
    EXPECT_EQ(info.files[0].path, L"Фото\\Лето.jpg");
    EXPECT_EQ(info.files[1].path, L"Зима.jpg");
    EXPECT_EQ(info.totalSize, 30u);
    EXPECT_FALSE(info.singleFile);
}

TEST(TorrentFixtures, NestedAndDuplicateInfo) {
    TorrentInfo info;
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"nested"), info));
    EXPECT_EQ(info.name, L"настоящее.txt");
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"duplicate"), info));
    EXPECT_EQ(info.name, L"первый.txt");
    EXPECT_EQ(info.totalSize, 7u);
}

TEST(TorrentFile, SizeLimitsAndDamage) {
    TempFolder folder;
    // small is "d4:infod4:name1:a6:lengthi1eee", a minimal valid torrent.
    const std::string small = WithInfo(Str("name") + Str("a") + Str("length") + "i1e");
    std::string full = small;
    // Grows the file to 64u << 20 = 67108864 bytes, the largest size that the next case expects to
    // be accepted.
    full.resize(64u << 20, 'x');  // bytes after the root value are ignored
    struct Case {
        const wchar_t* name;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {L"exactly 64 MiB", full, true},
        {L"one byte more", full + "x", false},
        {L"empty", "", false},
        {L"truncated", small.substr(0, small.size() - 1), false},
        {L"list root", "l" + small + "e", false},
        {L"info not a dictionary", "d" + Str("info") + Str("x") + "e", false},
        {L"no name, no files", WithInfo(Str("length") + "i1e") + "", true},
        {L"malformed inside", WithInfo(Str("name") + Str("a") + Str("x") + "i1"), false},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder / (std::wstring(c.name) + L".torrent");
        ASSERT_TRUE(WriteBytes(path, c.bytes)) << c.name;
        TorrentInfo info;
        // Filled beforehand so that a failed read can be seen to clear the record.
        info.name = L"left over";
        EXPECT_EQ(ReadTorrentFile(path, info), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_TRUE(info.name.empty()) << c.name << ": the record is reset";
        }
    }
    TorrentInfo info;
    // A file that does not exist is a failure like any damaged one.
    EXPECT_FALSE(ReadTorrentFile(folder / L"missing.torrent", info));
}

TEST(TorrentFields, FromTorrentsBuiltHere) {
    TorrentInfo info;
    // "pieces" of 41 bytes gives 2; a negative "private" and "piece length" count as absent.
    ASSERT_TRUE(Parse(WithInfo(Str("name") + Str("n") + Str("pieces") + Str(std::string(41, 'p')) + Str("private") +
                               "i-3e" + Str("piece length") + "i-1e"),
                      info));
    // Piece hashes are 20 bytes each: 41 / 20 = 2, and the spare byte is dropped.
    EXPECT_EQ(info.pieceCount, 2u);
    EXPECT_FALSE(info.isPrivate);
    EXPECT_EQ(info.pieceLength, 0u);
    // Even with no length given, the single-file torrent has one file entry.
    EXPECT_EQ(info.files.size(), 1u) << "a single-file torrent lists its name";

    // Both names empty: no name and (one file with an empty path) still one file.
    ASSERT_TRUE(Parse(WithInfo(Str("name") + Str("") + Str("name.utf-8") + Str("")), info));
    EXPECT_TRUE(info.name.empty());

    // Creation dates: out of range or not positive count as absent.
    for (const auto& [date, has] : std::vector<std::pair<std::string, bool>>{
             {"i1e", true}, {"i253402300799e", true}, {"i253402300800e", false}, {"i0e", false},
             {"i-5e", false}, {"i9223372036854775807e", false}}) {
        ASSERT_TRUE(Parse("d" + Str("creation date") + date + Str("info") + "d" + Str("name") + Str("n") + "ee", info));
        EXPECT_EQ(info.hasCreationDate, has) << date;
        if (has) {
            // Every accepted date must also produce a non-empty date text.
            EXPECT_FALSE(TorrentDateText(info).empty()) << date;
        }
    }
}

TEST(TorrentFields, FilePathsAndSizes) {
    // Builds one file dictionary from the raw bencoded items of its path list and a length value.
    auto file = [](const std::string& path, const std::string& length) {
        return "d" + Str("length") + length + Str("path") + "l" + path + "ee";
    };
    TorrentInfo info;
    // Trace: ["", "a"] gives "a"; ["a", "", "b"] gives a, two backslashes, b; [""] with length 100
    // is skipped; [1, "c"] with length -2 gives "c" of 0 bytes. The bare i7e is skipped,
    // path.utf-8 ["u"] gives "u" of 3 bytes, and the dictionary with no path is skipped. The total
    // is 5 + 6 + 0 + 3 = 14.
    const std::string files = file(Str("") + Str("a"), "i5e") + file(Str("a") + Str("") + Str("b"), "i6e") +
                              file(Str(""), "i100e") + file("i1e" + Str("c"), "i-2e") + "i7e" +
                              "d" + Str("path.utf-8") + "l" + Str("u") + "e" + Str("length") + "i3ee" +
                              "d" + Str("length") + "i4ee";
    ASSERT_TRUE(Parse(WithInfo(Str("files") + "l" + files + "e" + Str("name") + Str("m")), info));
    ASSERT_EQ(info.files.size(), 4u);
    EXPECT_EQ(info.files[0].path, L"a");
    EXPECT_EQ(info.files[1].path, L"a\\\\b");
    EXPECT_EQ(info.files[2].path, L"c") << "a member that is no string adds nothing";
    EXPECT_EQ(info.files[2].length, 0u) << "a negative length counts as 0";
    EXPECT_EQ(info.files[3].path, L"u");
    EXPECT_EQ(info.totalSize, 14u) << "the empty path is neither listed nor counted";
    EXPECT_FALSE(info.singleFile);

    // The total saturates instead of wrapping.
    const std::string big = file(Str("x"), "i9223372036854775807e");
    // Two lengths of INT64_MAX add up to 2^64 - 2, and the third would wrap, so the total stops at
    // UINT64_MAX.
    ASSERT_TRUE(Parse(WithInfo(Str("files") + "l" + big + big + big + "e"), info));
    EXPECT_EQ(info.totalSize, UINT64_MAX);
}

TEST(TorrentFields, TrackersFromAnnounceAndItsList) {
    TorrentInfo info;
    // The list mixes a tier, a bare string, an integer and a tier holding an empty string. The
    // integer and the empty string add nothing.
    const std::string list = "l" + ("l" + Str("udp://b") + "i1e" + Str("HTTP://A") + "e") + Str("wss://c") + "i5e" +
                             ("l" + Str("http://a") + Str("") + "e") + "e";
    ASSERT_TRUE(Parse("d" + Str("announce") + Str("http://a") + Str("announce-list") + list + Str("info") + "d" +
                          Str("name") + Str("n") + "ee",
                      info));
    const std::vector<std::wstring> expected = {L"http://a", L"udp://b", L"wss://c"};
    EXPECT_EQ(info.trackers, expected);
}

TEST(TorrentTexts, FormatSizeTable) {
    const std::pair<uint64_t, const wchar_t*> cases[] = {
        {0, L"0 Б"},
        {1023, L"1023 Б"},
        {1024, L"1.00 КБ"},
        {1536, L"1.50 КБ"},
        {100000, L"97.66 КБ"},
        {1048575, L"1024.00 КБ"},
        {1048576, L"1.00 МБ"},
        {5ull << 30, L"5.00 ГБ"},
        {1ull << 40, L"1.00 ТБ"},
        {1ull << 50, L"1024.00 ТБ"},
        {UINT64_MAX, L"16777216.00 ТБ"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatSize(bytes), text) << bytes;
}

TEST(TorrentTexts, MagnetEscapes) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"A b/ж", L"A%20b%2F%D0%B6"},
        {L"a-b.c_d~e", L"a-b.c_d~e"},
        {L"x&tr=y", L"x%26tr%3Dy"},
        {L"100%", L"100%25"},
        {L"", L""},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeMagnetText(text), escaped) << escaped;

    TorrentInfo info;
    info.infoHash = std::wstring(40, L'a');
    info.name = L"A b/ж";
    info.trackers = {L"http://t/a?x=1&y=2", L"https://s", L"udp://u:1", L"wss://w", L"htt", L"ud", L"HTTP://X"};
    EXPECT_EQ(BuildMagnetLink(info), L"magnet:?xt=urn:btih:" + info.infoHash +
                                         L"&dn=A%20b%2F%D0%B6&tr=http%3A%2F%2Ft%2Fa%3Fx%3D1%26y%3D2"
                                         L"&tr=https%3A%2F%2Fs&tr=udp%3A%2F%2Fu%3A1");
    info.name.clear();
    info.trackers.clear();
    // With no name and no trackers, the link is the hash part alone.
    EXPECT_EQ(BuildMagnetLink(info), L"magnet:?xt=urn:btih:" + info.infoHash);
    info.infoHash.clear();
    EXPECT_EQ(BuildMagnetLink(info), L"") << "no hash, no link";
}

TEST(TorrentTexts, PreviewAndSummaryOfTheSingleFileFixture) {
    TorrentInfo info;
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"single"), info));
    const std::wstring hash = Reference(L"single", L".info-sha1");
    // The expected date goes through the same local-time conversion as the reader's text, so the
    // test holds in any time zone.
    const std::wstring date = LocalDate(1700000000);
    // The preview separates lines with \n and the summary with \r\n. Further trackers are indented
    // by nine spaces, the width of "Трекеры: ".
    EXPECT_EQ(TorrentPreviewText(Torrent(L"single")),
              L"Фильм A&B.mkv\n\n97.66 КБ, один файл\n"
              L"\nКуски: 64.00 КБ × 2"
              L"\nСоздан: maker 1.0"
              L"\nДата: " + date +
              L"\nКомментарий: Комментарий к раздаче"
              L"\nИздатель: Издатель & Co"
              L"\nХеш: " + hash +
              L"\nТрекеры: http://tracker.example/announce\n         udp://open.example:6969\n         "
              L"wss://web.example/a"
              L"\n\nEnter — открыть окном, там же magnet-ссылка");
    EXPECT_EQ(TorrentSummaryText(info),
              L"Куски: 64.00 КБ × 2\r\nСоздан: maker 1.0\r\nДата: " + date +
              L"\r\nКомментарий: Комментарий к раздаче\r\nИздатель: Издатель & Co\r\nХеш: " + hash +
              L"\r\nТрекеры: http://tracker.example/announce\r\n         udp://open.example:6969\r\n         "
              L"wss://web.example/a");
    EXPECT_EQ(TorrentSizeLine(info), L"97.66 КБ, один файл");
}

TEST(TorrentTexts, PreviewOfThirteenFilesShowsTwelve) {
    const std::wstring hash = Reference(L"multi", L".info-sha1");
    std::wstring files;
    // file00 to file11, each 1000 × (i + 1) bytes, in sub0 to sub2 by i % 3. The preview stops at
    // twelve files and counts the thirteenth in "… и ещё 1".
    for (int i = 0; i < 12; ++i) {
        wchar_t line[96];
        swprintf(line, 96, L"\n  папка\\sub%d\\file%02d.bin  —  %ls", i % 3, i,
                 FormatSize(1000ull * static_cast<uint64_t>(i + 1)).c_str());
        files += line;
    }
    EXPECT_EQ(TorrentPreviewText(Torrent(L"multi")),
              L"Сборник\n\n88.87 КБ, файлов: 13\n"
              L"\nКуски: 256.00 КБ × 1"
              L"\nРаздача: закрытая (private)"
              L"\nХеш: " + hash +
              L"\nТрекеры: udp://tracker.example:80"
              L"\n\nФайлы:" + files + L"\n  … и ещё 1"
              L"\n\nEnter — открыть окном, там же magnet-ссылка");
    TorrentInfo info;
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"multi"), info));
    EXPECT_EQ(TorrentSummaryText(info), L"Куски: 256.00 КБ × 1\r\nРаздача: закрытая (private)\r\nХеш: " + hash +
                                            L"\r\nТрекеры: udp://tracker.example:80");
    // The private line follows the comment and publisher in the dialog, precedes them in the preview.
    info.comment = L"к";
    info.publisher = L"и";
    const std::wstring summary = TorrentSummaryText(info);
    EXPECT_LT(summary.find(L"Издатель"), summary.find(L"Раздача"));
    // TorrentPreviewTextOf builds the preview from the record already held, together with the
    // given path.
    const std::wstring preview = TorrentPreviewTextOf(info, L"C:\\x.torrent");
    EXPECT_LT(preview.find(L"Раздача"), preview.find(L"Комментарий"));
}

TEST(TorrentTexts, DamagedFileAndNamelessTorrent) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"bad.torrent", "d4:info"));
    // A file that cannot be parsed gives the single line "Повреждённый торрент".
    EXPECT_EQ(TorrentPreviewText(folder / L"bad.torrent"), L"Повреждённый торрент");
    ASSERT_TRUE(WriteBytes(folder / L"Безымянный.torrent", WithInfo(Str("length") + "i2048e")));
    const std::wstring text = TorrentPreviewText(folder / L"Безымянный.torrent");
    // With no name, the preview's first line is the file name; 2048 bytes show as 2.00 КБ.
    EXPECT_EQ(text.substr(0, text.find(L'\n')), L"Безымянный.torrent");
    EXPECT_NE(text.find(L"\n\n2.00 КБ, один файл\n"), std::wstring::npos);
}

}  // namespace
