// The folder watcher on a real thread and real folders: a message-only window of the test plays
// the browser and receives what the watcher posts. Waits for messages are bounded only so that a
// broken watcher fails instead of hanging; no test depends on how fast a change arrives.
#include "main-program/browser/folder_watcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_paths.h"

namespace {

constexpr UINT kChanged = WM_APP + 38;
constexpr DWORD kPatienceMs = 10000;  // upper bound for a change that must be reported
constexpr DWORD kSettleMs = 300;      // time given to a wrong message to show up

class MessageWindow {
public:
    MessageWindow() {
        hwnd_ = CreateWindowExW(0, L"STATIC", L"watcher test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    ~MessageWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    HWND get() const { return hwnd_; }
    void Destroy() {
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }

private:
    HWND hwnd_ = nullptr;
};

// Takes one change message off the queue, waiting up to `limitMs` for it.
bool TakeChange(HWND window, DWORD limitMs) {
    const ULONGLONG until = GetTickCount64() + limitMs;
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, window, kChanged, kChanged, PM_REMOVE)) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_POSTMESSAGE);
    }
}

// Removes and counts the change messages now queued.
int DrainChanges(HWND window) {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, kChanged, kChanged, PM_REMOVE)) ++count;
    return count;
}

bool WriteFileText(const std::wstring& path, const char* text, DWORD disposition = CREATE_ALWAYS) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    const BOOL ok = WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(h);
    return ok != FALSE;
}

// Runs a change on another thread of this process, as a file manager's copy would.
bool OnOtherThread(const std::function<bool()>& change) {
    bool ok = false;
    std::thread worker([&] { ok = change(); });
    worker.join();
    return ok;
}

// Creates a file from another program: cmd.exe redirecting an echo into it.
bool CreateFileByChildProcess(const std::wstring& path) {
    std::wstring command = L"cmd.exe /c echo made by another program> \"" + path + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
        return false;
    }
    WaitForSingleObject(pi.hProcess, kPatienceMs);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0 && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(window_.get(), nullptr); }
    TempFolder folder_;
    MessageWindow window_;
    FolderWatcher watcher_;
};

struct ChangeCase {
    const char* name;
    std::function<bool(const std::wstring& folder)> prepare;  // before watching starts
    std::function<bool(const std::wstring& folder)> change;   // while watched
};

class ReportedChange : public FolderWatcherTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ReportedChange, PostsTheMessage) {
    const ChangeCase& c = GetParam();
    ASSERT_TRUE(c.prepare(folder_.path()));
    ASSERT_TRUE(watcher_.Start(folder_.path(), window_.get(), kChanged));
    EXPECT_TRUE(watcher_.Running());
    EXPECT_EQ(watcher_.Path(), folder_.path());
    ASSERT_TRUE(c.change(folder_.path()));
    EXPECT_TRUE(TakeChange(window_.get(), kPatienceMs));
    watcher_.Stop();
    EXPECT_FALSE(watcher_.Running());
    EXPECT_TRUE(watcher_.Path().empty());
}

bool Nothing(const std::wstring&) { return true; }

INSTANTIATE_TEST_SUITE_P(
    Changes, ReportedChange,
    ::testing::Values(
        ChangeCase{"file_created_by_other_program", Nothing,
                   [](const std::wstring& f) { return CreateFileByChildProcess(f + L"\\новый.txt"); }},
        ChangeCase{"file_created_by_other_thread", Nothing,
                   [](const std::wstring& f) {
                       return OnOtherThread([&] { return WriteFileText(f + L"\\a.txt", "a"); });
                   }},
        ChangeCase{"file_grows",
                   [](const std::wstring& f) { return WriteFileText(f + L"\\log.txt", "first"); },
                   [](const std::wstring& f) {
                       return OnOtherThread([&] { return WriteFileText(f + L"\\log.txt", "more", OPEN_EXISTING); });
                   }},
        ChangeCase{"file_deleted",
                   [](const std::wstring& f) { return WriteFileText(f + L"\\gone.txt", "x"); },
                   [](const std::wstring& f) {
                       return OnOtherThread([&] { return DeleteFileW((f + L"\\gone.txt").c_str()) != FALSE; });
                   }},
        ChangeCase{"subfolder_renamed",
                   [](const std::wstring& f) { return CreateDirectoryW((f + L"\\old").c_str(), nullptr) != FALSE; },
                   [](const std::wstring& f) {
                       return OnOtherThread([&] {
                           return MoveFileW((f + L"\\old").c_str(), (f + L"\\new").c_str()) != FALSE;
                       });
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(FolderWatcherTest, OneMessageWaitsUntilAcknowledged) {
    ASSERT_TRUE(watcher_.Start(folder_.path(), window_.get(), kChanged));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteFileText(folder_ / (L"f" + std::to_wstring(i)), "x"));
    ASSERT_TRUE(TakeChange(window_.get(), kPatienceMs));
    // Not acknowledged: more changes post nothing more.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteFileText(folder_ / (L"g" + std::to_wstring(i)), "x"));
    Sleep(kSettleMs);
    EXPECT_EQ(DrainChanges(window_.get()), 0);
    // Acknowledged: the next change is reported again, also one that happened before.
    watcher_.Acknowledge();
    ASSERT_TRUE(WriteFileText(folder_ / L"h", "x"));
    EXPECT_TRUE(TakeChange(window_.get(), kPatienceMs));
}

TEST_F(FolderWatcherTest, StopWhileIdleEndsTheThread) {
    ASSERT_TRUE(watcher_.Start(folder_.path(), window_.get(), kChanged));
    EXPECT_TRUE(watcher_.Running());
    watcher_.Stop();
    EXPECT_FALSE(watcher_.Running());
    EXPECT_TRUE(watcher_.Path().empty());
    watcher_.Stop();  // a second stop is harmless
    // Nothing is posted any more.
    ASSERT_TRUE(WriteFileText(folder_ / L"after.txt", "x"));
    Sleep(kSettleMs);
    EXPECT_EQ(DrainChanges(window_.get()), 0);
}

TEST_F(FolderWatcherTest, DestructorStopsTheThread) {
    {
        FolderWatcher scoped;
        ASSERT_TRUE(scoped.Start(folder_.path(), window_.get(), kChanged));
    }
    ASSERT_TRUE(WriteFileText(folder_ / L"after.txt", "x"));
    Sleep(kSettleMs);
    EXPECT_EQ(DrainChanges(window_.get()), 0);
}

TEST_F(FolderWatcherTest, DeletedWatchedFolderNeitherCrashesNorHangs) {
    const std::wstring sub = folder_ / L"shown";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(sub + L"\\a.txt", "x"));
    ASSERT_TRUE(watcher_.Start(sub, window_.get(), kChanged));
    ASSERT_TRUE(DeleteFileW((sub + L"\\a.txt").c_str()));
    ASSERT_TRUE(RemoveDirectoryW(sub.c_str()));
    EXPECT_TRUE(TakeChange(window_.get(), kPatienceMs));
    watcher_.Acknowledge();
    // Whatever the system reports for a vanished folder, the watcher either ended or keeps
    // waiting; it must not flood the window with messages.
    Sleep(kSettleMs);
    EXPECT_LE(DrainChanges(window_.get()), 1);
    watcher_.Stop();
    EXPECT_FALSE(watcher_.Running());
    EXPECT_FALSE(Exists(sub));
    // The folder is gone for good: watching it again fails cleanly.
    EXPECT_FALSE(watcher_.Start(sub, window_.get(), kChanged));
}

TEST_F(FolderWatcherTest, FoldersThatCannotBeWatchedFailCleanly) {
    ASSERT_TRUE(WriteFileText(folder_ / L"plain.txt", "x"));
    MessageWindow gone;
    const HWND goneWindow = gone.get();
    gone.Destroy();
    struct Case {
        const char* name;
        std::wstring path;
        HWND window;
    };
    const Case cases[] = {
        {"missing folder", folder_ / L"нет такой", window_.get()},
        {"missing parent", folder_ / L"нет\\и этой", window_.get()},
        {"a file", folder_ / L"plain.txt", window_.get()},
        {"empty path", L"", window_.get()},
        {"no window", folder_.path(), nullptr},
        {"destroyed window", folder_.path(), goneWindow},
    };
    for (const Case& c : cases) {
        // A running watcher is stopped first, even when the new one cannot start.
        ASSERT_TRUE(watcher_.Start(folder_.path(), window_.get(), kChanged)) << c.name;
        EXPECT_FALSE(watcher_.Start(c.path, c.window, kChanged)) << c.name;
        EXPECT_FALSE(watcher_.Running()) << c.name;
        EXPECT_TRUE(watcher_.Path().empty()) << c.name;
    }
    ASSERT_TRUE(WriteFileText(folder_ / L"after.txt", "x"));
    Sleep(kSettleMs);
    EXPECT_EQ(DrainChanges(window_.get()), 0);
}

TEST_F(FolderWatcherTest, RestartsOnAnotherFolderAndBack) {
    const std::wstring a = folder_ / L"a";
    const std::wstring b = folder_ / L"b";
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));

    ASSERT_TRUE(watcher_.Start(a, window_.get(), kChanged));
    ASSERT_TRUE(watcher_.Start(b, window_.get(), kChanged));
    EXPECT_EQ(watcher_.Path(), b);
    EXPECT_TRUE(watcher_.Running());
    // The old folder is no longer watched.
    ASSERT_TRUE(WriteFileText(a + L"\\1.txt", "x"));
    Sleep(kSettleMs);
    EXPECT_EQ(DrainChanges(window_.get()), 0);
    // The new one is.
    ASSERT_TRUE(WriteFileText(b + L"\\1.txt", "x"));
    EXPECT_TRUE(TakeChange(window_.get(), kPatienceMs));
    watcher_.Acknowledge();

    // Back to the first folder: watched again.
    ASSERT_TRUE(watcher_.Start(a, window_.get(), kChanged));
    EXPECT_EQ(watcher_.Path(), a);
    ASSERT_TRUE(WriteFileText(a + L"\\2.txt", "x"));
    EXPECT_TRUE(TakeChange(window_.get(), kPatienceMs));
}

TEST_F(FolderWatcherTest, SubTreesAreNotWatchedButTheirNamesAre) {
    const std::wstring sub = folder_ / L"inner";
    const std::wstring deep = sub + L"\\deeper";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    ASSERT_TRUE(watcher_.Start(folder_.path(), window_.get(), kChanged));
    // Two levels down nothing of the shown folder's own entries changes.
    ASSERT_TRUE(WriteFileText(deep + L"\\x.txt", "x"));
    Sleep(kSettleMs);
    EXPECT_EQ(DrainChanges(window_.get()), 0);
    ASSERT_TRUE(MoveFileW(sub.c_str(), (folder_ / L"renamed").c_str()));
    EXPECT_TRUE(TakeChange(window_.get(), kPatienceMs));
}

}  // namespace
