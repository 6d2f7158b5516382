// Replacing files safely on a real folder: the new content in place, or the old one untouched,
// and never a temporary file left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_read.h"
#include "common/file_replace.h"
#include "tests/support/test_paths.h"

namespace {

// Any result other than Ok maps to "<unreadable>". A failed read therefore can never equal
// expected content, not even "".
std::string Content(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes, 1 << 24) != ReadResult::Ok) return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}


bool Put(const std::wstring& path, const std::string& text) { return ReplaceFileSafely(path, text.data(), text.size()); }

TEST(ReplaceFileSafely, CreatesANewFile) {
    TempFolder folder;
    ASSERT_TRUE(Put(folder / L"новый.txt", "first"));
    EXPECT_EQ(Content(folder / L"новый.txt"), "first");
    // A listing of exactly one name proves that no temporary file was left beside the target.
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"новый.txt"});
}

TEST(ReplaceFileSafely, ReplacesAnExistingFile) {
    TempFolder folder;
    const std::wstring target = folder / L"settings.json";
    // The 50000-byte content is followed by "short" and then "". A replacement must not keep the
    // tail of a longer old file.
    ASSERT_TRUE(Put(target, std::string(50000, 'o')));
    ASSERT_TRUE(Put(target, "short"));
    EXPECT_EQ(Content(target), "short");
    ASSERT_TRUE(Put(target, ""));
    EXPECT_EQ(Content(target), "");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"settings.json"});
}

TEST(ReplaceFileSafely, AFailureMidwayKeepsTheOldFileAndLeavesNoTemporary) {
    TempFolder folder;
    const std::wstring target = folder / L"data.bin";
    ASSERT_TRUE(Put(target, "old content"));
    std::wstring seen;
    // This overload hands the callback the open handle of the file being written. The callback
    // writes six bytes, then returns false to signal failure.
    const bool replaced = ReplaceFileSafely(target, [&](HANDLE file) {
        DWORD put = 0;
        WriteFile(file, "new co", 6, &put, nullptr);
        wchar_t name[MAX_PATH + 1] = {};
        // This records which file the handle really names. The name is checked below to lie beside
        // the target as "data.bin." plus a suffix.
        GetFinalPathNameByHandleW(file, name, MAX_PATH, 0);
        seen = name;
        return false;  // as when the source of the content fails halfway
    });
    EXPECT_FALSE(replaced);
    // A callback returning false is reported through the last error as ERROR_CANCELLED.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
    EXPECT_EQ(Content(target), "old content");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"data.bin"});
    // The content went to another file in the same folder, not to the target.
    EXPECT_NE(seen.find(L"data.bin."), std::wstring::npos) << seen;
}

TEST(ReplaceFileSafely, AFailureOnANewTargetLeavesNothing) {
    TempFolder folder;
    // When the target did not exist, a failure leaves neither a temporary file nor an empty
    // target.
    EXPECT_FALSE(ReplaceFileSafely(folder / L"new.bin", [](HANDLE) { return false; }));
    EXPECT_TRUE(NamesIn(folder.path()).empty());
}

TEST(ReplaceFileSafely, AReadOnlyTargetIsKept) {
    TempFolder folder;
    const std::wstring target = folder / L"locked.txt";
    ASSERT_TRUE(Put(target, "kept"));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(Put(target, "replaced"));
    // The read-only target refuses replacement with ERROR_ACCESS_DENIED, and its content stays as
    // it was.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Content(target), "kept");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"locked.txt"});
    // The read-only flag is cleared so the file can be deleted afterwards.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ReplaceFileSafely, AMissingFolderFailsWithoutCreatingIt) {
    TempFolder folder;
    // The missing parent folder is not created, so the temporary folder stays empty.
    EXPECT_FALSE(Put(folder / L"absent\\file.txt", "x"));
    EXPECT_TRUE(NamesIn(folder.path()).empty());
}

TEST(TemporaryNameBeside, IsInTheTargetsFolderAndNeverRepeats) {
    const std::wstring a = TemporaryNameBeside(L"C:\\folder\\file.txt");
    const std::wstring b = TemporaryNameBeside(L"C:\\folder\\file.txt");
    EXPECT_NE(a, b);
    // rfind with position 0 is a starts-with test: the name must be the target path followed by a
    // dot.
    EXPECT_EQ(a.rfind(L"C:\\folder\\file.txt.", 0), 0u) << a;
    // Index 10 is just past "C:\folder\" (backslash at index 9). No later backslash means the
    // temporary name sits directly in the target's folder.
    EXPECT_EQ(a.find(L'\\', 10), std::wstring::npos);
}

}  // namespace
