/*
 * Tests the frame-time suffix and the snapshot path. The suffix writes seconds as minutes, seconds
 * and milliseconds. The path swaps the input's extension for the suffix and .jpg, and when a name
 * is taken it adds the first free _N, asking the exists callback.
 */
#include <gtest/gtest.h>

#include <set>

#include "video-editor/window/frame_snapshot.h"

TEST(FrameTimeSuffix, MinutesAndSecondsWithADash) {
    struct Case {
        double seconds;
        const wchar_t* expected;
    } cases[] = {{65.25, L"_t01m05-250s"}, {0, L"_t00m00-000s"}, {59.9996, L"_t00m60-000s"},
                 {600.5, L"_t10m00-500s"}, {3725.125, L"_t62m05-125s"}, {-1, L"_t00m00-000s"}};
    for (const Case& c : cases) EXPECT_EQ(FrameTimeSuffix(c.seconds), c.expected) << c.seconds;
}

TEST(FrameSnapshotPath, BesideTheInputWithTheFirstFreeNumber) {
    std::set<std::wstring> files;
    // The set stands for the disk, so adding a name makes that name taken for the next call.
    auto exists = [&](const std::wstring& p) { return files.count(p) > 0; };
    EXPECT_EQ(FrameSnapshotPath(L"C:\\Видео\\clip.mov", 65.25, exists), L"C:\\Видео\\clip_t01m05-250s.jpg");
    files.insert(L"C:\\Видео\\clip_t01m05-250s.jpg");
    EXPECT_EQ(FrameSnapshotPath(L"C:\\Видео\\clip.mov", 65.25, exists), L"C:\\Видео\\clip_t01m05-250s_1.jpg");
    files.insert(L"C:\\Видео\\clip_t01m05-250s_1.jpg");
    EXPECT_EQ(FrameSnapshotPath(L"C:\\Видео\\clip.mov", 65.25, exists), L"C:\\Видео\\clip_t01m05-250s_2.jpg");
    // A name that starts with its only dot keeps it whole; a dot in the folder is not the extension.
    EXPECT_EQ(FrameSnapshotPath(L"C:\\a.b\\.hidden", 0, exists), L"C:\\a.b\\.hidden_t00m00-000s.jpg");
    EXPECT_EQ(FrameSnapshotPath(L"C:\\a.b\\noext", 0, exists), L"C:\\a.b\\noext_t00m00-000s.jpg");
}
