// The folder browser in this process, driven through its messages on the test desktop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "common/com_init.h"
#include "common/settings.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "main-program/viewer/viewer_window.h"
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

class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings& s = GetSettings();
        s = Settings{};
        s.WinX = 10;
        s.WinY = 10;
        s.WinW = 1000;
        s.WinH = 700;
        s.ViewerWindowed = true;
        s.ViewMax = false;
        CreateDirectoryW((dir_ / L"Отпуск").c_str(), nullptr);
        CreateDirectoryW((dir_ / L"Отпуск\\День 2").c_str(), nullptr);
        ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_.path(), L"img10.jpg"));
        ASSERT_TRUE(CopyFixture(L"viewer\\green.jpg", dir_.path(), L"img2.jpg"));
        MakeFile(dir_ / L"notes.txt", 3000);
    }

    void TearDown() override {
        browser_.reset();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }

    BrowserWindow& Open(const std::wstring& folder, const std::wstring& select = L"") {
        browser_ = std::make_unique<BrowserWindow>();
        EXPECT_TRUE(browser_->Create(folder, select));
        PumpFor(100);
        return *browser_;
    }

    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (const ListItem& row : browser_->Rows()) names.push_back(row.name);
        return names;
    }

    std::wstring FocusedName() const {
        int row = browser_->FocusedRow();
        return row >= 0 ? browser_->Rows()[row].name : L"";
    }

    void Command(int id) { SendMessageW(browser_->Window(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void ListKey(WPARAM key) { SendMessageW(browser_->List(), WM_KEYDOWN, key, 0); }

    ComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    TempFolder dir_;
    std::unique_ptr<BrowserWindow> browser_;
};

}  // namespace

TEST_F(BrowserWindowTest, OpensOnTheFolderWithRowsAddressTitleAndStatus) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    wchar_t cls[64];
    GetClassNameW(b.Window(), cls, 64);
    EXPECT_STREQ(cls, L"ZAVGlimraBrowser");
    EXPECT_EQ(WindowText(b.Window()), dir_.path() + L" \u2014 ZAV Glimra");
    EXPECT_EQ(WindowText(b.Address()), dir_.path());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"Отпуск", L"img2.jpg", L"img10.jpg", L"notes.txt"}));
    EXPECT_EQ(FocusedName(), L"img2.jpg");
    for (int id : {kTreeId, kListId, kStatusId, kToolbarId, kAddressId, kLeftSplitterId, kRightSplitterId,
                   kPreviewId, kDriveBarId}) {
        EXPECT_NE(GetDlgItem(b.Window(), id), nullptr) << id;
    }
    EXPECT_EQ(b.SummaryText().substr(0, 28), L"Папок: 1    Файлов: 3    0.0");
    EXPECT_EQ(b.FocusedNameText(), L"img2.jpg");
    EXPECT_NE(b.DescriptionText().find(L" KB, "), std::wstring::npos);
    EXPECT_NE(GetMenu(b.Window()), nullptr);
    EXPECT_EQ(ToolbarButtonText(b.Toolbar(), IDM_VIEW_TABLE), L"Таблица");
    EXPECT_EQ(ToolbarButtonText(b.Toolbar(), IDM_FULL_SCREEN), L"Во весь экран");
}

TEST_F(BrowserWindowTest, EnterGoesIntoFoldersAndUpSelectsTheFolderLeft) {
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"Отпуск"));
    ListKey(VK_RETURN);
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"День 2"}));
    // Enter on ".." goes up and selects the folder that was left.
    b.SelectRow(0);
    ListKey(VK_RETURN);
    EXPECT_EQ(b.Folder(), dir_.path());
    EXPECT_EQ(FocusedName(), L"Отпуск");
    // History: two entries and one more; Back and Forward move through them.
    ASSERT_EQ(b.History().size(), 3u);
    Command(IDM_BACK);
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");
    Command(IDM_FORWARD);
    EXPECT_EQ(b.Folder(), dir_.path());
    Command(IDM_BACK);
    b.Navigate(dir_ / L"Отпуск\\День 2", true);  // a new way drops the forward entries
    EXPECT_EQ(b.History().back(), dir_ / L"Отпуск\\День 2");
    EXPECT_EQ(b.History().size(), 3u);
    b.Navigate(dir_ / L"Отпуск\\День 2", true);  // the same folder twice: one entry
    EXPECT_EQ(b.History().size(), 3u);
    Command(IDM_UP);
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");
    EXPECT_EQ(FocusedName(), L"День 2");
}

TEST_F(BrowserWindowTest, AddressBarNavigatesOnEnterAndBeepsOnABadPath) {
    BrowserWindow& b = Open(dir_.path());
    SetWindowTextW(b.Address(), (dir_ / L"Отпуск").c_str());
    SendMessageW(b.Address(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");
    SetWindowTextW(b.Address(), (dir_ / L"нет такой").c_str());
    SendMessageW(b.Address(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");
    EXPECT_EQ(WindowText(b.Address()), dir_ / L"нет такой");  // the typed text stays to be mended
}

TEST_F(BrowserWindowTest, ColumnClicksSortAndSetTheHeaderArrow) {
    BrowserWindow& b = Open(dir_.path());
    auto click = [&](int column) {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = b.List();
        nm.hdr.idFrom = kListId;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iSubItem = column;
        SendMessageW(b.Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&nm));
    };
    click(0);  // the sort column: the direction flips
    EXPECT_FALSE(GetSettings().SortAsc);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"Отпуск", L"notes.txt", L"img10.jpg", L"img2.jpg"}));
    click(1);  // another column: descending by size first
    EXPECT_EQ(GetSettings().SortColumn, 1);
    EXPECT_FALSE(GetSettings().SortAsc);
    EXPECT_EQ(Names()[2], L"notes.txt");
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(b.List()), 1, &item);
    EXPECT_TRUE(item.fmt & HDF_SORTDOWN);
    Header_GetItem(ListView_GetHeader(b.List()), 0, &item);
    EXPECT_FALSE(item.fmt & (HDF_SORTDOWN | HDF_SORTUP));
}

TEST_F(BrowserWindowTest, PictureInformationArrivesFromTheWorkers) {
    // A narrow tree and preview leave room for the information column, which asks for it.
    GetSettings().TreeWidth = 100;
    GetSettings().PreviewWidth = 120;
    BrowserWindow& b = Open(dir_.path());
    InvalidateRect(b.List(), nullptr, TRUE);
    UpdateWindow(b.List());
    ASSERT_TRUE(PumpUntil([&] {
        for (const ListItem& row : b.Rows())
            if (row.name == L"img2.jpg") return !row.infoText.empty();
        return false;
    }));
    for (const ListItem& row : b.Rows()) {
        if (row.name == L"img2.jpg") {
            EXPECT_EQ(row.infoText, L"64x48x24b jpeg");
            EXPECT_EQ(row.width, 64u);
        }
    }
}

TEST_F(BrowserWindowTest, AFileMadeOutsideAppearsWithTheSelectionKept) {
    Open(dir_.path(), dir_ / L"notes.txt");
    MakeFile(dir_ / L"new.txt", 10);
    ASSERT_TRUE(PumpUntil([&] { return Names().size() == 6; }, 5000));
    EXPECT_EQ(FocusedName(), L"notes.txt");
    DeleteFileW((dir_ / L"new.txt").c_str());
    ASSERT_TRUE(PumpUntil([&] { return Names().size() == 5; }, 5000));
    EXPECT_EQ(FocusedName(), L"notes.txt");
}

TEST_F(BrowserWindowTest, PictureOpensAnOwnedViewerThatReturnsToTheSameFile) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img10.jpg");
    ListKey(VK_RETURN);
    HWND viewer = b.Viewer();
    ASSERT_NE(viewer, nullptr);
    HWND canvas = FindWindowExW(viewer, nullptr, kCanvasClass, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return WindowText(viewer).find(L"img10.jpg") == 0; }));
    // A second open only brings the same viewer forward.
    Command(IDM_FULL_SCREEN);
    EXPECT_EQ(b.Viewer(), viewer);
    SendMessageW(canvas, WM_KEYDOWN, VK_LEFT, 0);  // img2.jpg
    ASSERT_TRUE(PumpUntil([&] { return WindowText(viewer).find(L"img2.jpg") == 0; }));
    SendMessageW(canvas, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpUntil([&] { return b.Viewer() == nullptr && FocusedName() == L"img2.jpg"; }));
}

TEST_F(BrowserWindowTest, ViewModesSwitchTheListStyleAndKeepTheFocusedName) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img10.jpg");
    Command(IDM_VIEW_LIST);
    PumpFor(100);
    EXPECT_EQ(GetWindowLongW(b.List(), GWL_STYLE) & LVS_TYPEMASK, LVS_LIST);
    EXPECT_EQ(GetSettings().ViewMode, 1);
    EXPECT_EQ(FocusedName(), L"img10.jpg");
    Command(IDM_VIEW_THUMBNAILS);
    PumpFor(100);
    EXPECT_EQ(GetWindowLongW(b.List(), GWL_STYLE) & LVS_TYPEMASK, LVS_ICON);
    Command(IDM_VIEW_TABLE);
    PumpFor(100);
    EXPECT_EQ(GetWindowLongW(b.List(), GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_EQ(FocusedName(), L"img10.jpg");
}

TEST_F(BrowserWindowTest, SplittersAreClampedByTheWindowWidth) {
    BrowserWindow& b = Open(dir_.path());
    RECT rc;
    GetClientRect(b.Window(), &rc);
    SendMessageW(b.Window(), WM_BROWSER_SPLITTER_MOVED, kLeftSplitterId, 50);
    EXPECT_EQ(b.TreeWidth(), 100);
    SendMessageW(b.Window(), WM_BROWSER_SPLITTER_MOVED, kLeftSplitterId, 5000);
    EXPECT_EQ(b.TreeWidth(), rc.right - 400);
}

TEST_F(BrowserWindowTest, RenameInPlaceRefusesForbiddenCharactersAndRenames) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"notes.txt");
    int row = b.FocusedRow();
    auto endEdit = [&](const wchar_t* text) {
        NMLVDISPINFOW info{};
        info.hdr.hwndFrom = b.List();
        info.hdr.idFrom = kListId;
        info.hdr.code = LVN_ENDLABELEDITW;
        info.item.iItem = row;
        info.item.pszText = const_cast<wchar_t*>(text);
        SendMessageW(b.Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&info));
    };
    {
        MessageBoxAnswerer answer(IDOK);
        endEdit(L"bad:name.txt");
        std::wstring text = answer.Text();
        EXPECT_EQ(text, L"В имени нельзя использовать символы  \\ / : * ? \" < > |");
        EXPECT_EQ(text.size(), 54u);
    }
    EXPECT_EQ(GetFileAttributesW((dir_ / L"notes.txt").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    {
        MessageBoxAnswerer answer(IDOK);
        endEdit(L"img2.jpg");
        EXPECT_EQ(answer.Text(), L"Файл или папка с таким именем уже есть здесь.");
    }
    endEdit(L"заметки.txt");
    ASSERT_TRUE(PumpUntil([&] { return FocusedName() == L"заметки.txt"; }));
    EXPECT_EQ(GetFileAttributesW((dir_ / L"notes.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BrowserWindowTest, NewFolderIsCreatedSelectedAndOpenForRenaming) {
    BrowserWindow& b = Open(dir_.path());
    Command(IDM_NEW_FOLDER);
    EXPECT_NE(GetFileAttributesW((dir_ / L"Новая папка").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FocusedName(), L"Новая папка");
    HWND editor = ListView_GetEditControl(b.List());
    ASSERT_NE(editor, nullptr);
    SendMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
    Command(IDM_NEW_FOLDER);
    EXPECT_EQ(FocusedName(), L"Новая папка (2)");
    // The list never starts the editor by itself (a slow second click, say).
    b.SelectName(L"notes.txt");
    EXPECT_EQ(ListView_EditLabel(b.List(), b.FocusedRow()), nullptr);
}

TEST_F(BrowserWindowTest, ThumbnailViewKeysMoveInOrderAndShiftSelectsARange) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"Отпуск");
    Command(IDM_VIEW_THUMBNAILS);
    PumpFor(100);
    b.SelectName(L"Отпуск");  // row 1
    auto setShift = [](bool down) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    };
    auto selected = [&] {
        std::vector<int> rows;
        for (int r = ListView_GetNextItem(b.List(), -1, LVNI_SELECTED); r >= 0;
             r = ListView_GetNextItem(b.List(), r, LVNI_SELECTED))
            rows.push_back(r);
        return rows;
    };
    ListKey(VK_RIGHT);
    EXPECT_EQ(FocusedName(), L"img2.jpg");
    setShift(true);
    ListKey(VK_RIGHT);
    ListKey(VK_RIGHT);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4}));
    ListKey(VK_HOME);  // from the same anchor back to the start
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
    setShift(false);
    ListKey(VK_LEFT);
    EXPECT_EQ(selected(), (std::vector<int>{0}));
}

namespace {
std::wstring g_addressWhenClosed;
}

TEST_F(BrowserWindowTest, ShortcutsStayOutOfTheAddressBar) {
    BrowserWindow& b = Open(dir_ / L"Отпуск");
    SetFocus(b.Address());
    // Through the browser's own message loop, as the keys of a user would go.
    PostMessageW(b.Address(), WM_KEYDOWN, VK_BACK, 0x000E0001);
    PostMessageW(b.Address(), WM_CHAR, L'\b', 0x000E0001);
    SetTimer(b.Window(), 77, 300, [](HWND hwnd, UINT, UINT_PTR, DWORD) {
        KillTimer(hwnd, 77);
        g_addressWhenClosed = WindowText(GetDlgItem(hwnd, kAddressId));
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    b.MessageLoop();
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");  // not up: the key went to the edit
    EXPECT_EQ(g_addressWhenClosed.find(dir_.path()), 0u);
}

TEST_F(BrowserWindowTest, ThePreviewFollowsTheFocusedRow) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    ASSERT_NE(b.Pane(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return b.Pane()->View().HasPicture(); }));
    EXPECT_EQ(b.Pane()->View().PictureWidth(), 64u);
    b.SelectName(L"notes.txt");
    ASSERT_TRUE(PumpUntil([&] { return !b.Pane()->View().HasPicture(); }));
    EXPECT_STREQ(b.Pane()->View().Message().c_str(), L"Не изображение");
    // Leaving the folder empties the pane.
    b.SelectName(L"img10.jpg");
    ASSERT_TRUE(PumpUntil([&] { return b.Pane()->View().HasPicture(); }));
    b.Navigate(dir_ / L"Отпуск", true);
    EXPECT_FALSE(b.Pane()->View().HasPicture());
}

TEST_F(BrowserWindowTest, RenameKeepsTheRowWhereItWasOnScreen) {
    for (int i = 0; i < 100; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"f%03d.txt", i);
        MakeFile(dir_ / name, 1);
    }
    BrowserWindow& b = Open(dir_.path(), dir_ / L"f050.txt");
    ListView_Scroll(b.List(), 0, 0);
    int top = ListView_GetTopIndex(b.List());
    int row = b.FocusedRow();
    ASSERT_GT(row - top, 0);
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = b.List();
    info.hdr.idFrom = kListId;
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.iItem = row;
    info.item.pszText = const_cast<wchar_t*>(L"f050a.txt");
    SendMessageW(b.Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&info));
    ASSERT_TRUE(PumpUntil([&] { return FocusedName() == L"f050a.txt"; }));
    EXPECT_EQ(b.FocusedRow(), row);
    EXPECT_EQ(ListView_GetTopIndex(b.List()), top);
}

TEST_F(BrowserWindowTest, EditingAPictureWithoutTheEditorBesideTheProgramWarns) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    MessageBoxAnswerer answer(IDOK);
    Command(IDM_EDIT_PICTURE);
    EXPECT_EQ(answer.Text(), L"Не найден ZAV-Retusa.exe.\nОн должен лежать в одной папке с программой.");
    b.SelectName(L"notes.txt");
    MessageBoxAnswerer video(IDOK);
    Command(IDM_EDIT_VIDEO);
    EXPECT_EQ(video.Text(), L"Не найден ZAV-Klipora.exe.\nОн должен лежать в одной папке с программой.");
}

TEST_F(BrowserWindowTest, TheShownFolderDeletedByAnotherProgramEmptiesTheList) {
    BrowserWindow& b = Open(dir_ / L"Отпуск\\День 2");
    MakeFile(dir_ / L"Отпуск\\День 2\\x.txt", 1);
    ASSERT_TRUE(PumpUntil([&] { return Names().size() == 2; }, 5000));
    DeleteFileW((dir_ / L"Отпуск\\День 2\\x.txt").c_str());
    ASSERT_TRUE(RemoveDirectoryW((dir_ / L"Отпуск\\День 2").c_str()));
    b.RefreshFolder();  // what the next change notification or F5 does
    EXPECT_TRUE(Names().empty() || Names() == std::vector<std::wstring>{L".."});
    Command(IDM_UP);
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");
}

TEST_F(BrowserWindowTest, PlacementAndPaneWidthsAreSavedOnClose) {
    BrowserWindow& b = Open(dir_.path());
    SetWindowPos(b.Window(), nullptr, 40, 50, 900, 650, SWP_NOZORDER);
    SendMessageW(b.Window(), WM_BROWSER_SPLITTER_MOVED, kLeftSplitterId, 180);
    DestroyWindow(b.Window());
    Settings saved;
    saved.Load();
    EXPECT_EQ(saved.WinX, 40);
    EXPECT_EQ(saved.WinY, 50);
    EXPECT_EQ(saved.WinW, 900);
    EXPECT_EQ(saved.WinH, 650);
    EXPECT_EQ(saved.TreeWidth, 180);
    EXPECT_EQ(saved.LastFolder, dir_.path());
}
