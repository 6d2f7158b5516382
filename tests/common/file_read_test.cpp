// Reading files whole and in exact amounts, on real files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_read.h"
#include "tests/support/test_paths.h"

namespace {

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The cap is an inclusive limit: data.bin holds 7 + 100000 = 100007 bytes, so a cap of 100007
// reads Ok, while 100006 gives TooLarge with an empty vector. A missing file and a missing parent
// folder both count as Missing.
TEST(ReadWholeFile, ReadsWhatIsThereUpToTheCap) {
    TempFolder folder;
    // The explicit length 7 keeps the embedded NUL. A terminated copy would stop at "abc".
    const std::string content = std::string("abc\0def", 7) + std::string(100000, 'z');
    WriteBytes(folder / L"data.bin", content);
    WriteBytes(folder / L"empty.bin", "");
    struct Case {
        const wchar_t* name;
        size_t cap;
        ReadResult expected;
        // This is the expected bytes.size() after the call. A 0 on a failing case means the vector
        // must end up emptied.
        size_t size;
    } cases[] = {
        {L"data.bin", content.size(), ReadResult::Ok, content.size()},
        {L"data.bin", content.size() + 1000, ReadResult::Ok, content.size()},
        {L"data.bin", content.size() - 1, ReadResult::TooLarge, 0},
        {L"empty.bin", 0, ReadResult::Ok, 0},
        {L"missing.bin", 100, ReadResult::Missing, 0},
        {L"no-folder\\missing.bin", 100, ReadResult::Missing, 0},
    };
    for (const Case& c : cases) {
        // The vector starts with three stale bytes. This shows that ReadWholeFile replaces the
        // vector's content instead of appending, and clears it on failure.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(ReadWholeFile(folder / c.name, bytes, c.cap), c.expected) << c.name << " cap " << c.cap;
        ASSERT_EQ(bytes.size(), c.size) << c.name;
        if (c.size) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
        }
    }
}

TEST(ReadWholeFile, AFolderIsNotAFile) {
    TempFolder folder;
    std::vector<uint8_t> bytes;
    // A folder path exists but cannot be read as a file, so the result is Failed rather than
    // Missing.
    EXPECT_EQ(ReadWholeFile(folder.path(), bytes, 1000), ReadResult::Failed);
}

TEST(ReadExactly, ReadsTheAmountOrFailsAtTheEnd) {
    TempFolder folder;
    WriteBytes(folder / L"ten.bin", "0123456789");
    HANDLE file = CreateFileW((folder / L"ten.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char first[4] = {};
    // ReadExactly advances the file position, so the next read starts at '4'.
    ASSERT_TRUE(ReadExactly(file, first, 4));
    EXPECT_EQ(std::string(first, 4), "0123");
    // A zero-byte request succeeds.
    EXPECT_TRUE(ReadExactly(file, first, 0));
    char rest[10] = {};
    EXPECT_FALSE(ReadExactly(file, rest, 7));  // only six are left
    CloseHandle(file);
}

TEST(WriteExactly, WritesEverything) {
    TempFolder folder;
    const std::wstring path = folder / L"out.bin";
    // CREATE_NEW refuses an existing file. The fresh temporary folder guarantees there is none.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string text(70000, 'q');
    EXPECT_TRUE(WriteExactly(file, text.data(), text.size()));
    CloseHandle(file);
    std::vector<uint8_t> back;
    // The cap of 1 << 20 (1048576 bytes) is well above the 70000 written, so anything other than
    // Ok is a failure of the round trip.
    ASSERT_EQ(ReadWholeFile(path, back, 1 << 20), ReadResult::Ok);
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
}

}  // namespace
