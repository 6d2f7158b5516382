// Named a GUI test: the clipboard and the shell's questions belong to the whole desktop.
// The browser's file operations as the user meets them: Del with the folder question and the
// Recycle Bin, copy, cut and paste through the shell's clipboard format (with another program on
// the other side), the cut marks on rows and tree nodes, the replace dialog on a conflict, drops
// onto the list and the tree, and the properties sheet. The names sent to the Recycle Bin are
// written to the check folder, where a check on the Linux side finds them in the desktop's trash.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/clipboard.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_file_operations.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/browser_window_testing.h"
#include "main-program/file-operations/shell_data.h"
#include "tests/support/child_run.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/screen_block.h"
#include "tests/support/window_driver.h"

namespace {

using NameList = std::vector<std::wstring>;

void Put(const std::wstring& path, const char* data = "data") {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << std::filesystem::path(path).string();
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(strlen(data)), &written, nullptr);
    CloseHandle(h);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

uint64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string Utf8(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Env(const wchar_t* name) {
    wchar_t buffer[8192];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 8192);
    return n && n < 8192 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring Joined(const NameList& paths) {
    std::wstring s;
    for (const auto& p : paths) s += (s.empty() ? L"" : L"|") + p;
    return s;
}

NameList Split(const std::wstring& s) {
    NameList parts;
    size_t at = 0;
    while (at <= s.size()) {
        const size_t bar = s.find(L'|', at);
        parts.push_back(s.substr(at, bar == std::wstring::npos ? std::wstring::npos : bar - at));
        if (bar == std::wstring::npos) break;
        at = bar + 1;
    }
    return parts;
}

bool ClipboardHoldsFiles() { return IsClipboardFormatAvailable(CF_HDROP) != FALSE; }

// The centre of a row on the screen.
POINT RowPoint(HWND list, int row) {
    RECT r{};
    ListView_GetItemRect(list, row, &r, LVIR_LABEL);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
}

// Pixels of the row's name drawn in the full text colour (near black), as opposed to grey.
size_t DarkTextPixels(HWND list, int row) {
    RECT r{};
    ListView_GetItemRect(list, row, &r, LVIR_LABEL);
    const std::vector<COLORREF> block = ScreenBlock(list, r);
    return CountPixels(block, [](COLORREF c) { return GetRValue(c) < 60 && GetGValue(c) < 60 && GetBValue(c) < 60; });
}

class BrowserFileOperationsTest : public BrowserFixture {
protected:
    int RowOf(const std::wstring& name) const {
        const NameList names = Names();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    std::wstring In(const std::wstring& name) const { return dir_ / name; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The row selected after a delete

TEST(RowAfterDelete, FirstFreeRowFromTheFirstSelectedFileElseTheNearestBefore) {
    auto rows = [](int count, bool parent) {
        std::vector<ListItem> out(static_cast<size_t>(count));
        if (parent && count > 0) {
            out[0].name = L"..";
            out[0].isParent = out[0].isFolder = true;
        }
        return out;
    };
    struct Case {
        int count;
        bool parent;
        std::vector<int> selected;
        int start;
        int expected;
    } cases[] = {
        {6, true, {1, 3}, 1, 2},        // the gap after the first selected row
        {6, true, {2, 3}, 2, 4},        // after a run of selected rows
        {6, true, {4, 5}, 4, 3},        // nothing after: the nearest before
        {3, true, {1, 2}, 1, -1},       // only the parent row is left
        {4, false, {0, 1, 2, 3}, 0, -1},
        {4, false, {3}, 3, 2},
        {1, false, {}, 0, 0},
        {0, false, {}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.count << " start " << c.start);
        EXPECT_EQ(RowAfterDelete(rows(c.count, c.parent), c.selected, c.start), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Delete

TEST_F(BrowserFileOperationsTest, DelAsksAboutFoldersAndSendsTheSelectionToTheRecycleBin) {
    // The Recycle Bin of the test runtime is the desktop's trash, kept in the check folder.
    CreateDirectoryW((CheckFolder() + L"\\xdg").c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(In(L"Архив").c_str(), nullptr));
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) Put(In(L"Архив\\") + name);
    ASSERT_TRUE(CreateDirectoryW(In(L"Архив\\Пусто").c_str(), nullptr));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_EQ(Names(), (NameList{L"..", L"Архив", L"Отпуск", L"img2.jpg", L"img10.jpg", L"notes.txt"}));

    // The question about the folder, answered No: nothing is touched.
    b.SelectNames({L"Архив", L"img2.jpg"});
    {
        MessageBoxProbe probe(std::vector<int>{IDNO}, 5000);
        Command(IDM_DELETE);
        const std::vector<MessageBoxSeen> seen = probe.AllSeen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, L"ZAV Glimra");
        EXPECT_EQ(seen[0].text,
                  L"Удалить папку «Архив» со всем содержимым?\n\nВнутри файлов: 3, вложенных папок: 1.\n\n"
                  L"Всё перемещается в корзину.");
        EXPECT_EQ(seen[0].defaultButton, IDNO);
    }
    EXPECT_TRUE(Exists(In(L"Архив\\a.txt")));
    EXPECT_TRUE(Exists(In(L"img2.jpg")));
    EXPECT_EQ(SelectedNames(), (NameList{L"Архив", L"img2.jpg"}));

    // Yes: the folder and the file go; the next free row is selected and the list has the focus.
    {
        // Yes to the question, and to the shell's own confirmation where it asks one.
        MessageBoxProbe probe(std::vector<int>{IDYES, IDYES}, 6000);
        Command(IDM_DELETE);
        const std::vector<MessageBoxSeen> seen = probe.AllSeen();
        ASSERT_GE(seen.size(), 1u);
        std::printf("the shell asked on its own: %s\n", seen.size() > 1 ? Utf8(seen[1].caption).c_str() : "no");
    }
    EXPECT_FALSE(Exists(In(L"Архив")));
    EXPECT_FALSE(Exists(In(L"img2.jpg")));
    EXPECT_EQ(Names(), (NameList{L"..", L"Отпуск", L"img10.jpg", L"notes.txt"}));
    EXPECT_EQ(SelectedNames(), NameList{L"Отпуск"});
    EXPECT_EQ(FocusedName(), L"Отпуск");
    EXPECT_EQ(GetFocus(), b.List());

    // Del with the focus in the tree still deletes the list's rows, never the tree's folder; with
    // nothing after them the nearest row before is selected. Only files: no question of ours.
    b.SelectNames({L"img10.jpg", L"notes.txt"});
    SetFocus(b.Tree());
    {
        MessageBoxProbe probe(std::vector<int>{IDYES}, 3000);
        Command(IDM_DELETE);
        for (const MessageBoxSeen& seen : probe.AllSeen()) EXPECT_EQ(seen.text.find(L"со всем содержимым"), std::wstring::npos);
    }
    EXPECT_TRUE(Exists(dir_.path()));
    EXPECT_FALSE(Exists(In(L"img10.jpg")));
    EXPECT_FALSE(Exists(In(L"notes.txt")));
    EXPECT_EQ(Names(), (NameList{L"..", L"Отпуск"}));
    EXPECT_EQ(SelectedNames(), NameList{L"Отпуск"});

    std::ofstream names(std::filesystem::path(CheckFolder() + L"\\recycled.txt"), std::ios::binary);
    for (const wchar_t* name : {L"Архив", L"Архив/a.txt", L"Архив/Пусто", L"img2.jpg", L"img10.jpg", L"notes.txt"}) {
        names << Utf8(name) << "\n";
    }
}

// ---------------------------------------------------------------------------------------------
// Copy, cut and paste

TEST_F(BrowserFileOperationsTest, CopyAndPasteIntoTheSameFolderMakesCopyNamesAndSelectsThem) {
    BrowserWindow& b = Open(dir_.path());
    b.SelectNames({L"Отпуск", L"img2.jpg"});
    Command(IDM_COPY);
    NameList paths;
    DWORD effect = 0;
    ASSERT_TRUE(ReadClipboardFiles(paths, effect));
    EXPECT_EQ(paths, (NameList{In(L"Отпуск"), In(L"img2.jpg")}));
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(RowState(L"img2.jpg", LVIS_CUT), 0u);  // a copy marks nothing

    Command(IDM_PASTE);
    EXPECT_TRUE(Exists(In(L"img2-copy.jpg")));
    EXPECT_TRUE(Exists(In(L"Отпуск-copy\\День 2")));
    EXPECT_EQ(SelectedNames(), (NameList{L"Отпуск-copy", L"img2-copy.jpg"}));
    EXPECT_EQ(FocusedName(), L"Отпуск-copy");
    EXPECT_EQ(GetFocus(), b.List());

    // A copy stays on the clipboard for the next paste.
    EXPECT_TRUE(ClipboardHoldsFiles());
    Command(IDM_PASTE);
    EXPECT_TRUE(Exists(In(L"img2-copy-2.jpg")));
    EXPECT_TRUE(Exists(In(L"Отпуск-copy-2")));
    EXPECT_EQ(SelectedNames(), (NameList{L"Отпуск-copy-2", L"img2-copy-2.jpg"}));
}

TEST_F(BrowserFileOperationsTest, CutMarksRowsAndTreeNodesAndPasteMovesAndEmptiesTheClipboard) {
    // From the tree: the folder selected there, marked in the tree and, one level up, in the list.
    BrowserWindow& b = Open(dir_ / L"Отпуск");
    BrowserWindowTesting testing(b);
    HTREEITEM node = testing.TreeNode(In(L"Отпуск"));
    ASSERT_NE(node, nullptr);
    SetFocus(b.Tree());
    Command(IDM_CUT);
    EXPECT_EQ(TreeView_GetItemState(b.Tree(), node, TVIS_CUT) & TVIS_CUT, static_cast<UINT>(TVIS_CUT));
    b.Navigate(dir_.path(), true);
    EXPECT_EQ(RowState(L"Отпуск", LVIS_CUT), static_cast<UINT>(LVIS_CUT));
    EXPECT_EQ(RowState(L"img2.jpg", LVIS_CUT), 0u);

    // From the list: the selected rows replace the marks.
    b.SelectNames({L"img10.jpg", L"notes.txt"});
    SetFocus(b.List());
    Command(IDM_CUT);
    EXPECT_EQ(RowState(L"img10.jpg", LVIS_CUT), static_cast<UINT>(LVIS_CUT));
    EXPECT_EQ(RowState(L"notes.txt", LVIS_CUT), static_cast<UINT>(LVIS_CUT));
    EXPECT_EQ(RowState(L"Отпуск", LVIS_CUT), 0u);
    EXPECT_EQ(TreeView_GetItemState(b.Tree(), node, TVIS_CUT) & TVIS_CUT, 0u);
    NameList paths;
    DWORD effect = 0;
    ASSERT_TRUE(ReadClipboardFiles(paths, effect));
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));

    // On the screen: a cut row is drawn dimmed (the test runtime's list greys its name).
    b.SelectNames({L"img2.jpg"});
    InvalidateRect(b.List(), nullptr, TRUE);
    UpdateWindow(b.List());
    const size_t cutDark = DarkTextPixels(b.List(), RowOf(L"notes.txt"));
    const size_t plainDark = DarkTextPixels(b.List(), RowOf(L"Отпуск"));
    EXPECT_GT(plainDark, 10u) << "no text found in a plain row";
    EXPECT_EQ(cutDark, 0u) << "the cut row's name is drawn like the others";

    // The paste in another folder moves them, empties the clipboard and clears the marks.
    b.Navigate(In(L"Отпуск"), true);
    Command(IDM_PASTE);
    EXPECT_TRUE(Exists(In(L"Отпуск\\img10.jpg")));
    EXPECT_TRUE(Exists(In(L"Отпуск\\notes.txt")));
    EXPECT_FALSE(Exists(In(L"img10.jpg")));
    EXPECT_FALSE(Exists(In(L"notes.txt")));
    EXPECT_EQ(SelectedNames(), (NameList{L"img10.jpg", L"notes.txt"}));
    EXPECT_FALSE(ClipboardHoldsFiles());
    EXPECT_EQ(RowState(L"img10.jpg", LVIS_CUT), 0u);
}

TEST_F(BrowserFileOperationsTest, APasteConflictAsksAndSkipForAllLeavesTheExistingFilesAlone) {
    TempFolder other;
    Put(other / L"img2.jpg", "другое содержимое");
    Put(other / L"notes.txt", "другое");
    Put(other / L"новый.jpg");
    const uint64_t before = SizeOf(In(L"img2.jpg"));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(PutFilesOnClipboard({other / L"img2.jpg", other / L"notes.txt", other / L"новый.jpg"}, DROPEFFECT_COPY));

    std::wstring heading;
    DuringDialog during(L"ZAVReplaceDialog", [&](HWND d) {
        EXPECT_EQ(GetWindow(d, GW_OWNER), b.Window());
        SendMessageW(GetDlgItem(d, 102), BM_CLICK, 0, 0);  // "Пропустить для всех"
    });
    Command(IDM_PASTE);
    EXPECT_TRUE(during.Acted()) << "no replace dialog on the conflict";
    EXPECT_EQ(SizeOf(In(L"img2.jpg")), before);
    EXPECT_EQ(SizeOf(In(L"notes.txt")), 3000u);
    EXPECT_TRUE(Exists(In(L"новый.jpg")));
    EXPECT_EQ(SelectedNames(), NameList{L"новый.jpg"});
    EXPECT_TRUE(Exists(other / L"img2.jpg"));  // a copy leaves the sources
}

// Run only as the child: the other program, with the plain clipboard calls.
TEST(BrowserClipboardChild, PutsOrReadsFiles) {
    const std::wstring put = Env(L"ZAV_CLIP_PUT");
    const std::wstring expect = Env(L"ZAV_CLIP_EXPECT");
    if (put.empty() && expect.empty()) GTEST_SKIP() << "run by the browser's clipboard test as another program";
    if (!put.empty()) {
        ASSERT_TRUE(SetClipboardFiles(nullptr, Split(put), DROPEFFECT_MOVE));
        return;
    }
    NameList paths;
    DWORD effect = 0;
    ASSERT_TRUE(GetClipboardFiles(nullptr, paths, effect));
    EXPECT_EQ(Joined(paths), expect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
}

TEST_F(BrowserFileOperationsTest, FilesCutInAnotherProgramMoveAndWhatTheBrowserCutsAnotherProgramReads) {
    TempFolder other;
    Put(other / L"снимок.jpg");
    Put(other / L"b.png");
    BrowserWindow& b = Open(dir_.path());
    ASSERT_EQ(RunTestInChild(L"BrowserClipboardChild.PutsOrReadsFiles",
                             {L"ZAV_CLIP_PUT=" + Joined({other / L"снимок.jpg", other / L"b.png"})}, 30000),
              0);
    Command(IDM_PASTE);
    EXPECT_TRUE(Exists(In(L"снимок.jpg")));
    EXPECT_TRUE(Exists(In(L"b.png")));
    EXPECT_FALSE(Exists(other / L"снимок.jpg"));
    EXPECT_FALSE(ClipboardHoldsFiles()) << "a paste that moved leaves the clipboard empty";
    EXPECT_EQ(SelectedNames(), (NameList{L"b.png", L"снимок.jpg"}));

    b.SelectNames({L"img2.jpg", L"notes.txt"});
    Command(IDM_CUT);
    EXPECT_EQ(RunTestInChild(L"BrowserClipboardChild.PutsOrReadsFiles",
                             {L"ZAV_CLIP_EXPECT=" + Joined({In(L"img2.jpg"), In(L"notes.txt")})}, 30000),
              0);
}

TEST_F(BrowserFileOperationsTest, APasteWhoseSourcesWereDeletedSaysSoAndChangesNothing) {
    TempFolder other;
    Put(other / L"пропал.jpg");
    Open(dir_.path());
    ASSERT_TRUE(PutFilesOnClipboard({other / L"пропал.jpg"}, DROPEFFECT_MOVE));
    DeleteFileW((other / L"пропал.jpg").c_str());
    const NameList before = Names();
    MessageBoxProbe probe(IDOK, 5000);
    Command(IDM_PASTE);
    const MessageBoxSeen seen = probe.Seen();
    EXPECT_TRUE(seen.appeared);
    EXPECT_NE(seen.text.find(L"«пропал.jpg»"), std::wstring::npos);
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(ClipboardHoldsFiles()) << "a failed paste keeps the clipboard";
}

// ---------------------------------------------------------------------------------------------
// Drops

TEST_F(BrowserFileOperationsTest, DropsOntoAFolderRowTheListAndTheTree) {
    TempFolder other;
    Put(other / L"a.jpg");
    Put(other / L"b.jpg");
    BrowserWindow& b = Open(dir_.path());
    BrowserWindowTesting testing(b);
    IDropTarget* list = testing.ListDropTarget();
    IDropTarget* tree = testing.TreeDropTarget();
    ASSERT_TRUE(list && tree);
    b.SelectNames({L"notes.txt"});

    // Onto the folder row: a move within the drive, into that folder; the selection stays.
    Microsoft::WRL::ComPtr<IDataObject> data = MakeDataObject({other / L"a.jpg"});
    ASSERT_TRUE(data);
    POINT p = RowPoint(b.List(), RowOf(L"Отпуск"));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(list->DragEnter(data.Get(), 0, POINTL{p.x, p.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(list->Drop(data.Get(), 0, POINTL{p.x, p.y}, &effect), S_OK);
    EXPECT_TRUE(Exists(other / L"a.jpg")) << "the drop itself touches no file";
    EXPECT_TRUE(PumpUntil([&] { return Exists(In(L"Отпуск\\a.jpg")); }, 10000));
    PumpFor(100);
    EXPECT_FALSE(Exists(other / L"a.jpg"));
    EXPECT_EQ(SelectedNames(), NameList{L"notes.txt"});

    // Onto a file row, with Ctrl: a copy into the folder shown, whose new row is selected.
    data = MakeDataObject({other / L"b.jpg"});
    p = RowPoint(b.List(), RowOf(L"img2.jpg"));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    list->DragEnter(data.Get(), MK_CONTROL, POINTL{p.x, p.y}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    list->Drop(data.Get(), MK_CONTROL, POINTL{p.x, p.y}, &effect);
    EXPECT_TRUE(PumpUntil([&] { return Exists(In(L"b.jpg")); }, 10000));
    PumpFor(100);
    EXPECT_TRUE(Exists(other / L"b.jpg"));
    EXPECT_EQ(SelectedNames(), NameList{L"b.jpg"});

    // The tree: a file over its own folder's node cannot be dropped there.
    HTREEITEM own = testing.TreeNode(dir_.path());
    ASSERT_NE(own, nullptr);
    RECT r{};
    ASSERT_TRUE(TreeView_GetItemRect(b.Tree(), own, &r, TRUE));
    POINT t{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(b.Tree(), &t);
    data = MakeDataObject({In(L"img2.jpg")});
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    tree->DragEnter(data.Get(), 0, POINTL{t.x, t.y}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    tree->DragLeave();
}

// ---------------------------------------------------------------------------------------------
// Properties

namespace {

struct Titled {
    std::wstring part;
    HWND window = nullptr;
};

BOOL CALLBACK FindTitled(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<Titled*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && WindowText(hwnd).find(search->part) != std::wstring::npos &&
        WindowText(hwnd).find(L"ZAV Glimra") == std::wstring::npos) {
        search->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

TEST_F(BrowserFileOperationsTest, AltEnterShowsThePropertiesSheetOfTheFirstSelectedFile) {
    BrowserWindow& b = Open(dir_.path());
    b.SelectNames({L"img2.jpg", L"notes.txt"});
    Titled found{L"img2.jpg"};
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        const ULONGLONG end = GetTickCount64() + 10000;
        while (!found.window && !stop && GetTickCount64() < end) {
            EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&found));
            Sleep(50);
        }
        if (found.window) {
            Sleep(200);
            PostMessageW(found.window, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(found.window, WM_CLOSE, 0, 0);
        }
    });
    Command(IDM_PROPERTIES);
    PumpUntil([&] { return found.window != nullptr; }, 10000);
    stop = true;
    closer.join();
    EXPECT_NE(found.window, nullptr) << "no properties sheet named after img2.jpg";
    PumpUntil([&] { return !found.window || !IsWindow(found.window); }, 3000);
}

// ---------------------------------------------------------------------------------------------
// Dragging rows out

TEST_F(BrowserFileOperationsTest, RowsDraggedOutOfTheListLandWhereTheyAreDropped) {
    BrowserWindow& b = Open(dir_.path());
    b.SelectNames({L"notes.txt"});
    // The pointer rests over the folder row, no button held: the drag loop drops there at once.
    const POINT over = RowPoint(b.List(), RowOf(L"Отпуск"));
    SetCursorPos(over.x, over.y);
    PumpFor(100);
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = b.List();
    nm.hdr.idFrom = GetDlgCtrlID(b.List());
    nm.hdr.code = LVN_BEGINDRAG;
    nm.iItem = RowOf(L"notes.txt");
    SendMessageW(b.Window(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    const bool landed = PumpUntil([&] { return Exists(In(L"Отпуск\\notes.txt")); }, 5000);
    std::printf("the drag loop dropped the row onto the folder row: %s\n", landed ? "yes" : "no");
    EXPECT_TRUE(landed);
    EXPECT_TRUE(PumpUntil([&] { return RowOf(L"notes.txt") < 0; }, 5000)) << "the list still shows the moved row";
    EXPECT_FALSE(Exists(In(L"notes.txt")));
}
