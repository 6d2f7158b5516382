// What a path names, on real files and folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "common/file_checks.h"
#include "tests/support/test_paths.h"

namespace {

TEST(FileChecks, FoldersFilesAndNothing) {
    TempFolder folder;
    std::ofstream((folder / L"файл.txt").c_str()) << "x";
    CreateDirectoryW((folder / L"папка").c_str(), nullptr);
    std::ofstream((folder / L"скрытый").c_str()) << "x";
    SetFileAttributesW((folder / L"скрытый").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    struct Case {
        std::wstring path;
        bool folder;
        bool file;
    } cases[] = {
        {folder.path(), true, false},
        {folder / L"папка", true, false},
        {folder / L"папка\\", true, false},
        {folder / L"файл.txt", false, true},
        {folder / L"скрытый", false, true},
        {folder / L"нет.txt", false, false},
        {folder / L"нет\\файл.txt", false, false},
        {L"C:\\", true, false},
        {L"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFolder(c.path), c.folder) << c.path.size();
        EXPECT_EQ(IsExistingFile(c.path), c.file) << c.path.size();
        EXPECT_EQ(PathExists(c.path), c.folder || c.file) << c.path.size();
    }
    SetFileAttributesW((folder / L"скрытый").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Two paths name the same file by the file system's identity when both exist (another letter
// case, "..", a hard link, a path past the classic length limit), else by their full paths.
TEST(FileChecks, SameFileByIdentityOrByPath) {
    TempFolder folder;
    std::ofstream((folder / L"a.jpg").c_str()) << "a";
    std::ofstream((folder / L"b.jpg").c_str()) << "b";
    ASSERT_TRUE(CreateHardLinkW((folder / L"link.jpg").c_str(), (folder / L"a.jpg").c_str(), nullptr));
    const std::wstring deep = folder / std::wstring(120, L'д');
    const std::wstring deeper = deep + L"\\" + std::wstring(120, L'е');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deeper).c_str(), nullptr));
    const std::wstring longName = deeper + L"\\c.jpg";
    ASSERT_TRUE(CreateHardLinkW((L"\\\\?\\" + longName).c_str(), (folder / L"b.jpg").c_str(), nullptr));
    ASSERT_GT(longName.size(), 260u);
    struct Case {
        std::wstring a, b;
        bool same;
    };
    const Case cases[] = {
        {folder / L"a.jpg", folder / L"a.jpg", true},
        {folder / L"a.jpg", folder / L"A.JPG", true},
        {folder / L"a.jpg", folder / L"sub\\..\\a.jpg", true},
        {folder / L"a.jpg", folder / L"link.jpg", true},  // another name of the same file
        {folder / L"b.jpg", longName, true},  // past the length limit (the runtime takes such paths even unprefixed)
        {folder / L"a.jpg", longName, false},
        {folder / L"a.jpg", folder / L"b.jpg", false},
        {folder / L"нет.jpg", folder / L"НЕТ.jpg", true},  // neither exists: the paths decide
        {folder / L"нет.jpg", folder / L"нет2.jpg", false},
        {folder / L"a.jpg", folder / L"a.jpg.png", false},
        {folder / L"a.jpg", L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << testing::PrintToString(c.a) << " | " << testing::PrintToString(c.b);
    DeleteFileW((L"\\\\?\\" + longName).c_str());
    RemoveDirectoryW((L"\\\\?\\" + deeper).c_str());
    RemoveDirectoryW((L"\\\\?\\" + deep).c_str());
}

}  // namespace
