// The folder browser in this process, driven through its messages on the test desktop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "common/posted_payload.h"
#include "common/settings.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/browser_window_testing.h"
#include "main-program/viewer/viewer_window.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

int FocusedListRow(HWND list) {
    int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (row < 0) row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return row;
}

std::vector<int> SelectedRows(HWND list) {
    std::vector<int> rows;
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0; r = ListView_GetNextItem(list, r, LVNI_SELECTED))
        rows.push_back(r);
    return rows;
}

// The status window keeps its three texts, tab-separated, as its window text.
std::wstring StatusPart(HWND status, int part) {
    std::wstring text = WindowText(status);
    size_t start = 0;
    for (int i = 0; i < part; ++i) {
        size_t tab = text.find(L'\t', start);
        if (tab == std::wstring::npos) return L"";
        start = tab + 1;
    }
    return text.substr(start, text.find(L'\t', start) - start);
}

// Drags a splitter with the mouse messages a real drag sends, to x in the window's client
// coordinates.
void DragSplitterTo(HWND window, int splitterId, int x) {
    HWND splitter = GetDlgItem(window, splitterId);
    ASSERT_NE(splitter, nullptr);
    POINT origin{0, 0};
    MapWindowPoints(splitter, window, &origin, 1);
    SendMessageW(splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 5));
    SendMessageW(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - origin.x, 5));
    SendMessageW(splitter, WM_LBUTTONUP, 0, MAKELPARAM(x - origin.x, 5));
}

void SetShift(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void MakeFile(const std::wstring& path, size_t bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string data(bytes, 'x');
    DWORD written = 0;
    if (bytes) WriteFile(h, data.data(), static_cast<DWORD>(bytes), &written, nullptr);
    CloseHandle(h);
}

class BrowserWindowTest : public BrowserFixture {
protected:
    // What the user sees, read back through the controls' own messages.
    std::vector<int> Selected() const { return SelectedRows(browser_->List()); }
    // The status window's three texts: summary, description of the focused row, its name.
    std::wstring Status(int part) const { return StatusPart(browser_->StatusWindow(), part); }

    void ListKey(WPARAM key) { SendMessageW(browser_->List(), WM_KEYDOWN, key, 0); }
};

}  // namespace

TEST_F(BrowserWindowTest, OpensOnTheFolderWithRowsAddressTitleAndStatus) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    wchar_t cls[64];
    GetClassNameW(b.Window(), cls, 64);
    EXPECT_STREQ(cls, L"ZAVGlimraBrowser");
    EXPECT_EQ(WindowText(b.Window()), dir_.path() + L" \u2014 ZAV Glimra");
    EXPECT_EQ(Address(), dir_.path());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"Отпуск", L"img2.jpg", L"img10.jpg", L"notes.txt"}));
    EXPECT_EQ(FocusedName(), L"img2.jpg");
    for (int id : std::initializer_list<int>{kFolderTreeId, kListId, kStatusId, kToolbarId, kAddressId,
                                             kLeftSplitterId, kRightSplitterId, kPreviewId, kDriveBarId}) {
        EXPECT_NE(GetDlgItem(b.Window(), id), nullptr) << id;
    }
    EXPECT_EQ(Status(0).substr(0, 28), L"Папок: 1    Файлов: 3    0.0");
    EXPECT_EQ(Status(2), L"img2.jpg");
    EXPECT_NE(Status(1).find(L" KB, "), std::wstring::npos);
    EXPECT_NE(GetMenu(b.Window()), nullptr);
    EXPECT_EQ(ToolbarButtonText(b.Toolbar(), IDM_VIEW_TABLE), L"Таблица");
    EXPECT_EQ(ToolbarButtonText(b.Toolbar(), IDM_FULL_SCREEN), L"Во весь экран");
}

TEST_F(BrowserWindowTest, EnterGoesIntoFoldersAndUpSelectsTheFolderLeft) {
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"Отпуск"));
    ListKey(VK_RETURN);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"День 2"}));
    // Enter on ".." goes up and selects the folder that was left.
    ListView_SetItemState(b.List(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListKey(VK_RETURN);
    EXPECT_EQ(Address(), dir_.path());
    EXPECT_EQ(FocusedName(), L"Отпуск");
    // History: two entries and one more; Back and Forward move through them.
    ASSERT_EQ(BrowserWindowTesting(b).History().size(), 3u);
    Command(IDM_BACK);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    Command(IDM_FORWARD);
    EXPECT_EQ(Address(), dir_.path());
    Command(IDM_BACK);
    b.Navigate(dir_ / L"Отпуск\\День 2", true);  // a new way drops the forward entries
    Command(IDM_FORWARD);
    EXPECT_EQ(Address(), dir_ / L"Отпуск\\День 2");
    b.Navigate(dir_ / L"Отпуск\\День 2", true);  // the same folder twice: one entry
    Command(IDM_BACK);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    Command(IDM_FORWARD);
    EXPECT_EQ(Address(), dir_ / L"Отпуск\\День 2");
    Command(IDM_UP);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    EXPECT_EQ(FocusedName(), L"День 2");
}

TEST_F(BrowserWindowTest, AddressBarNavigatesOnEnterAndBeepsOnABadPath) {
    BrowserWindow& b = Open(dir_.path());
    SetWindowTextW(b.Address(), (dir_ / L"Отпуск").c_str());
    SendMessageW(b.Address(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    SetWindowTextW(b.Address(), (dir_ / L"нет такой").c_str());
    SendMessageW(b.Address(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(WindowText(b.Window()), dir_ / L"Отпуск" + L" \u2014 ZAV Glimra");  // the title still shows it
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
    // Row 2 is img2.jpg; its "Свойства изображения" column fills in when the worker is done.
    ASSERT_EQ(ListItemText(b.List(), 2, 0), L"img2.jpg");
    ASSERT_TRUE(PumpUntil([&] { return !ListItemText(b.List(), 2, 3).empty(); }));
    EXPECT_EQ(ListItemText(b.List(), 2, 3), L"64x48x24b jpeg");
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
    DragSplitterTo(b.Window(), kLeftSplitterId, 50);
    EXPECT_EQ(BrowserWindowTesting(b).TreeWidth(), 100);
    DragSplitterTo(b.Window(), kLeftSplitterId, 5000);
    EXPECT_EQ(BrowserWindowTesting(b).TreeWidth(), rc.right - 400);
}

TEST_F(BrowserWindowTest, DraggingTheSplittersMovesThePanesAndAMoveAfterReleaseDoesNot) {
    BrowserWindow& b = Open(dir_.path());
    SetWindowPos(b.Window(), nullptr, 0, 0, 1200, 700, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(b.Window(), &client);
    auto box = [&](HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, b.Window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    HWND left = GetDlgItem(b.Window(), kLeftSplitterId);
    HWND right = GetDlgItem(b.Window(), kRightSplitterId);
    HWND preview = GetDlgItem(b.Window(), kPreviewId);

    DragSplitterTo(b.Window(), kLeftSplitterId, 300);
    EXPECT_EQ(BrowserWindowTesting(b).TreeWidth(), 300);
    EXPECT_EQ(box(left).left, 300);
    EXPECT_EQ(box(b.List()).left, box(left).right);
    EXPECT_EQ(box(b.Tree()).right, 300);

    DragSplitterTo(b.Window(), kRightSplitterId, client.right - 420);
    EXPECT_EQ(box(right).left, client.right - 420);
    EXPECT_EQ(box(preview).left, box(right).right);
    EXPECT_EQ(box(preview).right, client.right);
    EXPECT_EQ(BrowserWindowTesting(b).PreviewWidth(), box(preview).right - box(preview).left);
    EXPECT_EQ(box(b.List()).right, box(right).left);

    // The button is up: moving over the bar drags nothing.
    SendMessageW(left, WM_MOUSEMOVE, 0, MAKELPARAM(40, 5));
    EXPECT_EQ(box(left).left, 300);
    EXPECT_EQ(BrowserWindowTesting(b).TreeWidth(), 300);
}

TEST_F(BrowserWindowTest, RenameInPlaceRefusesForbiddenCharactersAndRenames) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"notes.txt");
    int row = FocusedListRow(b.List());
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
    EXPECT_EQ(ListView_EditLabel(b.List(), FocusedListRow(b.List())), nullptr);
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
std::wstring g_titleWhenClosed;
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
        g_titleWhenClosed = WindowText(hwnd);
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    b.MessageLoop();
    EXPECT_EQ(g_titleWhenClosed, dir_ / L"Отпуск" + L" \u2014 ZAV Glimra");  // not up: the key went to the edit
    EXPECT_EQ(g_addressWhenClosed.find(dir_.path()), 0u);
}

TEST_F(BrowserWindowTest, ThePreviewFollowsTheFocusedRow) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    ASSERT_NE(BrowserWindowTesting(b).Pane(), nullptr);
    HWND preview = GetDlgItem(b.Window(), kPreviewId);
    ASSERT_NE(preview, nullptr);
    // The colour in the middle of the pane, as the screen shows it after a fresh paint.
    auto centre = [&] {
        RECT rc;
        GetClientRect(preview, &rc);
        InvalidateRect(preview, nullptr, FALSE);
        UpdateWindow(preview);
        return ScreenPixel(preview, rc.right / 2, rc.bottom / 2);
    };
    const COLORREF green = RGB(0, 255, 1);  // img2.jpg
    const COLORREF red = RGB(254, 0, 0);    // img10.jpg
    ASSERT_TRUE(PumpUntil([&] { return ColourNear(centre(), green); })) << std::hex << centre();
    EXPECT_EQ(BrowserWindowTesting(b).Pane()->View().PictureWidth(), 64u);
    b.SelectName(L"notes.txt");
    ASSERT_TRUE(PumpUntil([&] { return !ColourNear(centre(), green); }));
    EXPECT_FALSE(BrowserWindowTesting(b).Pane()->View().HasPicture());
    EXPECT_STREQ(BrowserWindowTesting(b).Pane()->View().Message().c_str(), L"Не изображение");
    // Leaving the folder empties the pane.
    b.SelectName(L"img10.jpg");
    ASSERT_TRUE(PumpUntil([&] { return ColourNear(centre(), red); })) << std::hex << centre();
    b.Navigate(dir_ / L"Отпуск", true);
    EXPECT_TRUE(PumpUntil([&] { return !ColourNear(centre(), red); }, 3000));
    EXPECT_FALSE(BrowserWindowTesting(b).Pane()->View().HasPicture());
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
    int row = FocusedListRow(b.List());
    ASSERT_GT(row - top, 0);
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = b.List();
    info.hdr.idFrom = kListId;
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.iItem = row;
    info.item.pszText = const_cast<wchar_t*>(L"f050a.txt");
    SendMessageW(b.Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&info));
    ASSERT_TRUE(PumpUntil([&] { return FocusedName() == L"f050a.txt"; }));
    EXPECT_EQ(FocusedListRow(b.List()), row);
    EXPECT_EQ(ListView_GetTopIndex(b.List()), top);
}

TEST_F(BrowserWindowTest, EditingAPictureWithoutTheEditorBesideTheProgramWarns) {
    MakeFile(dir_ / L"clip.MOV", 10);  // one of the video editor's fourteen, not of the list's seven
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    MessageBoxAnswerer answer(IDOK);
    Command(IDM_EDIT_PICTURE);
    EXPECT_EQ(answer.Text(), L"Не найден ZAV-Retusa.exe.\nОн должен лежать в одной папке с программой.");
    b.SelectName(L"clip.MOV");
    MessageBoxAnswerer video(IDOK);
    Command(IDM_EDIT_VIDEO);
    EXPECT_EQ(video.Text(), L"Не найден ZAV-Klipora.exe.\nОн должен лежать в одной папке с программой.");
    // A file that is neither starts nothing and says nothing, whichever shortcut reaches it.
    b.SelectName(L"notes.txt");
    for (int id : {IDM_EDIT_VIDEO, IDM_EDIT_PICTURE}) {
        MessageBoxAnswerer none(IDOK, 1500);
        Command(id);
        EXPECT_EQ(none.Text(), L"") << id;
    }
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
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
}

TEST_F(BrowserWindowTest, PlacementAndPaneWidthsAreSavedOnClose) {
    BrowserWindow& b = Open(dir_.path());
    SetWindowPos(b.Window(), nullptr, 40, 50, 900, 650, SWP_NOZORDER);
    DragSplitterTo(b.Window(), kLeftSplitterId, 180);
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

// ---------------------------------------------------------------------------------------------
// The File menu's dialogs, driven as a user would: find the dialog, fill it in, press OK.

namespace {

struct OwnWindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindOwnDialogWindow(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<OwnWindowSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (pid == search->pid && lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectTexts(HWND child, LPARAM lParam) {
    auto* out = reinterpret_cast<std::vector<std::wstring>*>(lParam);
    out->push_back(WindowText(child));
    return TRUE;
}

// On a helper thread: waits for a dialog of this process and hands it to the action, which
// fills it in and closes it. The dialog's modal loop runs on the test's thread meanwhile.
class DialogDriver {
public:
    explicit DialogDriver(std::function<void(HWND)> action, DWORD timeoutMs = 15000) {
        thread_ = std::thread([this, action = std::move(action), timeoutMs] {
            ULONGLONG end = GetTickCount64() + timeoutMs;
            while (GetTickCount64() < end) {
                OwnWindowSearch search{GetCurrentProcessId(), nullptr};
                EnumWindows(FindOwnDialogWindow, reinterpret_cast<LPARAM>(&search));
                if (search.found) {
                    Sleep(300);  // let it finish its initialisation
                    found_ = true;
                    action(search.found);
                    return;
                }
                Sleep(50);
            }
        });
    }
    ~DialogDriver() { Join(); }
    bool Found() {
        Join();
        return found_;
    }

private:
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
    bool found_ = false;
};

std::wstring ComboItem(HWND combo, int index) {
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    return text;
}

}  // namespace

TEST_F(BrowserWindowTest, OpenFileDialogShowsTheChosenFileInItsFolder) {
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_ / L"Отпуск", L"Photo.JPG"));
    MakeFile(dir_ / L"Отпуск\\a.txt", 5);
    BrowserWindow& b = Open(dir_.path(), dir_ / L"notes.txt");
    std::wstring chosen = dir_ / L"Отпуск\\photo.jpg";  // typed in another case
    std::vector<std::wstring> filters;
    DialogDriver driver([&](HWND dialog) {
        HWND types = GetDlgItem(dialog, 1136);  // the file-type combo box
        for (int i = 0; i < 2; ++i) filters.push_back(ComboItem(types, i));
        // The name field is an edit inside a combo box (1148) or a plain edit (1152).
        HWND name = GetDlgItem(dialog, 1148);
        if (!name) name = GetDlgItem(dialog, 1152);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    Command(IDM_OPEN_FILE);
    ASSERT_TRUE(driver.Found()) << "no open-file dialog appeared";
    EXPECT_EQ(filters, (std::vector<std::wstring>{L"Изображения", L"Все файлы"}));
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    EXPECT_EQ(FocusedName(), L"Photo.JPG");
    EXPECT_EQ(Selected().size(), 1u);
    // The tree follows.
    HWND tree = b.Tree();
    wchar_t text[260] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetSelection(tree);
    item.pszText = text;
    item.cchTextMax = 260;
    ASSERT_TRUE(TreeView_GetItem(tree, &item));
    EXPECT_STREQ(text, L"Отпуск");
}

TEST_F(BrowserWindowTest, OpenFileDialogCancelledLeavesEverything) {
    Open(dir_.path(), dir_ / L"notes.txt");
    DialogDriver driver([](HWND dialog) { SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); });
    Command(IDM_OPEN_FILE);
    ASSERT_TRUE(driver.Found());
    EXPECT_EQ(Address(), dir_.path());
    EXPECT_EQ(FocusedName(), L"notes.txt");
}

TEST_F(BrowserWindowTest, OpenFolderDialogGoesToTheChosenFolder) {
    Open(dir_.path(), dir_ / L"notes.txt");
    std::wstring target = dir_ / L"Отпуск\\День 2";
    std::vector<std::wstring> texts;
    DialogDriver driver([&](HWND dialog) {
        // The dialog may show before its texts are filled in: look again for a while.
        for (int tries = 0; tries < 50; ++tries) {
            texts.clear();
            EnumChildWindows(dialog, CollectTexts, reinterpret_cast<LPARAM>(&texts));
            if (std::find(texts.begin(), texts.end(), L"Выберите папку") != texts.end()) break;
            Sleep(100);
        }
        // Choose the folder; the dialog fills its tree on its own time, so check that the choice
        // took (the tree shows it selected) and choose again when it did not.
        HWND tree = FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
        for (int tries = 0; tries < 50; ++tries) {
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(target.c_str()));
            Sleep(100);
            wchar_t text[260] = {};
            TVITEMW item{};
            item.mask = TVIF_TEXT;
            item.hItem = tree ? TreeView_GetSelection(tree) : nullptr;
            item.pszText = text;
            item.cchTextMax = 260;
            if (!tree || (item.hItem && TreeView_GetItem(tree, &item) && std::wstring(text) == L"День 2")) break;
        }
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    Command(IDM_OPEN_FOLDER);
    ASSERT_TRUE(driver.Found()) << "no folder dialog appeared";
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"Выберите папку"), texts.end());
    EXPECT_EQ(Address(), target);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L".."}));
}

// ---------------------------------------------------------------------------------------------
// The list's keyboard, header and selection

TEST_F(BrowserWindowTest, TypingALetterDoesNotMoveTheSelection) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img10.jpg");
    SetFocus(b.List());
    for (wchar_t c : {L'n', L'i', L'О'}) {
        SendMessageW(b.List(), WM_CHAR, c, 1);  // repeat count 1, as the keyboard sends it
        EXPECT_EQ(FocusedName(), L"img10.jpg") << static_cast<int>(c);
        EXPECT_EQ(Selected(), (std::vector<int>{3}));
    }
}

TEST_F(BrowserWindowTest, DraggingAColumnDividerKeepsTheUsersWidths) {
    GetSettings().ViewMode = 0;
    BrowserWindow& b = Open(dir_.path());
    HWND header = ListView_GetHeader(b.List());
    auto width = [&](int column) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        Header_GetItem(header, column, &item);
        return item.cxy;
    };
    RECT first{};
    Header_GetItemRect(header, 0, &first);
    int before = width(0);
    int y = (first.top + first.bottom) / 2;
    // A drag of the divider right of "Имя", 40 pixels to the left.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.right - 1, y));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(first.right - 21, y));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(first.right - 41, y));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(first.right - 41, y));
    PumpFor(50);
    int dragged = width(0);
    ASSERT_NE(dragged, before) << "the header did not take the drag";
    EXPECT_TRUE(GetSettings().ColumnsCustom);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetSettings().Column[i], width(i)) << i;
    // A wider window no longer re-fits the columns.
    RECT rc;
    GetWindowRect(b.Window(), &rc);
    SetWindowPos(b.Window(), nullptr, 0, 0, rc.right - rc.left + 150, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
    PumpFor(50);
    EXPECT_EQ(width(0), dragged);
}

namespace {
int g_statusTexts = 0;
LRESULT CALLBACK CountStatusTexts(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (msg == WM_SETTEXT) ++g_statusTexts;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}
}  // namespace

TEST_F(BrowserWindowTest, ShiftEndInThumbnailViewIsOneChangeWithOneStatusUpdate) {
    // Enough rows that a status update per row would be thousands of them.
    const int files = 3000;
    for (int i = 0; i < files; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"n%05d.txt", i);
        HANDLE h = CreateFileW((dir_ / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    GetSettings().ViewMode = 2;
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    int count = ListView_GetItemCount(b.List());
    ASSERT_EQ(count, files + 5);
    PumpFor(50);
    g_statusTexts = 0;
    ASSERT_TRUE(SetWindowSubclass(b.StatusWindow(), CountStatusTexts, 7, 0));
    SetShift(true);
    ListKey(VK_END);
    SetShift(false);
    RemoveWindowSubclass(b.StatusWindow(), CountStatusTexts, 7);
    EXPECT_EQ(g_statusTexts, 1);
    EXPECT_EQ(ListView_GetSelectedCount(b.List()), static_cast<UINT>(count - 2));  // from img2.jpg (row 2) on
    EXPECT_EQ(FocusedName(), L"notes.txt");  // the last row ("n0…" sorts before "notes")
    EXPECT_EQ(Status(2), L"notes.txt");
    // The preview is told once, too.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, b.Window(), WM_BROWSER_TICK, WM_BROWSER_TICK, PM_NOREMOVE));
}

TEST_F(BrowserWindowTest, RightArrowWithoutAFocusedRowGoesToTheFirstRow) {
    GetSettings().ViewMode = 2;
    BrowserWindow& b = Open(dir_.path());
    ListView_SetItemState(b.List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(ListView_GetNextItem(b.List(), -1, LVNI_FOCUSED), -1);
    ListKey(VK_RIGHT);
    EXPECT_EQ(ListView_GetNextItem(b.List(), -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
}

TEST_F(BrowserWindowTest, ARangeChangeOfTheListTellsThePreview) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    PumpFor(100);
    MSG msg;
    while (PeekMessageW(&msg, b.Window(), WM_BROWSER_TICK, WM_BROWSER_TICK, PM_REMOVE)) DispatchMessageW(&msg);
    // What the control sends when the user selects a range in one go (Shift+click).
    NMLVODSTATECHANGE nm{};
    nm.hdr.hwndFrom = b.List();
    nm.hdr.idFrom = kListId;
    nm.hdr.code = LVN_ODSTATECHANGED;
    nm.iFrom = 1;
    nm.iTo = 3;
    nm.uNewState = LVIS_SELECTED;
    SendMessageW(b.Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&nm));
    EXPECT_TRUE(PeekMessageW(&msg, b.Window(), WM_BROWSER_TICK, WM_BROWSER_TICK, PM_NOREMOVE));
}

TEST_F(BrowserWindowTest, OnlyMenuAndAcceleratorCodesAreCommands) {
    BrowserWindow& b = Open(dir_ / L"Отпуск");
    // A control notification that happens to carry the number of "up" is not "up".
    SendMessageW(b.Window(), WM_COMMAND, MAKEWPARAM(IDM_UP, EN_CHANGE), 0);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    SendMessageW(b.Window(), WM_COMMAND, MAKEWPARAM(IDM_UP, 1), 0);  // the accelerator
    EXPECT_EQ(Address(), dir_.path());
}

TEST_F(BrowserWindowTest, ExitPostsTheCloseMessage) {
    BrowserWindow& b = Open(dir_.path());
    HWND window = b.Window();
    Command(IDM_EXIT);
    EXPECT_TRUE(IsWindow(window));  // closed through the queue, not in the middle of the command
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

TEST_F(BrowserWindowTest, F2RenamesTheFirstSelectedFile) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"notes.txt");
    // The focus moves on to another row without selecting it (as Ctrl+arrow does).
    ListView_SetItemState(b.List(), 2, LVIS_FOCUSED, LVIS_FOCUSED);
    ASSERT_EQ(Selected(), (std::vector<int>{4}));
    Command(IDM_BATCH_RENAME);
    HWND editor = ListView_GetEditControl(b.List());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(WindowText(editor), L"notes.txt");
    SendMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(BrowserWindowTest, CopyPathTakesTheFocusedRowOnly) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img2.jpg");
    ListView_SetItemState(b.List(), 3, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(b.List(), 4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(Selected().size(), 3u);
    Command(IDM_COPY_PATH);
    EXPECT_EQ(ClipboardText(), dir_ / L"notes.txt");
    // "..": the parent folder.
    ListView_SetItemState(b.List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(b.List(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Command(IDM_COPY_PATH);
    std::wstring parent = dir_.path().substr(0, dir_.path().rfind(L'\\'));
    if (parent.size() == 2) parent += L"\\";
    EXPECT_EQ(ClipboardText(), parent);
}

TEST_F(BrowserWindowTest, ShowingHiddenFilesKeepsTheSelection) {
    MakeFile(dir_ / L"h.txt", 1);
    SetFileAttributesW((dir_ / L"h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    BrowserWindow& b = Open(dir_.path(), dir_ / L"img10.jpg");
    ListView_SetItemState(b.List(), 4, LVIS_SELECTED, LVIS_SELECTED);  // notes.txt as well
    Command(IDM_SHOW_HIDDEN);
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"..", L"Отпуск", L"h.txt", L"img2.jpg", L"img10.jpg", L"notes.txt"}));
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5}));
    EXPECT_EQ(FocusedName(), L"img10.jpg");
    EXPECT_NE(GetMenuState(GetMenu(b.Window()), IDM_SHOW_HIDDEN, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // The selected file goes into hiding: the row at its old place takes the selection.
    b.SelectName(L"h.txt");  // row 2
    Command(IDM_SHOW_HIDDEN);
    ASSERT_EQ(Names().size(), 5u);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(FocusedName(), L"img2.jpg");
    EXPECT_EQ(GetMenuState(GetMenu(b.Window()), IDM_SHOW_HIDDEN, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(BrowserWindowTest, SmallIconsSitAt22PixelsInATransparentCell) {
    GetSettings().ViewMode = 0;
    BrowserWindow& b = Open(dir_.path(), dir_ / L"notes.txt");
    HIMAGELIST images = ListView_GetImageList(b.List(), LVSIL_SMALL);
    ASSERT_NE(images, nullptr);
    int dpi = static_cast<int>(GetDpiForWindow(b.Window()));
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, MulDiv(28, dpi, 96));
    EXPECT_EQ(cy, MulDiv(26, dpi, 96));
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 4;  // notes.txt
    ASSERT_TRUE(ListView_GetItem(b.List(), &item));
    if (item.iImage < 0) GTEST_SKIP() << "the shell gave no icon for .txt here";
    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(images, item.iImage, &info));
    // Read the alpha from the image list's own bitmap.
    BITMAP bm{};
    GetObjectW(info.hbmImage, sizeof(bm), &bm);
    ASSERT_EQ(bm.bmBitsPixel, 32);
    std::vector<uint32_t> all(static_cast<size_t>(bm.bmWidth * bm.bmHeight));
    BITMAPINFO read{};
    read.bmiHeader.biSize = sizeof(read.bmiHeader);
    read.bmiHeader.biWidth = bm.bmWidth;
    read.bmiHeader.biHeight = -bm.bmHeight;
    read.bmiHeader.biPlanes = 1;
    read.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(screen, info.hbmImage, 0, bm.bmHeight, all.data(), &read, DIB_RGB_COLORS), bm.bmHeight);
    ReleaseDC(nullptr, screen);
    auto alpha = [&](int x, int y) {
        return all[static_cast<size_t>((info.rcImage.top + y) * bm.bmWidth + info.rcImage.left + x)] >> 24;
    };
    int icon = MulDiv(22, dpi, 96);
    int top = (cy - icon) / 2;
    int opaqueInside = 0;
    for (int y = 0; y < cy; ++y) {
        for (int x = 0; x < cx; ++x) {
            bool inIcon = x < icon && y >= top && y < top + icon;
            if (!inIcon) {
                EXPECT_EQ(alpha(x, y), 0u) << x << "," << y;
            }
            if (inIcon && alpha(x, y) > 0) ++opaqueInside;
        }
    }
    EXPECT_GT(opaqueInside, 0);
    // Drawn at 22, not left at the shell's 16: something of it lies beyond 16 in one direction.
    int beyond16 = 0;
    for (int y = top; y < top + icon; ++y)
        for (int x = 0; x < icon; ++x)
            if ((x >= MulDiv(17, dpi, 96) || y >= top + MulDiv(17, dpi, 96)) && alpha(x, y) > 0) ++beyond16;
    EXPECT_GT(beyond16, 0);
}

// ---------------------------------------------------------------------------------------------
// The context menu, the address bar, closing, long paths

namespace {
BrowserWindow* g_menuBrowser = nullptr;
std::wstring g_menuVanishing;
}  // namespace

TEST_F(BrowserWindowTest, TheContextMenuLooksAtTheRowsAsTheyAreWhenItCloses) {
    CreateDirectoryW((dir_ / L"0 старое").c_str(), nullptr);
    BrowserWindow& b = Open(dir_.path(), dir_ / L"Отпуск");
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"..", L"0 старое", L"Отпуск", L"img2.jpg", L"img10.jpg",
                                                   L"notes.txt"}));
    ASSERT_EQ(FocusedListRow(b.List()), 2);
    g_menuBrowser = &b;
    g_menuVanishing = dir_ / L"0 старое";
    // While the menu is open another program removes the folder above; the refresh moves
    // "Отпуск" to row 1 and a file to row 2. Then the user picks "Открыть папку".
    SetTimer(b.Window(), 78, 300, [](HWND hwnd, UINT, UINT_PTR, DWORD) {
        KillTimer(hwnd, 78);
        RemoveDirectoryW(g_menuVanishing.c_str());
        g_menuBrowser->RefreshFolder();
        PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    });
    RECT item{};
    ListView_GetItemRect(b.List(), 2, &item, LVIR_BOUNDS);
    POINT at{item.left + 10, item.top + 5};
    ClientToScreen(b.List(), &at);
    SendMessageW(b.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b.List()), MAKELPARAM(at.x, at.y));
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    g_menuBrowser = nullptr;
}

TEST_F(BrowserWindowTest, TheAddressBarTakesRelativePathsFromTheShownFolder) {
    BrowserWindow& b = Open(dir_.path());
    auto type = [&](const std::wstring& text) {
        SetWindowTextW(b.Address(), text.c_str());
        SendMessageW(b.Address(), WM_KEYDOWN, VK_RETURN, 0);
    };
    type(L"Отпуск");
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    type(L"День 2\\");  // the trailing separator is not part of the folder
    EXPECT_EQ(Address(), dir_ / L"Отпуск\\День 2");
    EXPECT_EQ(WindowText(b.Window()), dir_ / L"Отпуск\\День 2" + L" \u2014 ZAV Glimra");
    type(L".\\");  // the same folder: no new history entry
    type(L"..\\..\\Отпуск\\.\\День 2");
    EXPECT_EQ(Address(), dir_ / L"Отпуск\\День 2");
    Command(IDM_BACK);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    Command(IDM_FORWARD);
    // Up selects the folder that was left.
    Command(IDM_UP);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    EXPECT_EQ(FocusedName(), L"День 2");
    // A name that is no folder here stays in the bar; the process's working folder is not asked.
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    SetCurrentDirectoryW(dir_.path().c_str());
    type(L"img2.jpg");
    type(L"Отпуск");  // exists beside the working folder, not in the shown one
    SetCurrentDirectoryW(cwd);
    EXPECT_EQ(b.Folder(), dir_ / L"Отпуск");
    EXPECT_EQ(WindowText(b.Address()), L"Отпуск");
}

// The replaced allocation functions below pair malloc with free; the compiler cannot see that.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Watches one heap block: the test's payload must be freed by the window, exactly once.
void* g_watched = nullptr;
int g_watchedFrees = 0;
}  // namespace

void operator delete(void* p) noexcept {
    if (p && p == g_watched) ++g_watchedFrees;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

TEST_F(BrowserWindowTest, AViewersLastPathStillQueuedAtCloseIsFreed) {
    BrowserWindow& b = Open(dir_.path());
    auto* path = new std::wstring(dir_ / L"img2.jpg");
    g_watched = path;
    g_watchedFrees = 0;
    // What an owned viewer closing together with the browser leaves in the queue.
    ASSERT_TRUE(PostMessageW(b.Window(), WM_VIEWER_CLOSED, 0, reinterpret_cast<LPARAM>(path)));
    DestroyWindow(b.Window());
    g_watched = nullptr;
    EXPECT_EQ(g_watchedFrees, 1);
}

// Every result a worker can post to the browser, still queued when the window goes, is freed
// with everything it owns (a tile's bitmap too).
TEST_F(BrowserWindowTest, EveryKindOfResultStillQueuedAtCloseIsFreed) {
    // Posts the payload the way a worker does and watches its block.
    auto post = [](HWND window, UINT message, auto payload) {
        g_watched = payload.get();
        return PostOwned(window, message, std::move(payload));
    };
    HBITMAP tile = nullptr;
    struct Case {
        const char* kind;
        std::function<bool(HWND)> post;
    };
    const std::vector<Case> cases = {
        {"thumbnail tile",
         [&](HWND window) {
             auto result = std::make_unique<ThumbResult>();
             result->bitmap.reset(CreateBitmap(16, 16, 1, 32, nullptr));
             tile = result->bitmap.get();
             return post(window, WM_BROWSER_THUMB_READY, std::move(result));
         }},
        {"picture information",
         [&](HWND window) { return post(window, WM_BROWSER_INFO_READY, std::make_unique<InfoResult>()); }},
        {"refresh reading",
         [&](HWND window) { return post(window, WM_BROWSER_REFRESH_READY, std::make_unique<FolderReading>()); }},
        {"preview", [&](HWND window) { return post(window, WM_BROWSER_PREVIEW_READY, std::make_unique<PreviewResult>()); }},
        {"viewer's last path",
         [&](HWND window) {
             return post(window, WM_VIEWER_CLOSED, std::make_unique<std::wstring>(dir_ / L"img2.jpg"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        BrowserWindow& b = Open(dir_.path());
        g_watchedFrees = 0;
        ASSERT_TRUE(c.post(b.Window()));
        EXPECT_EQ(g_watchedFrees, 0);
        DestroyWindow(b.Window());
        g_watched = nullptr;
        EXPECT_EQ(g_watchedFrees, 1);
    }
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(GetObjectType(tile), 0u) << "the tile's bitmap outlived its result";
}

namespace {
std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

void RemoveTree(const std::wstring& longPath) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((longPath + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = longPath + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(longPath.c_str());
}
}  // namespace

TEST_F(BrowserWindowTest, FoldersPastTheClassicLengthLimitWork) {
    // Three levels of 80 characters and one more: well over 260 in all.
    std::wstring deep = dir_.path();
    std::wstring top;
    for (int level = 0; level < 4; ++level) {
        deep += L"\\" + std::wstring(80, static_cast<wchar_t>(L'a' + level));
        if (top.empty()) top = deep;
        ASSERT_TRUE(CreateDirectoryW(Long(deep).c_str(), nullptr)) << GetLastError();
    }
    ASSERT_GT(deep.size(), 300u);
    HANDLE h = CreateFileW(Long(deep + L"\\old.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // This runtime may accept long paths without the \\?\ prefix; then the test shows that they
    // work, but could not tell whether the prefixed form is used.
    if (GetFileAttributesW((deep + L"\\old.txt").c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::printf("note: this runtime takes paths over 260 characters without the \\\\?\\ prefix\n");
    }
    BrowserWindow& b = Open(dir_.path());
    // The address bar checks the long folder and goes there.
    SetWindowTextW(b.Address(), deep.c_str());
    SendMessageW(b.Address(), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_EQ(Address(), deep);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"old.txt"}));
    // Rename in place.
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = b.List();
    info.hdr.idFrom = kListId;
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.iItem = 1;
    info.item.pszText = const_cast<wchar_t*>(L"new.txt");
    SendMessageW(b.Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&info));
    ASSERT_TRUE(PumpUntil([&] { return FocusedName() == L"new.txt"; }));
    EXPECT_NE(GetFileAttributesW(Long(deep + L"\\new.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(Long(deep + L"\\old.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // The watcher sees a file made by someone else.
    h = CreateFileW(Long(deep + L"\\third.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(PumpUntil([&] { return Names().size() == 3; }, 5000));
    // Opening rows: ".." goes up, Enter on the folder row comes back.
    ListView_SetItemState(b.List(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListKey(VK_RETURN);
    EXPECT_EQ(Address(), deep.substr(0, deep.rfind(L'\\')));
    ListKey(VK_RETURN);  // the folder left is the focused row
    EXPECT_EQ(Address(), deep);
    browser_.reset();
    RemoveTree(Long(top));
}

TEST_F(BrowserWindowTest, StartingInALongFolderOpensIt) {
    std::wstring deep = dir_.path();
    std::wstring top;
    for (int level = 0; level < 4; ++level) {
        deep += L"\\" + std::wstring(80, static_cast<wchar_t>(L'k' + level));
        if (top.empty()) top = deep;
        ASSERT_TRUE(CreateDirectoryW(Long(deep).c_str(), nullptr));
    }
    Open(deep);
    EXPECT_EQ(Address(), deep);
    browser_.reset();
    RemoveTree(Long(top));
}

TEST_F(BrowserWindowTest, SelectNamesSelectsEveryNameFoundAndFocusesTheFirst) {
    BrowserWindow& b = Open(dir_.path(), dir_ / L"Отпуск");
    SetFocus(b.Address());
    // "IMG10.png" finds img10.jpg by its name without extension (after a conversion, say).
    b.SelectNames({L"notes.txt", L"нет такого.txt", L"IMG10.png"});
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4}));
    EXPECT_EQ(FocusedName(), L"notes.txt");
    EXPECT_EQ(GetFocus(), b.List());
    // Nothing found: nothing stays selected.
    b.SelectNames({L"нет такого.txt"});
    EXPECT_TRUE(Selected().empty());
}

TEST_F(BrowserWindowTest, TheComicCacheIsTrimmedFourSecondsAfterTheFirstLayoutAndJoinedOnClose) {
    BrowserWindow& b = Open(dir_.path());
    BrowserWindowTesting testing(b);
    PumpFor(1000);
    EXPECT_FALSE(testing.CacheTrimmingStarted()) << "not before the timer";
    EXPECT_TRUE(PumpUntil([&] { return testing.CacheTrimmingStarted(); }, 10000));
    // Closing waits for the thread (it is joined, not left running).
    DestroyWindow(b.Window());
    EXPECT_FALSE(testing.CacheTrimmingStarted());
}
