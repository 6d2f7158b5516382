// The browser's refresh after outside changes: the watcher's signal, the debounce timer and the
// merge of a fresh reading of the folder into the rows on screen.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "common/posted_payload.h"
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
    StartRefresh();
}

ListPlace BrowserWindow::CurrentPlace() const {
    ListPlace place;
    // Only the row that really has the focus: a selection without a focused row stays so.
    place.focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        place.selected.push_back(row);
    }
    place.top = ListView_GetTopIndex(list_);
    return place;
}

// The refresh read on the interface thread: for F5-like callers that want the rows at once
// (after the attributes dialog and after deleting).
void BrowserWindow::RefreshFolder() {
    if (folder_.empty()) return;
    std::vector<FolderEntry> entries;
    ReadFolder(folder_, GetSettings().ShowHiddenFiles, entries);
    RefreshOutcome outcome =
        MergeRefresh(folder_, rows_, CurrentPlace(), entries, GetSettings().SortColumn, GetSettings().SortAsc);
    if (outcome.changed) ApplyRefresh(outcome);
}

void BrowserWindow::StartRefresh() {
    if (folder_.empty() || !previewPool_) return;
    const uint64_t generation = previewPool_->Generation();
    // A reading asked for before a navigation was dropped with the old generation's queue or
    // will be discarded when it lands: it does not hold back one for the folder shown now.
    if (refreshInFlight_ && refreshGeneration_ == generation && refreshFolder_ == folder_) {
        refreshAgain_ = true;  // the reading under way may have missed this change
        return;
    }
    refreshInFlight_ = true;
    refreshAgain_ = false;
    refreshGeneration_ = generation;
    refreshFolder_ = folder_;
    const Settings& s = GetSettings();
    auto shown = std::make_shared<std::vector<FolderEntry>>(ShownEntries(rows_));
    HWND window = hwnd_;
    previewPool_->Enqueue(
        generation,
        [window, folder = folder_, hidden = s.ShowHiddenFiles, shown, column = s.SortColumn,
         ascending = s.SortAsc](uint64_t g) {
            PostOwned(window, WM_BROWSER_REFRESH_READY,
                      std::make_unique<FolderReading>(ReadFolderForRefresh(g, folder, hidden, *shown, column, ascending)));
        },
        TaskPosition::Back);
}

void BrowserWindow::OnRefreshReady(FolderReading& reading) {
    const bool current = previewPool_ && reading.generation == previewPool_->Generation() &&
                         reading.folder == folder_;
    if (!current) {
        // The user went elsewhere while the folder was read: the reading says nothing about
        // what is shown now (and a reading for the folder shown now may still be under way).
        if (reading.generation == refreshGeneration_ && reading.folder == refreshFolder_) {
            refreshInFlight_ = false;
            refreshAgain_ = false;
        }
        return;
    }
    refreshInFlight_ = false;
    const bool again = refreshAgain_;
    refreshAgain_ = false;
    if (!reading.unchanged) {
        if (ListView_GetEditControl(list_) != nullptr || !IsWindowEnabled(hwnd_)) {
            // The name editor or a dialog came up while the folder was read: try again later.
            SetTimer(hwnd_, kRefreshTimer, WatchDebounce::kQuietMs, nullptr);
            return;
        }
        const Settings& s = GetSettings();
        RefreshOutcome outcome = MergeReading(rows_, CurrentPlace(), std::move(reading), s.SortColumn, s.SortAsc);
        ApplyRefresh(outcome);
    }
    if (again) StartRefresh();
}

void BrowserWindow::ApplyRefresh(RefreshOutcome& outcome) {
    thumbPool_->SetGeneration(thumbPool_->Generation() + 1);
    thumbnails_.ForgetWaitingInfo();
    rows_ = std::move(outcome.rows);
    thumbnails_.Slots().RepairAfterSort(rows_);

    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    suppressItemChanged_ = true;
    // Only the rows that hold a state are cleared: clearing "all rows" (-1) visits every row of
    // a virtual list under Wine (a quarter of a second for 100,000 rows).
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        ListView_SetItemState(list_, row, 0, LVIS_SELECTED);
    }
    const int oldFocus = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    if (oldFocus >= 0) ListView_SetItemState(list_, oldFocus, 0, LVIS_FOCUSED);
    ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
    for (int row : outcome.place.selected) ListView_SetItemState(list_, row, LVIS_SELECTED, LVIS_SELECTED);
    if (outcome.place.focused >= 0) ListView_SetItemState(list_, outcome.place.focused, LVIS_FOCUSED, LVIS_FOCUSED);
    if (GetSettings().View() == ViewMode::Table && outcome.place.top >= 0) {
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
