// "Атрибуты файла" (Ctrl+T) from the browser: the dialog opens over the selected rows, what it
// writes lands on the files, and the list has the focus again afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/window_driver.h"

namespace {

// BM_CLICK acts as a press of the button: a check box toggles, and IDOK or IDCANCEL end the dialog
// through its own handling.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

class BrowserAttributesTest : public BrowserFixture {};

}  // namespace

TEST_F(BrowserAttributesTest, TheDialogWritesToTheSelectedFilesAndTheListHasTheFocusAgain) {
    const std::wstring picture = dir_.path() + L"\\img2.jpg";
    // The file starts read-only, so control 110 must open checked and clearing it shows on the
    // disk.
    ASSERT_TRUE(SetFileAttributesW(picture.c_str(), FILE_ATTRIBUTE_READONLY));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"img2.jpg"));

    std::wstring heading;
    int startState = -1;
    // The lambda reads the dialog and answers it, and its findings are checked once Command
    // returns.
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        heading = WindowText(GetDlgItem(d, 100));
        startState = static_cast<int>(SendMessageW(GetDlgItem(d, 110), BM_GETCHECK, 0, 0));
        // The owner is the browser window, which makes the dialog sit over it.
        EXPECT_EQ(GetWindow(d, GW_OWNER), b.Window());
        Click(d, 110);  // read-only off
        Click(d, IDOK);
    });
    Command(IDM_ATTRIBUTES);
    EXPECT_TRUE(during.Acted()) << "Ctrl+T opened no attributes dialog";
    EXPECT_EQ(heading, L"img2.jpg");
    EXPECT_EQ(startState, BST_CHECKED);
    EXPECT_EQ(GetFileAttributesW(picture.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // After the dialog the list has the focus again, on the same row.
    EXPECT_EQ(GetFocus(), b.List());
    EXPECT_EQ(FocusedName(), L"img2.jpg");
}

TEST_F(BrowserAttributesTest, SeveralRowsShowTheirCountAndTheParentRowAloneOpensNothing) {
    BrowserWindow& b = Open(dir_.path());
    b.SelectNames({L"img2.jpg", L"notes.txt"});
    std::wstring heading;
    {
        DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
            heading = WindowText(GetDlgItem(d, 100));
            Click(d, IDCANCEL);
        });
        Command(IDM_ATTRIBUTES);
        EXPECT_TRUE(during.Acted());
    }
    EXPECT_EQ(heading, L"Выбрано файлов: 2");

    ASSERT_TRUE(b.SelectName(L".."));
    DuringDialog none(L"ZAVAttributesDialog", [](HWND d) { Click(d, IDCANCEL); });
    Command(IDM_ATTRIBUTES);
    // The predicate is always false, so this pumps messages for 300 ms and gives a dialog time to
    // appear before Acted is checked.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(none.Acted()) << "the \"..\" row has no attributes to edit";
}
