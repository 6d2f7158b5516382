// The browser's refresh after outside changes: the watcher's signal, the debounce timer and the
// merge of a fresh reading of the folder into the rows on screen.
#include <windows.h>
#include <commctrl.h>

#include "common/settings.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/refresh_merge.h"

// ---------------------------------------------------------------------------------------------
// Refresh after outside changes

void BrowserWindow::OnFolderChanged() {
    watcher_.Acknowledge();
    if (debounce_.OnChange(GetTickCount()) == WatchDebounce::Step::kArmTimer) {
        SetTimer(hwnd_, kRefreshTimer, WatchDebounce::kQuietMs, nullptr);
        return;
    }
    KillTimer(hwnd_, kRefreshTimer);
    OnRefreshTimer();
}

void BrowserWindow::OnRefreshTimer() {
    bool editing = ListView_GetEditControl(list_) != nullptr || !IsWindowEnabled(hwnd_);
    if (!folder_.empty() && editing) {
        // Never pull the rows from under an open name editor or a modal dialog.
        debounce_.Postponed(GetTickCount());
        SetTimer(hwnd_, kRefreshTimer, WatchDebounce::kQuietMs, nullptr);
        return;
    }
    debounce_.Refreshed();
    RefreshFolder();
}

void BrowserWindow::RefreshFolder() {
    if (folder_.empty()) return;
    std::vector<FolderEntry> entries;
    ReadFolder(folder_, GetSettings().ShowHiddenFiles, entries);
    ListPlace place;
    place.focused = FocusedRow();
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        place.selected.push_back(row);
    }
    place.top = ListView_GetTopIndex(list_);
    RefreshOutcome outcome =
        MergeRefresh(folder_, rows_, place, entries, GetSettings().SortColumn, GetSettings().SortAsc);
    if (!outcome.changed) return;
    thumbPool_->SetGeneration(thumbPool_->Generation() + 1);
    waitingInfo_.clear();
    rows_ = std::move(outcome.rows);
    slots_.RepairAfterSort(rows_);

    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    suppressItemChanged_ = true;
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
    for (int row : outcome.place.selected) ListView_SetItemState(list_, row, LVIS_SELECTED, LVIS_SELECTED);
    if (outcome.place.focused >= 0) ListView_SetItemState(list_, outcome.place.focused, LVIS_FOCUSED, LVIS_FOCUSED);
    if (GetSettings().ViewMode == 0 && outcome.place.top >= 0) {
        RECT r{};
        int rowHeight = ListView_GetItemRect(list_, 0, &r, LVIR_BOUNDS) ? r.bottom - r.top : 0;
        int delta = outcome.place.top - ListView_GetTopIndex(list_);
        if (rowHeight > 0 && delta != 0) ListView_Scroll(list_, 0, delta * rowHeight);
    }
    suppressItemChanged_ = false;
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    RepaintAllRows();
    InvalidateRect(list_, nullptr, FALSE);
    FitNameColumnInListMode();
    UpdateStatus();
    if (outcome.subfoldersChanged) tree_.RebuildNode(folder_);
    if (outcome.previewTick) PostTick();
}
