// Naming and creating the browser's new folders, over name sets and over real folders.
#include "main-program/browser/new_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace {

// Numbered(3) is "Новая папка (3)", with a space before the bracket, so "Новая папка(2)" in the
// cases below blocks nothing.
std::wstring Numbered(int n) { return L"Новая папка (" + std::to_wstring(n) + L")"; }

// "Новая папка" and every numbered variant from 2 up to and including `last`.
std::vector<std::wstring> BaseAndNumbersUpTo(int last) {
    // BaseAndNumbersUpTo(998) holds 998 names: the base name plus numbers 2 through 998.
    std::vector<std::wstring> names{L"Новая папка"};
    for (int n = 2; n <= last; ++n) names.push_back(Numbered(n));
    return names;
}

// A plain file of the same name yields false here, because only directories pass.
bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(NewFolderName, TakesTheFirstFreeNumberFromTwo) {
    struct Case {
        std::vector<std::wstring> existing;
        std::wstring expected;
    };
    // Candidates are tried in the order base, 2, 3 and so on, and the first free one wins. The
    // base name is free even when "(2)" is taken, and a gap at 2 is chosen before 3. Only exact
    // names, with case ignored, block a candidate, so "Новая папка (2).txt" does not.
    const Case cases[] = {
        {{}, L"Новая папка"},
        {{L"Другая", L"Новая папка (2)"}, L"Новая папка"},
        {{L"Новая папка"}, L"Новая папка (2)"},
        {{L"Новая папка", L"Новая папка (2)"}, L"Новая папка (3)"},
        {{L"Новая папка", L"Новая папка (3)"}, L"Новая папка (2)"},
        {{L"НОВАЯ ПАПКА", L"новая папка (2)"}, L"Новая папка (3)"},  // names are compared without case
        {{L"Новая папка", L"Новая папка(2)", L"Новая папка (2).txt"}, L"Новая папка (2)"},
        {BaseAndNumbersUpTo(998), L"Новая папка (999)"},
        {BaseAndNumbersUpTo(999), L"Новая папка (999)"},  // the last candidate is not checked
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewFolderNameAmong(c.existing), c.expected) << c.existing.size() << " names";
    }
}

// The callback says every candidate is taken. The search still asks only about the base name and 2
// through 998, 998 questions in all, and then returns 999 without asking about it.
TEST(NewFolderName, NeverAsksAboutTheLastCandidate) {
    std::vector<std::wstring> asked;
    const std::wstring name = NewFolderName([&](const std::wstring& candidate) {
        asked.push_back(candidate);
        return true;
    });
    EXPECT_EQ(name, Numbered(999));
    ASSERT_EQ(asked.size(), 998u);
    EXPECT_EQ(asked.front(), L"Новая папка");
    EXPECT_EQ(asked[1], Numbered(2));
    EXPECT_EQ(asked.back(), Numbered(998));
}

TEST(CreateNewFolder, CreatesNumberedFoldersPastFilesAndFoldersOfTheName) {
    TempFolder temp;
    // A file takes a name as much as a folder does.
    HANDLE file = CreateFileW((temp / Numbered(3)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    const std::wstring expected[] = {L"Новая папка", Numbered(2), Numbered(4)};
    for (const std::wstring& name : expected) {
        // Each call sees the folder made by the one before, which is why the returned names
        // advance.
        const NewFolderResult result = CreateNewFolder(temp.path());
        EXPECT_TRUE(result.created) << result.message;
        EXPECT_EQ(result.name, name);
        EXPECT_TRUE(result.message.empty());
        EXPECT_TRUE(IsFolder(temp / name)) << name;
    }
    EXPECT_EQ(NewFolderNameIn(temp.path()), Numbered(5));
}

TEST(CreateNewFolder, WorksInVeryLongPathsAndWithATrailingSeparator) {
    TempFolder temp;
    // Folders nested beyond the classic 260-character limit. The temporary folder's own clean-up
    // cannot reach that deep, so these are removed here, deepest first.
    std::vector<std::wstring> made;
    struct RemoveDeepFirst {
        std::vector<std::wstring>& folders;
        // This runs on any exit from the test, a failed ASSERT included. It removes the deepest
        // folder first because only an empty folder can be removed, and the "\\?\" prefix lets the
        // calls reach paths beyond the length limit.
        ~RemoveDeepFirst() {
            for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
        }
    } cleanUp{made};
    std::wstring deep = temp.path();
    const std::wstring part(60, L'п');
    for (int i = 0; i < 5; ++i) {
        deep += L"\\" + part;
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << i;
        made.push_back(deep);
    }
    // This is recorded before the call so that clean-up also covers the new folder when a check
    // fails.
    made.push_back(deep + L"\\Новая папка");
    // Five parts of 61 characters each, separator included, add 305 characters to the temporary
    // path.
    ASSERT_GT(deep.size(), 300u);
    const NewFolderResult result = CreateNewFolder(deep);
    EXPECT_TRUE(result.created) << result.message;
    EXPECT_EQ(result.name, L"Новая папка");
    EXPECT_TRUE(IsFolder(L"\\\\?\\" + deep + L"\\Новая папка"));
    // A trailing separator is not doubled.
    const NewFolderResult again = CreateNewFolder(temp.path() + L"\\");
    EXPECT_TRUE(again.created);
    EXPECT_TRUE(IsFolder(temp / L"Новая папка"));
}

TEST(CreateNewFolder, TellsWhyNothingWasCreated) {
    TempFolder temp;
    // An empty path is refused up front, with an information icon rather than a warning.
    const NewFolderResult none = CreateNewFolder(L"");
    EXPECT_FALSE(none.created);
    EXPECT_EQ(none.message, L"Здесь папку создать нельзя: сначала выберите диск или каталог.");
    EXPECT_EQ(none.icon, static_cast<UINT>(MB_ICONINFORMATION));

    // A parent folder that does not exist is not created along the way, and no name is reported.
    const NewFolderResult missing = CreateNewFolder(temp / L"нет такой");
    EXPECT_FALSE(missing.created);
    EXPECT_TRUE(missing.name.empty());
    EXPECT_EQ(missing.message, L"Не удалось создать папку.");
    EXPECT_EQ(missing.icon, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_FALSE(IsFolder(temp / L"нет такой"));
}

}  // namespace
