// The menu bar as the user finds it on opening: items checked and greyed for the rows selected
// and the settings, read back from the window's own menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/settings.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "main-program/special-viewers/torrent/torrent_dialog.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

class BrowserMenusTest : public BrowserFixture {
protected:
    // What the menu bar shows once opened.
    UINT OpenedState(int id) const {
        HMENU menu = GetMenu(browser_->Window());
        // Sending WM_INITMENUPOPUP with the bar itself makes the window set checks and greys as it
        // would when the user opens a menu; without it GetMenuState would report whatever state
        // was set last.
        SendMessageW(browser_->Window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        return GetMenuState(menu, id, MF_BYCOMMAND);
    }
    // Either flag counts as greyed.
    bool Greyed(int id) const { return (OpenedState(id) & (MF_GRAYED | MF_DISABLED)) != 0; }
    bool Checked(int id) const { return (OpenedState(id) & MF_CHECKED) != 0; }
};

}  // namespace

TEST_F(BrowserMenusTest, ItemsFollowTheSelectedRow) {
    BrowserWindow& b = Open(dir_.path());
    ASSERT_NE(GetMenu(b.Window()), nullptr);
    struct Case {
        const wchar_t* row;
        bool editPicture;
        bool copyPath;
    } cases[] = {
        {L"img2.jpg", true, true},
        {L"Отпуск", false, true},
        {L"notes.txt", false, true},
    };
    // Edit picture is enabled only on the picture row, while copy path stays enabled on the
    // picture, the folder and the text file alike.
    for (const Case& c : cases) {
        // ASSERT stops here if the name is missing, since the menu state would otherwise belong to
        // some other row.
        ASSERT_TRUE(b.SelectName(c.row));
        EXPECT_EQ(!Greyed(IDM_EDIT_PICTURE), c.editPicture) << c.row;
        EXPECT_EQ(!Greyed(IDM_COPY_PATH), c.copyPath) << c.row;
    }
}

TEST_F(BrowserMenusTest, ChecksFollowTheSettingsTheCommandsChange) {
    Open(dir_.path());
    // Table is checked at opening; after the list command only list is checked, so the two view
    // checks exclude each other.
    EXPECT_TRUE(Checked(IDM_VIEW_TABLE));
    EXPECT_FALSE(Checked(IDM_VIEW_LIST));
    Command(IDM_VIEW_LIST);
    EXPECT_TRUE(Checked(IDM_VIEW_LIST));
    EXPECT_FALSE(Checked(IDM_VIEW_TABLE));

    // The starting value is read rather than assumed, so the test holds either way; the command
    // must flip both the setting and its check.
    const bool windowed = GetSettings().ViewerWindowed;
    EXPECT_EQ(Checked(IDM_VIEWER_WINDOWED), windowed);
    Command(IDM_VIEWER_WINDOWED);
    EXPECT_EQ(GetSettings().ViewerWindowed, !windowed);
    EXPECT_EQ(Checked(IDM_VIEWER_WINDOWED), !windowed);
}

TEST_F(BrowserMenusTest, TorrentContentsShowsTheDialogForTheSelectedTorrent) {
    ASSERT_TRUE(CopyFixture(L"torrent\\single.torrent", dir_.path()));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"single.torrent"));
    std::wstring title, name;
    {
        // The lambda reads the title and name field and then closes the dialog, so Command can
        // return; Acted confirms the lambda ran.
        DuringDialog dialog(L"ZAVTorrentDialog", [&](HWND hwnd) {
            title = WindowText(hwnd);
            name = WindowText(GetDlgItem(hwnd, kTorrentNameId));
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        });
        Command(IDM_TORRENT_CONTENTS);
        EXPECT_TRUE(dialog.Acted());
    }
    EXPECT_EQ(title, L"Содержимое торрента");
    EXPECT_FALSE(name.empty());
    // Another row: the command does nothing.
    ASSERT_TRUE(b.SelectName(L"img2.jpg"));
    Command(IDM_TORRENT_CONTENTS);
    // On a non-torrent row no window of the dialog's class is shown.
    EXPECT_EQ(FindShownWindow(L"ZAVTorrentDialog"), nullptr);
}
