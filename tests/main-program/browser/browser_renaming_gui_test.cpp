// Renaming in place: a renamed folder shows its new name in the list and in the folder tree, and
// the name editor opens only when asked for and never on the parent row.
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

using BrowserRenamingTest = BrowserFixture;

// The names under the tree's selected node.
std::vector<std::wstring> TreeChildren(HWND tree) {
    std::vector<std::wstring> names;
    HTREEITEM node = TreeView_GetSelection(tree);
    for (HTREEITEM child = node ? TreeView_GetChild(tree, node) : nullptr; child;
         child = TreeView_GetNextSibling(tree, child)) {
        wchar_t text[260] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = child;
        item.pszText = text;
        item.cchTextMax = 260;
        TreeView_GetItem(tree, &item);
        names.push_back(text);
    }
    return names;
}

void EndEdit(BrowserWindow& b, int row, const wchar_t* text) {
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = b.List();
    info.hdr.idFrom = kListId;
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.iItem = row;
    info.item.pszText = const_cast<wchar_t*>(text);
    SendMessageW(b.Window(), WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

TEST_F(BrowserRenamingTest, ARenamedFolderShowsItsNewNameInTheListAndTheTree) {
    BrowserWindow& b = Open(dir_.path());
    TreeView_Expand(b.Tree(), TreeView_GetSelection(b.Tree()), TVE_EXPAND);
    ASSERT_EQ(TreeChildren(b.Tree()), (std::vector<std::wstring>{L"Отпуск"}));
    ASSERT_TRUE(b.SelectName(L"Отпуск"));
    EndEdit(b, 1, L"Лето");
    ASSERT_TRUE(PumpUntil([&] { return FocusedName() == L"Лето"; }));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"Лето", L"img2.jpg", L"img10.jpg", L"notes.txt"}));
    EXPECT_EQ(TreeChildren(b.Tree()), (std::vector<std::wstring>{L"Лето"}));
    EXPECT_NE(GetFileAttributesW((dir_ / L"Лето\\День 2").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BrowserRenamingTest, TheEditorOpensOnlyWhenAskedAndNeverOnTheParentRow) {
    BrowserWindow& b = Open(dir_.path());
    // Asked for through the menu on a file: the editor opens with the name.
    ASSERT_TRUE(b.SelectName(L"notes.txt"));
    Command(IDM_BATCH_RENAME);
    HWND editor = ListView_GetEditControl(b.List());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(WindowText(editor), L"notes.txt");
    SendMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
    PumpFor(50);
    // The parent row: asked for or not, no editor.
    ASSERT_TRUE(b.SelectName(L".."));
    Command(IDM_BATCH_RENAME);
    EXPECT_EQ(ListView_GetEditControl(b.List()), nullptr);
    EXPECT_EQ(ListView_EditLabel(b.List(), 0), nullptr);
    // Not asked for: the list may not start it by itself on a file either.
    EXPECT_EQ(ListView_EditLabel(b.List(), 4), nullptr);
}
