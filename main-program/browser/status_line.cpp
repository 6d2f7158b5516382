/*
 * Draws the status line and owns its update button. Create makes the child window and a push
 * button with command IDM_CHECK_UPDATES, enabled as the menu rules say. SetTexts stores the three
 * texts and asks for a repaint. Paint lays the texts out in columns at fixed fractions of the
 * width, with the version text right-aligned just left of the button. The parent positions the
 * button through PlaceUpdateButton and receives its command, because WM_COMMAND is forwarded
 * upward.
 */
#include "main-program/browser/status_line.h"

#include <algorithm>
#include <cstdio>

#include "common/app_identity.h"
#include "common/handles.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/menu_rules.h"

namespace {

constexpr COLORREF kStatusText = RGB(96, 96, 96);
constexpr COLORREF kSeparatorLine = RGB(229, 229, 229);

}  // namespace

bool StatusLine::Create(HWND parent, int id, HFONT font) {
    font_ = font;
    WindowClassSpec spec;
    spec.name = kStatusClass;
    if (!RegisterClassOnce(spec)) return false;
    // WS_CLIPCHILDREN keeps this window's painting off the update button's area.
    if (!CreateFor(kStatusClass, 0, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 30, parent, id)) {
        return false;
    }
    // Greyed until the update check exists; its presence also places the version text.
    updateButton_ = CreateWindowExW(0, L"BUTTON", L"Проверить обновления", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0,
                                    0, 10, 10, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDM_CHECK_UPDATES)),
                                    GetModuleHandleW(nullptr), nullptr);
    // The button gets the same borrowed font as the texts; FALSE skips an immediate redraw.
    SendMessageW(updateButton_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    EnableWindow(updateButton_, !IsCommandNotYetAvailable(IDM_CHECK_UPDATES));
    return true;
}

void StatusLine::SetTexts(const std::wstring& summary, const std::wstring& description,
                          const std::wstring& focusedName) {
    summary_ = summary;
    description_ = description;
    focusedName_ = focusedName;
    // The window text is never drawn; it lets tools and tests read the three texts.
    SetWindowTextW(hwnd_, (summary_ + L"\t" + description_ + L"\t" + focusedName_).c_str());
    // FALSE skips background erasing; Paint fills the whole client area itself, and WM_ERASEBKGND
    // is answered as already done.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void StatusLine::PlaceUpdateButton(int x, int y, int width, int height) {
    if (updateButton_) MoveWindow(updateButton_, x, y, width, height, TRUE);
}

LRESULT StatusLine::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_COMMAND:
            // The update button is the browser's command.
            return SendMessageW(GetParent(hwnd_), msg, wParam, lParam);
        default:
            return WindowBase::HandleMessage(msg, wParam, lParam);
    }
}

void StatusLine::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT rc;
    GetClientRect(hwnd_, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    // A one-pixel separator line along the top edge.
    RECT top{0, 0, rc.right, 1};
    FillRect(dc, &top, ScopedBrush(CreateSolidBrush(kSeparatorLine)).get());
    ScopedSelectObject selectedFont(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kStatusText);
    int w = rc.right;
    // The right edge is clamped to the left, so a column squeezed past zero width draws into an
    // empty box instead of an inverted one.
    auto box = [&](int left, int right, const std::wstring& text, UINT align) {
        RECT r{left, 0, std::max(left, right), rc.bottom};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
    };
    // Without a button, the name column runs to 24 pixels from the right edge.
    int nameRight = w - 24;
    if (updateButton_) {
        RECT button;
        GetWindowRect(updateButton_, &button);
        // GetWindowRect gives screen coordinates; mapping both corners as two points turns them
        // into this window's client coordinates.
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&button), 2);
        wchar_t build[64];
        swprintf(build, 64, L" · сборка %d · ", kBuildNumber);
        std::wstring version = std::wstring(L"Версия ") + kVersion + build + kBuildDate;
        SIZE extent{};
        GetTextExtentPoint32W(dc, version.c_str(), static_cast<int>(version.size()), &extent);
        int right = button.left - 12;
        // The version ends 12 pixels before the button and never starts left of the middle. For
        // example, w 800, button.left 650, extent 300: right 638, left max(338, 400) = 400, so the
        // text is ellipsized into 238 pixels and the name stops at 376.
        int left = std::max<int>(right - extent.cx, w / 2);
        box(left, right, version, DT_RIGHT);
        nameRight = left - 24;
    }
    // Columns at w 800: summary 16 to 228, description 240 to 428, name from 440 to nameRight.
    box(16, std::max(16, w * 30 / 100 - 12), summary_, DT_LEFT);
    box(w * 30 / 100, w * 55 / 100 - 12, description_, DT_LEFT);
    box(w * 55 / 100, nameRight, focusedName_, DT_LEFT);
    // The font is deselected before EndPaint releases the DC.
    selectedFont.reset();
    EndPaint(hwnd_, &ps);
}
