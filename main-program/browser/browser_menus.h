#pragma once
// The browser's commands: the menu bar (its greying at each opening), the list's context menu,
// the toolbar's and the accelerators' commands, the File menu's dialogs, showing hidden files and
// copying the focused row's path.
#include <windows.h>

class BrowserWindow;

class BrowserMenus {
public:
    explicit BrowserMenus(BrowserWindow& window) : window_(window) {}

    // A command of the menu bar, the toolbar, an accelerator or the context menu.
    void OnCommand(int id);
    // The list's context menu at the point on the screen (-1, -1: at the cursor).
    void OnContextMenu(POINT screen);
    // WM_INITMENUPOPUP: the menu bar's items checked and greyed for the rows and the settings.
    void UpdateMenuState();

private:
    void OpenFileDialog();
    void OpenFolderDialog();
    void ToggleHiddenFiles();
    void CopyPathToClipboard();
    // The attributes dialog on the selected rows; the folder is read again when it changed any.
    void EditAttributes();
    void ShowTorrentContents();  // the torrent dialog for the first selected file, a torrent

    BrowserWindow& window_;
};
