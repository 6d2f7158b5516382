#pragma once
// Renaming rows in place and making new folders in the browser: the list's name editor opens only
// when asked for (F2, the menu, a new folder), a new name is checked and carried out, and the
// selection and scroll position come back after the reload that shows it.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "main-program/browser/refresh_merge.h"

class BrowserWindow;

class BrowserRenaming {
public:
    explicit BrowserRenaming(BrowserWindow& window) : window_(window) {}

    // Opens the name editor on the row (not on the parent row).
    void StartRename(int row);
    // LVN_BEGINLABELEDIT: true refuses the editor (not asked for, or the parent row).
    bool RefuseLabelEdit(int row);
    // LVN_ENDLABELEDIT: renames the file or folder, or says why not.
    void OnEndLabelEdit(NMLVDISPINFOW* info);
    // Asks for a reload after which `name` is selected where the first selected row was (posted:
    // WM_BROWSER_RESTORE_SELECTION carries it out).
    void ReloadSelecting(const std::wstring& name);
    // WM_BROWSER_RESTORE_SELECTION after a rename: reloads and selects the new name where it was.
    void OnRestoreSelection();
    // Makes "Новая папка" (numbered when taken) in the folder shown and opens its name editor.
    void NewFolder();

    SavedSelection SaveSelection() const;
    void RestoreSelection(const SavedSelection& saved);

private:
    BrowserWindow& window_;
    bool editRequested_ = false;      // only F2 and a new folder start the name editor
    SavedSelection pendingReselect_;  // restored after the reload that follows a rename
};
