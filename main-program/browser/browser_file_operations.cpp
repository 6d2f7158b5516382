/*
 * Carries out the browser's file commands on BrowserWindow's list and tree: deleting to the
 * recycle bin, clipboard copy, cut and paste, the properties sheet, and drag and drop in both
 * directions. Cut marking is kept here as cutList_ plus case-folded copies in cutFolded_, which
 * IsCut checks for each row; a paste clears it. RegisterDropTargets creates and registers the drop
 * targets, and RevokeDropTargets releases them, which the destructor also calls. After each change
 * the window reloads, and the selection moves to a neighbour, goes to the new names or is
 * restored.
 */
#include "main-program/browser/browser_file_operations.h"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <algorithm>

#include "common/path_text.h"
#include "main-program/app_messages.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/list_items.h"
#include "main-program/file-operations/delete_question.h"
#include "main-program/file-operations/drag_drop.h"
#include "main-program/file-operations/path_list.h"
#include "main-program/file-operations/recycle_bin.h"
#include "main-program/file-operations/replace_dialog.h"
#include "main-program/file-operations/shell_data.h"
#include "main-program/file-operations/shell_verbs.h"
#include "main-program/file-operations/transfer.h"

namespace {

// A drive root ("C:\") is never put on the clipboard from the tree.
bool IsDriveRoot(const std::wstring& path) {
    // Matches both "C:" and "C:\" by length 2 or 3 with a colon second.
    return path.size() <= 3 && path.size() >= 2 && path[1] == L':';
}

}  // namespace

// Looks forward from start, then backward, for the first row that is neither selected nor the
// parent row. Example: row 0 is the parent and rows 1–5 are files; with {4,5} selected and start
// 4, rows 4 and 5 are taken, so the backward pass returns 3. With {2,3} selected and start 2 it
// returns 4. Returns -1 when no row is free.
int RowAfterDelete(const std::vector<ListItem>& rows, const std::vector<int>& selected, int start) {
    const int count = static_cast<int>(rows.size());
    if (count == 0) return -1;
    std::vector<bool> isSelected(rows.size(), false);
    for (int row : selected) {
        if (row >= 0 && row < count) isSelected[static_cast<size_t>(row)] = true;
    }
    auto free = [&](int row) { return !isSelected[static_cast<size_t>(row)] && !rows[static_cast<size_t>(row)].isParent; };
    // Clamping keeps any start inside 0..count-1, so a start past the end begins the search at the
    // last row.
    start = std::clamp(start, 0, count - 1);
    for (int row = start; row < count; ++row) {
        if (free(row)) return row;
    }
    for (int row = start - 1; row >= 0; --row) {
        if (free(row)) return row;
    }
    return -1;
}

// Revoking here unregisters the windows and releases the targets, whose folder lookups capture
// this object.
BrowserFileOperations::~BrowserFileOperations() { RevokeDropTargets(); }

// ---------------------------------------------------------------------------------------------
// Delete

void BrowserFileOperations::DeleteSelection() {
    BrowserWindow& w = window_;
    // Always the list's selection, even with the focus in the tree: a folder of the tree is
    // never deleted by a key press meant for the list.
    const std::vector<std::wstring> paths = w.SelectedPaths();
    if (paths.empty()) return;

    std::vector<int> selected;
    std::vector<std::wstring> folders;
    for (int row = ListView_GetNextItem(w.list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(w.list_, row, LVNI_SELECTED)) {
        if (row >= static_cast<int>(w.rows_.size())) continue;
        selected.push_back(row);
        const ListItem& item = w.rows_[static_cast<size_t>(row)];
        // The parent row is left out, so ".." never appears in the folder confirmation.
        if (item.isFolder && !item.isParent) folders.push_back(w.FullPath(row));
    }
    if (!folders.empty() && !AskDeleteFolders(w.hwnd_, folders)) return;

    // The row to land on is chosen before deleting and kept by name, because RefreshFolder
    // rebuilds rows_ and shifts the indices; a negative first row starts the search at 0.
    const int next = RowAfterDelete(w.rows_, selected, std::max(w.FirstSelectedFile(), 0));
    const std::wstring nextName = next >= 0 ? w.rows_[static_cast<size_t>(next)].name : std::wstring();

    // If recycling does not succeed, the list is left as it was, without a refresh.
    if (!RecyclePaths(w.hwnd_, paths)) return;

    w.RefreshFolder();
    if (!nextName.empty()) {
        const int row = FindName(w.rows_, nextName);
        if (row >= 0) {
            w.SelectRow(row, false);
            ListView_EnsureVisible(w.list_, row, TRUE);  // partly visible is enough
        }
    }
    SetFocus(w.list_);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

std::vector<std::wstring> BrowserFileOperations::ClipboardSources() const {
    BrowserWindow& w = window_;
    if (GetFocus() == w.tree_.hwnd()) {
        // The tree's folder, but never "Этот компьютер" or a whole drive.
        const std::wstring folder = w.tree_.SelectedPath();
        if (folder.empty() || IsDriveRoot(folder)) return {};
        return {folder};
    }
    return w.SelectedPaths();
}

void BrowserFileOperations::PutOnClipboard(DWORD effect) {
    const std::vector<std::wstring> paths = ClipboardSources();
    if (paths.empty()) return;
    if (!PutFilesOnClipboard(paths, effect)) return;  // the clipboard refused: nothing changes
    // Only a cut marks paths; a copy passes an empty list, which clears any earlier cut marking.
    SetCutList(effect == DROPEFFECT_MOVE ? paths : std::vector<std::wstring>());
}

void BrowserFileOperations::CopyToClipboard() { PutOnClipboard(DROPEFFECT_COPY); }
void BrowserFileOperations::CutToClipboard() { PutOnClipboard(DROPEFFECT_MOVE); }

void BrowserFileOperations::SetCutList(std::vector<std::wstring> paths) {
    cutList_ = std::move(paths);
    cutFolded_.clear();
    // The folded copies let IsCut match a row's path whatever its letter case.
    for (const std::wstring& path : cutList_) cutFolded_.insert(FoldCase(path));
    window_.tree_.SetCutPaths(cutList_);
    // Every row is repainted, since any row may have gained or lost the mark.
    window_.RepaintAllRows();
}

bool BrowserFileOperations::IsCut(int row) const {
    if (cutFolded_.empty() || row < 0 || row >= static_cast<int>(window_.rows_.size())) return false;
    if (window_.rows_[static_cast<size_t>(row)].isParent) return false;
    return cutFolded_.count(FoldCase(window_.FullPath(row))) != 0;
}

void BrowserFileOperations::PasteFromClipboard() {
    BrowserWindow& w = window_;
    if (w.folder_.empty()) return;
    std::vector<std::wstring> files;
    DWORD effect = 0;
    if (!ReadClipboardFiles(files, effect) || files.empty()) return;
    // Only the low two bits count, and the move bit must stand alone: effect 2 moves, while 3
    // (copy and move both allowed) or 1 copies.
    const bool move = (effect & 3) == DROPEFFECT_MOVE;
    std::vector<std::wstring> names;
    if (!TransferFiles(w.hwnd_, files, w.folder_, move, &names, ShowReplaceDialog)) return;
    // Moved files are gone from where the clipboard says they are.
    if (move) EmptyTheClipboard(w.hwnd_);
    // A paste, moved or copied, ends any cut marking.
    SetCutList({});
    // The shown folder's tree node is rebuilt so that pasted folders appear under it.
    w.tree_.RebuildNode(w.folder_);
    w.Reload();
    w.SelectNames(names);
}

// ---------------------------------------------------------------------------------------------
// Properties

void BrowserFileOperations::ShowProperties() {
    const int row = window_.FirstSelectedFile();
    if (row < 0) return;
    ShowShellProperties(window_.hwnd_, window_.FullPath(row));
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

std::wstring BrowserFileOperations::ListFolderAt(POINT screen) const {
    BrowserWindow& w = window_;
    LVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(w.list_, &hit.pt);
    // A drop on a folder row goes into that folder; a drop on a file row or on empty space goes
    // into the shown folder.
    const int row = ListView_HitTest(w.list_, &hit);
    if (row >= 0 && row < static_cast<int>(w.rows_.size()) && (hit.flags & LVHT_ONITEM) &&
        w.rows_[static_cast<size_t>(row)].isFolder) {
        return w.FullPath(row);  // the parent row gives the parent folder
    }
    return w.folder_;
}

std::wstring BrowserFileOperations::TreeFolderAt(POINT screen) const { return window_.tree_.PathAtPoint(screen); }

void BrowserFileOperations::RegisterDropTargets() {
    if (listTarget_ || treeTarget_) return;
    HWND window = window_.hwnd_;
    DropTarget::FolderAtPoint listFolder = [this](POINT p) { return ListFolderAt(p); };
    DropTarget::FolderAtPoint treeFolder = [this](POINT p) { return TreeFolderAt(p); };
    // Each target gets its folder lookup twice: directly, and wrapped by PostDropTo together with
    // the window and WM_BROWSER_DROP_FILES.
    listTarget_ = new DropTarget(listFolder, PostDropTo(window, WM_BROWSER_DROP_FILES, listFolder));
    treeTarget_ = new DropTarget(treeFolder, PostDropTo(window, WM_BROWSER_DROP_FILES, treeFolder));
    // Without OLE on this thread the targets stay unregistered (and still answer tests).
    listRegistered_ = SUCCEEDED(RegisterDragDrop(window_.list_, listTarget_));
    treeRegistered_ = SUCCEEDED(RegisterDragDrop(window_.tree_.hwnd(), treeTarget_));
}

void BrowserFileOperations::RevokeDropTargets() {
    // Only registered targets are revoked, and only while their window handles are still set.
    if (listRegistered_ && window_.list_) RevokeDragDrop(window_.list_);
    if (treeRegistered_ && window_.tree_.hwnd()) RevokeDragDrop(window_.tree_.hwnd());
    listRegistered_ = treeRegistered_ = false;
    // Release drops this object's reference, and the pointers are nulled so that
    // RegisterDropTargets can run again.
    if (listTarget_) listTarget_->Release();
    if (treeTarget_) treeTarget_->Release();
    listTarget_ = treeTarget_ = nullptr;
}

IDropTarget* BrowserFileOperations::ListDropTarget() const { return listTarget_; }
IDropTarget* BrowserFileOperations::TreeDropTarget() const { return treeTarget_; }

void BrowserFileOperations::OnDropFiles(const DroppedFiles& dropped) {
    BrowserWindow& w = window_;
    const std::wstring& target = dropped.target;
    if (dropped.files.empty() || target.empty()) return;
    const bool move = (dropped.effect & DROPEFFECT_MOVE) != 0;
    // Moving files into the folder they came from would change nothing; only the first file's
    // folder is compared.
    if (move && SamePath(ParentFolderOf(dropped.files.front()), target)) return;  // nothing to move
    // The selection is saved before the transfer so that it can be put back after the reload
    // rebuilds the rows.
    const SavedSelection saved = w.renaming_.SaveSelection();
    std::vector<std::wstring> names;
    if (!TransferFiles(w.hwnd_, dropped.files, target, move, &names, ShowReplaceDialog)) return;
    if (!names.empty()) w.tree_.RebuildNode(target);
    w.Reload();
    // The transferred names are selected only when they landed in the shown folder; otherwise the
    // earlier selection comes back.
    if (!SamePath(target, w.folder_) || names.empty()) {
        w.renaming_.RestoreSelection(saved);
    } else {
        w.SelectNames(names);
    }
}

void BrowserFileOperations::DragSelectionOut() {
    BrowserWindow& w = window_;
    const std::vector<std::wstring> paths = w.SelectedPaths();
    if (paths.empty()) return;
    const SavedSelection saved = w.renaming_.SaveSelection();
    // A drag that ended with no drop changed nothing on disk, so there is no reload.
    if (DragFilesOut(paths) == DROPEFFECT_NONE) return;
    w.Reload();
    w.renaming_.RestoreSelection(saved);
}
