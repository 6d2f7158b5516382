/*
 * The browser's main window: it registers its classes, builds the child controls, places them from
 * a computed layout, runs the thread's message loop with the accelerator table, and hands the
 * payloads that background jobs post back to the thumbnails, preview pane, refresh and file
 * operations. Create must run first: it makes the window, then the two task pools, then the
 * children that use them, then navigates to the start folder before showing. Settings are read at
 * construction and creation and written back once in OnDestroy. There the workers are stopped
 * before the posted payloads still queued are taken back, and the quit message ends MessageLoop.
 */
#include "main-program/browser/browser_window.h"

#include "main-program/special-viewers/comics/comic_cache.h"

#include <windows.h>
#include <dbt.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "common/app_identity.h"
#include "common/dpi.h"
#include "common/file_checks.h"
#include "common/path_text.h"
#include "common/posted_payload.h"
#include "common/settings.h"
#include "common/text_format.h"
#include "common/toolbar_table.h"
#include "common/window_placement.h"
#include "main-program/browser/address_path.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_layout.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/item_info.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/menu_rules.h"
#include "main-program/browser/refresh_merge.h"
#include "main-program/browser/thumb_keyboard.h"
#include "main-program/file-operations/drag_drop.h"

namespace {

// kAddressFill serves both the brush returned for WM_CTLCOLOREDIT and the rounded frame Paint
// draws, so the edit's background and its frame match.
constexpr COLORREF kAddressFill = RGB(252, 252, 252);
constexpr COLORREF kAddressOutline = RGB(205, 205, 205);
constexpr COLORREF kSeparatorLine = RGB(229, 229, 229);
// The view buttons are a check group; which of the others work yet is decided at creation.
constexpr ToolbarButtonSpec kToolbarButtons[] = {
    {0xE8FD, IDM_VIEW_TABLE, L"Таблица", true, true},
    {0xE71D, IDM_VIEW_LIST, L"Список", true, true},
    {0xE8A9, IDM_VIEW_THUMBNAILS, L"Миниатюры", true, true},
    {0, 0, nullptr},
    {0xE740, IDM_FULL_SCREEN, L"Во весь экран", true},
    {0xE713, IDM_SETTINGS, L"Настройки", true},
};
constexpr wchar_t kSpareGlyphs[] = {0xE712};

// An empty path is answered false without touching the file system; the check goes through
// SystemPath like the other path tests here.
bool IsDirectory(const std::wstring& path) { return !path.empty() && IsFolder(SystemPath(path)); }

// A null window or a failed call leaves the zeroed buffer, so the answer is an empty string;
// longer class names are cut at 63 characters.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    if (hwnd) GetClassNameW(hwnd, name, 64);
    return name;
}

// The user's Pictures known folder, or an empty string when the shell cannot give it;
// ScopedCoTaskMem frees the shell's buffer.
std::wstring PicturesFolder() {
    ScopedCoTaskMem<wchar_t> path;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, path.put())) && path) result = path.get();
    return result;
}

}  // namespace

// The pane widths are taken before any window exists, so the first Layout already starts from the
// saved widths.
BrowserWindow::BrowserWindow() {
    const Settings& s = GetSettings();
    treeWidth_ = s.TreeWidth;
    previewWidth_ = s.PreviewWidth;
}

// The pointer checks cover a Create that failed before the pools were made; workers and watcher
// are stopped before the window is destroyed.
BrowserWindow::~BrowserWindow() {
    watcher_.Stop();
    if (thumbPool_) thumbPool_->Stop();
    if (previewPool_) previewPool_->Stop();
    if (hwnd_) DestroyWindow(hwnd_);
}

// Returns false when a class cannot be registered or the window cannot be made; the order below
// matters because each step uses what the earlier ones built.
bool BrowserWindow::Create(const std::wstring& startFolder, const std::wstring& selectPath) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES |
                                              ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    // The browser's own class, and the surfaces of the previews to come (plain windows).
    const WindowClassSpec classes[] = {
        {kBrowserClass, 0, IDC_ARROW, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), true, nullptr},
        {kModelClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC, IDC_ARROW, nullptr, false, DefWindowProcW},
    };
    for (const WindowClassSpec& c : classes) {
        if (!RegisterClassOnce(c)) return false;
    }

    const Settings& s = GetSettings();
    int x = s.WinX;
    int y = s.WinY;
    int w = s.WinW;
    int h = s.WinH;
    // A placement that no monitor shows any more falls back to the default position.
    SavedPlacement placement;
    // std::max keeps the rectangle non-empty: a saved width of 0 at x = 100 gives left 100, right
    // 101, which the monitor test can still place.
    placement.normal = RECT{x, y, x + std::max(w, 1), y + std::max(h, 1)};
    placement.maximized = s.WinMax;
    const bool placementSaved =
        x != CW_USEDEFAULT && y != CW_USEDEFAULT && PlacementOnSomeMonitor(placement.normal);
    // Both coordinates fall back together, so a window is never half at a saved spot and half at
    // the default.
    if (!placementSaved) x = y = CW_USEDEFAULT;
    if (!CreateFor(kBrowserClass, 0, kProgramName, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, h, nullptr, 0)) {
        return false;
    }
    if (HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(IDR_BROWSER_MENU))) SetMenu(hwnd_, menu);

    // The pools exist before the children: the preview pane is built on previewPool_, and
    // thumbnail and information jobs are queued on thumbPool_.
    thumbPool_ = std::make_unique<TaskPool>(ThumbnailWorkerCount(std::thread::hardware_concurrency()));
    previewPool_ = std::make_unique<TaskPool>(kPreviewWorkerCount);
    pane_ = std::make_unique<PreviewPane>(*previewPool_, hwnd_);
    CreateChildren();
    fileOps_.RegisterDropTargets();
    // The cache is opened for the tile size in the settings at this moment.
    thumbnails_.Cache().Open(GetSettings().ThumbSize);

    // Tree roots, layout and view mode come before navigation, so the first folder is read into a
    // list that already has its columns and view.
    tree_.InsertRoots();
    Layout();
    ApplyViewMode();
    UpdateHeaderArrow();

    // An unresolvable or non-folder start falls back to the Pictures folder; only the file name of
    // selectPath is matched among the listed rows.
    std::wstring start = ResolveFolderInput(startFolder, L"");
    if (start.empty() || !IsDirectory(start)) start = PicturesFolder();
    Navigate(start, true);
    tree_.SyncTree(folder_);
    if (!selectPath.empty()) SelectName(FileNameOf(selectPath));

    // The saved rectangle is in workspace coordinates, which only SetWindowPlacement reads as such.
    if (!placementSaved || !ApplyPlacement(hwnd_, placement)) {
        // Without a usable saved placement the window is shown maximized or normal as the settings
        // say.
        ShowWindow(hwnd_, s.WinMax ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
    UpdateWindow(hwnd_);
    opening_.BringToFront();
    SetFocus(list_);
    // Loaded last; MessageLoop tests accelerators_ for null, so a missing table only disables the
    // shortcuts.
    accelerators_ = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_BROWSER_ACCELERATORS));
    return true;
}

// GetMessageW returns 0 on WM_QUIT and -1 on failure, and either ends the loop; the return value
// is the quit code, 0 from OnDestroy.
int BrowserWindow::MessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        HWND focus = GetFocus();
        // Typing in the address bar or a name editor must reach the edit, not the shortcuts.
        bool editing = focus == address_ || ClassOf(focus) == L"Edit";
        // Shortcuts are translated only for the browser and its children, so windows outside it
        // keep their own keys.
        if (!editing && accelerators_ && hwnd_ && (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd)) &&
            TranslateAcceleratorW(hwnd_, accelerators_, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// The OLE scope is declared before the browser, so it outlives it: drop targets are registered and
// revoked inside it. A failed Create gives exit code 1.
int RunBrowser(const std::wstring& folder, const std::wstring& selectPath) {
    ScopedOleInit ole;
    BrowserWindow browser;
    return browser.Create(folder, selectPath) ? browser.MessageLoop() : 1;
}

// ---------------------------------------------------------------------------------------------
// Windows

LRESULT CALLBACK BrowserWindow::ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR data) {
    // The subclass data is the this pointer given to SetWindowSubclass. Any mouse click drops the
    // range anchor, so the next Shift+arrow range starts from the focused row.
    auto* self = reinterpret_cast<BrowserWindow*>(data);
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            self->rangeAnchor_ = -1;
            break;
        case WM_KEYDOWN:
            if (self->OnThumbKey(wParam)) return 0;
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// Handles keys only in thumbnail view with rows; returning false lets the list view's own key
// handling run.
bool BrowserWindow::OnThumbKey(WPARAM key) {
    if (GetSettings().View() != ViewMode::Thumbnails || rows_.empty()) return false;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int count = static_cast<int>(rows_.size());
    int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    // Plain Left/Right move one row with line and page sizes of 1, selecting the single target
    // row.
    if (!shift && !ctrl && (key == VK_LEFT || key == VK_RIGHT)) {
        // With no focused row either arrow starts at the first row.
        SelectRow(focused < 0 ? 0 : ThumbKeyTarget(static_cast<unsigned>(key), focused, count, 1, 1));
        return true;
    }
    bool movement = key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_LEFT ||
                    key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
    // Ctrl+Shift and non-movement keys go to the list; any key without Shift also forgets the
    // anchor.
    if (!shift || ctrl || !movement) {
        if (!shift) rangeAnchor_ = -1;
        return false;
    }
    // The anchor is set by the first Shift movement and kept for the following ones, so repeated
    // Shift+Right keeps growing the same range.
    if (rangeAnchor_ < 0) rangeAnchor_ = focused < 0 ? 0 : focused;
    RECT client;
    GetClientRect(list_, &client);
    DWORD spacing = ListView_GetItemSpacing(list_, FALSE);
    // Rows per line and per page come from the client size and the list's icon spacing (low word
    // horizontal, high word vertical).
    int perRow = ThumbRowsPerLine(client.right, LOWORD(spacing));
    int perPage = ThumbRowsPerPage(client.right, client.bottom, LOWORD(spacing), HIWORD(spacing));
    int target = ThumbKeyTarget(static_cast<unsigned>(key), focused, count, perRow, perPage);
    // Rows can have gone since the anchor was taken; clamping keeps the loop within the list.
    rangeAnchor_ = std::min(rangeAnchor_, count - 1);
    // The whole range is one change for the window: the per-row notifications are not handled
    // (each would recount the status over every row), the status and preview follow once after.
    bool wasSuppressed = suppressItemChanged_;
    suppressItemChanged_ = true;
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list_, -1, 0, LVIS_FOCUSED);
    // Every row between anchor and target is selected: anchor 3 and target 7 select rows 3 to 7,
    // anchor 7 and target 3 the same five.
    for (int row = std::min(rangeAnchor_, target); row <= std::max(rangeAnchor_, target); ++row) {
        ListView_SetItemState(list_, row, LVIS_SELECTED, LVIS_SELECTED);
    }
    ListView_SetItemState(list_, target, LVIS_FOCUSED, LVIS_FOCUSED);
    // The earlier value is restored rather than cleared, so a caller that was already suppressing
    // keeps doing so and does its own status update.
    suppressItemChanged_ = wasSuppressed;
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, FALSE);
    ListView_EnsureVisible(list_, target, FALSE);
    if (!suppressItemChanged_) {
        PostTick();
        UpdateStatus();
    }
    return true;
}

// The message font of the system serves the address edit and the status line; it and the brush
// live until the object goes.
void BrowserWindow::CreateChildren() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    NONCLIENTMETRICSW ncm{sizeof(ncm)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
    uiFont_.reset(CreateFontIndirectW(&ncm.lfMessageFont));
    addressBrush_.reset(CreateSolidBrush(kAddressFill));
    auto id = [](int v) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(v)); };

    CreateToolbar();
    // A drive button navigates, syncs the tree to the new folder and gives focus back to the list.
    driveBar_.Create(hwnd_, kDriveBarId, [this](const std::wstring& root) {
        Navigate(root, true);
        tree_.SyncTree(folder_);
        SetFocus(list_);
    });

    address_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 16,
                               hwnd_, id(kAddressId), instance, nullptr);
    SendMessageW(address_, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_.get()), FALSE);
    navigation_.AttachAddressBar(address_);

    tree_.Create(hwnd_, kFolderTreeId, Dpi());
    tree_.SetNavigateHandler([this](const std::wstring& folder) { Navigate(folder, true); });

    // LVS_OWNERDATA makes the list virtual: it keeps no item data and asks the window for rows_
    // entries. LVS_SHAREIMAGELISTS leaves image lists to their owner, which is why the thumbnails
    // destroy their own list.
    list_ = CreateWindowExW(0, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                                LVS_EDITLABELS | LVS_OWNERDATA,
                            0, 0, 10, 10, hwnd_, id(kListId), instance, nullptr);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_LABELTIP |
                                                 LVS_EX_DOUBLEBUFFER);
    SetWindowTheme(list_, L"Explorer", nullptr);
    // Subclass id 1 with this as data; ListProc casts the data back to the window.
    SetWindowSubclass(list_, &BrowserWindow::ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // The list asks for the cut mark of each row it draws: cut rows are shown dimmed.
    ListView_SetCallbackMask(list_, LVIS_CUT);
    CreateColumns();

    leftSplitter_.Create(hwnd_, kLeftSplitterId, [this](int x) { OnSplitterMoved(BrowserSplitter::Left, x); });
    rightSplitter_.Create(hwnd_, kRightSplitterId, [this](int x) { OnSplitterMoved(BrowserSplitter::Right, x); });
    // A double click on the preview: the same rule as "Во весь экран" from the menu bar.
    pane_->Create(hwnd_, kPreviewId,
                  [this] { SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IDM_FULL_SCREEN, 0), 0); });
    preview_ = pane_->Handle();
    statusLine_.Create(hwnd_, kStatusId, uiFont_.get());
}

// The toolbar sizes and positions itself only as Layout tells it, since parent alignment and
// resizing are turned off.
void BrowserWindow::CreateToolbar() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NORESIZE |
                                   CCS_NOPARENTALIGN,
                               0, 5, 100, 30, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId)),
                               instance, nullptr);
    SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    SetWindowTheme(toolbar_, L"Explorer", nullptr);
    SendMessageW(toolbar_, TB_SETPADDING, 0, MAKELPARAM(12, 8));
    SendMessageW(toolbar_, TB_SETINDENT, 8, 0);

    std::vector<ToolbarButtonSpec> buttons(std::begin(kToolbarButtons), std::end(kToolbarButtons));
    // The separator entry has command 0 and stays disabled; other buttons are disabled while
    // IsCommandNotYetAvailable reports their command.
    for (ToolbarButtonSpec& b : buttons) b.enabled = b.command && !IsCommandNotYetAvailable(b.command);
    toolbarImages_.reset(AddToolbarButtons(toolbar_, buttons, ScaleForDpi(20, WindowDpi(hwnd_)), kSpareGlyphs));
}

// The four columns take their widths from the saved settings; FitColumns in Layout may then
// override them.
void BrowserWindow::CreateColumns() {
    const Settings& s = GetSettings();
    struct Column {
        const wchar_t* header;
        int format;
    } columns[] = {{L"Имя", LVCFMT_LEFT},
                   {L"Размер", LVCFMT_RIGHT},
                   {L"Изменён", LVCFMT_LEFT},
                   {L"Свойства изображения", LVCFMT_LEFT}};
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.fmt = columns[i].format;
        c.cx = s.Column[i];
        c.pszText = const_cast<wchar_t*>(columns[i].header);
        c.iSubItem = i;
        ListView_InsertColumn(list_, i, &c);
    }
}

// Places every child from one computed layout; when ComputeBrowserLayout gives nothing, nothing
// moves and the widths stay.
void BrowserWindow::Layout() {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    BrowserLayoutInput in;
    in.clientWidth = rc.right;
    in.clientHeight = rc.bottom;
    in.toolbarHeight = HIWORD(SendMessageW(toolbar_, TB_GETBUTTONSIZE, 0, 0));
    in.driveBarShown = driveBar_.Shown();
    in.driveBarHeight = driveBar_.ButtonHeight();
    in.treeWidth = treeWidth_;
    in.previewWidth = previewWidth_;
    in.ApplyDpi(static_cast<int>(WindowDpi(hwnd_)));
    std::optional<BrowserLayout> layout = ComputeBrowserLayout(in);
    if (!layout) return;
    // The startup timer starts only after the first layout that succeeds, and only once.
    if (!startupTimerStarted_) {
        startupTimerStarted_ = true;
        SetTimer(hwnd_, kStartupTimer, kStartupDelayMs, nullptr);
    }
    const BrowserLayout& l = *layout;
    auto place = [](HWND w, const LayoutBox& b) {
        if (w) MoveWindow(w, b.x, b.y, b.width, b.height, TRUE);
    };
    place(toolbar_, l.toolbar);
    if (l.driveBarShown) place(driveBar_.Handle(), l.driveBar);
    place(address_, l.addressEdit);
    place(tree_.hwnd(), l.tree);
    place(leftSplitter_.Handle(), l.leftSplitter);
    place(list_, l.list);
    place(rightSplitter_.Handle(), l.rightSplitter);
    place(preview_, l.preview);
    place(statusLine_.Handle(), l.status);
    statusLine_.PlaceUpdateButton(l.updateButton.x, l.updateButton.y, l.updateButton.width, l.updateButton.height);
    // The widths are taken back from the layout, which may have changed them to fit the client
    // width.
    treeWidth_ = l.treeWidth;
    previewWidth_ = l.previewWidth;
    if (std::optional<AutoColumnWidths> columns = FitColumns(l.list.width, GetSystemMetrics(SM_CXVSCROLL),
                                                             GetSettings().ColumnsCustom, GetSettings().View() == ViewMode::Table)) {
        ListView_SetColumnWidth(list_, 1, columns->size);
        ListView_SetColumnWidth(list_, 2, columns->modified);
        ListView_SetColumnWidth(list_, 3, columns->imageProperties);
        ListView_SetColumnWidth(list_, 0, columns->name);
    }
    addressFrame_ = l.addressFrame;
    separatorLine_ = l.separatorLine;
    // The band above the content and the tree's left margin are painted by this window, so they
    // are invalidated after every move.
    RECT strip{0, 0, rc.right, l.contentTop};
    InvalidateRect(hwnd_, &strip, TRUE);
    RECT margin{0, l.contentTop, kTreeLeftMargin, rc.bottom};
    InvalidateRect(hwnd_, &margin, TRUE);
    InvalidateRect(statusLine_.Handle(), nullptr, FALSE);
}

// The frame and separator are drawn where the last Layout put them.
void BrowserWindow::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
    // The rounded frame around the address edit, and the line under the band, where the last
    // layout put them.
    const LayoutBox& frame = addressFrame_;
    {
        ScopedBrush fill(CreateSolidBrush(kAddressFill));
        ScopedPen outline(CreatePen(PS_SOLID, 1, kAddressOutline));
        ScopedSelectObject selectedBrush(dc, fill.get());
        ScopedSelectObject selectedPen(dc, outline.get());
        RoundRect(dc, frame.x, frame.y, frame.right(), frame.bottom(), 10, 10);
    }
    RECT line{separatorLine_.x, separatorLine_.y, separatorLine_.right(), separatorLine_.bottom()};
    // The temporary brush lives until the end of this statement, after FillRect has used it.
    FillRect(dc, &line, ScopedBrush(CreateSolidBrush(kSeparatorLine)).get());
    EndPaint(hwnd_, &ps);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT BrowserWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // WM_SIZE already arrives during window creation, before list_ exists; layout waits for
        // the children.
        case WM_SIZE:
            if (list_) Layout();
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND: {
            // Transparent toolbars paint their background through this message.
            RECT rc;
            GetClientRect(hwnd_, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_WINDOW));
            // Returning 1 tells the system the background is erased.
            return 1;
        }
        case WM_CTLCOLOREDIT:
            if (reinterpret_cast<HWND>(lParam) == address_) {
                SetBkColor(reinterpret_cast<HDC>(wParam), kAddressFill);
                // The brush belongs to the window; the edit only borrows it for each paint.
                return reinterpret_cast<LRESULT>(addressBrush_.get());
            }
            break;
        case WM_NOTIFY:
            return OnNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_COMMAND:
            // Menus, accelerators and buttons (code 0 or 1); the edit's notifications and any
            // other control code are not commands.
            if (reinterpret_cast<HWND>(lParam) == address_ || !IsMenuOrAcceleratorCode(HIWORD(wParam))) break;
            menus_.OnCommand(LOWORD(wParam));
            return 0;
        case WM_INITMENUPOPUP:
            menus_.UpdateMenuState();
            return 0;
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) == list_) {
                menus_.OnContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // Posted rather than done at once, so the focus change comes after the default
            // activation handling has run.
            if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(hwnd_, WM_BROWSER_REFOCUS_LIST, 0, 0);
            break;
        case WM_BROWSER_REFOCUS_LIST: {
            HWND focus = GetFocus();
            if (focus != address_ && ClassOf(focus) != L"Edit") SetFocus(list_);
            return 0;
        }
        case WM_VIEWER_CLOSED: {
            // Taking ownership frees the payload when this scope ends; a null payload is shown as
            // an empty path.
            std::unique_ptr<std::wstring> path = TakeOwned<std::wstring>(lParam);
            opening_.OnShowFile(path ? *path : std::wstring());
            return 0;
        }
        case WM_BROWSER_THUMB_READY: {
            // The result is freed at the end of the case whether or not the thumbnails used it.
            std::unique_ptr<ThumbResult> result = TakeOwned<ThumbResult>(lParam);
            if (result) thumbnails_.OnThumbReady(*result);
            return 0;
        }
        case WM_BROWSER_INFO_READY: {
            std::unique_ptr<InfoResult> result = TakeOwned<InfoResult>(lParam);
            if (result) thumbnails_.OnInfoReady(*result);
            return 0;
        }
        case WM_BROWSER_TICK:
            OnTick();
            return 0;
        case WM_BROWSER_JSON_READY:
            if (pane_) {
                pane_->OnJsonReady(lParam);
            } else {
                // Without a pane the payload is still taken back, so it is freed rather than lost.
                TakeOwned<JsonResult>(lParam);
            }
            return 0;
        case WM_BROWSER_PREVIEW_READY:
            if (pane_) pane_->OnPreviewReady(lParam);
            return 0;
        case WM_BROWSER_SELECT_NAME:
            // The pending name is used once and cleared, and the list gets focus either way.
            if (!selectAfterViewChange_.empty()) SelectName(selectAfterViewChange_);
            selectAfterViewChange_.clear();
            SetFocus(list_);
            return 0;
        case WM_BROWSER_RESTORE_SELECTION:
            renaming_.OnRestoreSelection();
            return 0;
        case WM_BROWSER_FOLDER_CHANGED:
            OnFolderChanged();
            return 0;
        case WM_BROWSER_REFRESH_READY: {
            std::unique_ptr<FolderReading> reading = TakeOwned<FolderReading>(lParam);
            if (reading) OnRefreshReady(*reading);
            return 0;
        }
        case WM_BROWSER_DROP_FILES: {
            std::unique_ptr<DroppedFiles> dropped = TakeOwned<DroppedFiles>(lParam);
            if (dropped) fileOps_.OnDropFiles(*dropped);
            return 0;
        }
        case WM_TIMER:
            // Each timer is killed before it is acted on, so it fires once per SetTimer.
            if (wParam == kRefreshTimer) {
                KillTimer(hwnd_, kRefreshTimer);
                debounce_.OnTimer();
                OnRefreshTimer();
            } else if (wParam == kResortTimer) {
                KillTimer(hwnd_, kResortTimer);
                SortAndKeepFocus();
            } else if (wParam == kStartupTimer) {
                KillTimer(hwnd_, kStartupTimer);
                StartCacheTrimming();
            }
            return 0;
        case WM_DEVICECHANGE:
            // Only arrivals and completed removals rebuild the drive bar; TRUE is returned for
            // every device message.
            if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) {
                driveBar_.Rebuild();
                Layout();
            }
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        default:
            break;
    }
    return WindowBase::HandleMessage(msg, wParam, lParam);
}

// DragSplitter turns the splitter position into both pane widths for the current client width;
// Layout then applies them.
void BrowserWindow::OnSplitterMoved(BrowserSplitter which, int x) {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    PaneWidths widths = DragSplitter(which, x, rc.right, {treeWidth_, previewWidth_});
    treeWidth_ = widths.tree;
    previewWidth_ = widths.preview;
    Layout();
}

// Starts the comic cache trimming thread once; trimStop_ is the flag OnDestroy raises to end it.
void BrowserWindow::StartCacheTrimming() {
    if (trimmer_.joinable()) return;
    trimmer_ = std::thread([this] { TrimComicCache(trimStop_); });
}

// Window placement is read before the window goes, and column widths are saved only in table view,
// so another view's layout does not overwrite them.
void BrowserWindow::OnDestroy() {
    Settings& s = GetSettings();
    if (SavedPlacement placement; ReadPlacement(hwnd_, placement)) {
        s.WinMax = placement.maximized;
        s.WinX = placement.normal.left;
        s.WinY = placement.normal.top;
        s.WinW = placement.normal.right - placement.normal.left;
        s.WinH = placement.normal.bottom - placement.normal.top;
    }
    s.TreeWidth = treeWidth_;
    s.PreviewWidth = previewWidth_;
    if (s.View() == ViewMode::Table) {
        for (int i = 0; i < 4; ++i) {
            int width = ListView_GetColumnWidth(list_, i);
            if (width > 0) s.Column[i] = width;
        }
    }
    s.Save();
    KillTimer(hwnd_, kStartupTimer);
    // The stop flag is set before the join, so the thread ends after its current deletion instead
    // of running to completion.
    trimStop_.store(true, std::memory_order_release);
    if (trimmer_.joinable()) trimmer_.join();  // waits for one deletion at most
    watcher_.Stop();
    // The producers are stopped before the queues are drained, so posted results still waiting are
    // taken back here.
    thumbPool_->Stop();
    previewPool_->Stop();
    DrainOwned<PreviewResult>(hwnd_, WM_BROWSER_PREVIEW_READY);
    DrainOwned<JsonResult>(hwnd_, WM_BROWSER_JSON_READY);
    if (pane_) pane_->View().ReleaseDevice();
    // A viewer closed together with the browser has posted its last path; nobody will show it.
    DrainOwned<std::wstring>(hwnd_, WM_VIEWER_CLOSED);
    DrainOwned<InfoResult>(hwnd_, WM_BROWSER_INFO_READY);
    DrainOwned<ThumbResult>(hwnd_, WM_BROWSER_THUMB_READY);
    DrainOwned<FolderReading>(hwnd_, WM_BROWSER_REFRESH_READY);
    // Files dropped just before the window closed are not transferred any more.
    fileOps_.RevokeDropTargets();
    DrainOwned<DroppedFiles>(hwnd_, WM_BROWSER_DROP_FILES);
    // The fonts, brush and image lists stay until the object goes: the child windows that use
    // them are destroyed after this message.
    PostQuitMessage(0);
}
