#include "main-program/browser/folder_tree.h"

#include "common/handles.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <uxtheme.h>

#include <algorithm>

#include "common/path_text.h"
#include "common/settings.h"
#include "main-program/browser/folder_reader.h"

namespace {

bool IsDotName(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

bool PassesFilter(const WIN32_FIND_DATAW& data, bool includeHidden) {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (IsDotName(data.cFileName)) return false;
    if (!includeHidden && (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) return false;
    return true;
}

// Walks the sub-folders of a folder that pass the hidden filter until the visitor says stop.
// A full read asks for large batches; a check that stops at the first sub-folder does not.
template <typename Visit>
void ForEachSubFolder(const std::wstring& folder, bool includeHidden, bool fullRead, Visit visit) {
    if (folder.empty()) return;
    const std::wstring pattern = SystemPath(JoinPath(folder, L"*"));
    WIN32_FIND_DATAW data;
    // Limiting to directories is only a hint to the file system; the attribute check decides.
    ScopedFindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchLimitToDirectories,
                                           nullptr, fullRead ? FIND_FIRST_EX_LARGE_FETCH : 0));
    if (!find) return;
    do {
        if (PassesFilter(data, includeHidden) && !visit(data.cFileName)) return;
    } while (FindNextFileW(find.get(), &data));
}

// The system image list index of the generic folder icon (no disk access).
int GenericFolderIcon() {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                       SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) {
        return info.iIcon;
    }
    return 0;
}

// The shell's small icon of the folder itself (custom folder icons and drive icons included),
// the generic folder icon when the shell has none for it.
int FolderIcon(const std::wstring& path) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) return info.iIcon;
    return GenericFolderIcon();
}

int ComputerIcon() {
    PIDLIST_ABSOLUTE raw = nullptr;
    if (SUCCEEDED(SHGetKnownFolderIDList(FOLDERID_ComputerFolder, 0, nullptr, &raw)) && raw) {
        ScopedCoTaskMem<void> pidl(raw);
        SHFILEINFOW info{};
        if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl.get()), 0, &info, sizeof(info),
                           SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) {
            return info.iIcon;
        }
    }
    // The stock-icon route gives nothing on some systems; a folder icon still marks the node.
    return GenericFolderIcon();
}

std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
    ScopedCoTaskMem<wchar_t> text;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, text.put());
    if (FAILED(hr) || !text) return {};
    return text.get();
}

std::vector<std::wstring> LogicalDriveRoots() {
    std::vector<std::wstring> roots;
    std::vector<wchar_t> buffer(128);
    // The list can grow between the two calls (a drive plugged in); a few tries are plenty.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return roots;
        if (n < buffer.size()) {
            for (const wchar_t* p = buffer.data(); *p; p += wcslen(p) + 1) roots.emplace_back(p);
            return roots;
        }
        buffer.assign(static_cast<size_t>(n) + 1, L'\0');
    }
    return roots;
}

std::wstring DriveDisplayName(const std::wstring& root) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(root.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME) && info.szDisplayName[0]) {
        return info.szDisplayName;
    }
    return root;
}

HTREEITEM FirstChild(HWND tree, HTREEITEM node) { return TreeView_GetChild(tree, node); }
HTREEITEM NextSibling(HWND tree, HTREEITEM node) { return TreeView_GetNextSibling(tree, node); }

}  // namespace

std::vector<std::wstring> ReadSubFolderNames(const std::wstring& folder, bool includeHidden) {
    std::vector<std::wstring> names;
    ForEachSubFolder(folder, includeHidden, true, [&](const wchar_t* name) {
        names.emplace_back(name);
        return true;
    });
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
    return names;
}

bool HasSubFolder(const std::wstring& folder, bool includeHidden) {
    bool found = false;
    ForEachSubFolder(folder, includeHidden, false, [&](const wchar_t*) {
        found = true;
        return false;
    });
    return found;
}

FolderTree::~FolderTree() {
    // The control's items point at records that die with this object, so the control goes first.
    // While it is destroyed the parent may still forward deletions here; the map is alive then.
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

bool FolderTree::Create(HWND parent, int id, UINT dpi) {
    if (hwnd_) return false;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_TRACKSELECT |
                        TVS_FULLROWSELECT;
    hwnd_ = CreateWindowExW(0, WC_TREEVIEWW, L"", style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) return false;
    JoinHost(parent);
    SetWindowTheme(hwnd_, L"Explorer", nullptr);
    // The system's small icon list is shared by the whole process and never destroyed by the
    // tree, so every folder's own icon can be shown by index.
    SHFILEINFOW info{};
    const auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
        L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
        SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (list) TreeView_SetImageList(hwnd_, list, TVSIL_NORMAL);
    // After the image list: setting a list recomputes a height that was never set explicitly.
    SetDpi(dpi);
    return true;
}

void FolderTree::SetDpi(UINT dpi) {
    if (!hwnd_) return;
    if (dpi == 0) dpi = USER_DEFAULT_SCREEN_DPI;
    TreeView_SetItemHeight(hwnd_, MulDiv(kTreeItemHeight96, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
}

bool FolderTree::ShowHidden() { return GetSettings().ShowHiddenFiles; }

void FolderTree::InsertRoots() {
    if (!hwnd_) return;
    struct KnownRoot {
        const wchar_t* text;
        const KNOWNFOLDERID* id;
    };
    const KnownRoot known[] = {{kTreeDesktopText, &FOLDERID_Desktop},
                               {kTreeDocumentsText, &FOLDERID_Documents},
                               {kTreePicturesText, &FOLDERID_Pictures},
                               {kTreeDownloadsText, &FOLDERID_Downloads}};
    for (const KnownRoot& root : known) {
        const std::wstring path = KnownFolderPath(*root.id);
        if (!path.empty()) InsertNode(TVI_ROOT, root.text, path, false, true);
    }
    if (HTREEITEM computer = InsertNode(TVI_ROOT, kTreeComputerText, L"", true, true)) {
        // Filled here as well as on the expansion notification, so the drives are there even
        // when the parent does not pass the notification on.
        FillNode(computer);
        Expand(computer);
    }
}

HTREEITEM FolderTree::InsertNode(HTREEITEM parent, const std::wstring& text, const std::wstring& path,
                                 bool isComputer, bool hasChildren) {
    if (!hwnd_) return nullptr;
    auto record = std::make_unique<TreeNodeData>();
    record->path = path;
    record->isComputer = isComputer;

    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    TVITEMW& item = insert.item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = item.iSelectedImage = isComputer ? ComputerIcon() : FolderIcon(path);
    item.lParam = reinterpret_cast<LPARAM>(record.get());
    item.cChildren = hasChildren ? 1 : 0;
    if (!path.empty() && IsCut(path)) {
        item.mask |= TVIF_STATE;
        item.state = item.stateMask = TVIS_CUT;
    }
    HTREEITEM node = TreeView_InsertItem(hwnd_, &insert);
    if (node) {
        const TreeNodeData* key = record.get();
        records_.emplace(key, std::move(record));
    }
    return node;
}

void FolderTree::FillNode(HTREEITEM node) {
    TreeNodeData* record = Record(node);
    if (!record || record->filled) return;
    record->filled = true;
    if (record->isComputer) {
        FillComputer(node);
    } else {
        FillFolder(node, record->path);
    }
}

void FolderTree::FillComputer(HTREEITEM node) {
    for (const std::wstring& root : LogicalDriveRoots()) InsertNode(node, DriveDisplayName(root), root, false, true);
}

void FolderTree::FillFolder(HTREEITEM node, const std::wstring& folder) {
    const bool includeHidden = ShowHidden();
    const std::vector<std::wstring> names = ReadSubFolderNames(folder, includeHidden);
    if (names.empty()) {
        // Nothing to show (or the folder could not be read): no button that would open onto nothing.
        SetChildrenCount(node, 0);
        return;
    }
    for (const std::wstring& name : names) {
        const std::wstring path = JoinPath(folder, name);
        InsertNode(node, name, path, false, HasSubFolder(path, includeHidden));
    }
}

void FolderTree::SyncTree(const std::wstring& path) {
    if (path.empty() || !hwnd_) return;
    HTREEITEM computer = nullptr;
    for (HTREEITEM top = TreeView_GetRoot(hwnd_); top; top = NextSibling(hwnd_, top)) {
        const TreeNodeData* record = Record(top);
        if (record && record->isComputer) {
            computer = top;
            break;
        }
    }
    if (!computer) return;
    FillNode(computer);
    Expand(computer);

    if (path.size() < 2 || path[1] != L':') return;
    // The drive root, then every text between backslashes. "C:" alone stands for its root;
    // empty texts (a trailing or doubled backslash) name no folder and are passed over.
    std::vector<std::wstring> parts;
    parts.push_back(path.size() == 2 ? path + L"\\" : path.substr(0, 3));
    size_t start = std::min<size_t>(3, path.size());
    while (start < path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }

    HTREEITEM current = computer;
    std::wstring cumulative;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i == 0) {
            cumulative = parts[0];
        } else {
            if (cumulative.back() != L'\\') cumulative += L'\\';
            cumulative += parts[i];
        }
        FillNode(current);
        HTREEITEM found = nullptr;
        for (HTREEITEM child = FirstChild(hwnd_, current); child; child = NextSibling(hwnd_, child)) {
            const TreeNodeData* record = Record(child);
            if (record && EqualsNoCase(record->path, cumulative)) {
                found = child;
                break;
            }
        }
        if (!found) return;
        current = found;
        if (i + 1 < parts.size()) Expand(current);
    }
    SelectQuietly(current);
    TreeView_EnsureVisible(hwnd_, current);
}

HTREEITEM FolderTree::FindNode(const std::wstring& path) const {
    if (!hwnd_) return nullptr;
    std::vector<HTREEITEM> level;
    for (HTREEITEM top = TreeView_GetRoot(hwnd_); top; top = NextSibling(hwnd_, top)) level.push_back(top);
    while (!level.empty()) {
        for (HTREEITEM node : level) {
            const TreeNodeData* record = Record(node);
            if (record && !record->isComputer && EqualsNoCase(record->path, path)) return node;
        }
        std::vector<HTREEITEM> next;
        for (HTREEITEM node : level) {
            for (HTREEITEM child = FirstChild(hwnd_, node); child; child = NextSibling(hwnd_, child)) {
                next.push_back(child);
            }
        }
        level.swap(next);
    }
    return nullptr;
}

void FolderTree::RebuildNode(const std::wstring& path) {
    HTREEITEM node = FindNode(path);
    TreeNodeData* record = Record(node);
    if (!record) return;
    if (!record->filled) {
        // A node never opened has no children to redo, but a folder that just got its first
        // sub-folder needs a button, or the new folder could never be reached through the tree.
        if (!record->isComputer && HasSubFolder(record->path, ShowHidden())) SetChildrenCount(node, 1);
        return;
    }
    const bool expanded = (TreeView_GetItemState(hwnd_, node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;

    // Deleting the selected node moves the selection; that is not the user choosing a folder.
    ++quietSelection_;
    std::wstring selectedPath;
    bool selectionInside = false;
    if (HTREEITEM selected = TreeView_GetSelection(hwnd_)) {
        for (HTREEITEM up = TreeView_GetParent(hwnd_, selected); up; up = TreeView_GetParent(hwnd_, up)) {
            if (up == node) {
                selectionInside = true;
                if (const TreeNodeData* selectedRecord = Record(selected)) selectedPath = selectedRecord->path;
                break;
            }
        }
    }

    std::vector<TreeNodeData*> removed;
    for (HTREEITEM child = FirstChild(hwnd_, node); child; child = NextSibling(hwnd_, child)) {
        CollectRecords(child, removed);
    }
    for (HTREEITEM child = FirstChild(hwnd_, node); child;) {
        HTREEITEM next = NextSibling(hwnd_, child);
        TreeView_DeleteItem(hwnd_, child);
        child = next;
    }
    // Normally the deletion notifications have freed these already; this covers a parent that
    // does not pass them on, and must run before anything new is allocated.
    ForgetRecords(removed);

    SetChildrenCount(node, 1);
    record->filled = false;
    FillNode(node);
    if (expanded) Expand(node);

    if (selectionInside) {
        HTREEITEM again = node;
        for (HTREEITEM child = FirstChild(hwnd_, node); child; child = NextSibling(hwnd_, child)) {
            const TreeNodeData* childRecord = Record(child);
            if (childRecord && EqualsNoCase(childRecord->path, selectedPath)) {
                again = child;
                break;
            }
        }
        TreeView_SelectItem(hwnd_, again);
    }
    --quietSelection_;
}

bool FolderTree::OnControlNotify(const NMHDR& header, LRESULT& result) {
    std::optional<std::wstring> target = OnNotify(header);
    if (target && !target->empty() && onNavigate_) onNavigate_(*target);
    result = 0;
    return true;
}

std::optional<std::wstring> FolderTree::OnNotify(const NMHDR& header) {
    if (!hwnd_ || header.hwndFrom != hwnd_) return std::nullopt;
    const auto* tree = reinterpret_cast<const NMTREEVIEWW*>(&header);
    switch (header.code) {
    case TVN_ITEMEXPANDINGW:
        // Collapsing keeps the children; only the first expansion has work to do.
        if ((tree->action & (TVE_COLLAPSE | TVE_EXPAND)) == TVE_EXPAND) FillNode(tree->itemNew.hItem);
        break;
    case TVN_SELCHANGEDW:
        if (quietSelection_ == 0) {
            const TreeNodeData* record = Record(tree->itemNew.hItem);
            if (record && !record->path.empty()) return record->path;
        }
        break;
    case TVN_DELETEITEMW:
        records_.erase(reinterpret_cast<const TreeNodeData*>(tree->itemOld.lParam));
        break;
    default:
        break;
    }
    return std::nullopt;
}

const TreeNodeData* FolderTree::NodeData(HTREEITEM node) const { return Record(node); }

std::wstring FolderTree::SelectedPath() const {
    if (!hwnd_) return {};
    const TreeNodeData* record = Record(TreeView_GetSelection(hwnd_));
    return record ? record->path : std::wstring();
}

std::wstring FolderTree::PathAtPoint(POINT screenPoint) const {
    if (!hwnd_) return {};
    TVHITTESTINFO hit{};
    hit.pt = screenPoint;
    if (!ScreenToClient(hwnd_, &hit.pt)) return {};
    HTREEITEM node = TreeView_HitTest(hwnd_, &hit);
    if (!node || !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON))) return {};
    const TreeNodeData* record = Record(node);
    return record ? record->path : std::wstring();
}

void FolderTree::SetCutPaths(const std::vector<std::wstring>& paths) {
    cutPaths_.clear();
    for (const std::wstring& path : paths) cutPaths_.insert(FoldCase(path));
    if (!hwnd_) return;
    // Every node is visited, so a folder shown twice (as a root and under its drive) is marked
    // in both places, and nodes of the previous list lose the mark.
    std::vector<HTREEITEM> pending;
    for (HTREEITEM top = TreeView_GetRoot(hwnd_); top; top = NextSibling(hwnd_, top)) pending.push_back(top);
    while (!pending.empty()) {
        HTREEITEM node = pending.back();
        pending.pop_back();
        for (HTREEITEM child = FirstChild(hwnd_, node); child; child = NextSibling(hwnd_, child)) {
            pending.push_back(child);
        }
        const TreeNodeData* record = Record(node);
        if (!record) continue;
        const bool wanted = !record->path.empty() && IsCut(record->path);
        const bool has = (TreeView_GetItemState(hwnd_, node, TVIS_CUT) & TVIS_CUT) != 0;
        if (wanted != has) TreeView_SetItemState(hwnd_, node, wanted ? TVIS_CUT : 0, TVIS_CUT);
    }
}

TreeNodeData* FolderTree::Record(HTREEITEM node) const {
    if (!hwnd_ || !node) return nullptr;
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = node;
    if (!TreeView_GetItem(hwnd_, &item)) return nullptr;
    // Only records this component made are trusted; anything else in the item data is ignored.
    auto found = records_.find(reinterpret_cast<const TreeNodeData*>(item.lParam));
    return found == records_.end() ? nullptr : found->second.get();
}

void FolderTree::SetChildrenCount(HTREEITEM node, int count) {
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_CHILDREN;
    item.hItem = node;
    item.cChildren = count;
    TreeView_SetItem(hwnd_, &item);
}

void FolderTree::Expand(HTREEITEM node) { TreeView_Expand(hwnd_, node, TVE_EXPAND); }

void FolderTree::SelectQuietly(HTREEITEM node) {
    ++quietSelection_;
    TreeView_SelectItem(hwnd_, node);
    --quietSelection_;
}

void FolderTree::CollectRecords(HTREEITEM node, std::vector<TreeNodeData*>& out) const {
    std::vector<HTREEITEM> pending{node};
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        if (TreeNodeData* record = Record(current)) out.push_back(record);
        for (HTREEITEM child = FirstChild(hwnd_, current); child; child = NextSibling(hwnd_, child)) {
            pending.push_back(child);
        }
    }
}

void FolderTree::ForgetRecords(const std::vector<TreeNodeData*>& records) {
    for (const TreeNodeData* record : records) records_.erase(record);
}

bool FolderTree::IsCut(const std::wstring& path) const {
    return !cutPaths_.empty() && cutPaths_.count(FoldCase(path)) != 0;
}
