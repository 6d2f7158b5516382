// The comic cache with the real tar.exe on the fixture books (tests/fixtures/make-comics.sh): the
// folder key, the pages and their natural order, one page and whole books extracted into the cache
// under the local application data, the marker, refusals, damaged, locked and hostile books, and
// the trimming of a cache folder given here.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/file_checks.h"
#include "common/file_read.h"
#include "common/handles.h"
#include "common/path_text.h"
#include "main-program/special-viewers/comics/comic_cache.h"
#include "main-program/special-viewers/comics/tar_runner.h"
#include "tests/support/test_paths.h"

namespace {

// Reads the whole file with a 16 MiB cap so that pages and source files compare byte for byte. The
// return value of ReadWholeFile is ignored, so a failed read gives whatever it left in the vector.
std::vector<uint8_t> Bytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes, size_t{16} << 20);
    return bytes;
}

// Every case that runs tar calls this and then GTEST_SKIP when it is false. The printed line makes
// the skip visible in the test output.
bool HaveTar() {
    if (IsExistingFile(TarProgramPath())) return true;
    std::printf("tar.exe is missing from the system directory (tools/test-world.sh installs it): case not run\n");
    return false;
}

// A fixture book copied to a temporary folder: its own path, so its own cache folder, which the
// destructor removes.
class Book {
public:
    // The copy lives in its own TempFolder, so the book has its own path and write time, and so
    // its own cache key and folder. Because temp_ is declared first, it is built before the body
    // uses it.
    explicit Book(const std::wstring& name) : name_(name) {
        CopyFixture(L"comics\\" + name + L".cbz", temp_.path());
        path_ = temp_ / (name + L".cbz");
    }
    // The cache folder lies under ComicCacheRoot, outside temp_, so it has to be removed here. The
    // body runs before temp_ is destroyed, so the book still exists and its key can be computed;
    // for a missing book ComicCacheFolder gives an empty name. The marker's attributes are reset
    // to normal first, and the shell delete asks nothing and its result is ignored.
    ~Book() {
        const std::wstring folder = ComicCacheFolder(path_);
        if (!folder.empty()) {
            SetFileAttributesW((folder + L"\\" + kComicCompleteMarker).c_str(), FILE_ATTRIBUTE_NORMAL);
            SHFILEOPSTRUCTW op{};
            // pFrom is a list that ends with two NULs: the explicit L'\0' plus the string's own
            // terminator.
            std::wstring from = folder + L'\0';
            op.wFunc = FO_DELETE;
            op.pFrom = from.c_str();
            op.fFlags = FOF_NO_UI;
            SHFileOperationW(&op);
        }
    }
    const std::wstring& path() const { return path_; }
    // The tree the book was made from (cyrillic-utf8 holds the cyrillic tree).
    std::wstring Source(const std::wstring& relative) const {
        // The cyrillic-utf8 book was packed from the same tree as cyrillic, with names stored in
        // another encoding.
        const std::wstring tree = name_ == L"cyrillic-utf8" ? L"cyrillic" : name_;
        return FixturePath(L"comics\\" + tree + L"\\" + relative);
    }

private:
    TempFolder temp_;
    std::wstring name_;
    std::wstring path_;
};

// Collects names in a cache root that contain ".part-". The tests use it after each run to prove
// that no temporary extraction folder was left behind.
std::vector<std::wstring> PartFoldersIn(const std::wstring& root) {
    std::vector<std::wstring> parts;
    for (const std::wstring& name : NamesIn(root)) {
        if (name.find(L".part-") != std::wstring::npos) parts.push_back(name);
    }
    return parts;
}

TEST(ComicCacheKey, MatchesTheKeyByteForByte) {
    // Reference values computed apart (Python) from the key's definition.
    struct Case {
        const wchar_t* path;
        uint64_t written;
        uint64_t size;
        uint64_t key;
    } cases[] = {
        {L"C:\\Comics\\Book.cbz", 133476192000000000ull, 123456ull, 0x8eb7d8dc00c10109ull},
        {L"", 0ull, 0ull, 0xa31e272015f12c43ull},
        {L"Z:\\tmp\\a.CBR", 1ull, 21474836487ull, 0xa79863df09d69285ull},
        {L"C:\\Книги\\Том 1.cbz", 133476192000000000ull, 4096ull, 0x1b8aa781be0e2082ull},
    };
    // The cases include the empty path. They also include a size above 32 bits: 21474836487 is 5 ×
    // 2^32 + 7, so the high half of the size must enter the key.
    for (const Case& c : cases) EXPECT_EQ(ComicCacheKey(c.path, c.written, c.size), c.key) << c.path;
    // Each UTF-16 unit folds, Cyrillic too.
    EXPECT_EQ(ComicCacheKey(L"C:\\КНИГИ\\ТОМ 1.CBZ", 5, 6), ComicCacheKey(L"c:\\книги\\том 1.cbz", 5, 6));
    // Sizes 6 and 7 differ in one unit, and that alone must change the key.
    EXPECT_NE(ComicCacheKey(L"C:\\a.cbz", 5, 6), ComicCacheKey(L"C:\\a.cbz", 5, 7));
}

TEST(ComicCacheFolder, IsTheKeyUnderTheRootAndChangesWithTheArchive) {
    const std::wstring root = ComicCacheRoot();
    ASSERT_FALSE(root.empty());
    EXPECT_TRUE(IsFolder(root));
    EXPECT_NE(root.find(L"\\ZAV Glimra\\comics"), std::wstring::npos) << root;
    Book book(L"basic");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(book.path().c_str(), GetFileExInfoStandard, &data));
    // Joins the two FILETIME words into the 64-bit count of 100 ns ticks that ComicCacheKey takes.
    const uint64_t written = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    wchar_t name[32];
    // The folder name is the key as 16 lowercase hex digits. Only nFileSizeLow is passed, which
    // equals the size for a fixture book under 4 GiB.
    swprintf(name, 32, L"%016llx", static_cast<unsigned long long>(ComicCacheKey(book.path(), written, data.nFileSizeLow)));
    const std::wstring folder = ComicCacheFolder(book.path());
    EXPECT_EQ(folder, root + L"\\" + name);
    EXPECT_TRUE(IsFolder(folder));
    // Touched: a new folder.
    FILETIME later = data.ftLastWriteTime;
    // One more in the high word moves the write time by 2^32 × 100 ns, about 7 minutes.
    later.dwHighDateTime += 1;
    {
        // FILE_WRITE_ATTRIBUTES is enough for SetFileTime. The handle closes at the end of the
        // block, before the folder is computed again.
        ScopedHandle file(CreateFileW(book.path().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &later));
    }
    const std::wstring touched = ComicCacheFolder(book.path());
    EXPECT_NE(touched, folder);
    RemoveDirectoryW(touched.c_str());
    // A book that does not exist has no key, so its folder name is empty.
    EXPECT_TRUE(ComicCacheFolder(L"C:\\no\\such\\book.cbz").empty());
}

TEST(ListComicPages, PagesInNaturalOrderWithoutFoldersJunkAndDotFiles) {
    if (!HaveTar()) GTEST_SKIP();
    struct Case {
        const wchar_t* book;
        std::vector<std::wstring> pages;
    } cases[] = {
        {L"basic", {L"page1.png", L"page2.jpg", L"page10.jpg", L"sub/page3.jpg"}},
        {L"cyrillic", {L"Глава 1/стр 1.jpg", L"Глава 1/стр 2.jpg", L"Глава 1/стр 10.jpg", L"Обложка.png"}},
        {L"cyrillic-utf8", {L"Глава 1/стр 1.jpg", L"Глава 1/стр 2.jpg", L"Глава 1/стр 10.jpg", L"Обложка.png"}},
        {L"hostile", {L"ok.jpg"}},
    };
    // The cases check natural order ("page2" before "page10") and that sub-folder pages sort after
    // top-level ones. Both encodings of the cyrillic tree must give the same names, and the
    // hostile book gives only its one safe page.
    for (const Case& c : cases) {
        std::vector<std::wstring> pages;
        EXPECT_TRUE(ListComicPages(FixturePath(L"comics\\" + std::wstring(c.book) + L".cbz"), pages)) << c.book;
        EXPECT_EQ(pages, c.pages) << c.book;
    }
    std::vector<std::wstring> pages;
    ASSERT_TRUE(ListComicPages(FixturePath(L"comics\\patterns.cbz"), pages));
    // These names are compared as a set, so only which names come back is asserted, not their
    // order. What matters is that names full of pattern characters survive listing.
    EXPECT_EQ(std::set<std::wstring>(pages.begin(), pages.end()),
              (std::set<std::wstring>{L"[ab].jpg", L"a.jpg", L"x]y.jpg", L"star*.jpg", L"what?.jpg", L"st.jpg"}));
    // A book with no pictures fails and leaves the output vector empty.
    EXPECT_FALSE(ListComicPages(FixturePath(L"comics\\nopages.cbz"), pages));
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(ListComicPages(FixturePath(L"comics\\no-such.cbz"), pages));
}

TEST(ListComicPages, AHundredThousandEntries) {
    if (!HaveTar()) GTEST_SKIP();
    std::vector<std::wstring> pages;
    // The numbers are compared as numbers, so p2 comes before p10 and p99999 comes last among
    // 100,000 names.
    ASSERT_TRUE(ListComicPages(FixturePath(L"comics\\many.cbz"), pages));
    ASSERT_EQ(pages.size(), 100000u);
    EXPECT_EQ(pages[0], L"p0.jpg");
    EXPECT_EQ(pages[2], L"p2.jpg");
    EXPECT_EQ(pages[10], L"p10.jpg");
    EXPECT_EQ(pages.back(), L"p99999.jpg");
}

TEST(ExtractComicPage, ThePageItselfFromTheArchive) {
    if (!HaveTar()) GTEST_SKIP();
    struct Case {
        const wchar_t* book;
        const wchar_t* entry;        // empty: the first page
        const wchar_t* source;       // the file that went into the book
    } cases[] = {
        {L"basic", L"", L"page1.png"},
        {L"basic", L"sub/page3.jpg", L"sub\\page3.jpg"},
        {L"cyrillic", L"Глава 1/стр 10.jpg", L"Глава 1\\стр 10.jpg"},
        {L"cyrillic-utf8", L"", L"Глава 1\\стр 1.jpg"},
        // Without the escapes "[ab].jpg" would extract "a.jpg" and "x]y.jpg" nothing.
        {L"patterns", L"[ab].jpg", L"[ab].jpg"},
        {L"patterns", L"x]y.jpg", L"x]y.jpg"},
    };
    for (const Case& c : cases) {
        Book book(c.book);
        const std::wstring folder = ComicCacheFolder(book.path());
        const std::wstring page = ExtractComicPage(book.path(), c.entry);
        // The returned path uses backslashes where the entry used slashes. An empty entry selects
        // the first page in natural order.
        EXPECT_EQ(page, folder + L"\\" + c.source) << c.book << " " << c.entry;
        EXPECT_EQ(Bytes(page), Bytes(book.Source(c.source))) << c.book << " " << c.entry;
        // The page reaches the cache by a move, so a ".part-" folder left in the root would mean
        // an unfinished extraction.
        EXPECT_TRUE(PartFoldersIn(ComicCacheRoot()).empty());
    }
}

TEST(ExtractComicPage, AnExtractedPageIsReusedAndUnsafeEntriesAreRefused) {
    if (!HaveTar()) GTEST_SKIP();
    Book book(L"basic");
    const std::wstring folder = ComicCacheFolder(book.path());
    const std::wstring page = ExtractComicPage(book.path(), L"page2.jpg");
    ASSERT_EQ(page, folder + L"\\page2.jpg");
    // A page in place is complete (it was moved there whole): returned without running tar again.
    {
        // CREATE_ALWAYS cuts the cached page to zero bytes. If tar ran again, the page would get
        // its real bytes back, so the empty content checked below proves the page was reused.
        ScopedHandle file(CreateFileW(page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
    }
    EXPECT_EQ(ExtractComicPage(book.path(), L"page2.jpg"), page);
    EXPECT_TRUE(Bytes(page).empty());

    // Entries that would become options, end the quoted argument or leave the folder.
    const std::wstring outside = ComicCacheRoot() + L"\\zz-outside-test.jpg";
    {
        ScopedHandle file(CreateFileW(outside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
    }
    for (const wchar_t* entry : {L"../zz-outside-test.jpg", L"sub/../../zz-outside-test.jpg", L"-rf.jpg",
                                 L"page1.png\" \"-C\" \"C:\\", L"C:page1.png", L"C:\\windows\\win.ini",
                                 L"\\page1.png", L"/page1.png"}) {
        // Each of these entries must be refused before tar runs, giving an empty path.
        EXPECT_TRUE(ExtractComicPage(book.path(), entry).empty()) << entry;
    }
    DeleteFileW(outside.c_str());
    // The refusals wrote nothing, so the folder still holds only the page extracted earlier.
    EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{L"page2.jpg"});
    // A book whose every page is hostile but one: the first page is that one.
    Book hostile(L"hostile");
    // With no entry given, the first page is taken from the safe pages only.
    const std::wstring ok = ExtractComicPage(hostile.path());
    EXPECT_EQ(ok, ComicCacheFolder(hostile.path()) + L"\\ok.jpg");
}

TEST(ExtractComicBook, TheWholeBookOnceThenFromTheMarker) {
    if (!HaveTar()) GTEST_SKIP();
    Book book(L"basic");
    std::wstring folder;
    std::vector<std::wstring> pages;
    // Fills folder with the book's cache folder and pages with full paths in natural order.
    ASSERT_TRUE(ExtractComicBook(book.path(), folder, pages));
    EXPECT_EQ(folder, ComicCacheFolder(book.path()));
    const std::vector<std::wstring> expected = {folder + L"\\page1.png", folder + L"\\page2.jpg",
                                                folder + L"\\page10.jpg", folder + L"\\sub\\page3.jpg"};
    EXPECT_EQ(pages, expected);
    for (const std::wstring& page : pages) {
        // Cutting off the folder and its backslash leaves the relative path with backslashes,
        // which is what Source expects.
        EXPECT_EQ(Bytes(page), Bytes(book.Source(page.substr(folder.size() + 1)))) << page;
    }
    const std::wstring marker = folder + L"\\" + kComicCompleteMarker;
    const DWORD attributes = GetFileAttributesW(marker.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(Bytes(marker).empty());
    EXPECT_TRUE(PartFoldersIn(ComicCacheRoot()).empty());

    // With the marker the folder is only enumerated: a page deleted behind its back stays away...
    ASSERT_TRUE(DeleteFileW(pages[1].c_str()));
    ASSERT_TRUE(ExtractComicBook(book.path(), folder, pages));
    EXPECT_EQ(pages.size(), 3u);
    // ...until the viewer reports it deleted: the marker goes and the book is extracted again.
    EXPECT_TRUE(ForgetComicExtraction(expected[1]));
    EXPECT_FALSE(PathExists(marker));
    ASSERT_TRUE(ExtractComicBook(book.path(), folder, pages));
    EXPECT_EQ(pages, expected);
    EXPECT_FALSE(ForgetComicExtraction(book.path()));
}

TEST(ExtractComicBook, PartialFilesOfAnInterruptedRunAreNeverUsed) {
    if (!HaveTar()) GTEST_SKIP();
    Book book(L"basic");
    const std::wstring folder = ComicCacheFolder(book.path());
    // An earlier run ended half-way: a cut page in the folder, no marker.
    {
        // Two bytes stand for a page cut short. With no marker in the folder, the book must be
        // extracted again and the page rewritten in full.
        ScopedHandle file(CreateFileW((folder + L"\\page10.jpg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        WriteFile(file.get(), "\xFF\xD8", 2, &written, nullptr);
    }
    std::wstring got;
    std::vector<std::wstring> pages;
    ASSERT_TRUE(ExtractComicBook(book.path(), got, pages));
    EXPECT_EQ(Bytes(folder + L"\\page10.jpg"), Bytes(book.Source(L"page10.jpg")));
}

TEST(ExtractComicBook, UnreadableBooksFailAndLeaveNoMarker) {
    if (!HaveTar()) GTEST_SKIP();
    // The message is compared in full, word for word.
    EXPECT_STREQ(kComicReadFailedMessage,
                 L"Не удалось прочитать книгу.\n\nCBZ и CBR разбирает программа tar из состава Windows. Если архив "
                 L"защищён паролем или повреждён, открыть его не получится.");
    // Damaged, password-locked and pictureless books all fail with no pages. The first two must
    // also leave no marker to be trusted later.
    for (const wchar_t* name : {L"damaged", L"locked", L"nopages"}) {
        Book book(name);
        std::wstring folder;
        std::vector<std::wstring> pages;
        EXPECT_FALSE(ExtractComicBook(book.path(), folder, pages)) << name;
        EXPECT_TRUE(pages.empty()) << name;
        if (std::wstring(name) != L"nopages") {
            EXPECT_FALSE(PathExists(ComicCacheFolder(book.path()) + L"\\" + kComicCompleteMarker)) << name;
        }
        EXPECT_TRUE(PartFoldersIn(ComicCacheRoot()).empty()) << name;
    }
    Book locked(L"locked");
    // A single page of a locked book fails too.
    EXPECT_TRUE(ExtractComicPage(locked.path(), L"page2.jpg").empty());
    std::wstring folder;
    std::vector<std::wstring> pages;
    EXPECT_FALSE(ExtractComicBook(L"C:\\no\\such\\book.cbz", folder, pages));
}

TEST(ExtractComicBook, ABombEndsAtTheTimeLimitWithoutLeftovers) {
    if (!HaveTar()) GTEST_SKIP();
    Book book(L"bomb");
    std::wstring folder;
    std::vector<std::wstring> pages;
    // The 1500 ms limit ends both the whole-book run and the one-page run. Neither may leave files
    // in the book's folder or a ".part-" folder in the root.
    EXPECT_FALSE(ExtractComicBook(book.path(), folder, pages, 1500));
    EXPECT_TRUE(ExtractComicPage(book.path(), L"page.jpg", 1500).empty());
    EXPECT_TRUE(NamesIn(ComicCacheFolder(book.path())).empty());
    EXPECT_TRUE(PartFoldersIn(ComicCacheRoot()).empty());
}

TEST(ExtractComicBook, HostileNamesStayInsideTheBooksFolder) {
    if (!HaveTar()) GTEST_SKIP();
    Book book(L"hostile");
    const std::wstring root = ComicCacheRoot();
    std::wstring folder;
    std::vector<std::wstring> pages;
    // This tar may refuse the book outright, so only the opened case checks the pages. Either way,
    // no name may land in the root, in the root's parent or at the drive root.
    const bool ok = ExtractComicBook(book.path(), folder, pages);
    std::printf("hostile book: %s, %zu pages\n", ok ? "opened" : "refused by tar", pages.size());
    if (ok) {
        EXPECT_EQ(pages, std::vector<std::wstring>{folder + L"\\ok.jpg"});
    }
    EXPECT_FALSE(PathExists(root + L"\\up.jpg"));
    EXPECT_FALSE(PathExists(root + L"\\up2.jpg"));
    EXPECT_FALSE(PathExists(FolderOf(root) + L"\\up2.jpg"));
    EXPECT_FALSE(PathExists(L"C:\\abs.jpg"));
    EXPECT_TRUE(PartFoldersIn(root).empty());
}

TEST(ComicPaths, ANameOutsideTheAnsiCodePageReachesTar) {
    if (!HaveTar()) GTEST_SKIP();
    // Greek letters do not exist in code page 1251: tar.exe gets the book by its short name.
    TempFolder temp;
    // CopyFixture's third argument gives the copy that Greek name. No Book is used here, so the
    // cleanup below is done by hand.
    ASSERT_TRUE(CopyFixture(L"comics\\basic.cbz", temp.path(), L"\u0392\u03B9\u03B2\u03BB\u03AF\u03BF.cbz"));
    const std::wstring path = temp / L"\u0392\u03B9\u03B2\u03BB\u03AF\u03BF.cbz";
    std::vector<std::wstring> pages;
    EXPECT_TRUE(ListComicPages(path, pages));
    EXPECT_EQ(pages.size(), 4u);
    const std::wstring page = ExtractComicPage(path);
    EXPECT_FALSE(page.empty());
    const std::wstring folder = ComicCacheFolder(path);
    DeleteFileW(page.c_str());
    // RemoveDirectoryW removes only an empty folder, so the page is deleted first.
    RemoveDirectoryW(folder.c_str());
}

TEST(ExtractComicPage, TwoWorkersAskingForOnePageAtOnce) {
    if (!HaveTar()) GTEST_SKIP();
    Book book(L"basic");
    std::wstring first, second;
    // Both threads ask for the same page at once. Both must get the same path and the full bytes,
    // and no ".part-" folder may remain.
    std::thread other([&] { second = ExtractComicPage(book.path(), L"sub/page3.jpg"); });
    first = ExtractComicPage(book.path(), L"sub/page3.jpg");
    other.join();
    EXPECT_EQ(first, ComicCacheFolder(book.path()) + L"\\sub\\page3.jpg");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Bytes(first), Bytes(book.Source(L"sub\\page3.jpg")));
    EXPECT_TRUE(PartFoldersIn(ComicCacheRoot()).empty());
}

// A cache root of book folders with given sizes and write times.
struct FakeBook {
    const wchar_t* name;
    // The total size, split evenly over files; files must not be zero, since it is the divisor.
    DWORD bytes;
    DWORD files;
    // Counted in hours: the write time is age × 36,000,000,000 ticks of 100 ns before a fixed
    // time.
    int age;  // larger: older
};

void MakeFakeCache(const std::wstring& root, const std::vector<FakeBook>& books) {
    for (const FakeBook& b : books) {
        const std::wstring folder = root + L"\\" + b.name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
        // The integer division gives each file bytes / files, so the sizes in the cases divide
        // exactly (3000 over 3 is 1000 per file).
        const std::vector<char> data(b.bytes / b.files, 'x');
        for (DWORD i = 0; i < b.files; ++i) {
            // Odd-numbered files go into "sub", so the trimming has to count and delete inside
            // sub-folders too.
            const std::wstring file = folder + (i % 2 ? L"\\sub\\" : L"\\") + std::to_wstring(i) + L".jpg";
            ScopedHandle h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(h);
            DWORD written = 0;
            WriteFile(h.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
        }
        ScopedHandle marker(CreateFileW((folder + L"\\" + kComicCompleteMarker).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
        // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder. The time is set only after all
        // the files are written, because writing them would change the folder's write time.
        ScopedHandle dir(CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(dir);
        ULARGE_INTEGER when{};
        when.QuadPart = 133476192000000000ull - uint64_t(b.age) * 36000000000ull;
        FILETIME time{when.LowPart, when.HighPart};
        ASSERT_TRUE(SetFileTime(dir.get(), nullptr, nullptr, &time));
    }
}

TEST(TrimComicCacheFolder, DeletesOldestFirstUntilUnderTheLimit) {
    TempFolder root;
    MakeFakeCache(root.path(), {{L"a", 3000, 3, 2}, {L"b", 2000, 2, 4}, {L"c", 1000, 2, 1}, {L"d", 500, 1, 3}});
    // A link inside a book to a folder outside: neither counted nor emptied.
    TempFolder outside;
    MakeFakeCache(outside.path(), {{L"big", 9000, 3, 0}});
    // Making the link can fail without the privilege or developer mode. The attribute check below
    // records whether it exists.
    CreateSymbolicLinkW((root / L"a\\link").c_str(), (outside / L"big").c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD link = GetFileAttributesW((root / L"a\\link").c_str());
    const bool linked = link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!linked) std::printf("no directory links here: the reparse-point part of this case not run\n");

    std::atomic<bool> stop{false};
    // A limit equal to the total, 6500, deletes nothing: only a total above the limit starts
    // trimming.
    const ComicTrimResult unchanged = TrimComicCacheFolder(root.path(), 6500, stop);
    // The 9000 bytes behind the link are not in the total.
    EXPECT_EQ(unchanged.totalBefore, 6500u);
    EXPECT_EQ(unchanged.foldersDeleted, 0u);

    // 6500 bytes over 3500: b (oldest, 2000), then d (500), then a (3000); c stays.
    const ComicTrimResult result = TrimComicCacheFolder(root.path(), 3500, stop);
    EXPECT_EQ(result.totalBefore, 6500u);
    EXPECT_EQ(result.foldersDeleted, 3u);
    EXPECT_EQ(result.totalAfter, 1000u);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(NamesIn(root.path()), std::vector<std::wstring>{L"c"});
    // Folder "a" went with its link, yet the linked folder kept all its entries.
    EXPECT_EQ(NamesIn(outside / L"big").size(), 4u);  // 2 files, "sub" and the marker
    EXPECT_TRUE(IsExistingFile(outside / L"big\\0.jpg"));
}

TEST(TrimComicCacheFolder, HonoursTheStopFlag) {
    TempFolder root;
    // "old" has 4000 one-byte files (4000 / 4000), so emptying it takes long enough for the flag
    // to be raised midway.
    MakeFakeCache(root.path(), {{L"old", 4000, 4000, 2}, {L"new", 1000, 1, 1}});
    std::atomic<bool> stop{true};
    // A flag already raised ends the trim before anything is deleted.
    ComicTrimResult result = TrimComicCacheFolder(root.path(), 100, stop);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(NamesIn(root.path()).size(), 2u);

    // Raised while the old folder's 4000 files go: the deletion ends between two files, the
    // folder has lost its marker, and the newer folder is untouched.
    stop = false;
    std::thread trimmer([&] { result = TrimComicCacheFolder(root.path(), 100, stop); });
    // The marker goes first, just before the files.
    while (PathExists(root / L"old\\" + kComicCompleteMarker)) Sleep(0);
    stop = true;
    trimmer.join();
    EXPECT_TRUE(result.stopped);
    // "old" was not finished, so it does not count as deleted.
    EXPECT_EQ(result.foldersDeleted, 0u);
    EXPECT_TRUE(IsFolder(root / L"old"));
    EXPECT_FALSE(PathExists(root / L"old\\" + kComicCompleteMarker));
    // Files of the folder being emptied are still there: the flag was read between two files.
    const auto left = NamesIn(root / L"old");
    EXPECT_GT(std::count_if(left.begin(), left.end(), [](const std::wstring& n) { return n.ends_with(L".jpg"); }), 0)
        << left.size();
    EXPECT_TRUE(PathExists(root / L"new\\" + kComicCompleteMarker));
}

}  // namespace
