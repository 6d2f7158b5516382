/*
 * A child window that draws the timeline with Direct2D and DirectWrite and turns presses and drags
 * into cursor and selection changes. Create registers the class once, makes the factories and a
 * text format, then creates the window with this as its creation parameter so WindowProc can bind
 * the object through GWLP_USERDATA. The render target and brush are made lazily in Paint. They are
 * dropped when a resize or EndDraw asks for a new target, when the DPI changes and when the window
 * is destroyed. Each change goes to the parent through a synchronous SendMessageW after its time
 * is stored in reportTime_. Code 0 means the cursor moved, 2 and 3 are sent together for each
 * marker move, and 1 means a drag ended.
 */
#include "video-editor/timeline/timeline_view.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

#include "video-editor/kp_messages.h"

using Microsoft::WRL::ComPtr;

namespace {

// Direct2D takes channels from 0 to 1, so each 0 to 255 channel is divided by 255.
D2D1_COLOR_F Rgb(int r, int g, int b) { return D2D1::ColorF(r / 255.0f, g / 255.0f, b / 255.0f); }

// Returns true when the class already exists, so a second view or a second Create does not fail in
// RegisterClassExW.
bool RegisterTimelineClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW wc = {sizeof(wc)};
    if (GetClassInfoExW(instance, TimelineView::kClassName, &wc)) return true;
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = TimelineView::kClassName;
    return RegisterClassExW(&wc) != 0;
}

}  // namespace

// The user data is cleared first so messages sent during DestroyWindow go to DefWindowProcW
// instead of an object that is being destroyed.
TimelineView::~TimelineView() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

// Returns false at the first failing step. The factories and the text format are made before
// CreateWindowExW, so a size or paint message arriving during creation finds them.
bool TimelineView::Create(HWND parent, int id, int x, int y, int width, int height) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterTimelineClass(instance, WindowProc)) return false;
    parent_ = parent;
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory_.GetAddressOf()))) return false;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(writeFactory_.GetAddressOf()))))
        return false;
    if (FAILED(writeFactory_->CreateTextFormat(L"Segoe UI", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                               DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 12.0f,
                                               L"ru-ru", textFormat_.GetAddressOf())))
        return false;
    textFormat_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    // this goes in as the creation parameter; WindowProc picks it up at WM_NCCREATE and sets hwnd_
    // before CreateWindowExW returns.
    hwnd_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
    if (!hwnd_) return false;
    const UINT dpi = GetDpiForWindow(hwnd_);
    // GetDpiForWindow gives 0 on failure, which falls back to scale 1; 144 dpi gives 1.5.
    scale_ = dpi ? dpi / 96.0 : 1.0;
    return true;
}

void TimelineView::SetDuration(double seconds) {
    // A negative duration becomes 0, which puts the control into its no-video state: the mouse is
    // ignored and only the notice is drawn.
    duration_ = std::max(0.0, seconds);
    Repaint();
}

// Neither ordered nor clamped here; only mouse drags go through DraggedSelectionStart and
// DraggedSelectionEnd.
void TimelineView::SetSelection(double start, double end) {
    selStart_ = start;
    selEnd_ = end;
    Repaint();
}

void TimelineView::SetCursor(double seconds) {
    // Clamped to the current duration, so on a new video SetDuration has to come before SetCursor
    // or the cursor is cut to the old length.
    cursor_ = std::clamp(seconds, 0.0, duration_);
    Repaint();
}

void TimelineView::SetPieces(const PieceList& pieces) {
    pieces_ = pieces;
    Repaint();
}

void TimelineView::Repaint() const {
    // FALSE skips background erasing; Paint clears the whole target itself.
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

double TimelineView::WidthDip() const {
    RECT rc = {};
    GetClientRect(hwnd_, &rc);
    // Client width in pixels divided by the scale, e.g. 600 px at scale 1.5 is 400 units.
    return (rc.right - rc.left) / scale_;
}

// Mouse coordinates arrive in pixels and are turned into units like everything the geometry
// functions take.
double TimelineView::XDip(LPARAM lParam) const { return GET_X_LPARAM(lParam) / scale_; }

double TimelineView::TimeAtMouse(LPARAM lParam) const { return TimelineTimeAt(XDip(lParam), duration_, WidthDip()); }

// SendMessageW returns only after the parent has handled the message, which is why the parent can
// read ReportTime during its handler. The next Report overwrites the time.
void TimelineView::Report(WPARAM what, double time) {
    reportTime_ = time;
    if (parent_) SendMessageW(parent_, WM_APP_TIMELINE_CHANGED, what, 0);
}

// WM_NCCREATE binds the object and sets hwnd_ before any later creation message. Messages arriving
// before that, or after WM_NCDESTROY clears the pointer, go to DefWindowProcW.
LRESULT CALLBACK TimelineView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        reinterpret_cast<TimelineView*>(create->lpCreateParams)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<TimelineView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT TimelineView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Returning 1 reports the background as erased; Paint covers every pixel with Clear, so
        // erasing would only cause flicker.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        // Resize can report that the device was lost. The target and brush are then dropped, and
        // the next Paint recreates them through EnsureTarget.
        if (target_) {
            if (target_->Resize(D2D1::SizeU(LOWORD(lParam), HIWORD(lParam))) == HRESULT(D2DERR_RECREATE_TARGET)) {
                target_.Reset();
                brush_.Reset();
            }
        }
        Repaint();
        return 0;
    // The target's DPI is fixed when EnsureTarget creates it, so a DPI change recomputes the scale
    // and forces a new target.
    case WM_DPICHANGED_AFTERPARENT: {
        const UINT dpi = GetDpiForWindow(hwnd_);
        scale_ = dpi ? dpi / 96.0 : 1.0;
        target_.Reset();
        brush_.Reset();
        Repaint();
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // Without a video a press neither moves anything nor captures the mouse.
        if (duration_ <= 0) return 0;
        // A press near a marker only starts the drag. A press anywhere else moves the cursor at
        // once and reports code 0. The mouse is captured in both cases so moves and the release
        // outside the control still arrive here.
        drag_ = TimelineHit(XDip(lParam), selStart_, selEnd_, duration_, WidthDip());
        if (drag_ == TimelineDrag::Cursor) {
            cursor_ = TimeAtMouse(lParam);
            Repaint();
            Report(0, cursor_);
        }
        SetCapture(hwnd_);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (drag_ == TimelineDrag::None || duration_ <= 0) return 0;
        const double t = TimeAtMouse(lParam);
        // A marker drag reports code 2 and then code 3 with the same time.
        if (drag_ == TimelineDrag::StartMarker) {
            selStart_ = DraggedSelectionStart(t, selEnd_);
            Report(2, selStart_);
            Report(3, selStart_);
        } else if (drag_ == TimelineDrag::EndMarker) {
            selEnd_ = DraggedSelectionEnd(t, selStart_, duration_);
            Report(2, selEnd_);
            Report(3, selEnd_);
        } else {
            cursor_ = t;
            Report(0, cursor_);
        }
        Repaint();
        return 0;
    }
    case WM_LBUTTONUP: {
        // A release with no drag running, e.g. after a press while there was no video, is ignored.
        if (drag_ == TimelineDrag::None) return 0;
        const TimelineDrag ended = drag_;
        // drag_ is cleared before ReleaseCapture; the WM_CAPTURECHANGED that follows finds nothing
        // to end.
        drag_ = TimelineDrag::None;
        if (GetCapture() == hwnd_) ReleaseCapture();
        // The closing code 1 carries the time of whatever the drag moved: the marker's time or the
        // cursor's.
        const double t = ended == TimelineDrag::StartMarker ? selStart_
                         : ended == TimelineDrag::EndMarker ? selEnd_
                                                              : cursor_;
        Report(1, t);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The capture taken away (another window, a menu) ends the drag without a release report.
        if (reinterpret_cast<HWND>(lParam) != hwnd_) drag_ = TimelineDrag::None;
        return 0;
    // The last message the window receives. The object is unbound and its Direct2D resources are
    // freed; the handle is kept in a local because hwnd_ is cleared before DefWindowProcW needs
    // it.
    case WM_NCDESTROY: {
        const HWND hwnd = hwnd_;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        target_.Reset();
        brush_.Reset();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// A target is built only when none exists. Its DPI is 96 times the scale, so all drawing
// coordinates below are in units. The size is at least 1 by 1 so an empty client area still gets a
// target. A brush failure drops the target too, so the two always exist together or not at all.
bool TimelineView::EnsureTarget() {
    if (target_) return true;
    RECT rc = {};
    GetClientRect(hwnd_, &rc);
    D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE),
        float(96.0 * scale_), float(96.0 * scale_));
    D2D1_HWND_RENDER_TARGET_PROPERTIES hwndProps = D2D1::HwndRenderTargetProperties(
        hwnd_, D2D1::SizeU(std::max<LONG>(1, rc.right - rc.left), std::max<LONG>(1, rc.bottom - rc.top)),
        D2D1_PRESENT_OPTIONS_IMMEDIATELY);
    if (FAILED(factory_->CreateHwndRenderTarget(&props, &hwndProps, target_.GetAddressOf()))) return false;
    if (FAILED(target_->CreateSolidColorBrush(Rgb(255, 255, 255), brush_.GetAddressOf()))) {
        target_.Reset();
        return false;
    }
    return true;
}

void TimelineView::Paint() {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint stay paired even when no target can be made, so the region is
    // validated and WM_PAINT does not repeat endlessly.
    BeginPaint(hwnd_, &ps);
    if (!EnsureTarget()) {
        EndPaint(hwnd_, &ps);
        return;
    }
    const float wd = float(WidthDip());
    auto x = [&](double t) { return float(TimelineX(t, duration_, wd)); };
    ID2D1HwndRenderTarget* rt = target_.Get();
    ID2D1SolidColorBrush* brush = brush_.Get();

    rt->BeginDraw();
    rt->SetTransform(D2D1::Matrix3x2F::Identity());
    rt->Clear(Rgb(40, 40, 42));
    // Without a video only the notice is drawn, centred over the full control height.
    if (duration_ <= 0) {
        const std::wstring text = L"Нет видео";
        textFormat_->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        textFormat_->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        brush->SetColor(Rgb(140, 140, 140));
        rt->DrawText(text.c_str(), UINT32(text.size()), textFormat_.Get(), D2D1::RectF(0, 0, wd, float(kHeightDip)),
                     brush);
    } else {
        const float m = float(kTimelineMargin);
        brush->SetColor(Rgb(70, 70, 75));
        // The track is the band from y 22 to 36 between the margins.
        rt->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(m, 22, wd - m, 36), 4, 4), brush);

        const float xs = x(selStart_);
        // The selection is kept at least 1 unit wide so it stays visible when both markers map to
        // the same x.
        const float xe = std::max(x(selEnd_), xs + 1);
        brush->SetColor(Rgb(70, 140, 230));
        rt->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(xs, 22, xe, 36), 4, 4), brush);

        brush->SetColor(Rgb(38, 38, 40));
        // Removed ranges are painted after the selection, so a cut inside the selection shows as a
        // dark gap in the blue band.
        for (const Piece& gap : RemovedRanges(pieces_, duration_))
            rt->FillRectangle(D2D1::RectF(x(gap.start), 22, x(gap.end), 36), brush);

        const float xc = x(cursor_);
        brush->SetColor(Rgb(255, 255, 255));
        rt->DrawLine(D2D1::Point2F(xc, 17), D2D1::Point2F(xc, 41), brush, 2);

        // The markers are drawn last so they sit above the track, the selection and the cursor
        // line.
        for (double t : {selStart_, selEnd_}) {
            const float xm = x(t);
            const D2D1_ROUNDED_RECT marker = D2D1::RoundedRect(D2D1::RectF(xm - 5, 15, xm + 5, 43), 3, 3);
            brush->SetColor(Rgb(255, 220, 0));
            rt->FillRoundedRectangle(marker, brush);
            brush->SetColor(Rgb(0, 0, 0));
            rt->DrawRoundedRectangle(marker, brush, 1);
        }

        // The text format is shared by every label, so each alignment is set before its label.
        // This includes overriding the centring left behind by the no-video branch.
        textFormat_->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_FAR);
        const std::wstring start = FormatTimelineTime(selStart_);
        const std::wstring end = FormatTimelineTime(selEnd_);
        const std::wstring now = FormatTimelineTime(cursor_);
        brush->SetColor(Rgb(210, 210, 210));
        textFormat_->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        rt->DrawText(start.c_str(), UINT32(start.size()), textFormat_.Get(), D2D1::RectF(m, 40, wd, 58), brush);
        textFormat_->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
        rt->DrawText(end.c_str(), UINT32(end.size()), textFormat_.Get(), D2D1::RectF(0, 40, wd - m, 58), brush);
        brush->SetColor(Rgb(255, 255, 255));
        textFormat_->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        // The cursor time is centred in a box 200 units wide around the middle of the control.
        rt->DrawText(now.c_str(), UINT32(now.size()), textFormat_.Get(),
                     D2D1::RectF(wd / 2 - 100, 40, wd / 2 + 100, 58), brush);
    }
    const HRESULT hr = rt->EndDraw();
    EndPaint(hwnd_, &ps);
    // On device loss the target and brush are dropped and a repaint is requested, and the next
    // Paint rebuilds them.
    if (hr == HRESULT(D2DERR_RECREATE_TARGET)) {
        target_.Reset();
        brush_.Reset();
        Repaint();
    }
}
