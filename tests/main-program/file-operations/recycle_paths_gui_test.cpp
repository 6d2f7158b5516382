// Named a GUI test: the shell shows its progress and questions on the shared desktop.
// Sending a selection to the Recycle Bin in one shell operation, with real files and folders.
// The names sent are written to the check folder: a check on the Linux side finds each of them in
// the desktop's trash, where the test runtime's Recycle Bin keeps them.
#include "main-program/file-operations/recycle_bin.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/message_box_probe.h"
#include "tests/support/test_paths.h"

namespace {

void Put(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Utf8(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

TEST(RecyclePaths, FilesAndFoldersGoToTheRecycleBinInOneOperation) {
    // Under the test runtime the Recycle Bin is the desktop's trash in XDG_DATA_HOME, which the
    // test's environment points into the check folder; it must exist for the trash to be made.
    CreateDirectoryW((CheckFolder() + L"\\xdg").c_str(), nullptr);
    TempFolder root;
    // Names unique to this run, so that the trash check finds exactly these.
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    const std::wstring file = root / (L"удалить-" + tag + L".jpg");
    const std::wstring folder = root / (L"папка-" + tag);
    const std::wstring kept = root / L"остаётся.jpg";
    Put(file);
    Put(kept);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    Put(folder + L"\\внутри.txt");

    // The shell may ask on its own before sending to the Recycle Bin: answered yes.
    MessageBoxProbe shellQuestion(IDYES, 3000);
    EXPECT_TRUE(RecyclePaths(nullptr, {file, folder}));
    const MessageBoxSeen seen = shellQuestion.Seen();
    std::printf("the shell asked on its own: %s [%s]\n", seen.appeared ? "yes" : "no", Utf8(seen.caption).c_str());
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(kept));

    std::ofstream names(std::filesystem::path(CheckFolder() + L"\\recycled.txt"), std::ios::binary);
    names << Utf8(L"удалить-" + tag + L".jpg") << "\n"
          << Utf8(L"папка-" + tag) << "\n"
          << Utf8(L"папка-" + tag + L"/внутри.txt") << "\n";
}

TEST(RecyclePaths, APathTooLongForTheShellStopsBeforeAnythingIsDeleted) {
    TempFolder root;
    const std::wstring deep = root / (std::wstring(120, L'd') + L"\\" + std::wstring(130, L'e'));
    CreateDirectoryW((root / std::wstring(120, L'd')).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    const std::wstring longFile = deep + L"\\длинный.jpg";
    const std::wstring shortFile = root / L"a.jpg";
    Put(longFile);
    Put(shortFile);
    MessageBoxProbe probe(IDOK);
    EXPECT_FALSE(RecyclePaths(nullptr, {shortFile, longFile}));
    const MessageBoxSeen seen = probe.Seen();
    EXPECT_TRUE(seen.appeared);
    EXPECT_EQ(seen.caption, L"ZAV Glimra");
    EXPECT_NE(seen.text.find(L"«длинный.jpg»"), std::wstring::npos);
    EXPECT_TRUE(Exists(shortFile));
    EXPECT_TRUE(Exists(longFile));
    EXPECT_FALSE(RecyclePaths(nullptr, {}));
}

}  // namespace
