/*
 * Renames rows in place, makes new folders, and puts the selection back after the reload that
 * follows. The list's name editor opens only while StartRename sets editRequested_, which
 * RefuseLabelEdit checks and clears. OnEndLabelEdit checks the name, renames with MoveFileW and
 * calls ReloadSelecting. That saves where the first selected row sat and posts a message whose
 * handler, OnRestoreSelection, reloads and restores the place. RestoreSelection scrolls
 * differently in each view mode.
 */
#include "main-program/browser/browser_renaming.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "common/app_identity.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/new_folder.h"
#include "main-program/batch-tools/rename/rename_names.h"

namespace {

// Warning texts for the rename message boxes: a forbidden character, a name already taken, and a
// failed folder or file rename.
constexpr const wchar_t* kBadNameText = L"В имени нельзя использовать символы  \\ / : * ? \" < > |";
constexpr const wchar_t* kNameTakenText = L"Файл или папка с таким именем уже есть здесь.";
constexpr const wchar_t* kRenameFolderFailedText = L"Не удалось переименовать папку.";
constexpr const wchar_t* kRenameFileFailedText = L"Не удалось переименовать файл.";

}  // namespace

bool BrowserRenaming::RefuseLabelEdit(int row) {
    const auto& rows = window_.rows_;
    // ListView_EditLabel sends the begin-edit notification while it runs, so the flag is true only
    // inside StartRename. It is cleared on each check, so a later edit started by a click is
    // refused.
    bool refuse = !editRequested_ || row < 0 || row >= static_cast<int>(rows.size()) || rows[row].isParent;
    editRequested_ = false;
    return refuse;
}

void BrowserRenaming::OnRestoreSelection() {
    window_.Reload();
    // The reload comes first so the rows hold the new name. Clearing the pending selection
    // afterwards leaves it invalid for any later message.
    RestoreSelection(pendingReselect_);
    pendingReselect_ = SavedSelection{};
}

void BrowserRenaming::ReloadSelecting(const std::wstring& name) {
    // The saved place keeps the first selected row's scroll data but takes the new name, and it is
    // valid whenever that name is not empty.
    pendingReselect_ = SaveSelection();
    pendingReselect_.name = name;
    pendingReselect_.valid = !name.empty();
    // Posted rather than called, so the reload runs after the end-of-edit notification has
    // returned.
    PostMessageW(window_.hwnd_, WM_BROWSER_RESTORE_SELECTION, 0, 0);
}

void BrowserRenaming::StartRename(int row) {
    if (row < 0 || row >= static_cast<int>(window_.rows_.size()) || window_.rows_[row].isParent) return;
    SetFocus(window_.list_);
    editRequested_ = true;
    ListView_EditLabel(window_.list_, row);
    editRequested_ = false;
}

void BrowserRenaming::OnEndLabelEdit(NMLVDISPINFOW* info) {
    int row = info->item.iItem;
    // A null text means the edit was cancelled. An empty or unchanged name also does nothing
    // further.
    if (!info->item.pszText || row < 0 || row >= static_cast<int>(window_.rows_.size())) return;
    std::wstring name = info->item.pszText;
    const ListItem& item = window_.rows_[row];
    if (name.empty() || name == item.name) return;
    if (ContainsForbiddenCharacter(name)) {
        MessageBoxW(window_.hwnd_, kBadNameText, kProgramName, MB_OK | MB_ICONWARNING);
        return;
    }
    std::wstring from = JoinPath(window_.folder_, item.name);
    std::wstring to = JoinPath(window_.folder_, name);
    // Both ends use the system's long-path form. A renamed folder also has its tree node rebuilt.
    if (MoveFileW(SystemPath(from).c_str(), SystemPath(to).c_str())) {
        if (item.isFolder) window_.tree_.RebuildNode(window_.folder_);
        ReloadSelecting(name);
        return;
    }
    // Either "already exists" error gets the name-taken text. Any other error gets the folder or
    // file failure text.
    DWORD error = GetLastError();
    const wchar_t* text = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? kNameTakenText
                          : item.isFolder                                              ? kRenameFolderFailedText
                                                                                       : kRenameFileFailedText;
    MessageBoxW(window_.hwnd_, text, kProgramName, MB_OK | MB_ICONWARNING);
}

void BrowserRenaming::NewFolder() {
    NewFolderResult result = CreateNewFolder(window_.folder_);
    if (!result.created) {
        // A failure that carries an empty message shows nothing.
        if (!result.message.empty()) MessageBoxW(window_.hwnd_, result.message.c_str(), kProgramName, MB_OK | result.icon);
        return;
    }
    window_.Reload();
    window_.tree_.RebuildNode(window_.folder_);
    // The name editor opens only if the new folder's name is found and selected after the reload.
    if (window_.SelectName(result.name)) StartRename(window_.FocusedRow());
}

SavedSelection BrowserRenaming::SaveSelection() const {
    SavedSelection saved;
    int row = window_.FirstSelectedFile();
    // With no selected file the saved place stays invalid, and RestoreSelection ignores it.
    if (row < 0) return saved;
    saved.name = window_.rows_[row].name;
    saved.top = ListView_GetTopIndex(window_.list_);
    // The offset is the row's distance below the top row: row 25 with top row 20 gives 5.
    saved.offset = row - saved.top;
    POINT origin{};
    ListView_GetOrigin(window_.list_, &origin);
    saved.originX = origin.x;
    saved.originY = origin.y;
    saved.valid = true;
    return saved;
}

void BrowserRenaming::RestoreSelection(const SavedSelection& saved) {
    if (!saved.valid || window_.rows_.empty()) return;
    int row = FindName(window_.rows_, saved.name);
    if (row >= 0) {
        window_.SelectRow(row, false);
        const ViewMode mode = GetSettings().View();
        // Thumbnails scroll vertically by the difference between the saved and current origin,
        // then the row is brought at least partly into view.
        if (mode == ViewMode::Thumbnails) {
            POINT origin{};
            ListView_GetOrigin(window_.list_, &origin);
            ListView_Scroll(window_.list_, 0, saved.originY - origin.y);
            ListView_EnsureVisible(window_.list_, row, TRUE);
        } else if (mode == ViewMode::List) {
            RECT item{};
            RECT client{};
            GetClientRect(window_.list_, &client);
            int rowHeight = ListView_GetItemRect(window_.list_, 0, &item, LVIR_BOUNDS) ? item.bottom - item.top : 0;
            // List mode lays rows in columns, so the shift from the old to the new top index is
            // scrolled sideways by whole item widths.
            int columns = ListModeColumnShift(saved.top, ListView_GetTopIndex(window_.list_), client.bottom, rowHeight);
            if (columns != 0) ListView_Scroll(window_.list_, columns * (item.right - item.left), 0);
            ListView_EnsureVisible(window_.list_, row, TRUE);
        } else {
            // Table view: the row is made visible, then scrolled so it sits at its saved offset
            // from the top. A target top of 25 with 28 shown scrolls by -3 row heights.
            ListView_EnsureVisible(window_.list_, row, FALSE);
            RECT item{};
            int rowHeight = ListView_GetItemRect(window_.list_, 0, &item, LVIR_BOUNDS) ? item.bottom - item.top : 0;
            if (rowHeight > 0) {
                int delta = RestoredTopRow(row, saved.offset) - ListView_GetTopIndex(window_.list_);
                if (delta != 0) ListView_Scroll(window_.list_, 0, delta * rowHeight);
            }
        }
    }
    // Focus returns to the list even when the name is no longer found.
    SetFocus(window_.list_);
}

