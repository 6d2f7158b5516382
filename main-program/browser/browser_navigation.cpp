/*
 * Switches the browser to a folder and moves through its visit history. Navigate does the work: it
 * starts a new generation for the thumbnail and preview pools, watches the folder, reads and sorts
 * its entries into the rows, resets the list control, selects the first row, records the visit and
 * saves the folder in the settings. GoUp, GoBack, GoForward and Enter in the address bar all call
 * Navigate and then sync the tree to the folder it set. The address edit reaches this object
 * through the pointer stored in its subclass.
 */
#include "main-program/browser/browser_navigation.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "common/app_identity.h"
#include "common/file_checks.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "main-program/browser/address_path.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"

namespace {

bool IsDirectory(const std::wstring& path) { return !path.empty() && IsFolder(SystemPath(path)); }

}  // namespace

void BrowserNavigation::Navigate(const std::wstring& folder, bool addToHistory) {
    BrowserWindow& w = window_;
    if (folder.empty()) return;
    // Both pools get the same new generation, taken from the thumbnail pool's count plus one, so
    // queued work for the folder left behind no longer matches.
    uint64_t generation = w.thumbPool_->Generation() + 1;
    w.thumbPool_->SetGeneration(generation);
    w.previewPool_->SetGeneration(generation);
    w.thumbnails_.ForgetWaitingInfo();

    // The watcher restarts only for a different folder, compared case-insensitively, so Reload
    // keeps the running watch. Clearing the debounce and its timer stops a refresh meant for the
    // earlier rows from firing on these.
    bool sameFolder = EqualsNoCase(w.watcher_.Path(), folder);
    w.folder_ = folder;
    if (!sameFolder) w.watcher_.Start(w.folder_, w.hwnd_, WM_BROWSER_FOLDER_CHANGED);
    w.debounce_.Reset();
    KillTimer(w.hwnd_, kRefreshTimer);

    std::vector<FolderEntry> entries;
    ReadFolder(w.folder_, GetSettings().ShowHiddenFiles, entries);  // an unreadable folder lists nothing
    w.rows_ = BuildItems(w.folder_, entries);
    SortItems(w.rows_, GetSettings().SortColumn, GetSettings().SortAsc);
    w.thumbnails_.Reset();

    // While the flag is set, the item-changed handling does not react to the list's own changes:
    // -1 clears selection and focus on every row before the new count goes in.
    w.suppressItemChanged_ = true;
    ListView_SetItemState(w.list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(w.list_, static_cast<int>(w.rows_.size()), LVSICF_NOSCROLL);
    w.RepaintAllRows();
    ListView_EnsureVisible(w.list_, 0, FALSE);
    w.suppressItemChanged_ = false;

    SetWindowTextW(w.address_, w.folder_.c_str());
    if (w.pane_) w.pane_->Clear();
    // The first row is selected only when the folder has rows.
    if (!w.rows_.empty()) w.SelectRow(0);

    // Reload and the history moves pass false, so they record no new visit.
    if (addToHistory) history_.Visit(w.folder_);
    GetSettings().LastFolder = w.folder_;
    w.FitNameColumnInListMode();
    w.UpdateStatus();
    SetWindowTextW(w.hwnd_, (w.folder_ + L" \u2014 " + kProgramName).c_str());
}

void BrowserNavigation::Reload() { Navigate(window_.folder_, false); }

void BrowserNavigation::GoUp() {
    BrowserWindow& w = window_;
    if (!HasParentFolder(w.folder_)) return;
    // The name is taken before Navigate changes folder_. For example, leaving C:\a\b goes to C:\a
    // with "b" selected.
    std::wstring left = FileNameOf(w.folder_);
    Navigate(ParentFolder(w.folder_), true);
    w.tree_.SyncTree(w.folder_);
    w.SelectName(left);
}

void BrowserNavigation::GoBack() {
    // Back yields nothing at the start of the history, and then nothing happens.
    std::optional<std::wstring> folder = history_.Back();
    if (!folder) return;
    Navigate(*folder, false);
    window_.tree_.SyncTree(window_.folder_);
}

void BrowserNavigation::GoForward() {
    std::optional<std::wstring> folder = history_.Forward();
    if (!folder) return;
    Navigate(*folder, false);
    window_.tree_.SyncTree(window_.folder_);
}

void BrowserNavigation::AttachAddressBar(HWND address) {
    // Subclass id 1 with this object as its data: AddressProc uses the object on every message, so
    // it must stay alive while the edit has the subclass.
    SetWindowSubclass(address, &BrowserNavigation::AddressProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK BrowserNavigation::AddressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                DWORD_PTR data) {
    auto* self = reinterpret_cast<BrowserNavigation*>(data);
    BrowserWindow& w = self->window_;
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        // GetWindowTextW cuts longer text to fit the 1040-character buffer.
        wchar_t text[1040] = {};
        GetWindowTextW(hwnd, text, 1040);
        // Relative input means "from the folder shown", not from the process's working folder.
        std::wstring path = ResolveFolderInput(text, w.folder_);
        // An empty or non-folder result only beeps, and the typed text stays for correcting.
        if (IsDirectory(path)) {
            self->Navigate(path, true);
            w.tree_.SyncTree(w.folder_);
            SetFocus(w.list_);
        } else {
            MessageBeep(MB_ICONEXCLAMATION);
        }
        // Returning here keeps the Enter keydown from the edit's default handling.
        return 0;
    }
    // The Enter itself would make the edit beep.
    if (msg == WM_CHAR && (wParam == L'\r' || wParam == L'\n')) return 0;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}
