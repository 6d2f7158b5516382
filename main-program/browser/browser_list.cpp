// The browser's file list: rows, display data, sorting, selection, view modes and the list's
// notifications. Navigation, opening rows, renaming, commands and thumbnails are collaborators.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "common/app_identity.h"
#include "common/dpi.h"
#include "common/image_decoder.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/runtime_kind.h"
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

// ---------------------------------------------------------------------------------------------
// Navigation and opening (see BrowserNavigation, BrowserOpening)

void BrowserWindow::Navigate(const std::wstring& folder, bool addToHistory) {
    // The window's navigation and opening entry points only forward to BrowserNavigation and
    // BrowserOpening, so menus and notifications can call the window itself.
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
    // Any row outside rows_ gives an empty path. This includes the -1 that FocusedRow returns when
    // no row is focused or selected, and callers treat the empty path as nothing to do.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    // The parent row stands for the folder above, so its path is the parent of folder_, not
    // folder_ joined with the row's name.
    if (rows_[row].isParent) return ParentFolder(folder_);
    return JoinPath(folder_, rows_[row].name);
}

int BrowserWindow::FocusedRow() const {
    // When the list has no focused row, the first selected row is used instead; -1 is returned
    // when there is neither.
    int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    if (row < 0) row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    return row;
}

int BrowserWindow::FirstSelectedFile() const {
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        // Selected rows are walked in list order. Rows the control reports at or past the end of
        // rows_ are skipped, and so is the parent row, so a selection of only the parent row gives
        // -1.
        if (row < static_cast<int>(rows_.size()) && !rows_[row].isParent) return row;
    }
    return -1;
}

std::vector<std::wstring> BrowserWindow::SelectedPaths() const {
    std::vector<std::wstring> paths;
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
        // The same walk as FirstSelectedFile, keeping every file's full path; the parent row never
        // appears, so selecting only it gives an empty vector.
        if (row < static_cast<int>(rows_.size()) && !rows_[row].isParent) paths.push_back(FullPath(row));
    }
    return paths;
}

void BrowserWindow::SelectRow(int index, bool scroll) {
    if (rows_.empty()) return;
    // An index past either end is clamped: 7 in a five-row list selects row 4, and -1 selects row
    // 0. An empty list leaves the selection as it was.
    index = std::clamp(index, 0, static_cast<int>(rows_.size()) - 1);
    // Clearing the selection on every row (item -1) first leaves exactly one selected row.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The selection mark is the anchor that Shift+click and Shift+arrow extend from, so it has to
    // follow the new row.
    ListView_SetSelectionMark(list_, index);
    if (scroll) ListView_EnsureVisible(list_, index, FALSE);
}

bool BrowserWindow::SelectName(const std::wstring& name) {
    // The lookup ignores case. A miss returns false and leaves the selection untouched, and
    // SortAndKeepFocus then scrolls to the top.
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
    // Selection and focus are cleared on every row. When no name is found, the list is left with
    // nothing selected and is not scrolled, but it still gets the keyboard focus.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int row : found) ListView_SetItemState(list_, row, LVIS_SELECTED, LVIS_SELECTED);
    if (!found.empty()) {
        // The first name found, in the order of names and not of rows, gets the focus, the anchor
        // and the scroll.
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
    // LVSICF_NOSCROLL keeps the scroll position when the count is set again, as after a re-sort;
    // without it the control may change the scroll position.
    ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), keepScroll ? LVSICF_NOSCROLL : 0);
    RepaintAllRows();
}

void BrowserWindow::SortRows() {
    SortItems(rows_, GetSettings().SortColumn, GetSettings().SortAsc);
    // Each row carries a thumbSlot index, so the slots are repaired against the reordered rows
    // right after every sort.
    thumbnails_.Slots().RepairAfterSort(rows_);
}

void BrowserWindow::SortAndKeepFocus() {
    int focused = FocusedRow();
    // The focused row is remembered by name because its index changes with the sort. If there was
    // none, or it is no longer found, the list scrolls to row 0.
    std::wstring name = focused >= 0 && focused < static_cast<int>(rows_.size()) ? rows_[focused].name : L"";
    SortRows();
    SetListCount(true);
    if (name.empty() || !SelectName(name)) ListView_EnsureVisible(list_, 0, FALSE);
}

void BrowserWindow::UpdateHeaderArrow() {
    HWND header = ListView_GetHeader(list_);
    const Settings& s = GetSettings();
    // The header items keep their other format bits, because each one is read before the arrow
    // flags are cleared. Only the sort column among the four gets an up or down arrow.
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
    // Only columns 0 to 3 sort; any other index is ignored.
    if (column < 0 || column > 3) return;
    Settings& s = GetSettings();
    SortState next = SortAfterClick({s.SortColumn, s.SortAsc}, column);
    s.SortColumn = next.column;
    s.SortAsc = next.ascending;
    // Sorting by the info column needs each row's info, so every row still without it is requested
    // before the sort.
    if (column == kColumnInfo) {
        for (int row : RowsWithoutInfo(rows_)) thumbnails_.RequestInfo(row);
    }
    SortAndKeepFocus();
    UpdateHeaderArrow();
}

void BrowserWindow::ApplyViewMode() {
    const ViewMode mode = GetSettings().View();
    // Only the view-type bits of the style are replaced; the rest of the list's style is kept.
    LONG_PTR style = GetWindowLongPtrW(list_, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_TYPEMASK);
    style |= mode == ViewMode::Thumbnails ? LVS_ICON : mode == ViewMode::List ? LVS_LIST : LVS_REPORT;
    SetWindowLongPtrW(list_, GWL_STYLE, style);
    if (mode == ViewMode::Thumbnails) {
        int size = GetSettings().ThumbSize;
        thumbnails_.Cache().Open(size);
        thumbnails_.Reset();
        // Icons are spaced 24 pixels wider and 34 taller than a thumbnail, so a thumbnail size of
        // 120 gives a spacing of 144 by 154.
        ListView_SetIconSpacing(list_, size + 24, size + 34);
    } else {
        thumbnails_.Reset();  // frees the tiles: other views never show them
    }
    const UINT dpi = WindowDpi(hwnd_);
    // The small image list is rebuilt at the cell size for the window's DPI. The old image indexes
    // become void, so iconCache_ is cleared, and every row's thumbnail slot and request flag are
    // reset so its image is fetched again.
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
    // The focused name is kept in selectAfterViewChange_ and selected later from a posted
    // WM_BROWSER_SELECT_NAME, not at once, after the style change.
    selectAfterViewChange_ = focused >= 0 && focused < static_cast<int>(rows_.size()) ? rows_[focused].name : L"";
    GetSettings().SetView(mode);
    ApplyViewMode();
    PostMessageW(hwnd_, WM_BROWSER_SELECT_NAME, 0, 0);
}

void BrowserWindow::FitNameColumnInListMode() {
    if (GetSettings().View() != ViewMode::List) return;
    int widest = 0;
    {
        // The DC and the selected font are released at the end of this block, before the column is
        // resized.
        ScopedWindowDC dc(list_);
        ScopedSelectObject font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0)));
        for (const ListItem& row : rows_) {
            SIZE size{};
            GetTextExtentPoint32W(dc.get(), row.name.c_str(), static_cast<int>(row.name.size()), &size);
            widest = std::max<int>(widest, size.cx);
        }
    }
    const UINT dpi = WindowDpi(hwnd_);
    // The widest name plus 22 + 30 scaled pixels, clamped to the range 140 to 460 scaled. At 96
    // DPI a widest name of 200 gives 252, and one of 50 gives 140.
    int width = std::clamp(ScaleForDpi(22 + 30, dpi) + widest, ScaleForDpi(140, dpi), ScaleForDpi(460, dpi));
    ListView_SetColumnWidth(list_, 0, width);
}

int BrowserWindow::SmallIconIndex(const ListItem& row) {
    std::wstring key = IconKey(row);
    // A linear search over the cached keys: rows that share an IconKey share one image.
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
    // Folders are asked for under a fixed name with the directory attribute, files under their own
    // name. With SHGFI_USEFILEATTRIBUTES the shell does not open the file, so the icon follows the
    // attributes and the name's extension.
    const wchar_t* name = row.isFolder ? L"folder" : row.name.c_str();
    UINT flags = SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | (iconSize <= 20 ? SHGFI_SMALLICON : SHGFI_LARGEICON);
    if (!SHGetFileInfoW(name, attributes, &info, sizeof(info), flags) || !info.hIcon) {
        return -1;  // asked again next time
    }
    ScopedIcon icon(info.hIcon);
    int index = -1;
    // When MakeIconCell gives no bitmap, the index stays -1 and is cached like that.
    if (ScopedBitmap cell{MakeIconCell(icon.get(), cellWidth, cellHeight, iconSize)}) {
        index = ImageList_Add(smallImages_.get(), cell.get(), nullptr);
    }
    iconCache_.emplace_back(key, index);  // an icon the list refused stays without one
    return index;
}

void BrowserWindow::OnGetDispInfo(NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    // Requests for rows outside rows_ are left unfilled.
    if (item.iItem < 0 || item.iItem >= static_cast<int>(rows_.size())) return;
    const ListItem& row = rows_[item.iItem];
    if (item.mask & LVIF_TEXT) {
        std::wstring text = ColumnText(row, item.iSubItem);
        if (item.cchTextMax > 0) {
            // lstrcpynW truncates to cchTextMax characters, terminator included.
            lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        }
        // For an info cell whose row wants info, the row goes to WaitForInfo and a tick is posted;
        // OnTick then calls RequestVisibleInfo.
        if (item.iSubItem == kColumnInfo && WantsInfo(row)) {
            thumbnails_.WaitForInfo(item.iItem);
            PostTick();
        }
    }
    if (item.mask & LVIF_IMAGE) {
        // The thumbnail view takes its images from the thumbnail tiles, and the other views take
        // theirs from the small image list.
        item.iImage = GetSettings().View() == ViewMode::Thumbnails ? thumbnails_.ImageFor(item.iItem) : SmallIconIndex(row);
    }
    if ((item.mask & LVIF_STATE) && (item.stateMask & LVIS_CUT)) {
        // Only the cut bit is answered. It is cleared and then set from IsCut, and the other state
        // bits are left as the control passed them.
        item.state = (item.state & ~LVIS_CUT) | (fileOps_.IsCut(item.iItem) ? LVIS_CUT : 0u);
    }
}

void BrowserWindow::PostTick() {
    if (tickPosted_) return;
    // tickPosted_ folds a burst of changes into one WM_BROWSER_TICK. It is set only when the post
    // succeeds, so after a failed post the next call tries again.
    tickPosted_ = PostMessageW(hwnd_, WM_BROWSER_TICK, 0, 0) != FALSE;
}

void BrowserWindow::OnTick() {
    // The flag is cleared first, so that changes made during the tick post a new one. The preview
    // follows the focused row, and then info is requested for the visible rows.
    tickPosted_ = false;
    int row = FocusedRow();
    Log(L"tick: focus=%d pending=%zu", row, thumbnails_.WaitingInfoCount());
    if (pane_ && row >= 0 && row < static_cast<int>(rows_.size())) {
        pane_->ShowForRow(PreviewKindOf(rows_[row]), FullPath(row));
    }
    thumbnails_.RequestVisibleInfo();
}

// ---------------------------------------------------------------------------------------------
// Status line and notifications

void BrowserWindow::UpdateStatus() {
    // Stored in statusTexts_ before the status line is given its three texts.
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
            // While suppressItemChanged_ is set, selection changes post no tick and leave the
            // status line as it is.
            if (!suppressItemChanged_) {
                PostTick();
                UpdateStatus();
            }
            return 0;
        case LVN_ODSTATECHANGED:
            // A virtual list reports a range of rows changing at once, as with Shift+click, here
            // and not row by row, so it gets the same handling.
            if (!suppressItemChanged_) {
                PostTick();
                UpdateStatus();
            }
            return 0;
        case LVN_KEYDOWN:
            if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_RETURN) opening_.OpenFocused();
            return 0;
        case NM_RETURN:
            // Enter already opens the focused row on LVN_KEYDOWN, so NM_RETURN does nothing.
            return 0;
        case NM_DBLCLK:
            opening_.OpenFocused();
            return 0;
        case NM_CUSTOMDRAW:
            return OnListCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        case LVN_BEGINDRAG:
        case LVN_BEGINRDRAG:
            fileOps_.DragSelectionOut();
            return 0;
        case LVN_BEGINLABELEDITW:
            // TRUE from LVN_BEGINLABELEDIT cancels the edit of that row.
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

LRESULT BrowserWindow::OnListCustomDraw(NMLVCUSTOMDRAW* draw) {
    // The list dims the icon of a cut row itself; the test runtime's list does not, so there the
    // row's name is drawn in the grey of disabled text instead.
    if (fileOps_.CutList().empty() || !RunningUnderCompatibilityRuntime()) return CDRF_DODEFAULT;
    // Per-row notifications come only when CDRF_NOTIFYITEMDRAW is returned at the prepaint stage.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && fileOps_.IsCut(static_cast<int>(draw->nmcd.dwItemSpec)) &&
        !(ListView_GetItemState(list_, static_cast<int>(draw->nmcd.dwItemSpec), LVIS_SELECTED) & LVIS_SELECTED)) {
        draw->clrText = GetSysColor(COLOR_GRAYTEXT);
        // CDRF_NEWFONT makes the control use the changed clrText for this row.
        return CDRF_NEWFONT;
    }
    return CDRF_DODEFAULT;
}

LRESULT BrowserWindow::OnHeaderNotify(NMHDR* header) {
    if (header->code != HDN_ENDTRACKW && header->code != HDN_ENDTRACKA) return 0;
    // The end of a divider drag: from now on the layout leaves the widths to the user. The
    // dragged column's new width is in the notification; the control applies it only afterwards.
    Settings& s = GetSettings();
    s.ColumnsCustom = true;
    // The flag is set in every view, but only the table view copies the widths into the settings.
    if (s.View() != ViewMode::Table) return 0;
    auto* nm = reinterpret_cast<NMHEADERW*>(header);
    for (int i = 0; i < 4; ++i) {
        int width = ListView_GetColumnWidth(list_, i);
        if (i == nm->iItem && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) width = nm->pitem->cxy;
        // A width that is zero or less is not stored, and the column keeps its stored width.
        if (width > 0) s.Column[i] = width;
    }
    return 0;
}
