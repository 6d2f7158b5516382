#pragma once
// The browser's folder tree: the "SysTreeView32" child on the left, with the four well-known
// folders and "Этот компьютер" as roots. Nodes are filled the first time they are expanded;
// navigation elsewhere in the browser moves the tree's selection with SyncTree.
//
// The component owns one TreeNodeData record per node (the node's item data). The tree control
// reports its notifications to its parent: a parent made on WindowBase hands them to the
// component itself, any other parent passes every WM_NOTIFY from the tree to OnNotify. That is
// where expansion fills nodes and deletion frees records; a user's selection goes to the
// navigation handler.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/window_base.h"

inline constexpr int kFolderTreeId = 2001;
inline constexpr int kTreeItemHeight96 = 24;

// Root texts, in the order the roots appear.
inline constexpr const wchar_t* kTreeDesktopText = L"Рабочий стол";
inline constexpr const wchar_t* kTreeDocumentsText = L"Документы";
inline constexpr const wchar_t* kTreePicturesText = L"Изображения";
inline constexpr const wchar_t* kTreeDownloadsText = L"Загрузки";
inline constexpr const wchar_t* kTreeComputerText = L"Этот компьютер";

struct TreeNodeData {
    std::wstring path;        // drive roots keep their backslash (C:\); empty for "Этот компьютер"
    bool isComputer = false;  // only "Этот компьютер"
    bool filled = false;      // the children have been inserted
};

// The sub-folder names of a folder (hidden and system ones only when includeHidden), sorted with
// StrCmpLogicalW ascending. An unreadable folder gives none.
std::vector<std::wstring> ReadSubFolderNames(const std::wstring& folder, bool includeHidden);
// True when the folder has at least one sub-folder passing the same filter; stops reading at the
// first one.
bool HasSubFolder(const std::wstring& folder, bool includeHidden);

class FolderTree : public WindowComponent {
public:
    FolderTree() = default;
    ~FolderTree() override;

    // Creates the tree control as a child of the parent with the given id (2001 in the browser),
    // its styles, theme, item height for the DPI and the system's small icon list. Positioning
    // is the layout's job: the control starts with no size. False when the window cannot be made.
    bool Create(HWND parent, int id, UINT dpi);
    HWND hwnd() const { return hwnd_; }
    // Where a folder the user selects in the tree is sent (when the parent is a WindowBase).
    void SetNavigateHandler(std::function<void(const std::wstring& folder)> handler) {
        onNavigate_ = std::move(handler);
    }
    // The item height follows the window's DPI (24 pixels at 96 DPI).
    void SetDpi(UINT dpi);

    // The five roots (known folders that cannot be resolved are left out), then "Этот компьютер"
    // is filled and expanded.
    void InsertRoots();

    // Inserts a node last under the parent (TVI_ROOT for the top level) with the shell's small
    // icon of its folder (of the Computer folder for the computer node) and an expand button
    // when hasChildren. Null when the control refuses the item.
    HTREEITEM InsertNode(HTREEITEM parent, const std::wstring& text, const std::wstring& path, bool isComputer,
                         bool hasChildren);
    // Inserts the node's children once: the drives under "Этот компьютер", the sub-folders under
    // a folder. A folder without sub-folders loses its expand button.
    void FillNode(HTREEITEM node);
    // Selects the node of a folder on a drive, filling and expanding the way down from
    // "Этот компьютер". Leaves the selection alone when the path is not on a drive or a part of it
    // is not in the tree. The selection change it makes is not reported as a navigation.
    void SyncTree(const std::wstring& path);
    // Breadth-first over the nodes inserted so far, paths compared without case; null when none.
    HTREEITEM FindNode(const std::wstring& path) const;
    // Refills the node of a folder after its sub-folders changed, keeping it expanded when it was.
    void RebuildNode(const std::wstring& path);

    // Handles a WM_NOTIFY the parent received from the tree (others are ignored): expansion fills
    // the node, deletion frees its record, and a selection change made by the user gives the path
    // to navigate to (nothing for "Этот компьютер" or for changes the component made itself).
    // The parent answers 0 to all of these notifications.
    std::optional<std::wstring> OnNotify(const NMHDR& header);

    // The record of a node; null for a null node or one this component did not insert.
    const TreeNodeData* NodeData(HTREEITEM node) const;
    // The selected node's path; empty when nothing or "Этот компьютер" is selected.
    std::wstring SelectedPath() const;
    // The path of the node under a point in screen coordinates; empty when there is none.
    std::wstring PathAtPoint(POINT screenPoint) const;

    // Nodes whose paths are in the list carry the cut state; the others lose it.
    void SetCutPaths(const std::vector<std::wstring>& paths);

    // Hidden and system folders are shown when the ShowHiddenFiles setting is on; the setting is
    // read each time a node is filled, so a change shows in nodes filled afterwards.
    static bool ShowHidden();

    // How many node records are alive (one per node the tree holds).
    size_t RecordCount() const { return records_.size(); }

    // WindowComponent: the tree's notifications, reflected by a WindowBase parent.
    bool OwnsControl(HWND control) const override { return control && control == hwnd_; }
    bool OnControlNotify(const NMHDR& header, LRESULT& result) override;

private:
    TreeNodeData* Record(HTREEITEM node) const;
    void SetChildrenCount(HTREEITEM node, int count);
    void Expand(HTREEITEM node);
    void SelectQuietly(HTREEITEM node);
    void CollectRecords(HTREEITEM node, std::vector<TreeNodeData*>& out) const;
    void ForgetRecords(const std::vector<TreeNodeData*>& records);
    void FillComputer(HTREEITEM node);
    void FillFolder(HTREEITEM node, const std::wstring& folder);
    bool IsCut(const std::wstring& path) const;

    HWND hwnd_ = nullptr;
    std::function<void(const std::wstring&)> onNavigate_;
    // Keyed by the address the node carries as its item data, so deletion finds its record at once.
    std::unordered_map<const TreeNodeData*, std::unique_ptr<TreeNodeData>> records_;
    std::unordered_set<std::wstring> cutPaths_;  // case-folded
    // Selection changes while this is set come from the component, not from the user.
    int quietSelection_ = 0;
};
