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

// Acts on the first shown window of the class while a modal loop of this thread runs (a thread
// timer is dispatched by any message loop, the dialog's own included).
struct DialogAction {
    const wchar_t* className = nullptr;
    std::function<void(HWND)> action;
    bool done = false;
};
DialogAction* g_action = nullptr;

void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_action || g_action->done) return;
    HWND dialog = FindWindowW(g_action->className, nullptr);
    if (!dialog || !IsWindowVisible(dialog)) return;
    g_action->done = true;
    g_action->action(dialog);
}

class DuringDialog {
public:
    DuringDialog(const wchar_t* className, std::function<void(HWND)> action) : state_{className, std::move(action)} {
        g_action = &state_;
        timer_ = SetTimer(nullptr, 0, 40, ActOnDialog);
    }
    ~DuringDialog() {
        KillTimer(nullptr, timer_);
        g_action = nullptr;
    }
    bool Acted() const { return state_.done; }

private:
    DialogAction state_;
    UINT_PTR timer_ = 0;
};

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

class BrowserAttributesTest : public BrowserFixture {};

}  // namespace

TEST_F(BrowserAttributesTest, TheDialogWritesToTheSelectedFilesAndTheListHasTheFocusAgain) {
    const std::wstring picture = dir_.path() + L"\\img2.jpg";
    ASSERT_TRUE(SetFileAttributesW(picture.c_str(), FILE_ATTRIBUTE_READONLY));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"img2.jpg"));

    std::wstring heading;
    int startState = -1;
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        heading = WindowText(GetDlgItem(d, 100));
        startState = static_cast<int>(SendMessageW(GetDlgItem(d, 110), BM_GETCHECK, 0, 0));
        EXPECT_EQ(GetWindow(d, GW_OWNER), b.Window());
        Click(d, 110);  // read-only off
        Click(d, IDOK);
    });
    Command(IDM_ATTRIBUTES);
    EXPECT_TRUE(during.Acted()) << "Ctrl+T opened no attributes dialog";
    EXPECT_EQ(heading, L"img2.jpg");
    EXPECT_EQ(startState, BST_CHECKED);
    EXPECT_EQ(GetFileAttributesW(picture.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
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
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(none.Acted()) << "the \"..\" row has no attributes to edit";
}
