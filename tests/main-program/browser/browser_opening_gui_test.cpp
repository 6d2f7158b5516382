// Opening rows: when the viewer closes on a file, the browser shows that file's folder with the
// file selected; folders open in place.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/posted_payload.h"
#include "main-program/app_messages.h"
#include "main-program/browser/browser_window.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

using BrowserOpeningTest = BrowserFixture;

// What a closing viewer posts: the file it showed last (empty: none).
void ViewerClosedOn(HWND browser, const std::wstring& path) {
    PostOwned(browser, WM_VIEWER_CLOSED, std::make_unique<std::wstring>(path));
    PumpFor(100);
}

}  // namespace

TEST_F(BrowserOpeningTest, TheViewerClosingOnAFileElsewhereShowsThatFileInItsFolder) {
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_ / L"Отпуск", L"море.jpg"));
    Open(dir_.path(), dir_ / L"notes.txt");
    struct Case {
        std::wstring closedOn;
        std::wstring address;
        std::wstring focused;
    } cases[] = {
        {dir_ / L"Отпуск\\море.jpg", dir_ / L"Отпуск", L"море.jpg"},
        {dir_ / L"img2.jpg", dir_.path(), L"img2.jpg"},
        {dir_ / L"IMG10.JPG", dir_.path(), L"img10.jpg"},  // the same folder, names without regard to case
        {L"", dir_.path(), L"img10.jpg"},                  // closed on nothing: the browser stays as it is
    };
    for (const Case& c : cases) {
        ViewerClosedOn(browser_->Window(), c.closedOn);
        EXPECT_EQ(Address(), c.address) << c.closedOn;
        EXPECT_EQ(FocusedName(), c.focused) << c.closedOn;
        EXPECT_EQ(GetFocus(), browser_->List()) << c.closedOn;
        EXPECT_EQ(browser_->Viewer(), nullptr);
    }
}

TEST_F(BrowserOpeningTest, AFolderRowOpensInPlaceAndTheParentRowSelectsTheFolderLeft) {
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"Отпуск"));
    SendMessageW(b.List(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"День 2"}));
    ASSERT_TRUE(b.SelectName(L".."));
    b.OpenFocused();
    EXPECT_EQ(Address(), dir_.path());
    EXPECT_EQ(FocusedName(), L"Отпуск");
}
