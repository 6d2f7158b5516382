// Reading real folders for the file list: order, sizes, times, hidden and system entries,
// names outside the Russian code page, unreadable folders and paths beyond 260 characters.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "main-program/browser/folder_reader.h"
#include "tests/support/test_paths.h"

namespace {

// Creates or truncates the file and fills it with count 'x' bytes, going through SystemPath so
// paths past 260 characters work too. A zero count skips WriteFile and leaves written at 0, which
// equals count, so an empty file counts as success.
bool WriteBytes(const std::wstring& path, size_t count) {
    HANDLE h = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string data(count, 'x');
    DWORD written = 0;
    const BOOL ok = count == 0 || WriteFile(h, data.data(), static_cast<DWORD>(count), &written, nullptr);
    CloseHandle(h);
    return ok && written == count;
}

bool MakeFolder(const std::wstring& path) { return CreateDirectoryW(SystemPath(path).c_str(), nullptr) != FALSE; }

// Packs the last-write FILETIME into one 64-bit value, the high half shifted up 32 bits, which is
// the form FolderEntry::modified is compared against. A path that cannot be read gives 0.
uint64_t LastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Reduces entries to their names in the reader's order, so one EXPECT_EQ checks both the content
// and the sorting.
std::vector<std::wstring> Names(const std::vector<FolderEntry>& entries) {
    std::vector<std::wstring> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    return names;
}

// Removes a tree that may be deeper than the classic path limit.
void RemoveTree(const std::wstring& folder) {
    // Reads with hidden entries included, so nothing is left that would make RemoveDirectoryW
    // fail. Attributes are reset to normal first so hidden, system or read-only files can be
    // deleted. Children go before the folder itself, and every failure along the way is ignored.
    std::vector<FolderEntry> entries;
    if (ReadFolder(folder, true, entries)) {
        for (const FolderEntry& e : entries) {
            const std::wstring path = JoinPath(folder, e.name);
            SetFileAttributesW(SystemPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            if (e.isFolder) {
                RemoveTree(path);
            } else {
                DeleteFileW(SystemPath(path).c_str());
            }
        }
    }
    RemoveDirectoryW(SystemPath(folder).c_str());
}

}  // namespace

// Expected order: folders before files, with case ignored ("Alpha.jpg" before "beta"). Digits
// compare as numbers, so img1 < img2 < img10 rather than the plain-text img1, img10, img2. The
// picture kind comes from the extension in any case and is never set for a folder.
TEST(ReadFolder, FoldersFirstThenLogicalNameOrderWithSizesTimesAndKinds) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"img10.jpg", 3000));
    ASSERT_TRUE(WriteBytes(folder / L"img2.JPG", 20));
    ASSERT_TRUE(WriteBytes(folder / L"img1.jpeg", 0));
    ASSERT_TRUE(WriteBytes(folder / L"notes.txt", 2048));
    ASSERT_TRUE(MakeFolder(folder / L"beta"));
    ASSERT_TRUE(MakeFolder(folder / L"Alpha.jpg"));  // a folder named like a picture

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    EXPECT_EQ(Names(entries),
              (std::vector<std::wstring>{L"Alpha.jpg", L"beta", L"img1.jpeg", L"img2.JPG", L"img10.jpg", L"notes.txt"}));
    ASSERT_EQ(entries.size(), 6u);
    const FolderEntry& alpha = entries[0];
    EXPECT_TRUE(alpha.isFolder);
    EXPECT_FALSE(alpha.isPicture);
    EXPECT_EQ(alpha.size, 0u);
    EXPECT_EQ(alpha.modified, LastWrite(folder / L"Alpha.jpg"));
    // Rules out both sides being 0, which would happen if LastWrite failed and the reader also
    // left the time empty.
    EXPECT_NE(alpha.modified, 0u);

    // Indexed by sorted order: Alpha.jpg and beta are folders with size 0 and img1.jpeg is empty.
    // Then come 20, 3000 and 2048 bytes for img2.JPG, img10.jpg and notes.txt, with only the three
    // image extensions marked as pictures.
    const uint64_t sizes[] = {0, 0, 0, 20, 3000, 2048};
    const bool pictures[] = {false, false, true, true, true, false};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].size, sizes[i]) << i;
        EXPECT_EQ(entries[i].isPicture, pictures[i]) << i;
        // Only the first two entries, the folders, have isFolder set.
        EXPECT_EQ(entries[i].isFolder, i < 2) << i;
        EXPECT_EQ(entries[i].modified, LastWrite(folder / entries[i].name)) << i;
    }
}

TEST(ReadFolder, HiddenAndSystemEntriesOnlyWhenAsked) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"plain.jpg", 1));
    ASSERT_TRUE(WriteBytes(folder / L"hidden.jpg", 1));
    ASSERT_TRUE(WriteBytes(folder / L"system.jpg", 1));
    ASSERT_TRUE(MakeFolder(folder / L"Скрытая папка"));
    ASSERT_TRUE(SetFileAttributesW((folder / L"hidden.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW((folder / L"system.jpg").c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesW((folder / L"Скрытая папка").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    EXPECT_EQ(Names(entries), (std::vector<std::wstring>{L"plain.jpg"}));
    // The same vector is passed again: the second read replaces the first result rather than
    // appending. With hidden entries shown, the folder still comes first and the files follow by
    // name.
    ASSERT_TRUE(ReadFolder(folder.path(), true, entries));
    EXPECT_EQ(Names(entries),
              (std::vector<std::wstring>{L"Скрытая папка", L"hidden.jpg", L"plain.jpg", L"system.jpg"}));
}

TEST(ReadFolder, NamesOutsideTheAnsiCodePageComeBackExactly) {
    TempFolder folder;
    // Mixes several scripts, one character beyond the Basic Multilingual Plane (a surrogate pair
    // in UTF-16), characters used in format strings and shell syntax, a name starting with dots
    // and a one-character name.
    const std::vector<std::wstring> names = {
        L"日本.jpg",         L"\U0001F600 smile.png", L"Ёлка.JPG", L"ελληνικά.txt",
        L"a b;c,d'e&f[1]{2}%s%n.gif", L"名前のないフォルダ", L"..hidden-dots.png", L"-"};
    for (const std::wstring& name : names) {
        if (name == L"名前のないフォルダ") {
            ASSERT_TRUE(MakeFolder(folder / name));
        } else {
            // The failure message gives the name's length, not its text.
            ASSERT_TRUE(WriteBytes(folder / name, 5)) << static_cast<int>(name.size());
        }
    }
    // Hidden entries included: Wine reports names that begin with a dot as hidden.
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(folder.path(), true, entries));
    ASSERT_EQ(entries.size(), names.size());
    // The only folder sorts ahead of every file, whatever the script of the names.
    EXPECT_EQ(entries[0].name, L"名前のないフォルダ");
    for (const std::wstring& name : names) {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& e) { return e.name == name; });
        ASSERT_NE(found, entries.end()) << static_cast<int>(name.size());
        // Pictures are the .jpg, .png, .JPG and .gif files, matched in any case; the .txt file,
        // the folder and "-" are not.
        EXPECT_EQ(found->isPicture, name == L"日本.jpg" || name == L"\U0001F600 smile.png" || name == L"Ёлка.JPG" ||
                                        name == L"a b;c,d'e&f[1]{2}%s%n.gif" || name == L"..hidden-dots.png");
    }
}

TEST(ReadFolder, EmptyFoldersRootsAndTrailingSeparators) {
    TempFolder folder;
    // Starts with one stale entry, so the check below shows that the reader clears its output
    // before filling it.
    std::vector<FolderEntry> entries{FolderEntry{}};
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    EXPECT_TRUE(entries.empty());

    ASSERT_TRUE(WriteBytes(folder / L"a.png", 1));
    // A trailing backslash on the folder gives the same listing.
    ASSERT_TRUE(ReadFolder(folder.path() + L"\\", false, entries));
    EXPECT_EQ(Names(entries), (std::vector<std::wstring>{L"a.png"}));

    // A drive root lists its entries and never "." or "..".
    ASSERT_TRUE(ReadFolder(L"C:\\", true, entries));
    EXPECT_FALSE(entries.empty());
    for (const FolderEntry& e : entries) {
        EXPECT_NE(e.name, L".");
        EXPECT_NE(e.name, L"..");
    }
}

TEST(ReadFolder, FoldersThatCannotBeOpenedGiveFalseAndNoEntries) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"file.txt", 3));
    const std::wstring cases[] = {
        folder / L"missing",
        folder / L"missing\\deeper",
        folder / L"file.txt",          // a file, not a folder
        folder / L"bad<name>?",
        L"",
        L"Q:\\no-such-drive",
    };
    for (const std::wstring& path : cases) {
        // Each case starts with a stale entry: a failed read must return false and leave the
        // output empty, not keep old data.
        std::vector<FolderEntry> entries{FolderEntry{}};
        EXPECT_FALSE(ReadFolder(path, true, entries)) << static_cast<int>(path.size());
        EXPECT_TRUE(entries.empty());
    }
}

TEST(ReadFolder, PathsLongerThan260Characters) {
    TempFolder folder;
    std::wstring deep = folder.path();
    const std::wstring part(60, L'д');
    // Adds 61 characters per level (a separator plus 60) until the path reaches 300. For example,
    // a 45-character temp path grows to 106, 167, 228, 289 and 350, stopping after five levels.
    // Each single name stays well under the per-name limit; only the whole path is long.
    while (deep.size() < 300) {
        deep += L"\\" + part;
        ASSERT_TRUE(MakeFolder(deep));
    }
    ASSERT_TRUE(WriteBytes(deep + L"\\глубоко.jpg", 7));
    ASSERT_TRUE(MakeFolder(deep + L"\\ещё"));
    ASSERT_GT((deep + L"\\глубоко.jpg").size(), 300u);

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(deep, false, entries));
    // The folder comes first even though its name sorts after the file's.
    ASSERT_EQ(Names(entries), (std::vector<std::wstring>{L"ещё", L"глубоко.jpg"}));
    EXPECT_EQ(entries[1].size, 7u);
    EXPECT_TRUE(entries[1].isPicture);
    // With forward slashes and a trailing separator the long path still reads.
    std::wstring slashed = deep + L"/";
    // Turns every backslash into a forward slash, those of the temp folder part included.
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    ASSERT_TRUE(ReadFolder(slashed, false, entries));
    EXPECT_EQ(entries.size(), 2u);
    // A long folder that does not exist is still just unreadable.
    EXPECT_FALSE(ReadFolder(deep + L"\\нет", false, entries));

    // Removes the long chain from its first level down with RemoveTree, which reaches every entry
    // through SystemPath.
    RemoveTree(folder.path() + L"\\" + part);
}

TEST(FolderPaths, SystemPathAddsThePrefixOnlyWhenNeeded) {
    EXPECT_EQ(SystemPath(L"C:\\short\\*"), L"C:\\short\\*");
    const std::wstring longName(300, L'a');
    EXPECT_EQ(SystemPath(L"C:\\" + longName), L"\\\\?\\C:\\" + longName);
    EXPECT_EQ(SystemPath(L"C:/x/../" + longName), L"\\\\?\\C:\\" + longName);
    EXPECT_EQ(SystemPath(L"\\\\server\\share\\" + longName), L"\\\\?\\UNC\\server\\share\\" + longName);
    EXPECT_EQ(SystemPath(L"\\\\?\\C:\\" + longName), L"\\\\?\\C:\\" + longName);
}

// One row: the input folder, whether HasParentFolder should report a parent, and the expected
// ParentFolder result, which is empty when there is none.
struct ParentPathCase {
    const wchar_t* folder;
    bool hasParent;
    const wchar_t* parent;
};

class ParentFolderTest : public ::testing::TestWithParam<ParentPathCase> {};

TEST_P(ParentFolderTest, OneLevelUp) {
    EXPECT_EQ(HasParentFolder(GetParam().folder), GetParam().hasParent);
    EXPECT_EQ(ParentFolder(GetParam().folder), GetParam().parent);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ParentFolderTest,
    ::testing::Values(ParentPathCase{L"", false, L""}, ParentPathCase{L"C:\\", false, L""},
                      ParentPathCase{L"C:", false, L""}, ParentPathCase{L"c:/", false, L""},
                      ParentPathCase{L"C:\\Photos", true, L"C:\\"}, ParentPathCase{L"C:\\Photos\\", true, L"C:\\"},
                      ParentPathCase{L"C:\\Photos\\2024", true, L"C:\\Photos"},
                      ParentPathCase{L"C:\\Photos\\\\2024\\\\", true, L"C:\\Photos"},
                      ParentPathCase{L"C:/a/b", true, L"C:/a"},
                      ParentPathCase{L"\\\\server\\share", false, L""},
                      ParentPathCase{L"\\\\server\\share\\", false, L""},
                      ParentPathCase{L"\\\\server\\share\\sub", true, L"\\\\server\\share"},
                      ParentPathCase{L"\\\\server\\share\\sub\\deeper", true, L"\\\\server\\share\\sub"},
                      ParentPathCase{L"\\\\?\\C:\\", false, L""},
                      ParentPathCase{L"\\\\?\\C:\\x", true, L"\\\\?\\C:\\"},
                      ParentPathCase{L"\\\\?\\UNC\\srv\\sh\\x", true, L"\\\\?\\UNC\\srv\\sh"}));

// A separator is added only when the folder does not already end in one, and the folder's own kind
// of slash is kept; an empty folder yields the bare name.
TEST(FolderPaths, JoinNeverDoublesASeparator) {
    EXPECT_EQ(JoinPath(L"C:\\Photos", L"a.jpg"), L"C:\\Photos\\a.jpg");
    EXPECT_EQ(JoinPath(L"C:\\Photos\\", L"a.jpg"), L"C:\\Photos\\a.jpg");
    EXPECT_EQ(JoinPath(L"C:\\", L"a.jpg"), L"C:\\a.jpg");
    EXPECT_EQ(JoinPath(L"C:/x/", L"a.jpg"), L"C:/x/a.jpg");
    EXPECT_EQ(JoinPath(L"", L"a.jpg"), L"a.jpg");
}
