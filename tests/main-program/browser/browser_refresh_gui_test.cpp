// The refresh after outside changes, on a real browser window and a real folder changed from
// outside the list: the folder is read on a worker and merged on the interface thread; a reading
// for a folder the user has left is dropped; a window destroyed while a reading is under way
// frees it; a selection without a focused row stays without one.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/browser_window_testing.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

void MakeFile(const std::wstring& path, size_t bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string data(bytes, 'x');
    DWORD written = 0;
    if (bytes) WriteFile(h, data.data(), static_cast<DWORD>(bytes), &written, nullptr);
    CloseHandle(h);
}

class BrowserRefreshTest : public BrowserFixture {
protected:
    void FillFolder() override {
        CreateDirectoryW((dir_ / L"Папка").c_str(), nullptr);
        MakeFile(dir_ / L"Папка\\inside.txt", 1);
        MakeFile(dir_ / L"a.txt", 10);
        MakeFile(dir_ / L"b.txt", 20);
        MakeFile(dir_ / L"c.txt", 30);
    }

    // What the list window itself shows, read back through its messages.
    int ListCount() const { return static_cast<int>(SendMessageW(browser_->List(), LVM_GETITEMCOUNT, 0, 0)); }
    std::wstring ListText(int row) const {
        wchar_t text[260] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 260;
        SendMessageW(browser_->List(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    std::vector<std::wstring> ListNames() const {
        std::vector<std::wstring> names;
        for (int i = 0; i < ListCount(); ++i) names.push_back(ListText(i));
        return names;
    }
    int NextItem(int flags) const {
        return static_cast<int>(SendMessageW(browser_->List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), flags));
    }
    void SetState(int row, UINT state, UINT mask) {
        LVITEMW item{};
        item.stateMask = mask;
        item.state = state;
        SendMessageW(browser_->List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }

};

}  // namespace

// Another program adds a file: the watcher's refresh reads the folder on a worker and the row
// appears; the selected row stays selected, and as no row had the focus, none gets it.
TEST_F(BrowserRefreshTest, AFileAddedOutsideAppearsAndASelectionWithoutFocusStaysSo) {
    Open(dir_.path());
    ASSERT_EQ(ListNames(), (std::vector<std::wstring>{L"..", L"Папка", L"a.txt", L"b.txt", L"c.txt"}));
    SetState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetState(3, LVIS_SELECTED, LVIS_SELECTED);  // b.txt selected, nothing focused
    ASSERT_EQ(NextItem(LVNI_FOCUSED), -1);
    ASSERT_EQ(NextItem(LVNI_SELECTED), 3);

    MakeFile(dir_ / L"ab.txt", 5);
    ASSERT_TRUE(PumpUntil([&] { return ListCount() == 6; }, 10000)) << ListCount();
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"..", L"Папка", L"a.txt", L"ab.txt", L"b.txt", L"c.txt"}));
    EXPECT_FALSE(BrowserWindowTesting(*browser_).RefreshInFlight());
    EXPECT_EQ(NextItem(LVNI_FOCUSED), -1) << "the refresh gave the focus to row " << NextItem(LVNI_FOCUSED);
    const int selected = NextItem(LVNI_SELECTED);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(ListText(selected), L"b.txt");

    // With a focused row, the focus follows its name through the next change.
    SetState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(DeleteFileW((dir_ / L"a.txt").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return ListCount() == 5; }, 10000)) << ListCount();
    const int focused = NextItem(LVNI_FOCUSED);
    ASSERT_GE(focused, 0);
    EXPECT_EQ(ListText(focused), L"b.txt");
}

// A reading asked for in one folder lands after the user went into another: it is dropped, the
// list keeps showing the folder the user is in.
TEST_F(BrowserRefreshTest, AReadingForAFolderTheUserLeftIsDropped) {
    BrowserWindow& b = Open(dir_.path());
    MakeFile(dir_ / L"late.txt", 1);
    b.StartRefresh();
    ASSERT_TRUE(BrowserWindowTesting(b).RefreshInFlight());
    // Let the worker read the old folder and post its reading before the user moves on, without
    // handling messages: the reading is then certain to arrive after the navigation.
    Sleep(500);
    b.Navigate(dir_ / L"Папка", true);
    // Handle messages only until the old reading has landed: the list is looked at before any
    // later refresh of the new folder could repair it.
    ASSERT_TRUE(PumpUntil([&] { return !BrowserWindowTesting(b).RefreshInFlight(); }, 10000));
    EXPECT_EQ(b.Folder(), dir_ / L"Папка");
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"..", L"inside.txt"}));

    // Refreshes of the new folder still work.
    MakeFile(dir_ / L"Папка\\more.txt", 1);
    ASSERT_TRUE(PumpUntil([&] { return ListCount() == 3; }, 10000)) << ListCount();
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"..", L"inside.txt", L"more.txt"}));
}

// Changes while a reading is under way are not lost: a second reading follows the first.
TEST_F(BrowserRefreshTest, AChangeDuringAReadingIsReadAgain) {
    BrowserWindow& b = Open(dir_.path());
    MakeFile(dir_ / L"first.txt", 1);
    b.StartRefresh();
    Sleep(500);  // the worker reads the folder with first.txt only (no message is handled meanwhile)
    MakeFile(dir_ / L"second.txt", 1);
    b.StartRefresh();  // while the first is in flight: remembered, read when the first lands
    // Only the readings' messages are handled, not the watcher's: the second reading must come
    // from the refresh itself.
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!(ListCount() == 7 && !BrowserWindowTesting(b).RefreshInFlight()) && GetTickCount64() < end) {
        MSG msg;
        if (PeekMessageW(&msg, b.Window(), WM_BROWSER_REFRESH_READY, WM_BROWSER_REFRESH_READY, PM_REMOVE)) {
            DispatchMessageW(&msg);
        } else {
            Sleep(5);
        }
    }
    ASSERT_EQ(ListCount(), 7) << "the change made during the first reading was not read again";
    EXPECT_FALSE(BrowserWindowTesting(b).RefreshInFlight());
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"..", L"Папка", L"a.txt", L"b.txt", L"c.txt", L"first.txt",
                                                      L"second.txt"}));
}

// The window goes away while its folder is being read: the reading is waited for, its result is
// freed (drained from the queue or never posted), and nothing crashes.
TEST_F(BrowserRefreshTest, TheWindowDestroyedWhileAReadingIsUnderWay) {
    for (int i = 0; i < 3000; ++i) MakeFile(dir_ / (L"bulk " + std::to_wstring(i) + L".txt"), 0);
    BrowserWindow& b = Open(dir_.path());
    MakeFile(dir_ / L"late.txt", 1);
    b.StartRefresh();
    const HWND window = b.Window();
    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    PumpFor(300);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_BROWSER_REFRESH_READY, WM_BROWSER_REFRESH_READY, PM_NOREMOVE));
}
