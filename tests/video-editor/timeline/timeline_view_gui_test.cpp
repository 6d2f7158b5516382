// The timeline control in a real parent window: what it draws, read back from the screen, and
// what it reports to its parent while the mouse drags the markers and the cursor.
#include "video-editor/timeline/timeline_view.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "tests/support/screen_block.h"
#include "tests/support/window_driver.h"
#include "video-editor/kp_messages.h"

namespace {

// The parent's client area and the control are both this wide, so X(t) below matches the control's
// own mapping pixel for pixel.
constexpr int kWidth = 600;  // the desktop runs at 96 DPI: one unit is one pixel

// One change notification: its wParam code and the time the view reported while it was being
// handled.
struct Report {
    WPARAM what;
    double time;
};

// Reached from the parent window through GWLP_USERDATA; the view pointer lets the window procedure
// ask the view for its time.
struct Parent {
    TimelineView* view = nullptr;
    std::vector<Report> reports;
};

// Reads ReportTime inside the handler, so each entry holds the time as it stood when that
// notification was sent. Messages that arrive before the pointer is stored pass to the default
// procedure, because parent is still null then.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* parent = reinterpret_cast<Parent*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_APP_TIMELINE_CHANGED && parent) {
        parent->reports.push_back({wp, parent->view->ReportTime()});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

class TimelineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KPTimelineTestParent";
        // On every SetUp after the first, the class already exists and registration fails;
        // creation still finds the class by name, so the result is not checked.
        RegisterClassW(&wc);
        RECT rc = {0, 0, kWidth, 100};
        // Grows the rectangle so that the client area, not the outer frame, is kWidth by 100.
        AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
        parentWindow_ = CreateWindowW(L"KPTimelineTestParent", L"timeline", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                      40, 40, rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(parentWindow_);
        parent_.view = &view_;
        // Stored before the control is created, so any notification sent from then on reaches the
        // recorder.
        SetWindowLongPtrW(parentWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&parent_));
        // The control gets id 1100, sits at the client origin, and is kWidth wide and kHeightDip
        // high.
        ASSERT_TRUE(view_.Create(parentWindow_, 1100, 0, 0, kWidth, TimelineView::kHeightDip));
        ShowWindow(parentWindow_, SW_SHOW);
        UpdateWindow(parentWindow_);
        // Lets the first paint messages run before any test reads the screen.
        PumpFor(100);
    }
    void TearDown() override {
        if (parentWindow_) DestroyWindow(parentWindow_);
    }

    // Duration 10 s: x(t) = 14 + 57.2 t. Selection 2..6, cursor at 8, pieces (0, 3) and (5, 10).
    void ShowVideo() {
        // With x(t) = 14 + 57.2 t, the 600-unit control puts the track from 14 to 586, which is
        // 572 units over 10 s.
        view_.SetDuration(10);
        view_.SetSelection(2, 6);
        view_.SetCursor(8);
        view_.SetPieces({{0, 3}, {5, 10}});
    }
    // A fresh paint (the Direct2D child shows from its second frame under the test runtime).
    void Repaint() {
        for (int i = 0; i < 2; ++i) {
            RedrawWindow(view_.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            PumpFor(60);
        }
    }
    // Rounds to the nearest pixel: X(2) = 128.4 + 0.5 gives 128, and X(6) = 357.2 + 0.5 gives 357.
    static int X(double t) { return int(14 + 57.2 * t + 0.5); }
    // y 29 lies on the track row, where the samples find the track, selection and removed-range
    // colours.
    LPARAM At(double t, int y = 29) { return MAKELPARAM(X(t), y); }
    // SendMessageW returns only after the handler has run, so every report a press, move or
    // release causes is recorded by the time the call returns.
    void Press(LPARAM at) { SendMessageW(view_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at); }
    void Move(LPARAM at) { SendMessageW(view_.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, at); }
    void Release(LPARAM at) { SendMessageW(view_.hwnd(), WM_LBUTTONUP, 0, at); }

    HWND parentWindow_ = nullptr;
    Parent parent_;
    TimelineView view_;
};

// Samples single pixels at known places within a tolerance of 12. X(4) lies inside the selection,
// but also inside the removed range 3 to 5, whose dark colour is drawn over the selection.
TEST_F(TimelineViewTest, DrawsTrackSelectionRemovedRangesCursorAndMarkers) {
    ShowVideo();
    Repaint();
    const HWND h = view_.hwnd();
    const struct {
        const char* what;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {"background above the track", X(4), 8, RGB(40, 40, 42)},
        {"track after the selection", X(9.2), 29, RGB(70, 70, 75)},
        {"track before the selection", X(1), 29, RGB(70, 70, 75)},
        {"selection", X(2.5), 29, RGB(70, 140, 230)},
        {"selection near its end", X(5.6), 29, RGB(70, 140, 230)},
        {"removed range over the selection", X(4), 29, RGB(38, 38, 40)},
        {"cursor", X(8), 19, RGB(255, 255, 255)},
        {"start marker above the track", X(2), 18, RGB(255, 220, 0)},
        {"end marker below the track", X(6), 40, RGB(255, 220, 0)},
        {"start marker's outline", X(2) - 5, 30, RGB(0, 0, 0)},
        {"left margin", 5, 29, RGB(40, 40, 42)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const COLORREF seen = ScreenPixel(h, c.x, c.y);
        EXPECT_TRUE(ColourNear(seen, c.colour, 12))
            << "at " << c.x << "," << c.y << " seen " << int(GetRValue(seen)) << "," << int(GetGValue(seen)) << ","
            << int(GetBValue(seen));
    }
    // The times under the track: light grey start and end texts and the white cursor time.
    const auto left = ScreenBlock(h, {14, 44, 90, 58});
    const auto right = ScreenBlock(h, {kWidth - 90, 44, kWidth - 14, 58});
    const auto middle = ScreenBlock(h, {kWidth / 2 - 40, 44, kWidth / 2 + 40, 58});
    // A red channel above 150 counts as lit, which covers both light grey and white. Only the
    // middle block, holding the cursor time, needs near-white.
    auto lit = [](COLORREF c) { return GetRValue(c) > 150; };
    EXPECT_GT(CountPixels(left, lit), 20u);
    EXPECT_GT(CountPixels(right, lit), 20u);
    EXPECT_GT(CountPixels(middle, [](COLORREF c) { return GetRValue(c) > 235 && GetBValue(c) > 235; }), 10u);

    // A removed range of less than 0.01 s is not darkened.
    view_.SetPieces({{0, 3}, {3.005, 10}});
    view_.SetSelection(6, 8);
    Repaint();
    EXPECT_TRUE(ColourNear(ScreenPixel(h, X(3), 29), RGB(70, 70, 75), 12));
}

TEST_F(TimelineViewTest, WithoutVideoShowsTheNoVideoText) {
    Repaint();
    const auto block = ScreenBlock(view_.hwnd(), {0, 0, kWidth, TimelineView::kHeightDip});
    ASSERT_FALSE(block.empty());
    EXPECT_GT(CountPixels(block, [](COLORREF c) { return ColourNear(c, RGB(140, 140, 140), 20); }), 15u);
    // The text sits in the middle: the left quarter (where a track would begin) is bare background.
    const auto edge = ScreenBlock(view_.hwnd(), {0, 0, kWidth / 4, TimelineView::kHeightDip});
    EXPECT_EQ(CountPixels(edge, [](COLORREF c) { return !ColourNear(c, RGB(40, 40, 42), 3); }), 0u);
    // The mouse does nothing without a video.
    Press(MAKELPARAM(300, 29));
    Move(MAKELPARAM(320, 29));
    Release(MAKELPARAM(320, 29));
    // The streamed message reads reports[0], but gtest builds it only when the expectation fails,
    // that is, when at least one report exists.
    EXPECT_TRUE(parent_.reports.empty()) << "first report " << parent_.reports[0].what << " at "
                                         << parent_.reports[0].time << ", duration " << view_.Duration();
}

// A press 3 units right of the start marker still grabs it, and the press alone reports nothing.
// Each move reports code 2, then code 3, and the release reports code 1. The move to 5.97 yields
// 5.9, because the start marker stays 0.1 s before the end at 6. The 0.02 s tolerance covers one
// pixel, 1/57.2 or about 0.0175 s.
TEST_F(TimelineViewTest, DraggingTheStartMarkerStopsShortOfTheEnd) {
    ShowVideo();
    Press(MAKELPARAM(X(2) + 3, 29));
    EXPECT_EQ(view_.Drag(), TimelineDrag::StartMarker);
    EXPECT_EQ(GetCapture(), view_.hwnd());
    EXPECT_TRUE(parent_.reports.empty());
    Move(At(3));
    Move(At(5.97));
    Release(At(5.97));
    ASSERT_EQ(parent_.reports.size(), 5u);
    const Report expected[] = {{2, 3}, {3, 3}, {2, 5.9}, {3, 5.9}, {1, 5.9}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(parent_.reports[i].what, expected[i].what) << i;
        EXPECT_NEAR(parent_.reports[i].time, expected[i].time, 0.02) << i;
    }
    EXPECT_NEAR(view_.SelectionStart(), 5.9, 1e-9);
    EXPECT_DOUBLE_EQ(view_.SelectionEnd(), 6);
    EXPECT_DOUBLE_EQ(view_.Cursor(), 8);  // a marker drag leaves the cursor where it was
    EXPECT_NE(GetCapture(), view_.hwnd());
    EXPECT_EQ(view_.Drag(), TimelineDrag::None);
    // The selection is drawn where it now is.
    Repaint();
    // X(2.5) lay in the selection; with the start now at 5.9 it shows plain track colour.
    EXPECT_TRUE(ColourNear(ScreenPixel(view_.hwnd(), X(2.5), 29), RGB(70, 70, 75), 12));
}

// A move 50 units past the right edge clamps the end marker to the duration of 10. The move gives
// codes 2 and 3, and the release gives code 1 with time 10.
TEST_F(TimelineViewTest, DraggingTheEndMarkerStaysWithinTheVideo) {
    ShowVideo();
    Press(At(6));
    EXPECT_EQ(view_.Drag(), TimelineDrag::EndMarker);
    Move(MAKELPARAM(kWidth + 50, 29));
    Release(MAKELPARAM(kWidth + 50, 29));
    ASSERT_EQ(parent_.reports.size(), 3u);
    EXPECT_EQ(parent_.reports[0].what, 2u);
    EXPECT_EQ(parent_.reports[1].what, 3u);
    EXPECT_EQ(parent_.reports[2].what, 1u);
    EXPECT_DOUBLE_EQ(parent_.reports[2].time, 10);
    EXPECT_DOUBLE_EQ(view_.SelectionEnd(), 10);
}

// A press away from both markers grabs the cursor and reports code 0 at once, with the pressed
// time. The move reports 0 again and the release reports 1, and the selection is left alone.
TEST_F(TimelineViewTest, PressingElsewhereMovesTheCursor) {
    ShowVideo();
    Press(At(9));
    EXPECT_EQ(view_.Drag(), TimelineDrag::Cursor);
    Move(At(1));
    Release(At(1));
    ASSERT_EQ(parent_.reports.size(), 3u);
    const Report expected[] = {{0, 9}, {0, 1}, {1, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parent_.reports[i].what, expected[i].what) << i;
        EXPECT_NEAR(parent_.reports[i].time, expected[i].time, 0.02) << i;
    }
    EXPECT_NEAR(view_.Cursor(), 1, 0.02);
    EXPECT_DOUBLE_EQ(view_.SelectionStart(), 2);
    Repaint();
    EXPECT_TRUE(ColourNear(ScreenPixel(view_.hwnd(), X(1), 19), RGB(255, 255, 255), 12));
    // The cursor's old place at X(8) is back to the background colour.
    EXPECT_TRUE(ColourNear(ScreenPixel(view_.hwnd(), X(8), 19), RGB(40, 40, 42), 12));
}

}  // namespace
