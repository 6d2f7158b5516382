/*
 * Opens a BrowserWindow on a temporary folder with known entries, and reads the list view and
 * address bar back by sending messages to the controls. SetUp resets the shared Settings, then
 * FillFolder fills dir_. Open creates the window. The reading helpers all dereference browser_, so
 * they need Open first. TearDown destroys the window, drains the message queue and deletes the
 * settings key.
 */
#include "tests/support/main-program/browser_fixture.h"

#include <commctrl.h>

#include "common/settings.h"
#include "tests/support/window_driver.h"

namespace {

// iSubItem is zero, so this reads the first column; text longer than 1023 characters is cut to fit
// the buffer.
std::wstring ItemText(HWND list, int row) {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.pszText = buffer;
    item.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// On failure ASSERT_NE returns only from this helper, so the calling FillFolder keeps running.
void MakeTextFile(const std::wstring& path, size_t bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string data(bytes, 'x');
    DWORD written = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(bytes), &written, nullptr);
    CloseHandle(h);
}

}  // namespace

void BrowserFixture::SetUp() {
    Settings& s = GetSettings();
    // Assigning a default-constructed Settings discards whatever an earlier test left in the
    // shared settings object.
    s = Settings{};
    s.WinX = 10;
    s.WinY = 10;
    s.WinW = 1000;
    s.WinH = 700;
    s.ViewerWindowed = true;
    s.ViewMax = false;
    FillFolder();
}

void BrowserFixture::FillFolder() {
    // The parent folder is made before its child. "img10.jpg" and "img2.jpg" sort differently by
    // code unit than by number.
    CreateDirectoryW((dir_ / L"Отпуск").c_str(), nullptr);
    CreateDirectoryW((dir_ / L"Отпуск\\День 2").c_str(), nullptr);
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_.path(), L"img10.jpg"));
    ASSERT_TRUE(CopyFixture(L"viewer\\green.jpg", dir_.path(), L"img2.jpg"));
    MakeTextFile(dir_ / L"notes.txt", 3000);
}

void BrowserFixture::TearDown() {
    // The window is destroyed first; the messages left in the queue are then dispatched so they
    // are handled before the next test.
    browser_.reset();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // kSettingsKey under HKEY_CURRENT_USER is deleted together with its subkeys.
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
}

BrowserWindow& BrowserFixture::Open(const std::wstring& folder, const std::wstring& select) {
    browser_ = std::make_unique<BrowserWindow>();
    EXPECT_TRUE(browser_->Create(folder, select));
    PumpFor(100);
    return *browser_;
}

std::vector<std::wstring> BrowserFixture::Names() const {
    std::vector<std::wstring> names;
    int count = static_cast<int>(SendMessageW(browser_->List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) names.push_back(ItemText(browser_->List(), row));
    return names;
}

std::wstring BrowserFixture::FocusedName() const {
    // Starting at -1 searches from the first row; a result of -1 means no row has focus, which
    // gives an empty name.
    int row = ListView_GetNextItem(browser_->List(), -1, LVNI_FOCUSED);
    return row >= 0 ? ItemText(browser_->List(), row) : L"";
}

std::wstring BrowserFixture::Address() const { return WindowText(browser_->Address()); }

// Notification code 0 and lParam 0 make the message look like a menu command.
void BrowserFixture::Command(int id) const {
    SendMessageW(browser_->Window(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

std::vector<std::wstring> BrowserFixture::SelectedNames() const {
    std::vector<std::wstring> names;
    // Each call searches after the previous row, so the names come out in row order.
    for (int row = ListView_GetNextItem(browser_->List(), -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(browser_->List(), row, LVNI_SELECTED)) {
        names.push_back(ItemText(browser_->List(), row));
    }
    return names;
}

// Returns the state of the first row whose text matches exactly.
UINT BrowserFixture::RowState(const std::wstring& name, UINT mask) const {
    const std::vector<std::wstring> names = Names();
    for (size_t row = 0; row < names.size(); ++row) {
        if (names[row] == name) return ListView_GetItemState(browser_->List(), static_cast<int>(row), mask);
    }
    return 0;
}
