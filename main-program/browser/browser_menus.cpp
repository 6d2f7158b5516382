/*
 * Runs the browser's menu-bar and context-menu commands against the window's state. OnCommand
 * drops commands that IsCommandAvailable refuses, turns view-mode commands into a view change, and
 * sends the rest to the window and its navigation, opening, renaming, batch, thumbnail and
 * file-operation collaborators, or to the dialogs below. OnContextMenu and UpdateMenuState
 * describe the focused or first selected row, the selection count and the clipboard to the menu
 * rules, which build or enable the entries. The open-file and open-folder dialogs navigate first
 * and then sync the tree to the folder actually shown. Toggling hidden files reloads the folder
 * and restores the selection by name.
 */
#include "main-program/browser/browser_menus.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/clipboard.h"
#include "common/handles.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/menu_rules.h"
#include "main-program/file-operations/attributes_dialog.h"
#include "main-program/special-viewers/torrent/torrent_dialog.h"

namespace {

constexpr const wchar_t* kChooseFolderTitle = L"Выберите папку";
// The open-file dialog's filters: pairs of name and patterns, the list ending in an empty name.
constexpr wchar_t kOpenFileFilter[] =
    L"Изображения\0*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.heic;*.avif;*.ico\0"
    L"Все файлы\0*.*\0";
// The result buffer is created with exactly this many characters, and the same count goes to
// nMaxFile, so the two must stay equal.
constexpr DWORD kOpenFileBufferChars = 1040;

}  // namespace

void BrowserMenus::OnCommand(int id) {
    // The selection count is read before anything runs and is used only by the rename command,
    // where a selection of none does nothing.
    size_t selected = static_cast<size_t>(static_cast<int>(ListView_GetSelectedCount(window_.list_)));
    if (!IsCommandAvailable(id)) return;
    // View-mode commands map to a stored mode index; every other command gives -1 and falls
    // through to the switch.
    if (int mode = ViewModeFromCommand(id); mode >= 0) {
        window_.SetViewMode(ViewModeFromStored(mode));
        return;
    }
    switch (id) {
        case IDM_FULL_SCREEN:
            window_.opening_.OpenFullScreen();
            return;
        case IDM_OPEN_FILE:
            OpenFileDialog();
            return;
        case IDM_OPEN_FOLDER:
            OpenFolderDialog();
            return;
        case IDM_EXIT:
            PostMessageW(window_.hwnd_, WM_CLOSE, 0, 0);
            return;
        case IDM_UP:
            window_.GoUp();
            return;
        case IDM_BACK:
            window_.GoBack();
            return;
        case IDM_FORWARD:
            window_.GoForward();
            return;
        case IDM_REFRESH:
            window_.Reload();
            return;
        case IDM_SHOW_HIDDEN:
            ToggleHiddenFiles();
            return;
        case IDM_VIEWER_WINDOWED:
            GetSettings().ViewerWindowed = !GetSettings().ViewerWindowed;
            GetSettings().Save();
            return;
        case IDM_SELECT_ALL:
            // Item -1 addresses every row, so the parent row is selected too.
            ListView_SetItemState(window_.list_, -1, LVIS_SELECTED, LVIS_SELECTED);
            return;
        case IDM_COPY_PATH:
            CopyPathToClipboard();
            return;
        case IDM_BATCH_RENAME:  // one row: renamed in place; several: the rename dialog
            if (selected == 1) {
                window_.renaming_.StartRename(window_.FirstSelectedFile());
            } else if (selected > 1) {
                window_.batch_.RenameSelection();
            }
            return;
        case IDM_CONVERT:
            window_.batch_.ConvertSelection();
            return;
        case IDM_GIF_TO_MP4:
            window_.batch_.SaveGifAsVideo();
            return;
        case IDM_NEW_FOLDER:
            window_.renaming_.NewFolder();
            return;
        case IDM_CLEAR_THUMB_CACHE:
            window_.thumbnails_.ClearCache();
            return;
        case IDM_EDIT_PICTURE:
            window_.opening_.EditPicture();
            return;
        case IDM_EDIT_VIDEO:
            window_.opening_.EditVideo();
            return;
        case IDM_ATTRIBUTES:
            EditAttributes();
            return;
        case IDM_TORRENT_CONTENTS:
            ShowTorrentContents();
            return;
        case IDM_PROPERTIES:
            window_.fileOps_.ShowProperties();
            return;
        case IDM_DELETE:
            window_.fileOps_.DeleteSelection();
            return;
        case IDM_COPY:
            window_.fileOps_.CopyToClipboard();
            return;
        case IDM_CUT:
            window_.fileOps_.CutToClipboard();
            return;
        case IDM_PASTE:
            window_.fileOps_.PasteFromClipboard();
            return;
        default:
            return;
    }
}

void BrowserMenus::ShowTorrentContents() {
    const int row = window_.FirstSelectedFile();
    // Acts only when the first selected file is a torrent; any other selection leaves the command
    // without effect.
    if (row < 0 || row >= static_cast<int>(window_.rows_.size()) || !window_.rows_[row].isTorrent) return;
    ShowTorrentDialog(window_.hwnd_, window_.FullPath(row));
    SetFocus(window_.list_);
}

void BrowserMenus::EditAttributes() {
    const std::vector<std::wstring> paths = window_.SelectedPaths();
    if (paths.empty()) return;
    // The folder is refreshed only when the dialog returns true; the list gets the focus back
    // either way.
    if (ShowAttributesDialog(window_.hwnd_, paths)) window_.RefreshFolder();
    SetFocus(window_.list_);
}

void BrowserMenus::OnContextMenu(POINT screen) {
    ContextMenuState state;
    int row = window_.FocusedRow();
    if (row >= 0 && row < static_cast<int>(window_.rows_.size())) {
        const ListItem& item = window_.rows_[row];
        // The focused row is described to the menu rules as the parent row, a folder or a file by
        // name; no focused or selected row gives NoRow.
        state.focusedRow = item.isParent ? ParentRow() : item.isFolder ? FolderRow(item.name) : FileRow(item.name);
    } else {
        state.focusedRow = NoRow();
    }
    state.selectedCount = static_cast<size_t>(static_cast<int>(ListView_GetSelectedCount(window_.list_)));
    state.clipboardHasFiles = IsClipboardFormatAvailable(CF_HDROP) != FALSE;
    state.hasCurrentFolder = !window_.folder_.empty();
    ScopedMenu menu = CreateContextMenu(BuildContextMenuEntries(state));
    if (!menu) return;
    // WM_CONTEXTMENU sends (-1, -1) when the menu is opened from the keyboard, so the menu then
    // opens at the mouse cursor.
    if (screen.x == -1 && screen.y == -1) GetCursorPos(&screen);
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead
    // of posting WM_COMMAND.
    int command = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, window_.hwnd_, nullptr);
    // The menu ran a message loop: a refresh may have replaced the rows meanwhile, so the
    // focused row is looked up again rather than trusted from before.
    row = window_.FocusedRow();
    // On a folder row the full-screen entry is handled here through OpenFocused and does not go
    // through OnCommand.
    if (command == IDM_FULL_SCREEN && row >= 0 && row < static_cast<int>(window_.rows_.size()) && window_.rows_[row].isFolder) {
        window_.opening_.OpenFocused();  // "Открыть папку" on a folder row
        return;
    }
    // Every other chosen command goes through OnCommand and its availability check.
    if (command) OnCommand(command);
}

void BrowserMenus::UpdateMenuState() {
    MenuBarState state;
    state.viewMode = GetSettings().ViewMode;
    state.showHiddenFiles = GetSettings().ShowHiddenFiles;
    state.viewerWindowed = GetSettings().ViewerWindowed;
    int first = window_.FirstSelectedFile();
    // With no file selected the field keeps its default; the parent row never counts as a selected
    // file.
    if (first >= 0) state.firstSelectedFile = window_.rows_[first].isFolder ? FolderRow(window_.rows_[first].name) : FileRow(window_.rows_[first].name);
    state.selectedCount = static_cast<size_t>(static_cast<int>(ListView_GetSelectedCount(window_.list_)));
    // This mirrors copy and cut, which act on the tree's selected folder while the tree has the
    // focus.
    state.treeFocusedWithSelection = GetFocus() == window_.tree_.hwnd() && TreeView_GetSelection(window_.tree_.hwnd()) != nullptr;
    state.clipboardHasFiles = IsClipboardFormatAvailable(CF_HDROP) != FALSE;
    ApplyMenuState(GetMenu(window_.hwnd_), ComputeMenuBarState(state));
}

void BrowserMenus::OpenFileDialog() {
    std::wstring buffer(kOpenFileBufferChars, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = window_.hwnd_;
    ofn.lpstrFilter = kOpenFileFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kOpenFileBufferChars;
    ofn.lpstrInitialDir = window_.folder_.empty() ? nullptr : window_.folder_.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) return;
    // The dialog writes a terminated path; trimming the string to wcslen drops the padding, so
    // ParentFolder and FileNameOf see only the path.
    buffer.resize(wcslen(buffer.c_str()));
    std::wstring folder = ParentFolder(buffer);
    // A path with no parent folder stops here without navigating.
    if (folder.empty()) return;
    window_.Navigate(folder, true);
    // The tree follows folder_, the folder Navigate ended up showing, which is not necessarily the
    // one requested.
    window_.tree_.SyncTree(window_.folder_);
    // The opened file is looked up case-insensitively; when it is not among the rows, only the
    // folder changes.
    int row = FindNameNoCase(window_.rows_, FileNameOf(buffer));
    if (row >= 0) window_.SelectRow(row);
    SetFocus(window_.list_);
}

void BrowserMenus::OpenFolderDialog() {
    BROWSEINFOW bi{};
    bi.hwndOwner = window_.hwnd_;
    bi.lpszTitle = kChooseFolderTitle;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    ScopedCoTaskMem<void> pidl(SHBrowseForFolderW(&bi));
    if (!pidl) return;
    std::wstring folder;
    ScopedCoTaskMem<wchar_t> path;
    // The dialog returns an item ID list that ScopedCoTaskMem frees. SIGDN_FILESYSPATH fails for
    // items without a file-system path, which leaves folder empty and ends the call.
    if (SUCCEEDED(SHGetNameFromIDList(static_cast<PCIDLIST_ABSOLUTE>(pidl.get()), SIGDN_FILESYSPATH, path.put())) &&
        path) {
        folder = path.get();
    }
    if (folder.empty()) return;
    window_.Navigate(folder, true);
    window_.tree_.SyncTree(window_.folder_);
    SetFocus(window_.list_);
}

void BrowserMenus::ToggleHiddenFiles() {
    Settings& s = GetSettings();
    s.ShowHiddenFiles = !s.ShowHiddenFiles;
    s.Save();
    // The menu's check mark changes before the reload.
    UpdateMenuState();
    // What the user had: the selected names, the focused one and where it was.
    std::vector<std::wstring> selected;
    for (int row = ListView_GetNextItem(window_.list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(window_.list_, row, LVNI_SELECTED)) {
        if (row < static_cast<int>(window_.rows_.size())) selected.push_back(window_.rows_[row].name);
    }
    // The focused row is also kept by index, for when none of the selected names is listed after
    // the reload.
    int focused = ListView_GetNextItem(window_.list_, -1, LVNI_FOCUSED);
    std::wstring focusedName =
        focused >= 0 && focused < static_cast<int>(window_.rows_.size()) ? window_.rows_[focused].name : std::wstring();
    window_.Reload();
    // Only names still listed as they were: a vanished file is not stood in for by a namesake
    // with another extension.
    std::vector<std::wstring> listed;
    for (const std::wstring& name : selected) {
        if (FindNameNoCase(window_.rows_, name) >= 0) listed.push_back(name);
    }
    // With nothing left to select, the old focused index is reselected by position, but only when
    // it was above 0.
    if (!listed.empty()) {
        window_.SelectNames(listed);
        int row = focusedName.empty() ? -1 : FindNameNoCase(window_.rows_, focusedName);
        if (row >= 0) {
            ListView_SetItemState(window_.list_, row, LVIS_FOCUSED, LVIS_FOCUSED);
            ListView_EnsureVisible(window_.list_, row, FALSE);
        }
    } else if (focused > 0) {
        window_.SelectRow(focused);  // clamped to the last row
    }
}

void BrowserMenus::CopyPathToClipboard() {
    // The focused row's path; ".." stands for the parent folder.
    std::wstring text = window_.FullPath(window_.FocusedRow());
    // FullPath gives an empty string when no row is focused or selected, and then nothing is
    // copied.
    if (text.empty()) return;
    SetClipboardText(window_.hwnd_, text);  // busy: nothing happens
}

