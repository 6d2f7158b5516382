#pragma once
// The timeline under the preview ("KPTimeline"): the whole video as a track with the removed
// ranges darkened, the selection between two yellow markers and the play cursor. The user drags
// the markers and the cursor; the view reports each change to its parent with
// WM_APP_TIMELINE_CHANGED (video-editor/kp_messages.h), sent, with the time to act on readable
// through ReportTime() while the message is handled.
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include "video-editor/timeline/piece.h"
#include "video-editor/timeline/timeline_geometry.h"

class TimelineView {
public:
    static constexpr const wchar_t* kClassName = L"KPTimeline";
    // The control's height in device-independent units.
    static constexpr int kHeightDip = 64;

    TimelineView() = default;
    ~TimelineView();
    TimelineView(const TimelineView&) = delete;
    TimelineView& operator=(const TimelineView&) = delete;

    // Creates the child window; its parent receives the notifications.
    bool Create(HWND parent, int id, int x, int y, int width, int height);
    HWND hwnd() const { return hwnd_; }

    // 0: no video (the control shows "Нет видео" and ignores the mouse).
    void SetDuration(double seconds);
    void SetSelection(double start, double end);
    void SetCursor(double seconds);
    void SetPieces(const PieceList& pieces);

    double Duration() const { return duration_; }
    double SelectionStart() const { return selStart_; }
    double SelectionEnd() const { return selEnd_; }
    double Cursor() const { return cursor_; }
    const PieceList& Pieces() const { return pieces_; }
    // The time handed over with the notification being handled.
    double ReportTime() const { return reportTime_; }
    TimelineDrag Drag() const { return drag_; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    bool EnsureTarget();
    void Report(WPARAM what, double time);
    double WidthDip() const;
    double TimeAtMouse(LPARAM lParam) const;
    double XDip(LPARAM lParam) const;
    void Repaint() const;

    HWND hwnd_ = nullptr;
    HWND parent_ = nullptr;
    double scale_ = 1;
    double duration_ = 0;
    double selStart_ = 0;
    double selEnd_ = 0;
    double cursor_ = 0;
    double reportTime_ = 0;
    PieceList pieces_;
    TimelineDrag drag_ = TimelineDrag::None;

    Microsoft::WRL::ComPtr<ID2D1Factory> factory_;
    Microsoft::WRL::ComPtr<IDWriteFactory> writeFactory_;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat_;
    Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> target_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush_;
};
