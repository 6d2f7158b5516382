// The browser's drive bar: a button per drive root, read back from the toolbar, and a click on a
// button that takes the browser to that drive.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/window_driver.h"

namespace {

// The drive roots the system lists that a user browses: removable, fixed, network and RAM drives.
std::vector<std::wstring> BrowsableRoots() {
    std::vector<std::wstring> roots;
    wchar_t buffer[512] = {};
    DWORD n = GetLogicalDriveStringsW(511, buffer);
    for (const wchar_t* p = buffer; n && *p; p += wcslen(p) + 1) {
        UINT type = GetDriveTypeW(p);
        if (type == DRIVE_REMOVABLE || type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) {
            roots.push_back(p);
        }
    }
    return roots;
}

class DriveBarTest : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        Open(dir_.path());
    }

    HWND Bar() const { return GetDlgItem(browser_->Window(), kDriveBarId); }

    // Clicks the button with the mouse messages a real click sends.
    void Click(int command) {
        int index = static_cast<int>(SendMessageW(Bar(), TB_COMMANDTOINDEX, command, 0));
        ASSERT_GE(index, 0);
        RECT r{};
        ASSERT_TRUE(SendMessageW(Bar(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)));
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(Bar(), WM_MOUSEMOVE, 0, at);
        SendMessageW(Bar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(Bar(), WM_LBUTTONUP, 0, at);
        PumpFor(50);
    }
};

}  // namespace

TEST_F(DriveBarTest, ShowsOneButtonPerDriveWithItsLetter) {
    const std::vector<std::wstring> roots = BrowsableRoots();
    ASSERT_FALSE(roots.empty());  // the test runtime has C: at least
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Bar()));
    ASSERT_EQ(SendMessageW(Bar(), TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(roots.size()));
    for (size_t i = 0; i < roots.size(); ++i) {
        std::wstring letter = roots[i].substr(0, roots[i].size() - 1);  // "C:"
        EXPECT_EQ(ToolbarButtonText(Bar(), IDM_DRIVE_FIRST + static_cast<int>(i)), letter) << i;
        EXPECT_TRUE(ToolbarButtonEnabled(Bar(), IDM_DRIVE_FIRST + static_cast<int>(i))) << i;
    }
    // The bar sits in the band above the list, between the toolbar and the address bar.
    RECT bar{}, list{};
    GetWindowRect(Bar(), &bar);
    GetWindowRect(browser_->List(), &list);
    EXPECT_LE(bar.bottom, list.top);
    EXPECT_GT(bar.right - bar.left, 0);
}

TEST_F(DriveBarTest, AClickOnADriveShowsItsRootWithTheListFocused) {
    const std::vector<std::wstring> roots = BrowsableRoots();
    ASSERT_FALSE(roots.empty());
    const size_t last = roots.size() - 1;
    Click(IDM_DRIVE_FIRST + static_cast<int>(last));
    EXPECT_EQ(WindowText(browser_->Address()), roots[last]);
    EXPECT_EQ(GetFocus(), browser_->List());
    // The way back leads to the folder shown before.
    SendMessageW(browser_->Window(), WM_COMMAND, MAKEWPARAM(IDM_BACK, 0), 0);
    EXPECT_EQ(WindowText(browser_->Address()), dir_.path());
    Click(IDM_DRIVE_FIRST);
    EXPECT_EQ(WindowText(browser_->Address()), roots[0]);
}
