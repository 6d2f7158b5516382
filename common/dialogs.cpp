/*
 * Supplies the shared pieces of hand-built dialogs: fonts derived from the system message font,
 * class registration, a state pointer kept in the window's user data, headings, colour handling,
 * self-drawn push buttons, placement and a modal message loop. Buttons are subclassed with
 * SetWindowSubclass. Each button carries a heap DialogButtonState, reachable both as subclass
 * reference data and as a window property, and freed on WM_NCDESTROY. Button bodies are drawn with
 * Direct2D into an off-screen bitmap through one shared DC render target, then copied to the
 * screen with one BitBlt. RunModal drives a dialog until the caller's done flag turns true.
 */
#include "common/dialogs.h"

#include "common/dpi.h"
#include "common/handles.h"
#include "common/hresult_log.h"

#include <commctrl.h>
#include <d2d1.h>
#include <uxtheme.h>
#include <wrl/client.h>

#include <algorithm>
#include <string>

using Microsoft::WRL::ComPtr;

// ---------------------------------------------------------------------------------------------
// Fonts

DialogFonts::DialogFonts() { CreateDialogFonts(*this); }

DialogFonts::~DialogFonts() { DeleteDialogFonts(*this); }

bool CreateDialogFonts(DialogFonts& fonts) {
    // Deleting first lets a second call replace the fonts instead of leaking the old ones.
    DeleteDialogFonts(fonts);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        // Without the metrics the stock GUI font stands in for the message font.
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(metrics.lfMessageFont), &metrics.lfMessageFont);
    }
    const LOGFONTW& message = metrics.lfMessageFont;

    LOGFONTW reduced = message;
    // A message font of height -15 gives -13.8, truncated toward zero to -13.
    reduced.lfHeight = static_cast<LONG>(message.lfHeight * 0.92);
    LOGFONTW heading = message;
    heading.lfWeight = 600;
    LOGFONTW monospace = message;
    monospace.lfWeight = FW_NORMAL;
    monospace.lfItalic = FALSE;
    monospace.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    // Only the face, pitch, weight and italic differ; the height and the rest come from the
    // message font.
    lstrcpynW(monospace.lfFaceName, L"Consolas", LF_FACESIZE);

    fonts.normalFont = CreateFontIndirectW(&message);
    fonts.smallFont = CreateFontIndirectW(&reduced);
    fonts.headingFont = CreateFontIndirectW(&heading);
    fonts.monospaceFont = CreateFontIndirectW(&monospace);
    // If any one font failed, all four are dropped so the record is never half filled.
    if (fonts.Valid()) return true;
    DeleteDialogFonts(fonts);
    return false;
}

void DeleteDialogFonts(DialogFonts& fonts) {
    // Each handle is cleared after deletion, so a later call, including the destructor's, skips
    // it.
    for (HFONT* font : {&fonts.normalFont, &fonts.smallFont, &fonts.headingFont, &fonts.monospaceFont}) {
        if (*font) DeleteObject(*font);
        *font = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Class, state and layout

bool RegisterDialogClass(const wchar_t* className, WNDPROC windowProc) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // An existing class is kept as it is, even if it was registered with another procedure.
    if (GetClassInfoExW(instance, className, &existing)) return true;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // With no background brush, the dialog fills its background itself through HandleDialogColors
    // on WM_ERASEBKGND.
    wc.hbrBackground = nullptr;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = className;
    // A registration of the same name racing this one still counts as success.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void* DialogStateFromMessage(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // lpCreateParams is the last argument the caller passed to CreateWindowExW.
        void* state = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return state;
    }
    void* state = reinterpret_cast<void*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The last message the window gets: nothing may find the state through it afterwards.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return state;
}

int AddSectionHeading(HWND parent, const wchar_t* text, int x, int y, int width, HFONT font) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND label = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX,
                                 x, y, width, 20, parent, nullptr, instance, nullptr);
    if (label && font) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HWND line = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, x, y + 22, width, 2, parent,
                                nullptr, instance, nullptr);
    // The control gives itself a static edge on creation and grows by its width: put it back
    // to the asked size, so that the line ends where the heading ends.
    if (line) SetWindowPos(line, nullptr, x, y + 22, width, 2, SWP_NOZORDER | SWP_NOACTIVATE);
    // A heading at y = 100 puts its line at 122 and starts the group at 128, four pixels below the
    // line's end.
    return y + 28;
}

void PrepareDialogCheck(HWND control, HFONT font) {
    if (!control) return;
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The empty theme turns visual styles off for this control, so the colours answered to
    // WM_CTLCOLORSTATIC and WM_CTLCOLORBTN apply to its text.
    SetWindowTheme(control, L"", L"");
}

// ---------------------------------------------------------------------------------------------
// Colours

DialogButtonSystemColors CurrentDialogButtonSystemColors() {
    return {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_BTNTEXT)};
}

DialogButtonColors DialogButtonColorsFor(const DialogButtonState& state, bool enabled,
                                         const DialogButtonSystemColors& system) {
    if (!enabled) return {0xF4F4F4, 0xDCDCDC, system.grayText};
    if (state.isDefault) {
        auto channel = [&](int c) {
            // A channel of 215 gives 172 when pressed and 233 when hovered; 250 hovered is capped
            // at 255.
            if (state.pressed) return c * 4 / 5;  // x 0.8, truncated
            if (state.hover) return std::min(c + 18, 255);
            return c;
        };
        COLORREF fill = RGB(channel(GetRValue(system.highlight)), channel(GetGValue(system.highlight)),
                            channel(GetBValue(system.highlight)));
        return {fill, fill, RGB(255, 255, 255)};
    }
    // These greys have equal red, green and blue channels, so the byte order of COLORREF does not
    // matter for them.
    COLORREF fill = state.pressed ? 0xE2E2E2 : state.hover ? 0xF5F5F5 : 0xFCFCFC;
    COLORREF border = state.hover ? 0xA0A0A0 : 0xC4C4C4;
    return {fill, border, system.buttonText};
}

bool HandleDialogColors(UINT message, WPARAM wParam, LPARAM lParam, HBRUSH background, int hintId,
                        LRESULT* result) {
    switch (message) {
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT area{};
        HWND window = WindowFromDC(dc);
        // Without a window behind the DC, the DC's clip box is filled instead. Erasing answers 1
        // so the system counts the background as erased; print-client answers 0.
        if (!window || !GetClientRect(window, &area)) GetClipBox(dc, &area);
        FillRect(dc, &area, background);
        *result = message == WM_ERASEBKGND ? 1 : 0;
        return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        // A hintId of 0 never matches, so no control gets grey text. The returned brush paints
        // each control's background, and the text is drawn transparently over it.
        bool hint = hintId != 0 && GetDlgCtrlID(control) == hintId;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(hint ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        *result = reinterpret_cast<LRESULT>(background);
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Self-drawn buttons

namespace {

constexpr UINT_PTR kButtonSubclassId = 0x5A41;  // one subclass per button
// The button's state record, so that attaching a button twice keeps one record.
constexpr wchar_t kButtonStateProp[] = L"ZAVDialogButtonState";

// The process's Direct2D factory for button painting, single-threaded: buttons are painted on
// the interface thread only. Created on first use, kept for the life of the process.
ID2D1Factory* ButtonFactory() {
    // Creation is tried once only. After a failure every call returns null, and buttons keep only
    // the flat GDI fill.
    static ComPtr<ID2D1Factory> factory;
    static bool tried = false;
    if (!tried) {
        tried = true;
        D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_PPV_ARGS(&factory));
    }
    return factory.Get();
}

// One render target for every button, bound to each button's off-screen DC in turn.
ComPtr<ID2D1DCRenderTarget>& ButtonTarget() {
    // Reset after D2DERR_RECREATE_TARGET and made again on the next paint.
    static ComPtr<ID2D1DCRenderTarget> target;
    return target;
}

D2D1_COLOR_F ColorF(COLORREF c) {
    return D2D1::ColorF(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 1.0f);
}

// The rounded body of the button through Direct2D; false when Direct2D is not available.
bool DrawButtonBody(HDC dc, const RECT& rc, COLORREF face, const DialogButtonColors& colors) {
    ID2D1Factory* factory = ButtonFactory();
    if (!factory) return false;
    ComPtr<ID2D1DCRenderTarget>& target = ButtonTarget();
    if (!target) {
        // 96 DPI: one unit is one pixel of the button's client area.
        D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE),
            96.0f, 96.0f);
        if (!LogIfFailed(factory->CreateDCRenderTarget(&props, &target), L"CreateDCRenderTarget")) return false;
    }
    // Binding to the rectangle maps the shared target onto this button's bitmap for this draw
    // only.
    if (!LogIfFailed(target->BindDC(dc, &rc), L"ID2D1DCRenderTarget::BindDC")) return false;
    target->BeginDraw();
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    // Clearing with the face colour fills the corners outside the rounded body.
    target->Clear(ColorF(face));
    float w = static_cast<float>(rc.right - rc.left);
    float h = static_cast<float>(rc.bottom - rc.top);
    // Inset by 0.75 so the 1-unit border stroke stays inside the bitmap; the corners have radius
    // 5.
    D2D1_ROUNDED_RECT body{D2D1::RectF(0.75f, 0.75f, w - 0.75f, h - 0.75f), 5.0f, 5.0f};
    ComPtr<ID2D1SolidColorBrush> brush;
    if (SUCCEEDED(target->CreateSolidColorBrush(ColorF(colors.fill), &brush))) {
        target->FillRoundedRectangle(body, brush.Get());
        brush->SetColor(ColorF(colors.border));
        target->DrawRoundedRectangle(body, brush.Get(), 1.0f);
    }
    HRESULT hr = target->EndDraw();
    // Only this error discards the shared target; any other failure keeps it.
    if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) target.Reset();
    return SUCCEEDED(hr);
}

void PaintButton(HWND hwnd, HDC screen, DialogButtonState* state) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int width = rc.right - rc.left;
    int height = rc.bottom - rc.top;
    // A collapsed button has no area to draw into.
    if (width <= 0 || height <= 0) return;

    // The pushed state is read fresh at each paint and stored, so DialogButtonPaint can compare
    // against it after later messages.
    state->pressed = (SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    DialogButtonColors colors =
        DialogButtonColorsFor(*state, IsWindowEnabled(hwnd) != FALSE, CurrentDialogButtonSystemColors());
    COLORREF face = GetSysColor(COLOR_BTNFACE);

    // Fill, body and text go into a memory bitmap first and reach the screen in one copy, so
    // partial stages are never shown.
    ScopedBitmap bitmap(CreateCompatibleBitmap(screen, width, height));
    ScopedMemoryDC memory(CreateCompatibleDC(screen));
    if (!memory || !bitmap) return;
    ScopedSelectObject selectedBitmap(memory.get(), bitmap.get());
    HDC dc = memory.get();
    // This GDI fill is the whole look when Direct2D cannot draw, which is why the body's result is
    // ignored.
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    DrawButtonBody(dc, rc, face, colors);

    int length = GetWindowTextLengthW(hwnd);
    if (length > 0) {
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        // The length actually copied is the one used, since the text may have changed between the
        // two calls.
        length = GetWindowTextW(hwnd, text.data(), length + 1);
        ScopedSelectObject selectedFont(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colors.text);
        RECT textRect = rc;
        // Pressed text moves one pixel down.
        if (state->pressed) OffsetRect(&textRect, 0, 1);
        DrawTextW(dc, text.data(), length, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }

    BitBlt(screen, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

}  // namespace

LRESULT CALLBACK DialogButtonPaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR refData) {
    // refData is the record attached in AttachDialogButton.
    auto* state = reinterpret_cast<DialogButtonState*>(refData);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintButton(hwnd, dc, state);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        PaintButton(hwnd, reinterpret_cast<HDC>(wParam), state);
        return 0;
    case WM_ERASEBKGND:
        // There is nothing to erase, because the paint covers the whole client area.
        return 1;
    case WM_MOUSEMOVE:
        // Leave tracking is asked once per entry; WM_MOUSELEAVE ends hovering, and the next move
        // asks again.
        if (!state->hover) {
            state->hover = true;
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&track);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        state->hover = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_NCDESTROY: {
        // Subclass, property and record go together, before the default procedure ends the window.
        RemoveWindowSubclass(hwnd, DialogButtonPaint, id);
        RemovePropW(hwnd, kButtonStateProp);
        // Freed here because WM_NCDESTROY is the last message and the subclass is already removed,
        // so no later call reaches the record.
        delete state;
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    // The control handles the message first, so the checks below see its new state.
    LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    switch (message) {
    // The control may have changed its pushed state (mouse, space bar, BM_SETSTATE), its focus,
    // its enabled state or its text: draw it again from the state it now has.
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CAPTURECHANGED:
    case BM_SETSTATE: {
        bool pushed = (SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        // BM_SETSTATE always repaints; the other messages repaint only when the pushed state
        // differs from the last paint's.
        if (pushed != state->pressed || message == BM_SETSTATE) InvalidateRect(hwnd, nullptr, FALSE);
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_SYSCOLORCHANGE:
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    default:
        break;
    }
    return result;
}

bool AttachDialogButton(HWND button, bool isDefault) {
    if (!button) return false;
    // Attached before: only the default flag changes, the button keeps its one state record.
    if (auto* existing = static_cast<DialogButtonState*>(GetPropW(button, kButtonStateProp))) {
        existing->isDefault = isDefault;
        InvalidateRect(button, nullptr, FALSE);
        return true;
    }
    auto* state = new DialogButtonState{};
    state->isDefault = isDefault;
    // If subclassing fails the record is freed here, since no WM_NCDESTROY would ever free it.
    if (!SetWindowSubclass(button, DialogButtonPaint, kButtonSubclassId, reinterpret_cast<DWORD_PTR>(state))) {
        delete state;
        return false;
    }
    SetPropW(button, kButtonStateProp, state);
    InvalidateRect(button, nullptr, FALSE);
    return true;
}

HWND CreateDialogButton(HWND parent, const wchar_t* text, int x, int y, int width, int height, int id, HFONT font,
                        bool isDefault) {
    // BS_OWNERDRAW stops the button's own drawing, so the look comes from the subclass.
    HWND button = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, x, y, width,
                                  height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (!button) return nullptr;
    if (font) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!AttachDialogButton(button, isDefault)) {
        // A button that cannot be subclassed is destroyed, so no undrawn button stays behind.
        DestroyWindow(button);
        return nullptr;
    }
    return button;
}

// ---------------------------------------------------------------------------------------------
// Placement and the modal loop

POINT CenteredDialogPosition(const RECT& anchor, int windowWidth, int windowHeight, LONG screenTop) {
    POINT pos;
    // Integer division: a 1000-wide anchor and a 301-wide window give left + 349.
    pos.x = anchor.left + ((anchor.right - anchor.left) - windowWidth) / 2;
    pos.y = anchor.top + ((anchor.bottom - anchor.top) - windowHeight) / 2;
    // Only the top is clamped; the window may still extend past the screen sideways or below.
    if (pos.y < screenTop) pos.y = screenTop;
    return pos;
}

void CenterDialog(HWND dialog, HWND owner, int clientWidth, int clientHeight) {
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    RECT frame{0, 0, clientWidth, clientHeight};
    // The frame is computed for the dialog's DPI; the call without DPI takes over when that fails.
    if (!AdjustWindowRectExForDpi(&frame, style, GetMenu(dialog) != nullptr, exStyle, WindowDpi(dialog))) {
        AdjustWindowRectEx(&frame, style, GetMenu(dialog) != nullptr, exStyle);
    }
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;

    RECT anchor{};
    // A minimised owner's rectangle lies far off the screen: the desktop stands in for it.
    if (!owner || IsIconic(owner) || !GetWindowRect(owner, &anchor)) GetWindowRect(GetDesktopWindow(), &anchor);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    LONG screenTop = anchor.top;
    // The top limit is the work area of the monitor nearest the anchor, or the anchor's own top
    // when that lookup fails.
    if (GetMonitorInfoW(MonitorFromRect(&anchor, MONITOR_DEFAULTTONEAREST), &monitor)) screenTop = monitor.rcWork.top;
    POINT pos = CenteredDialogPosition(anchor, width, height, screenTop);
    SetWindowPos(dialog, nullptr, pos.x, pos.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void KeepDialogFocus(HWND dialog, WPARAM activateWParam, HWND& focus) {
    // Going inactive stores the focused child. Reactivation restores it only while it still exists
    // and is a child of the dialog.
    if (LOWORD(activateWParam) == WA_INACTIVE) {
        HWND focused = GetFocus();
        if (focused && IsChild(dialog, focused)) focus = focused;
    } else if (focus && IsWindow(focus) && IsChild(dialog, focus)) {
        SetFocus(focus);
    }
}

bool RunModal(HWND dialog, HWND owner, const bool& done) {
    // Disabling the owner keeps input on the dialog while the loop runs.
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);

    bool quit = false;
    WPARAM exitCode = 0;
    MSG msg;
    // A dialog gone without setting the flag ends the loop too: nothing is left to wait for.
    while (!done && IsWindow(dialog)) {
        // GetMessageW returns 0 on WM_QUIT and -1 on error; -1 ends the loop without the quit
        // handling.
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            // WM_QUIT's wParam carries the exit code, which is posted again after cleanup.
            exitCode = msg.wParam;
            break;
        }
        if (got == -1) break;
        // IsDialogMessageW handles keyboard navigation among the controls, such as Tab, arrows,
        // Enter and Escape.
        if (IsWindow(dialog) && IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // The owner first, so that destroying the dialog hands the activation back to it.
    if (owner) EnableWindow(owner, TRUE);
    if (quit && IsWindow(dialog)) {
        // The program is ending: the dialog goes now, while the state its procedure uses is
        // still alive in the caller.
        DestroyWindow(dialog);
    }
    if (owner && IsWindow(owner)) {
        SetForegroundWindow(owner);
        SetActiveWindow(owner);
    }
    if (quit) PostQuitMessage(static_cast<int>(exitCode));
    return !quit && done;
}
