// The browser's file list: rows, display data, sorting, selection, renaming, the information
// column, navigation and opening rows, and the commands of the menu bar.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "common/app_identity.h"
#include "common/clipboard.h"
#include "common/dpi.h"
#include "common/image_decoder.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "common/text_format.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/icon_cell.h"
#include "main-program/browser/item_info.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/menu_rules.h"
#include "main-program/browser/refresh_merge.h"
#include "main-program/browser/status_texts.h"
#include "main-program/browser/thumb_tile.h"

namespace {

constexpr const wchar_t* kChooseFolderTitle = L"Выберите папку";
// The open-file dialog's filters: pairs of name and patterns, the list ending in an empty name.
constexpr wchar_t kOpenFileFilter[] =
    L"Изображения\0*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.heic;*.avif;*.ico\0"
    L"Все файлы\0*.*\0";
constexpr DWORD kOpenFileBufferChars = 1040;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Navigation

void BrowserWindow::Navigate(const std::wstring& folder, bool addToHistory) {
    navigation_.Navigate(folder, addToHistory);
}

void BrowserWindow::Reload() { navigation_.Reload(); }
void BrowserWindow::GoUp() { navigation_.GoUp(); }
void BrowserWindow::GoBack() { navigation_.GoBack(); }
void BrowserWindow::GoForward() { navigation_.GoForward(); }
void BrowserWindow::OpenFocused() { opening_.OpenFocused(); }

// ---------------------------------------------------------------------------------------------
// Rows and selection

std::wstring BrowserWindow::FullPath(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    if (rows_[row].isParent) return ParentFolder(folder_);
    return JoinPath(folder_, rows_[row].name);
}

int BrowserWindow::FocusedRow() const {
    int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    if (row < 0) row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    return row;
}

int BrowserWindow::FirstSelectedFile() const {
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        if (row < static_cast<int>(rows_.size()) && !rows_[row].isParent) return row;
    }
    return -1;
}

std::vector<std::wstring> BrowserWindow::SelectedPaths() const {
    std::vector<std::wstring> paths;
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        if (row < static_cast<int>(rows_.size()) && !rows_[row].isParent) paths.push_back(FullPath(row));
    }
    return paths;
}

void BrowserWindow::SelectRow(int index, bool scroll) {
    if (rows_.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(rows_.size()) - 1);
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetSelectionMark(list_, index);
    if (scroll) ListView_EnsureVisible(list_, index, FALSE);
}

bool BrowserWindow::SelectName(const std::wstring& name) {
    int row = FindNameNoCase(rows_, name);
    if (row < 0) return false;
    SelectRow(row);
    return true;
}

void BrowserWindow::SelectNames(const std::vector<std::wstring>& names) {
    if (rows_.empty()) return;
    std::vector<int> found;
    for (const std::wstring& name : names) {
        int row = FindName(rows_, name);
        if (row >= 0) found.push_back(row);
    }
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int row : found) ListView_SetItemState(list_, row, LVIS_SELECTED, LVIS_SELECTED);
    if (!found.empty()) {
        ListView_SetItemState(list_, found.front(), LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list_, found.front());
        ListView_EnsureVisible(list_, found.front(), FALSE);
    }
    SetFocus(list_);
}

void BrowserWindow::RepaintAllRows() {
    // The list is virtual: only the rows on screen exist to be drawn, so invalidating the client
    // repaints all of them without visiting every row of a large folder.
    InvalidateRect(list_, nullptr, FALSE);
}

void BrowserWindow::SetListCount(bool keepScroll) {
    ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), keepScroll ? LVSICF_NOSCROLL : 0);
    RepaintAllRows();
}

void BrowserWindow::SortRows() {
    SortItems(rows_, GetSettings().SortColumn, GetSettings().SortAsc);
    thumbnails_.Slots().RepairAfterSort(rows_);
}

void BrowserWindow::SortAndKeepFocus() {
    int focused = FocusedRow();
    std::wstring name = focused >= 0 && focused < static_cast<int>(rows_.size()) ? rows_[focused].name : L"";
    SortRows();
    SetListCount(true);
    if (name.empty() || !SelectName(name)) ListView_EnsureVisible(list_, 0, FALSE);
}

void BrowserWindow::UpdateHeaderArrow() {
    HWND header = ListView_GetHeader(list_);
    const Settings& s = GetSettings();
    for (int i = 0; i < 4; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == s.SortColumn) item.fmt |= s.SortAsc ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, i, &item);
    }
}

void BrowserWindow::OnColumnClick(int column) {
    if (column < 0 || column > 3) return;
    Settings& s = GetSettings();
    SortState next = SortAfterClick({s.SortColumn, s.SortAsc}, column);
    s.SortColumn = next.column;
    s.SortAsc = next.ascending;
    if (column == kColumnInfo) {
        for (int row : RowsWithoutInfo(rows_)) thumbnails_.RequestInfo(row);
    }
    SortAndKeepFocus();
    UpdateHeaderArrow();
}

void BrowserWindow::ApplyViewMode() {
    const ViewMode mode = GetSettings().View();
    LONG_PTR style = GetWindowLongPtrW(list_, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_TYPEMASK);
    style |= mode == ViewMode::Thumbnails ? LVS_ICON : mode == ViewMode::List ? LVS_LIST : LVS_REPORT;
    SetWindowLongPtrW(list_, GWL_STYLE, style);
    if (mode == ViewMode::Thumbnails) {
        int size = GetSettings().ThumbSize;
        thumbnails_.Cache().Open(size);
        thumbnails_.Reset();
        ListView_SetIconSpacing(list_, size + 24, size + 34);
    } else {
        thumbnails_.Reset();  // frees the tiles: other views never show them
    }
    const UINT dpi = WindowDpi(hwnd_);
    smallImages_.reset(ImageList_Create(ScaleForDpi(kSmallIconCellWidth, dpi), ScaleForDpi(kSmallIconCellHeight, dpi),
                                        ILC_COLOR32 | ILC_MASK, 16, 32));
    iconCache_.clear();
    ListView_SetImageList(list_, smallImages_.get(), LVSIL_SMALL);
    for (ListItem& row : rows_) {
        row.thumbSlot = -1;
        row.thumbRequested = false;
    }
    if (mode == ViewMode::List) FitNameColumnInListMode();
    RepaintAllRows();
    SendMessageW(toolbar_, TB_CHECKBUTTON, ViewModeCommand(StoredViewMode(mode)), TRUE);
    InvalidateRect(list_, nullptr, TRUE);
}

void BrowserWindow::SetViewMode(ViewMode mode) {
    int focused = FocusedRow();
    selectAfterViewChange_ = focused >= 0 && focused < static_cast<int>(rows_.size()) ? rows_[focused].name : L"";
    GetSettings().SetView(mode);
    ApplyViewMode();
    PostMessageW(hwnd_, WM_BROWSER_SELECT_NAME, 0, 0);
}

void BrowserWindow::FitNameColumnInListMode() {
    if (GetSettings().View() != ViewMode::List) return;
    int widest = 0;
    {
        ScopedWindowDC dc(list_);
        ScopedSelectObject font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0)));
        for (const ListItem& row : rows_) {
            SIZE size{};
            GetTextExtentPoint32W(dc.get(), row.name.c_str(), static_cast<int>(row.name.size()), &size);
            widest = std::max<int>(widest, size.cx);
        }
    }
    const UINT dpi = WindowDpi(hwnd_);
    int width = std::clamp(ScaleForDpi(22 + 30, dpi) + widest, ScaleForDpi(140, dpi), ScaleForDpi(460, dpi));
    ListView_SetColumnWidth(list_, 0, width);
}

int BrowserWindow::SmallIconIndex(const ListItem& row) {
    std::wstring key = IconKey(row);
    for (const auto& [k, index] : iconCache_) {
        if (k == key) return index;
    }
    // The icon is drawn at 22 x 22 (scaled) into the list's taller and wider transparent cell;
    // the shell's small icon serves up to 20 pixels, its large one above.
    int iconSize = ScaleForDpi(kSmallIconSize, WindowDpi(hwnd_));
    int cellWidth = 0;
    int cellHeight = 0;
    ImageList_GetIconSize(smallImages_.get(), &cellWidth, &cellHeight);
    SHFILEINFOW info{};
    DWORD attributes = row.isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    const wchar_t* name = row.isFolder ? L"folder" : row.name.c_str();
    UINT flags = SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | (iconSize <= 20 ? SHGFI_SMALLICON : SHGFI_LARGEICON);
    if (!SHGetFileInfoW(name, attributes, &info, sizeof(info), flags) || !info.hIcon) {
        return -1;  // asked again next time
    }
    ScopedIcon icon(info.hIcon);
    int index = -1;
    if (ScopedBitmap cell{MakeIconCell(icon.get(), cellWidth, cellHeight, iconSize)}) {
        index = ImageList_Add(smallImages_.get(), cell.get(), nullptr);
    }
    iconCache_.emplace_back(key, index);  // an icon the list refused stays without one
    return index;
}

void BrowserWindow::OnGetDispInfo(NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    if (item.iItem < 0 || item.iItem >= static_cast<int>(rows_.size())) return;
    const ListItem& row = rows_[item.iItem];
    if (item.mask & LVIF_TEXT) {
        std::wstring text = ColumnText(row, item.iSubItem);
        if (item.cchTextMax > 0) {
            lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        }
        if (item.iSubItem == kColumnInfo && WantsInfo(row)) {
            thumbnails_.WaitForInfo(item.iItem);
            PostTick();
        }
    }
    if (item.mask & LVIF_IMAGE) {
        item.iImage = GetSettings().View() == ViewMode::Thumbnails ? thumbnails_.ImageFor(item.iItem) : SmallIconIndex(row);
    }
}

void BrowserWindow::PostTick() {
    if (tickPosted_) return;
    tickPosted_ = PostMessageW(hwnd_, WM_BROWSER_TICK, 0, 0) != FALSE;
}

void BrowserWindow::OnTick() {
    tickPosted_ = false;
    int row = FocusedRow();
    Log(L"tick: focus=%d pending=%zu", row, thumbnails_.WaitingInfoCount());
    if (pane_ && row >= 0 && row < static_cast<int>(rows_.size())) {
        pane_->ShowForRow(PreviewKindOf(rows_[row]), FullPath(row));
    }
    thumbnails_.RequestVisibleInfo();
}


// ---------------------------------------------------------------------------------------------
// Status line, notifications, commands

void BrowserWindow::UpdateStatus() {
    statusTexts_ = ComputeStatusTexts(rows_, FocusedRow());
    statusLine_.SetTexts(statusTexts_.summary, statusTexts_.description, statusTexts_.focusedName);
}

LRESULT BrowserWindow::OnNotify(NMHDR* header) {
    // The list passes its header's notifications on with the header as sender.
    if (list_ && header->hwndFrom == ListView_GetHeader(list_)) return OnHeaderNotify(header);
    if (header->idFrom == kListId) return OnListNotify(header);
    if (header->idFrom == kToolbarId && header->code == TBN_DROPDOWN) return TBDDRET_NODEFAULT;
    return 0;
}

LRESULT BrowserWindow::OnListNotify(NMHDR* header) {
    switch (header->code) {
        case LVN_GETDISPINFOW:
            OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(header));
            return 0;
        case LVN_COLUMNCLICK:
            OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
            return 0;
        case LVN_ITEMCHANGED:
            if (!suppressItemChanged_) {
                PostTick();
                UpdateStatus();
            }
            return 0;
        case LVN_ODSTATECHANGED:
            if (!suppressItemChanged_) {
                PostTick();
                UpdateStatus();
            }
            return 0;
        case LVN_KEYDOWN:
            if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_RETURN) opening_.OpenFocused();
            return 0;
        case NM_RETURN:
            return 0;
        case NM_DBLCLK:
            opening_.OpenFocused();
            return 0;
        case LVN_BEGINLABELEDITW:
            return renaming_.RefuseLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(header)->item.iItem) ? TRUE : FALSE;
        case LVN_ENDLABELEDITW:
            renaming_.OnEndLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(header));
            return FALSE;  // the reload shows the new name
        case LVN_ODFINDITEMW:
        case LVN_ODFINDITEMA:
            return -1;  // no type-ahead: typed letters leave the selection where it is
        default:
            return 0;
    }
}

LRESULT BrowserWindow::OnHeaderNotify(NMHDR* header) {
    if (header->code != HDN_ENDTRACKW && header->code != HDN_ENDTRACKA) return 0;
    // The end of a divider drag: from now on the layout leaves the widths to the user. The
    // dragged column's new width is in the notification; the control applies it only afterwards.
    Settings& s = GetSettings();
    s.ColumnsCustom = true;
    if (s.View() != ViewMode::Table) return 0;
    auto* nm = reinterpret_cast<NMHEADERW*>(header);
    for (int i = 0; i < 4; ++i) {
        int width = ListView_GetColumnWidth(list_, i);
        if (i == nm->iItem && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) width = nm->pitem->cxy;
        if (width > 0) s.Column[i] = width;
    }
    return 0;
}

void BrowserWindow::CopyPathToClipboard() {
    // The focused row's path; ".." stands for the parent folder.
    std::wstring text = FullPath(FocusedRow());
    if (text.empty()) return;
    SetClipboardText(hwnd_, text);  // busy: nothing happens
}

void BrowserWindow::OnCommand(int id) {
    size_t selected = static_cast<size_t>(static_cast<int>(ListView_GetSelectedCount(list_)));
    if (!IsCommandAvailable(id, selected)) return;
    if (int drive = DriveIndexFromCommand(id); drive >= 0) {
        if (drive < static_cast<int>(drives_.size())) {
            Navigate(drives_[drive], true);
            tree_.SyncTree(folder_);
            SetFocus(list_);
        }
        return;
    }
    if (int mode = ViewModeFromCommand(id); mode >= 0) {
        SetViewMode(ViewModeFromStored(mode));
        return;
    }
    switch (id) {
        case IDM_FULL_SCREEN:
            opening_.OpenFullScreen();
            return;
        case IDM_OPEN_FILE:
            OpenFileDialog();
            return;
        case IDM_OPEN_FOLDER:
            OpenFolderDialog();
            return;
        case IDM_EXIT:
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            return;
        case IDM_UP:
            GoUp();
            return;
        case IDM_BACK:
            GoBack();
            return;
        case IDM_FORWARD:
            GoForward();
            return;
        case IDM_REFRESH:
            Reload();
            return;
        case IDM_SHOW_HIDDEN:
            ToggleHiddenFiles();
            return;
        case IDM_VIEWER_WINDOWED:
            GetSettings().ViewerWindowed = !GetSettings().ViewerWindowed;
            GetSettings().Save();
            return;
        case IDM_SELECT_ALL:
            ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED);
            return;
        case IDM_COPY_PATH:
            CopyPathToClipboard();
            return;
        case IDM_BATCH_RENAME:  // with one row selected: rename the first selected file in place
            if (selected == 1) renaming_.StartRename(FirstSelectedFile());
            return;
        case IDM_NEW_FOLDER:
            renaming_.NewFolder();
            return;
        case IDM_CLEAR_THUMB_CACHE:
            thumbnails_.ClearCache();
            return;
        case IDM_EDIT_PICTURE:
            opening_.EditPicture();
            return;
        case IDM_EDIT_VIDEO:
            opening_.EditVideo();
            return;
        default:
            return;
    }
}





void BrowserWindow::UpdateMenuState() {
    MenuBarState state;
    state.viewMode = GetSettings().ViewMode;
    state.showHiddenFiles = GetSettings().ShowHiddenFiles;
    state.viewerWindowed = GetSettings().ViewerWindowed;
    int first = FirstSelectedFile();
    if (first >= 0) state.firstSelectedFile = rows_[first].isFolder ? FolderRow(rows_[first].name) : FileRow(rows_[first].name);
    state.selectedCount = static_cast<size_t>(static_cast<int>(ListView_GetSelectedCount(list_)));
    state.treeFocusedWithSelection = GetFocus() == tree_.hwnd() && TreeView_GetSelection(tree_.hwnd()) != nullptr;
    state.clipboardHasFiles = IsClipboardFormatAvailable(CF_HDROP) != FALSE;
    ApplyMenuState(GetMenu(hwnd_), ComputeMenuBarState(state));
}

void BrowserWindow::OnContextMenu(POINT screen) {
    ContextMenuState state;
    int row = FocusedRow();
    if (row >= 0 && row < static_cast<int>(rows_.size())) {
        const ListItem& item = rows_[row];
        state.focusedRow = item.isParent ? ParentRow() : item.isFolder ? FolderRow(item.name) : FileRow(item.name);
    } else {
        state.focusedRow = NoRow();
    }
    state.selectedCount = static_cast<size_t>(static_cast<int>(ListView_GetSelectedCount(list_)));
    state.clipboardHasFiles = IsClipboardFormatAvailable(CF_HDROP) != FALSE;
    state.hasCurrentFolder = !folder_.empty();
    ScopedMenu menu = CreateContextMenu(BuildContextMenuEntries(state));
    if (!menu) return;
    if (screen.x == -1 && screen.y == -1) GetCursorPos(&screen);
    int command = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr);
    // The menu ran a message loop: a refresh may have replaced the rows meanwhile, so the
    // focused row is looked up again rather than trusted from before.
    row = FocusedRow();
    if (command == IDM_FULL_SCREEN && row >= 0 && row < static_cast<int>(rows_.size()) && rows_[row].isFolder) {
        opening_.OpenFocused();  // "Открыть папку" on a folder row
        return;
    }
    if (command) OnCommand(command);
}

// ---------------------------------------------------------------------------------------------
// Dialogs of the File menu, and showing hidden files

void BrowserWindow::OpenFileDialog() {
    std::wstring buffer(kOpenFileBufferChars, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = kOpenFileFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kOpenFileBufferChars;
    ofn.lpstrInitialDir = folder_.empty() ? nullptr : folder_.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) return;
    buffer.resize(wcslen(buffer.c_str()));
    std::wstring folder = ParentFolder(buffer);
    if (folder.empty()) return;
    Navigate(folder, true);
    tree_.SyncTree(folder_);
    int row = FindNameNoCase(rows_, FileNameOf(buffer));
    if (row >= 0) SelectRow(row);
    SetFocus(list_);
}

void BrowserWindow::OpenFolderDialog() {
    BROWSEINFOW bi{};
    bi.hwndOwner = hwnd_;
    bi.lpszTitle = kChooseFolderTitle;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    ScopedCoTaskMem<void> pidl(SHBrowseForFolderW(&bi));
    if (!pidl) return;
    std::wstring folder;
    ScopedCoTaskMem<wchar_t> path;
    if (SUCCEEDED(SHGetNameFromIDList(static_cast<PCIDLIST_ABSOLUTE>(pidl.get()), SIGDN_FILESYSPATH, path.put())) &&
        path) {
        folder = path.get();
    }
    if (folder.empty()) return;
    Navigate(folder, true);
    tree_.SyncTree(folder_);
    SetFocus(list_);
}

void BrowserWindow::ToggleHiddenFiles() {
    Settings& s = GetSettings();
    s.ShowHiddenFiles = !s.ShowHiddenFiles;
    s.Save();
    UpdateMenuState();
    // What the user had: the selected names, the focused one and where it was.
    std::vector<std::wstring> selected;
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        if (row < static_cast<int>(rows_.size())) selected.push_back(rows_[row].name);
    }
    int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    std::wstring focusedName =
        focused >= 0 && focused < static_cast<int>(rows_.size()) ? rows_[focused].name : std::wstring();
    Reload();
    // Only names still listed as they were: a vanished file is not stood in for by a namesake
    // with another extension.
    std::vector<std::wstring> listed;
    for (const std::wstring& name : selected) {
        if (FindNameNoCase(rows_, name) >= 0) listed.push_back(name);
    }
    if (!listed.empty()) {
        SelectNames(listed);
        int row = focusedName.empty() ? -1 : FindNameNoCase(rows_, focusedName);
        if (row >= 0) {
            ListView_SetItemState(list_, row, LVIS_FOCUSED, LVIS_FOCUSED);
            ListView_EnsureVisible(list_, row, FALSE);
        }
    } else if (focused > 0) {
        SelectRow(focused);  // clamped to the last row
    }
}
