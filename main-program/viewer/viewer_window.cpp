/*
 * Shows one picture at a time, either as a topmost popup covering a monitor or as an ordinary
 * window with a toolbar, a child canvas and a status bar. Pictures are asked for through
 * RequestDecode on an ImageLoader thread and come back as WM_VIEWER_DECODED; OnDecoded caches them
 * and passes the current one to view_. The folder or book list is built lazily, and index_ with
 * currentPath_ track the position within it. Deleting or moving the current file picks the
 * following name first, rebuilds the list and shows it; OnDestroy saves placement, stops the
 * loader, frees posted results and tells the owner.
 */
#include "main-program/viewer/viewer_window.h"

#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <memory>

#include "common/app_identity.h"
#include "common/companion_launch.h"
#include "common/dpi.h"
#include "common/file_checks.h"
#include "common/foreground.h"
#include "common/hresult_log.h"
#include "common/path_text.h"
#include "common/posted_payload.h"
#include "common/settings.h"
#include "common/text_format.h"
#include "common/toolbar_table.h"
#include "common/window_placement.h"
#include "main-program/file-operations/attributes_dialog.h"
#include "main-program/file-operations/path_list.h"
#include "main-program/file-operations/recycle_bin.h"
#include "main-program/file-operations/replace_dialog.h"
#include "main-program/file-operations/transfer.h"
#include "main-program/viewer/decode_queue.h"
#include "main-program/viewer/folder_list.h"
#include "main-program/viewer/viewer_text.h"

namespace {

// The fullscreen cursor hides after this long without mouse movement; ShowCursorAgain restarts the
// timer on each move or click.
constexpr UINT kCursorHideDelayMs = 1500;
// Texts for the failure message in the view, the delete question and the copy notice; the first
// two are followed by a file name.
constexpr const wchar_t* kOpenFailedText = L"Не удалось открыть файл:\n";
constexpr const wchar_t* kDeleteQuestion = L"Удалить файл в корзину?\n\n";
constexpr const wchar_t* kAlreadyThereText = L"Файл уже лежит в этой папке.";

// Asks for the target folder of a move or copy; empty when none was chosen.
std::wstring AskForFolder(HWND owner, const wchar_t* title) {
    // Zero-initialised so the root, callback and display-name fields stay null and the dialog
    // starts at its default location.
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // SHBrowseForFolderW returns null when the dialog is cancelled, which ends up as an empty
    // result.
    ScopedCoTaskMem<ITEMIDLIST> chosen(SHBrowseForFolderW(&info));
    if (!chosen) return {};
    // SHGetPathFromIDListEx fails for an item that has no file-system path or does not fit the
    // buffer; either case yields an empty string.
    wchar_t path[MAX_PATH * 4] = {};
    const bool ok = SHGetPathFromIDListEx(chosen.get(), path, ARRAYSIZE(path), GPFIDL_DEFAULT) != FALSE;
    return ok ? std::wstring(path) : std::wstring();
}

// Print arrives with its dialog; until then it is shown disabled.
constexpr ToolbarButtonSpec kToolbar[] = {
    {0xE8B7, kCmdBrowser, L"Проводник", true},
    {},
    {0xE8A3, kCmdZoomIn, L"Увеличить", true},
    {0xE71F, kCmdZoomOut, L"Уменьшить", true},
    {},
    {0xE70F, kCmdEdit, L"Редактировать", true},
    {0xE749, kCmdPrint, L"Печать", false},
    {},
    {0xE8DE, kCmdMove, L"Переместить", true},
    {0xE8C8, kCmdCopy, L"Копировать", true},
    {0xE74D, kCmdDelete, L"Удалить", true},
    {},
    {0xE946, kCmdProperties, L"Свойства", true},
};

// Shared by the frame and canvas classes: CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to reach
// OnMouse, and CS_HREDRAW | CS_VREDRAW repaint the whole client area on every resize.
constexpr UINT kViewerClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_OWNDC;

}  // namespace

// With DeleteSelf ownership the object lives until its window is finally destroyed.
ViewerWindow::ViewerWindow(HWND owner, bool standalone, std::wstring* returnPath)
    : WindowBase(Ownership::DeleteSelf), owner_(owner), standalone_(standalone), returnPath_(returnPath) {}

ViewerWindow* ViewerWindow::Open(const std::wstring& path, HWND owner, bool standalone, std::wstring* returnPath) {
    auto* viewer = new ViewerWindow(owner, standalone, returnPath);
    // Create fails when the class cannot be registered or the window cannot be created.
    if (!viewer->Create(path)) {
        delete viewer;  // a failed creation leaves the object to its maker
        return nullptr;
    }
    // From here on the window owns its object and frees it when it is finally destroyed.
    viewer->Show();
    return viewer;
}

// The canvas is created 1 x 1 and gets its real size and place from Layout.
bool ViewerWindow::CanvasWindow::Create(HWND parent) {
    WindowClassSpec spec;
    spec.name = kCanvasClass;
    spec.style = kViewerClassStyle;
    if (!RegisterClassOnce(spec)) return false;
    return CreateFor(kCanvasClass, 0, L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, parent, 0) != nullptr;
}

// Every canvas message goes to the viewer, so keys, wheel, mouse and painting are handled in one
// place for both modes.
LRESULT ViewerWindow::CanvasWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return viewer_.HandleCanvasMessage(hwnd_, msg, wParam, lParam);
}

ViewerWindow::~ViewerWindow() {
    // Stop returns at once when the thread is no longer joinable, as after OnDestroy has already
    // stopped it.
    loader_.Stop();
}

bool ViewerWindow::Create(const std::wstring& path) {
    WindowClassSpec spec;
    spec.name = kViewerClass;
    spec.style = kViewerClassStyle;
    spec.programIcon = true;
    if (!RegisterClassOnce(spec)) return false;
    const Settings& s = GetSettings();
    // The mode is read from settings here; Show, the message handlers and OnDestroy all branch on
    // windowed_.
    windowed_ = s.ViewerWindowed;
    currentPath_ = path;
    folder_ = FolderOf(path);

    HMONITOR monitor = nullptr;
    // The monitor is the owner's (the nearest one) or the one under the cursor (primary as
    // fallback); its size gives the fullscreen rectangle and the decode boxes.
    if (owner_) {
        monitor = MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO mi{sizeof(mi)};
    GetMonitorInfoW(monitor, &mi);
    RECT mr = mi.rcMonitor;
    monitorWidth_ = mr.right - mr.left;
    monitorHeight_ = mr.bottom - mr.top;

    if (!windowed_) {
        // Fullscreen: a borderless popup placed exactly over the monitor rectangle.
        CreateFor(kViewerClass, 0, kProgramName, WS_POPUP | WS_CLIPCHILDREN, mr.left, mr.top, monitorWidth_,
                  monitorHeight_, nullptr, 0);
    } else {
        // Saved sizes below 480 x 360 are raised to that minimum.
        int w = std::max(s.ViewW, 480);
        int h = std::max(s.ViewH, 360);
        int x = CW_USEDEFAULT;
        int y = CW_USEDEFAULT;
        // The saved position is used only when both coordinates were stored and the rectangle
        // lands on some monitor; otherwise CW_USEDEFAULT lets the system place the window.
        if (s.ViewX != CW_USEDEFAULT && s.ViewY != CW_USEDEFAULT) {
            RECT r{s.ViewX, s.ViewY, s.ViewX + w, s.ViewY + h};
            if (PlacementOnSomeMonitor(r)) {
                x = s.ViewX;
                y = s.ViewY;
                placementSaved_ = true;
                savedNormal_ = r;
            }
        }
        CreateFor(kViewerClass, 0, kProgramName, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, h, nullptr, 0);
    }
    // Success is judged by hwnd_, not by the return value of CreateFor.
    return hwnd_ != nullptr;
}

void ViewerWindow::Show() {
    // The maximised state is taken from settings when no saved placement is applied or applying it
    // fails.
    if (windowed_) {
        const int show = GetSettings().ViewMax ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        if (placementSaved_) {
            // The saved rectangle is what GetWindowPlacement gave: workspace coordinates, which
            // only SetWindowPlacement reads the same way (moving to them as screen coordinates
            // would shift the window by a taskbar at the top or left on every start).
            SavedPlacement placement;
            placement.normal = savedNormal_;
            placement.maximized = GetSettings().ViewMax;
            if (ApplyPlacement(hwnd_, placement)) {
                SetForegroundWindow(hwnd_);
                return;
            }
        }
        ShowWindow(hwnd_, show);
    } else {
        ShowWindow(hwnd_, SW_SHOW);
        // Made topmost without activation; SetForegroundWindow below then activates it.
        SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SetForegroundWindow(hwnd_);
}

HWND OpenViewerWindow(HWND owner, const std::wstring& path) {
    ViewerWindow* viewer = ViewerWindow::Open(path, owner);
    return viewer ? viewer->Window() : nullptr;
}

HWND OpenViewerWindow(HWND owner, ViewerBook book) {
    // A book with no pages opens nothing.
    if (book.pages.empty()) return nullptr;
    // The viewer opens on the first page, then UseBook switches its list to the book.
    ViewerWindow* viewer = ViewerWindow::Open(book.pages.front(), owner);
    if (!viewer) return nullptr;
    viewer->UseBook(std::move(book));
    return viewer->Window();
}

void ViewerWindow::UseBook(ViewerBook book) {
    // Trailing separators are stripped so that PathBelow sees a plain root, such as a folder given
    // as "C:\Book\" becoming "C:\Book".
    std::wstring root = book.folder;
    while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
    bookPages_.clear();
    for (const std::wstring& page : book.pages) {
        // Only pages inside the book's folder; their names relative to it.
        std::wstring relative = PathBelow(root, page);
        if (!relative.empty()) bookPages_.push_back(std::move(relative));
    }
    // When no page lies below the folder, the viewer stays in plain folder mode.
    if (bookPages_.empty()) return;
    book_ = true;
    folder_ = root;
    onPageRemoved_ = std::move(book.onPageRemoved);
    // Cleared so that BuildList takes the book pages instead of any list built from the folder.
    listBuilt_ = false;
    BuildList();
}

LRESULT ViewerWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_SIZE:
            // Windowed: the children are laid out again. Fullscreen: the view draws straight into
            // the top-level window.
            if (windowed_) {
                Layout();
            } else {
                view_.Resize();
            }
            return 0;
        case WM_ERASEBKGND:
            // Returning 1 reports the background as erased, so nothing is painted under the
            // picture.
            if (!windowed_) return 1;  // the view paints every pixel
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            if (windowed_) {
                // Windowed, the frame only shows its face colour around the children; the picture
                // is painted by the canvas.
                FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
            } else {
                view_.Render();
            }
            EndPaint(hwnd_, &ps);
            // The view's render has now shown whether the device refused the bitmap.
            if (!windowed_) RedecodeIfRefused();
            if (!windowed_ && !firstPaintDone_) {
                firstPaintDone_ = true;
                // Posted with wParam 1, so the taskbar mark is applied after this paint returns.
                PostMessageW(hwnd_, WM_VIEWER_MARK_FULLSCREEN, 1, 0);
            }
            return 0;
        }
        case WM_VIEWER_DECODED: {
            // Taking the payload out of lParam gives ownership to the unique_ptr, which frees the
            // result after handling.
            std::unique_ptr<DecodeResult> result = TakeOwned<DecodeResult>(lParam);
            if (result) OnDecoded(*result);
            return 0;
        }
        case WM_VIEWER_BUILD_LIST:
            // Navigation may have built the list before this posted message arrives; the flag
            // prevents a second scan.
            if (!listBuilt_) {
                BuildList();
                UpdateTitle();
                PreloadNeighbours();
                if (windowed_) RefreshStatus();
            }
            return 0;
        case WM_VIEWER_MARK_FULLSCREEN:
            MarkFullscreen(wParam != 0);
            // Remembered so that reactivation and BringBackToFront put the mark back.
            if (wParam) markedFullscreen_ = true;
            return 0;
        case WM_ACTIVATE:
            if (!windowed_) {
                // Active: topmost again and re-marked. Inactive: cursor shown, topmost dropped so
                // other windows can cover it, and the mark removed.
                if (LOWORD(wParam) != WA_INACTIVE) {
                    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    if (markedFullscreen_) MarkFullscreen(true);
                } else {
                    ShowCursorAgain();
                    SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    MarkFullscreen(false);
                }
            }
            // break so that WindowBase also handles WM_ACTIVATE.
            break;
        case WM_SETFOCUS:
            // Windowed, focus passes to the canvas, which asks for all keys.
            if (windowed_ && canvas_) SetFocus(canvas_);
            return 0;
        case WM_TIMER:
            if (wParam == kAnimationTimer) {
                NextAnimationFrame();
            } else if (wParam == kCursorTimer) {
                // The cursor timer fires once; the hide is skipped during a drag or when already
                // hidden, so each ShowCursor(FALSE) pairs with one ShowCursor(TRUE) in
                // ShowCursorAgain or OnDestroy.
                KillTimer(hwnd_, kCursorTimer);
                if (!dragging_ && !cursorHidden_) {
                    ShowCursor(FALSE);
                    cursorHidden_ = true;
                }
            }
            return 0;
        case WM_KEYDOWN:
            // After::Closed means the window has been destroyed, so nothing else in this object
            // may be touched.
            if (OnKey(wParam) == After::Closed) return 0;
            if (windowed_) RefreshStatus();
            return 0;
        case WM_MOUSEWHEEL:
            if (OnWheel(wParam, lParam) == After::Closed) return 0;
            if (windowed_) RefreshStatus();
            return 0;
        case WM_COMMAND:
            // Only command notification codes 0 and BN_CLICKED go to OnCommand; others fall
            // through to the base handler.
            if (HIWORD(wParam) == 0 || HIWORD(wParam) == BN_CLICKED) {
                OnCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_CAPTURECHANGED:
            // Windowed, mouse input is handled on the canvas, so the frame ignores it here.
            if (!windowed_ && OnMouse(msg, wParam, lParam)) return 0;
            break;
        default:
            break;
    }
    return WindowBase::HandleMessage(msg, wParam, lParam);
}

LRESULT ViewerWindow::HandleCanvasMessage(HWND canvas, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            // The view paints every pixel of the canvas.
            return 1;
        case WM_SIZE:
            view_.Resize();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(canvas, &ps);
            view_.Render();
            EndPaint(canvas, &ps);
            RedecodeIfRefused();
            // Run after every paint; RefreshZoomStatus sends a new text only when the percentage
            // changed.
            RefreshZoomStatus();
            return 0;
        }
        case WM_GETDLGCODE:
            // Without DLGC_WANTALLKEYS, arrows, Enter and Escape could be taken for dialog
            // navigation instead of reaching OnKey.
            return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            if (OnKey(wParam) == After::Closed) return 0;
            RefreshStatus();
            return 0;
        case WM_MOUSEWHEEL:
            if (OnWheel(wParam, lParam) == After::Closed) return 0;
            RefreshStatus();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDBLCLK:
        case WM_CAPTURECHANGED:
            if (OnMouse(msg, wParam, lParam)) return 0;
            break;
        default:
            break;
    }
    return DefWindowProcW(canvas, msg, wParam, lParam);
}

void ViewerWindow::OnCreate() {
    // The loader starts before the first request; if the thread cannot start, Request decodes on
    // this thread instead.
    loader_.Start(hwnd_);
    ShowCurrent();
    const Settings& s = GetSettings();
    if (windowed_) {
        // Children are created before view_.Attach, since in windowed mode the canvas is what
        // DrawingWindow names and what the view draws on.
        if (canvasWindow_.Create(hwnd_)) canvas_ = canvasWindow_.Handle();
        CreateToolbar();
        status_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, hwnd_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kViewerStatusId)),
                                  GetModuleHandleW(nullptr), nullptr);
    }
    view_.Attach(DrawingWindow());
    view_.SetBackground(static_cast<COLORREF>(s.BgColor));
    // Options come from settings, so the first render already uses them.
    view_.SetOptions(s.EnlargeSmall, s.ShrinkLarge, s.HighQuality);
    if (windowed_) {
        Layout();
        RefreshStatus();
    }
    UpdateTitle();
}

void ViewerWindow::CreateToolbar() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the toolbar where Layout places it instead of
    // docking it at the top.
    toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                                   CCS_NORESIZE | CCS_NOPARENTALIGN,
                               0, 4, 100, 30, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kViewerToolbarId)),
                               instance, nullptr);
    if (!toolbar_) return;
    SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    SendMessageW(toolbar_, TB_SETPADDING, 0, MAKELPARAM(12, 8));

    // images_ keeps the button image list alive until OnDestroy resets it.
    images_.reset(AddToolbarButtons(toolbar_, kToolbar, ScaleForDpi(20, WindowDpi(hwnd_))));
}

void ViewerWindow::Layout() {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    int width = rc.right - rc.left;
    int height = rc.bottom - rc.top;
    int buttonHeight = toolbar_ ? HIWORD(SendMessageW(toolbar_, TB_GETBUTTONSIZE, 0, 0)) : 0;
    if (toolbar_) MoveWindow(toolbar_, 0, 4, width, buttonHeight, TRUE);
    // The toolbar sits 4 pixels down, and band adds 8 so that the canvas starts 4 pixels below the
    // buttons. Example: 36-pixel buttons give a band of 44; with a client 600 high and a 22-pixel
    // status bar the canvas spans y 44 to 578, 534 high.
    int band = buttonHeight + 8;
    int statusHeight = 0;
    if (status_) {
        // A status bar places itself at the bottom on WM_SIZE, so its height can be read right
        // after.
        SendMessageW(status_, WM_SIZE, 0, 0);
        RECT sr;
        GetWindowRect(status_, &sr);
        statusHeight = sr.bottom - sr.top;
        std::array<int, 4> edges = StatusPartEdges(width);
        SendMessageW(status_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    }
    if (canvas_) MoveWindow(canvas_, 0, band, width, std::max(0, height - band - statusHeight), TRUE);
    view_.Resize();
    RefreshStatus();
}

void ViewerWindow::RefreshStatus() {
    if (!status_) return;
    std::wstring name = FileNameOf(currentPath_);
    // index_ + 1 makes the shown position 1-based.
    std::wstring part0 = StatusPositionText(name, listBuilt_, index_ + 1, list_.size());
    SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(part0.c_str()));
    std::wstring size;
    WIN32_FILE_ATTRIBUTE_DATA attrs;
    // The size part is empty when there is no path or the file cannot be read, such as after it
    // was removed elsewhere.
    if (!currentPath_.empty() && GetFileAttributesExW(currentPath_.c_str(), GetFileExInfoStandard, &attrs)) {
        // The file size is built from its high and low 32-bit halves.
        size = FormatSizeKB((static_cast<uint64_t>(attrs.nFileSizeHigh) << 32) | attrs.nFileSizeLow);
    }
    SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(size.c_str()));
    std::wstring dims = StatusSizeText(view_.PictureWidth(), view_.PictureHeight());
    SendMessageW(status_, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(dims.c_str()));
    RefreshZoomStatus();
}

void ViewerWindow::RefreshZoomStatus() {
    if (!status_) return;
    std::wstring zoom = view_.HasDrawnPicture() ? StatusZoomText(view_.EffectiveScale()) : std::wstring();
    // Skipping an unchanged text avoids resending it on every canvas paint.
    if (zoom == lastZoomText_) return;
    lastZoomText_ = zoom;
    SendMessageW(status_, SB_SETTEXTW, 3, reinterpret_cast<LPARAM>(zoom.c_str()));
}

void ViewerWindow::UpdateTitle() {
    SetWindowTextW(hwnd_, ViewerTitle(FileNameOf(currentPath_), listBuilt_, index_ + 1, list_.size()).c_str());
}

POINT ViewerWindow::DrawingCentre() const {
    RECT rc{};
    GetClientRect(DrawingWindow(), &rc);
    // Centre of the drawing window's client area, used as the anchor for zooming by key and
    // toolbar.
    return {(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2};
}

ViewerWindow::After ViewerWindow::OnKey(WPARAM key) {
    switch (key) {
        case VK_BACK:
        case VK_PRIOR:
        case VK_LEFT:
        case VK_UP:
            return Step(-1);
        case VK_SPACE:
        case VK_NEXT:
        case VK_RIGHT:
        case VK_DOWN:
            return Step(+1);
        case VK_HOME:
        case VK_END:
            // Home and End may come before the list exists, so it is built first.
            BuildList();
            if (!list_.empty()) ShowIndex(key == VK_HOME ? 0 : list_.size() - 1);
            return After::Stay;
        case VK_RETURN:
            // In standalone mode the caller gets the last picture shown before the window closes.
            if (standalone_ && returnPath_) *returnPath_ = currentPath_;
            return Close();
        case VK_ESCAPE:
            return Close();
        case VK_DELETE:
            // The Delete key recycles at once; only the toolbar command asks first.
            return DeleteCurrent();
        case '0':
        case 'F':
            view_.FitToWindow();
            return After::Stay;
        case '1':
        case VK_DIVIDE:
        case VK_OEM_2:
            view_.ActualSize();
            return After::Stay;
        case VK_ADD:
        case VK_OEM_PLUS:
            // About the middle of what is drawn: in a window that is the canvas, not the monitor.
            view_.ZoomAt(1.25f, DrawingCentre());
            return After::Stay;
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            // 0.8 is the inverse of 1.25, so one step in and one step out return to the same zoom.
            view_.ZoomAt(0.8f, DrawingCentre());
            return After::Stay;
        default:
            return After::Stay;
    }
}

ViewerWindow::After ViewerWindow::OnCommand(int id) {
    switch (id) {
        case kCmdBrowser:
            // The browser button ends the viewer the same way as Enter.
            if (standalone_ && returnPath_) *returnPath_ = currentPath_;
            return Close();
        case kCmdZoomIn:
        case kCmdZoomOut:
            view_.ZoomAt(id == kCmdZoomIn ? 1.25f : 0.8f, DrawingCentre());
            RefreshStatus();
            return After::Stay;
        case kCmdEdit:
            if (!currentPath_.empty()) LaunchEditor();
            return After::Stay;
        case kCmdMove:
        case kCmdCopy: {
            if (MoveOrCopyCurrent(id == kCmdMove) == After::Closed) return After::Closed;
            RefreshStatus();
            return After::Stay;
        }
        case kCmdDelete: {
            if (currentPath_.empty()) return After::Stay;
            std::wstring question = kDeleteQuestion + FileNameOf(currentPath_);
            // MB_DEFBUTTON2 makes No the default button, so pressing Enter keeps the file.
            if (MessageBoxW(hwnd_, question.c_str(), kProgramName, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) {
                return After::Stay;
            }
            if (DeleteCurrent() == After::Closed) return After::Closed;
            RefreshStatus();
            return After::Stay;
        }
        case kCmdProperties:
            if (currentPath_.empty()) return After::Stay;
            ShowAttributesDialog(hwnd_, {currentPath_});
            RefreshStatus();
            return After::Stay;
        default:
            return After::Stay;
    }
}

// Returns true when the message was handled here, false to let default handling run.
bool ViewerWindow::OnMouse(UINT msg, WPARAM, LPARAM lParam) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
        case WM_LBUTTONDOWN:
            if (!windowed_) {
                ShowCursorAgain();
            } else {
                SetFocus(canvas_);
            }
            // A drag starts only when the picture can pan; capture keeps mouse moves coming after
            // the pointer leaves the drawing window.
            if (view_.CanPan()) {
                dragging_ = true;
                dragFrom_ = pt;
                SetCapture(DrawingWindow());
            }
            return true;
        case WM_MOUSEMOVE:
            if (dragging_) {
                // Each move pans by its own offset from the last point. Example: from (100, 100)
                // to (110, 95) pans by 10 and -5.
                view_.Pan(static_cast<float>(pt.x - dragFrom_.x), static_cast<float>(pt.y - dragFrom_.y));
                dragFrom_ = pt;
            } else if (!windowed_) {
                ShowCursorAgain();
            }
            return true;
        case WM_LBUTTONUP:
            if (dragging_) {
                dragging_ = false;
                ReleaseCapture();
            }
            return true;
        case WM_CAPTURECHANGED:
            // Lost capture, as when another window takes it, ends the drag without a button-up.
            dragging_ = false;
            return true;
        case WM_LBUTTONDBLCLK:
            if (!windowed_) {
                // Fullscreen, a double click closes the viewer.
                Close();
                return true;
            }
            // Windowed, any zoom other than exactly 1.0 returns to fit; at 1.0 ActualSize is
            // applied.
            if (view_.Zoom() != 1.0f) {
                view_.FitToWindow();
            } else {
                view_.ActualSize();
            }
            RefreshStatus();
            return true;
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (!windowed_) {
                Close();
                return true;
            }
            // Windowed, right and middle clicks are left to default handling.
            return false;
        default:
            return false;
    }
}

ViewerWindow::After ViewerWindow::OnWheel(WPARAM wParam, LPARAM lParam) {
    int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (delta == 0) return After::Stay;
    if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) {
        // Wheel messages carry screen coordinates, so the point is converted to the drawing
        // window's client area before zooming there.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
        ScreenToClient(DrawingWindow(), &pt);
        view_.ZoomAt(delta > 0 ? 1.25f : 0.8f, pt);
        return After::Stay;
    }
    // Wheel up (positive delta) goes to the previous picture, wheel down to the next.
    return Step(delta > 0 ? -1 : +1);
}

void ViewerWindow::ShowCursorAgain() {
    if (windowed_) return;
    // ShowCursor keeps a display counter, so TRUE is sent only when this window had hidden the
    // cursor.
    if (cursorHidden_) {
        ShowCursor(TRUE);
        cursorHidden_ = false;
    }
    // Each call restarts the hide delay from now.
    SetTimer(hwnd_, kCursorTimer, kCursorHideDelayMs, nullptr);
}

void ViewerWindow::BuildList() {
    // Does nothing once built or when the folder is unknown.
    if (listBuilt_ || folder_.empty()) return;
    if (book_) {
        list_ = bookPages_;
        // Book pages are matched by path relative to the book folder, folder files by plain name;
        // a path that is not found gives index 0.
        index_ = IndexOfName(list_, PathBelow(folder_, currentPath_));
    } else {
        list_ = BuildFolderList(folder_, GetSettings().ShowHiddenFiles);
        index_ = IndexOfName(list_, FileNameOf(currentPath_));
    }
    // listBuilt_ is reset by UseBook and AfterRemoval to force a rebuild.
    listBuilt_ = true;
}

// Shows the current path from the cache when it is there (a GIF is also asked for again, as only a
// current-picture decode brings its animation), else asks the loader for it.
void ViewerWindow::ShowCurrent() {
    // Stopped first so that the timer of a previous GIF cannot draw its frames over the new
    // picture.
    StopAnimation();
    if (LoadedImagePtr cached = cache_.Find(currentPath_)) {
        view_.SetImage(*cached);
        if (EndsWithNoCase(currentPath_, L".gif")) RequestDecode(currentPath_, false);
    } else {
        RequestDecode(currentPath_, false);
    }
}

void ViewerWindow::ShowIndex(size_t index) {
    // An index beyond the list is ignored.
    if (index >= list_.size()) return;
    index_ = index;
    currentPath_ = folder_ + L"\\" + list_[index];
    bool cached = cache_.Find(currentPath_) != nullptr;
    if (cached) {
        ShowCurrent();
    } else {
        // The previous picture stays on screen until this one arrives.
        RequestDecode(currentPath_, false);
    }
    UpdateTitle();
    // Neighbours of a picture that is not cached are preloaded from OnDecoded once it arrives.
    if (cached) PreloadNeighbours();
}

ViewerWindow::After ViewerWindow::Step(int delta) {
    BuildList();
    if (list_.empty()) return After::Stay;
    // Example: at the last of 10 pictures a step of +1 gives 0 with looping and stays at 9 without
    // it.
    ShowIndex(StepIndex(index_, delta, list_.size(), GetSettings().LoopNavigation));
    return After::Stay;
}

void ViewerWindow::RequestDecode(const std::wstring& path, bool preload) {
    DecodeBox box = DecodeBoxFor(path, GetSettings().ShrinkLarge, monitorWidth_, monitorHeight_,
                                 static_cast<int>(view_.MaxBitmapSize()));
    DecodeRequest request;
    // Each current request takes a new id; preloads reuse the latest one.
    request.id = preload ? requestCounter_ : ++requestCounter_;
    request.path = path;
    request.maxWidth = box.width;
    request.maxHeight = box.height;
    // Frames are always bounded by the monitor, whatever box the still gets.
    DecodeBox frames = FrameBoxFor(monitorWidth_, monitorHeight_, static_cast<int>(view_.MaxBitmapSize()));
    request.frameMaxWidth = frames.width;
    request.frameMaxHeight = frames.height;
    request.preload = preload;
    loader_.Request(std::move(request));
}

void ViewerWindow::PreloadNeighbours() {
    if (!GetSettings().PreloadNeighbors || !listBuilt_ || list_.size() < 2) return;
    size_t count = list_.size();
    // Next and previous with wrap-around whatever LoopNavigation says. Example: 5 pictures at
    // index 0 preload indexes 1 and 4.
    for (size_t i : {(index_ + 1) % count, (index_ + count - 1) % count}) {
        std::wstring path = folder_ + L"\\" + list_[i];
        if (!cache_.Find(path)) RequestDecode(path, true);
    }
}

void ViewerWindow::OnDecoded(DecodeResult& result) {
    // Every result is cached; Store ignores null images.
    cache_.Store(result.path, result.image);
    // Preloads, and results for a path the user has already left, end here after caching.
    if (result.preload || !EqualsNoCase(result.path, currentPath_)) return;
    if (result.image) {
        view_.SetImage(*result.image);
        // A previous animation stops only once the new still is in place.
        StopAnimation();
        if (result.animation && result.animation->frames.size() >= 2) {
            animation_ = result.animation;
            frame_ = 0;
            const Gif::Frame& first = animation_->frames[0];
            // Start from the composited first frame: the decoder's still may cover only part of
            // the canvas.
            if (first.bitmap) {
                view_.SetFrame(first.bitmap, animation_->width, animation_->height, animation_->frameWidth,
                               animation_->frameHeight);
            }
            // Each frame's delay schedules the next frame through kAnimationTimer.
            SetTimer(hwnd_, kAnimationTimer, first.delay, nullptr);
        }
    } else {
        // A running animation would put its next frame over the failure text.
        StopAnimation();
        view_.SetMessage((kOpenFailedText + FileNameOf(result.path)).c_str());
    }
    UpdateTitle();
    if (listBuilt_) {
        PreloadNeighbours();
    } else {
        // Posted so that the folder scan runs outside this handler, after the result has been
        // applied.
        PostMessageW(hwnd_, WM_VIEWER_BUILD_LIST, 0, 0);
    }
    // The status bar shows the new picture's size and dimensions.
    if (windowed_) RefreshStatus();
}

// The first picture is asked for before any render target exists, so its box assumes the usual
// maximum bitmap size. A device with a smaller limit refuses such a bitmap and only the
// background shows: the picture is decoded again into the limit the device reported.
void ViewerWindow::RedecodeIfRefused() {
    // Nothing to do unless the device refused the bitmap, or while an animation is playing.
    if (!view_.BitmapRefused() || animation_) return;
    const uint32_t limit = view_.MaxBitmapSize();
    // A bitmap within the limit was refused for some other reason, which a smaller decode would
    // not change.
    if (view_.BitmapWidth() <= limit && view_.BitmapHeight() <= limit) return;  // refused for another reason
    if (EqualsNoCase(redecodedPath_, currentPath_)) return;  // asked once already
    redecodedPath_ = currentPath_;
    // The oversized image leaves the cache so that ShowCurrent cannot bring it back. Example: a
    // limit of 8192 and a refused 16384 x 9000 bitmap lead to one decode bounded by 8192.
    cache_.Remove(currentPath_);
    RequestDecode(currentPath_, false);
}

void ViewerWindow::StopAnimation() {
    // KillTimer is skipped while there is no window handle.
    if (hwnd_) KillTimer(hwnd_, kAnimationTimer);
    animation_.reset();
    frame_ = 0;
}

void ViewerWindow::NextAnimationFrame() {
    if (!animation_ || animation_->frames.empty()) {
        KillTimer(hwnd_, kAnimationTimer);
        return;
    }
    // Wraps after the last frame. Example: 3 frames go 2 to 0.
    frame_ = (frame_ + 1) % animation_->frames.size();
    const Gif::Frame& f = animation_->frames[frame_];
    // A frame without a bitmap, or a zero canvas size, is not drawn but still keeps its delay.
    if (f.bitmap && animation_->width && animation_->height) {
        view_.SetFrame(f.bitmap, animation_->width, animation_->height, animation_->frameWidth,
                       animation_->frameHeight);
    }
    // Re-arming the same timer id replaces the running timer, so each frame can have its own
    // duration.
    SetTimer(hwnd_, kAnimationTimer, f.delay, nullptr);
}

ViewerWindow::After ViewerWindow::DeleteCurrent() {
    if (currentPath_.empty()) return After::Stay;
    BuildList();
    // The next name is taken before the file goes, while the list still holds it. Example: a, b, c
    // with b current gives c; with c current it gives b.
    std::wstring next = NameAfterRemoval(list_, index_);
    std::wstring deleted = currentPath_;
    bool ok = DeleteToRecycleBin(deleted);
    // Recycling can let the shell take the foreground, so the viewer is brought back even when the
    // delete failed.
    BringBackToFront();
    if (!ok) {
        MessageBeep(MB_ICONEXCLAMATION);
        return After::Stay;
    }
    return AfterRemoval(deleted, next);
}

ViewerWindow::After ViewerWindow::AfterRemoval(const std::wstring& removed, const std::wstring& next) {
    // The cache entry goes first so that a file with the same path is decoded again rather than
    // shown from the cache.
    cache_.Remove(removed);
    if (book_) {
        const std::wstring relative = PathBelow(folder_, removed);
        std::erase_if(bookPages_, [&](const std::wstring& page) { return EqualsNoCase(page, relative); });
        // The book owner hears of the removal through its callback with the full path.
        if (onPageRemoved_) onPageRemoved_(removed);
    }
    listBuilt_ = false;
    BuildList();
    // An empty list closes the viewer; the returned Closed tells callers to stop.
    if (list_.empty()) return Close();
    // A next name that is no longer in the rebuilt list gives index 0.
    ShowIndex(IndexOfName(list_, next));
    // The picture is painted at once rather than waiting for the next WM_PAINT.
    UpdateWindow(DrawingWindow());
    return After::Stay;
}

ViewerWindow::After ViewerWindow::MoveOrCopyCurrent(bool move) {
    if (currentPath_.empty()) return After::Stay;
    const std::wstring target = AskForFolder(hwnd_, move ? L"Переместить в папку" : L"Копировать в папку");
    BringBackToFront();
    if (target.empty()) return After::Stay;
    // A target equal to the current folder changes nothing; only a copy tells the user so.
    if (SamePath(target, ParentFolderOf(currentPath_))) {
        if (!move) MessageBoxW(hwnd_, kAlreadyThereText, kProgramName, MB_OK | MB_ICONINFORMATION);
        return After::Stay;
    }
    BuildList();
    const std::wstring next = NameAfterRemoval(list_, index_);
    const std::wstring source = currentPath_;
    const bool ok = TransferFiles(hwnd_, {source}, target, move, nullptr, ShowReplaceDialog);
    BringBackToFront();
    // A copy, a failed transfer, or a move that left the source in place keeps the current
    // picture.
    if (!ok || !move || PathExists(source)) return After::Stay;
    return AfterRemoval(source, next);
}

void ViewerWindow::BringBackToFront() {
    // The shell may have taken the foreground during the delete.
    TakeForeground(hwnd_, windowed_ ? HWND_TOP : HWND_TOPMOST);
    if (markedFullscreen_) MarkFullscreen(true);
}

void ViewerWindow::LaunchEditor() { LaunchCompanion(hwnd_, Companion::PictureEditor, currentPath_); }

void ViewerWindow::MarkFullscreen(bool mark) {
    // Only fullscreen windows are marked.
    if (windowed_) return;
    if (!taskbarReady_) {
        // An unmark before any mark does nothing, so the taskbar object is not created just to
        // unmark.
        if (!mark) return;
        if (!LogIfFailed(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbar_)),
                         L"CoCreateInstance(TaskbarList)") ||
            !LogIfFailed(taskbar_->HrInit(), L"ITaskbarList::HrInit")) {
            taskbar_.Reset();
        }
        // Set even on failure: the taskbar object is tried only once, and an empty taskbar_ skips
        // the mark afterwards.
        taskbarReady_ = true;
    }
    // Some shells do not implement the mark; the window is topmost either way.
    if (taskbar_) taskbar_->MarkFullscreenWindow(hwnd_, mark ? TRUE : FALSE);
}

ViewerWindow::After ViewerWindow::Close() {
    // DestroyWindow runs OnDestroy and, with DeleteSelf ownership, frees this object, so callers
    // must return at once on Closed.
    DestroyWindow(hwnd_);
    return After::Closed;
}

void ViewerWindow::OnDestroy() {
    Settings& s = GetSettings();
    if (windowed_) {
        // The normal rectangle is in workspace coordinates; Show gives it back the same way. A
        // window closed while minimised comes back maximised when it was maximised before.
        if (SavedPlacement placement; ReadPlacement(hwnd_, placement)) {
            s.ViewMax = placement.maximized;
            s.ViewX = placement.normal.left;
            s.ViewY = placement.normal.top;
            s.ViewW = placement.normal.right - placement.normal.left;
            s.ViewH = placement.normal.bottom - placement.normal.top;
        }
        s.Save();
    }
    if (taskbar_) {
        // The mark is removed explicitly before the taskbar object is released.
        taskbar_->MarkFullscreenWindow(hwnd_, FALSE);
        taskbar_.Reset();
    }
    KillTimer(hwnd_, kAnimationTimer);
    KillTimer(hwnd_, kCursorTimer);
    // The loader is stopped before draining, so no new result can be posted after DrainOwned has
    // run.
    loader_.Stop();
    images_.reset();
    // Results still queued for this window are taken out of the message queue and freed, since no
    // handler will run for them.
    DrainOwned<DecodeResult>(hwnd_, WM_VIEWER_DECODED);
    view_.ReleaseDevice();
    // A cursor hidden by this window is shown again so that it does not stay hidden after the
    // viewer closes.
    if (cursorHidden_) {
        ShowCursor(TRUE);
        cursorHidden_ = false;
    }
    if (owner_) {
        // The owner receives the last shown path in WM_VIEWER_CLOSED and gets the foreground back;
        // a standalone viewer ends its message loop instead.
        PostOwned(owner_, WM_VIEWER_CLOSED, std::make_unique<std::wstring>(currentPath_));
        SetForegroundWindow(owner_);
    } else if (standalone_) {
        PostQuitMessage(0);
    }
}
