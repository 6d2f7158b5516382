// The path list handed to the shell, the "-copy" names and the question before deleting folders,
// over plain data and over real folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "main-program/file-operations/copy_name.h"
#include "main-program/file-operations/delete_question.h"
#include "main-program/file-operations/path_list.h"
#include "tests/support/test_paths.h"

namespace {

bool MakeFile(const std::wstring& path, const char* text = "x") {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(h);
    return true;
}

// The list is the double-NUL layout the shell expects, where each path is followed by one NUL and
// the whole list by one more.
TEST(PathList, EachPathEndsWithNulAndTheListWithOneMore) {
    const std::vector<wchar_t> list = BuildPathList({L"C:\\a.jpg", L"D:\\b"});
    // The length 15 must be given because the literal holds NULs, and a plain wide-string
    // constructor would stop at the first one: 8 + 1 + 4 + 1 + 1 = 15.
    const std::wstring expected(L"C:\\a.jpg\0D:\\b\0\0", 15);
    EXPECT_EQ(std::wstring(list.begin(), list.end()), expected);
    // An empty input still produces the closing pair of NULs, two characters in all.
    const std::vector<wchar_t> empty = BuildPathList({});
    EXPECT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0], L'\0');
}

TEST(PathList, ParentNameJoinAndComparison) {
    struct Case {
        std::wstring path, parent, name;
    };
    // A trailing separator is ignored for both parts, a drive root keeps its backslash as parent,
    // forward slashes split like backslashes, and a bare name has an empty parent.
    const Case cases[] = {
        {L"C:\\Фото\\a.jpg", L"C:\\Фото", L"a.jpg"},
        {L"C:\\a.jpg", L"C:\\", L"a.jpg"},
        {L"C:\\Фото\\Отпуск\\", L"C:\\Фото", L"Отпуск"},
        {L"C:/x/y", L"C:/x", L"y"},
        {L"name", L"", L"name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParentFolderOf(c.path), c.parent) << c.path;
        EXPECT_EQ(ItemNameOf(c.path), c.name) << c.path;
    }
    // A separator is added only when the folder does not already end in one of either kind.
    EXPECT_EQ(JoinFolder(L"C:\\Фото", L"a.jpg"), L"C:\\Фото\\a.jpg");
    EXPECT_EQ(JoinFolder(L"C:\\", L"a.jpg"), L"C:\\a.jpg");
    EXPECT_EQ(JoinFolder(L"Z:/tmp/", L"a.jpg"), L"Z:/tmp/a.jpg");
    // Comparison ignores case, Cyrillic included, and a trailing backslash, but a longer name
    // sharing the prefix is a different path.
    EXPECT_TRUE(SamePath(L"C:\\ФОТО\\", L"c:\\фото"));
    EXPECT_FALSE(SamePath(L"C:\\Фото", L"C:\\Фото2"));
}

TEST(PathList, FindsThePathTooLongForTheShell) {
    // fits is 3 + (kShellPathLimit - 3) characters, exactly the limit, so the limit itself is
    // accepted and one character more is rejected.
    const std::wstring fits = L"C:\\" + std::wstring(kShellPathLimit - 3, L'a');
    const std::wstring over = fits + L"b";
    EXPECT_EQ(FirstPathTooLong({fits, L"C:\\x"}), L"");
    // The first offending path is returned as it was given, and an empty string means every path
    // fits.
    EXPECT_EQ(FirstPathTooLong({fits, over, L"C:\\x"}), over);
    // The message names only the item in guillemets, not its folder, and states that no file was
    // changed.
    const std::wstring message = PathTooLongMessage(L"C:\\папка\\длинное-имя.jpg");
    EXPECT_NE(message.find(L"«длинное-имя.jpg»"), std::wstring::npos) << message;
    EXPECT_NE(message.find(L"ни один файл не изменён"), std::wstring::npos) << message;
}

TEST(CopyName, CandidatesSplitAFileAtItsLastDotOnly) {
    struct Case {
        std::wstring name;
        bool folder;
        int i;
        std::wstring expected;
    };
    // Index 1 adds a bare "-copy" and later indexes add "-copy-N". A file gets it before its last
    // dot, a folder at the very end, a name whose only dot leads has no extension, and a trailing
    // dot stays after the suffix.
    const Case cases[] = {
        {L"a.jpg", false, 1, L"a-copy.jpg"},
        {L"a.jpg", false, 2, L"a-copy-2.jpg"},
        {L"a.jpg", false, 9999, L"a-copy-9999.jpg"},
        {L"archive.tar.gz", false, 1, L"archive.tar-copy.gz"},
        {L"Photos", true, 1, L"Photos-copy"},
        {L"Photos.2024", true, 1, L"Photos.2024-copy"},
        {L".gitignore", false, 1, L".gitignore-copy"},
        {L".gitignore", false, 3, L".gitignore-copy-3"},
        {L"README", false, 1, L"README-copy"},
        {L"точка.", false, 1, L"точка-copy."},
    };
    for (const Case& c : cases) EXPECT_EQ(CopyNameCandidate(c.name, c.folder, c.i), c.expected) << c.name << L" " << c.i;
}

TEST(CopyName, TakesTheFirstFreeCandidateAndGivesUpAfter9999) {
    std::vector<std::wstring> taken;
    auto isTaken = [&](const std::wstring& n) {
        for (const auto& t : taken) {
            // CompareStringOrdinal with TRUE ignores case, so "A-COPY.jpg" occupies "a-copy.jpg"
            // as it would in a folder.
            if (CompareStringOrdinal(t.c_str(), -1, n.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
        }
        return false;
    };
    EXPECT_EQ(FreeCopyName(L"a.jpg", false, isTaken), L"a-copy.jpg");
    taken = {L"A-COPY.jpg"};
    EXPECT_EQ(FreeCopyName(L"a.jpg", false, isTaken), L"a-copy-2.jpg");
    // Candidates are tried from 1 upward, so a gap at 2 is taken even though 3 is used.
    taken = {L"a-copy.jpg", L"a-copy-3.jpg"};
    EXPECT_EQ(FreeCopyName(L"a.jpg", false, isTaken), L"a-copy-2.jpg");
    int asked = 0;
    // When every name is taken the result is empty, and the call count shows each candidate up to
    // kLastCopyCandidate is asked exactly once.
    EXPECT_EQ(FreeCopyName(L"a.jpg", false, [&](const std::wstring&) { return ++asked, true; }), L"");
    EXPECT_EQ(asked, kLastCopyCandidate);

    TempFolder folder;
    ASSERT_TRUE(MakeFile(folder / L"a.jpg"));
    ASSERT_TRUE(MakeFile(folder / L"a-copy.jpg"));
    // The real-folder variant sees a folder as occupying a name too: "Photos-copy" being a folder
    // pushes the folder copy to "-2".
    ASSERT_TRUE(CreateDirectoryW((folder / L"Photos-copy").c_str(), nullptr));
    EXPECT_EQ(FreeCopyNameIn(folder.path(), L"a.jpg", false), L"a-copy-2.jpg");
    EXPECT_EQ(FreeCopyNameIn(folder.path(), L"Photos", true), L"Photos-copy-2");
}

TEST(DeleteQuestion, TextsForOneOrSeveralFoldersAndWhatTheyHold) {
    struct Case {
        std::vector<std::wstring> names;
        FolderContents contents;
        std::wstring expected;
    };
    const std::wstring tail = L"\n\nВсё перемещается в корзину.";
    // One folder is quoted by name and several are counted in parentheses. Zero subfolders drop
    // the folder part, but zero files with subfolders still show "files: 0". Both zero give the
    // empty-folder line, and complete = false adds "более" (more than).
    const Case cases[] = {
        {{L"Отпуск"}, {3, 1, true},
         L"Удалить папку «Отпуск» со всем содержимым?\n\nВнутри файлов: 3, вложенных папок: 1." + tail},
        {{L"Отпуск"}, {0, 0, true}, L"Удалить папку «Отпуск» со всем содержимым?\n\nПапка пуста." + tail},
        {{L"a", L"b"}, {5, 0, true}, L"Удалить выбранные папки (2) со всем содержимым?\n\nВнутри файлов: 5." + tail},
        {{L"a", L"b", L"c"}, {0, 2, true},
         L"Удалить выбранные папки (3) со всем содержимым?\n\nВнутри файлов: 0, вложенных папок: 2." + tail},
        {{L"Большая"}, {19000, 999, false},
         L"Удалить папку «Большая» со всем содержимым?\n\nВнутри более файлов: 19000, вложенных папок: 999." + tail},
    };
    for (const Case& c : cases) EXPECT_EQ(DeleteFolderQuestion(c.names, c.contents), c.expected);
}

TEST(DeleteQuestion, CountsHiddenEntriesAtAnyDepthAndStopsAtTheBound) {
    TempFolder folder;
    // The tree holds two subfolders and three files (a.jpg, .hidden and вложенная\b.jpg), five
    // entries under root.
    const std::wstring root = folder / L"Отпуск";
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\пустая").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\вложенная").c_str(), nullptr));
    ASSERT_TRUE(MakeFile(root + L"\\a.jpg"));
    ASSERT_TRUE(MakeFile(root + L"\\.hidden"));
    // The file is made hidden so the count shows hidden entries are included.
    SetFileAttributesW((root + L"\\.hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(MakeFile(root + L"\\вложенная\\b.jpg"));
    const std::wstring empty = folder / L"Пустая";
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));

    FolderContents c = CountFolderContents({root});
    EXPECT_EQ(c.files, 3u);
    EXPECT_EQ(c.folders, 2u);
    EXPECT_TRUE(c.complete);
    // The empty folder adds nothing, since only what lies inside the given folders is counted, not
    // the folders themselves.
    c = CountFolderContents({root, empty});
    EXPECT_EQ(c.files + c.folders, 5u);
    c = CountFolderContents({empty});
    EXPECT_EQ(c.files + c.folders, 0u);
    EXPECT_TRUE(c.complete);
    c = CountFolderContents({folder / L"нет такой"});
    EXPECT_EQ(c.files + c.folders, 0u);  // a folder that cannot be read counts as empty
    // A bound of 4 stops at 4 of the 5 entries and marks the count incomplete. A bound of 5 equals
    // the total, so nothing is left over and it stays complete.
    c = CountFolderContents({root}, 4);
    EXPECT_EQ(c.files + c.folders, 4u);
    EXPECT_FALSE(c.complete);
    c = CountFolderContents({root}, 5);
    EXPECT_TRUE(c.complete);
}

TEST(DeleteQuestion, TheCountStopsBefore20000Entries) {
    // Making 20,000 files takes over a minute under the test runtime: the bound itself is shown
    // above with a small limit, here only its value.
    EXPECT_EQ(kFolderCountLimit, 19999u);
}

}  // namespace
