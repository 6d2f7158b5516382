/*
 * Runs the draggable bar between two panes. Create registers the class with a sideways-sizing
 * cursor and creates the child window. A left press starts a drag and captures the mouse. While
 * dragging, each move is mapped into the parent's client coordinates and its x goes to the
 * callback. Release or losing the capture ends the drag, and Paint draws a one-pixel line down the
 * middle.
 */
#include "main-program/browser/splitter.h"

#include <windowsx.h>

#include "common/handles.h"

bool Splitter::Create(HWND parent, int id, MoveHandler onMove) {
    onMove_ = std::move(onMove);
    WindowClassSpec spec;
    spec.name = kSplitterClass;
    spec.cursor = IDC_SIZEWE;
    spec.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassOnce(spec)) return false;
    // The 5 x 10 size is only a starting size; the parent's layout moves and sizes the bar
    // afterwards.
    return CreateFor(kSplitterClass, 0, L"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 10, parent, id) != nullptr;
}

LRESULT Splitter::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            dragging_ = true;
            // Capture keeps mouse moves coming while the pointer leaves the narrow bar during a
            // drag.
            SetCapture(hwnd_);
            return 0;
        case WM_LBUTTONUP:
            dragging_ = false;
            if (GetCapture() == hwnd_) ReleaseCapture();
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse (or the button came up): the drag is over.
            if (reinterpret_cast<HWND>(lParam) != hwnd_) dragging_ = false;
            return 0;
        case WM_MOUSEMOVE:
            if (dragging_ && onMove_) {
                POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                // Mouse coordinates are relative to the bar itself; for example, a bar at parent x
                // 200 with the pointer at bar x 2 reports 202.
                MapWindowPoints(hwnd_, GetParent(hwnd_), &pt, 1);
                onMove_(pt.x);
            }
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        default:
            return WindowBase::HandleMessage(msg, wParam, lParam);
    }
}

void Splitter::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT rc;
    GetClientRect(hwnd_, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    // For the 5-pixel width, rc.right / 2 is 2, so the line covers x 2 to 3.
    RECT line{rc.right / 2, rc.top, rc.right / 2 + 1, rc.bottom};
    FillRect(dc, &line, ScopedBrush(CreateSolidBrush(kSplitterLine)).get());
    EndPaint(hwnd_, &ps);
}
