#pragma once
// The browser's file operations in the shell's own formats: deleting the selection to the Recycle
// Bin, copying and cutting to the clipboard (with the cut marks on rows and tree nodes), pasting,
// the properties sheet, dragging rows out of the list and dropping files onto the list or the tree.
#include <windows.h>
#include <ole2.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "main-program/browser/list_item.h"

class BrowserWindow;
class DropTarget;
struct DroppedFiles;

// The row to select after the selected rows are deleted: from `start` (the first selected file)
// on, the first row that is neither selected nor the parent row; when there is none, the nearest
// such row before it. -1 when every row is selected or the parent row.
int RowAfterDelete(const std::vector<ListItem>& rows, const std::vector<int>& selected, int start);

class BrowserFileOperations {
public:
    explicit BrowserFileOperations(BrowserWindow& window) : window_(window) {}
    ~BrowserFileOperations();
    BrowserFileOperations(const BrowserFileOperations&) = delete;
    BrowserFileOperations& operator=(const BrowserFileOperations&) = delete;

    // Del: the list's selection to the Recycle Bin, asking first when folders are among it.
    void DeleteSelection();
    // Ctrl+C, Ctrl+X: the selected tree folder when the tree has the focus, else the selected rows.
    void CopyToClipboard();
    void CutToClipboard();
    // Ctrl+V: the clipboard's files into the folder shown, moved when the clipboard says so.
    void PasteFromClipboard();
    // Alt+Enter: the shell's properties sheet of the first selected file.
    void ShowProperties();

    // The drop targets of the list and the tree; registered once OLE runs on this thread, revoked
    // when the window goes.
    void RegisterDropTargets();
    void RevokeDropTargets();
    // WM_BROWSER_DROP_FILES: files dropped onto the list or the tree, posted by the drop.
    void OnDropFiles(const DroppedFiles& dropped);
    // LVN_BEGINDRAG: the selected rows dragged out of the list.
    void DragSelectionOut();

    // The folder a drop at this screen point goes to: on the list the folder row under it (the
    // parent row gives the parent folder), else the folder shown; on the tree the node under it.
    std::wstring ListFolderAt(POINT screen) const;
    std::wstring TreeFolderAt(POINT screen) const;

    // The row's path was cut and not yet pasted: the row is drawn dimmed.
    bool IsCut(int row) const;
    const std::vector<std::wstring>& CutList() const { return cutList_; }
    // The drop targets, for tests that drive a drop through them.
    IDropTarget* ListDropTarget() const;
    IDropTarget* TreeDropTarget() const;

private:
    std::vector<std::wstring> ClipboardSources() const;
    void PutOnClipboard(DWORD effect);
    void SetCutList(std::vector<std::wstring> paths);

    BrowserWindow& window_;
    std::vector<std::wstring> cutList_;
    std::unordered_set<std::wstring> cutFolded_;  // the cut list, case-folded
    DropTarget* listTarget_ = nullptr;
    DropTarget* treeTarget_ = nullptr;
    bool listRegistered_ = false;
    bool treeRegistered_ = false;
};
