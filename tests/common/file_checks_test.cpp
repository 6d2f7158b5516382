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

}  // namespace
