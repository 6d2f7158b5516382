// Saving and restoring a real window's placement, and the check that a saved rectangle is still
// on a monitor.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "common/window_placement.h"
#include "tests/support/window_driver.h"

namespace {

// The cases expect a rectangle to count as visible only when it shares at least one pixel with
// some work area. Right and bottom edges are exclusive, so {-300,-300,1,1} covers pixel (0,0) and
// passes, while {-300,-300,0,0} only meets the corner and fails.
TEST(PlacementVisible, NeedsAPixelInAWorkArea) {
    const std::vector<RECT> one = {{0, 0, 1024, 738}};
    // The second area starts where the first ends and reaches 200 pixels higher, so a rectangle
    // above the first monitor can still be on the second one.
    const std::vector<RECT> two = {{0, 0, 1024, 738}, {1024, -200, 2944, 880}};
    struct Case {
        RECT rect;
        const std::vector<RECT>* areas;
        bool visible;
    } cases[] = {
        {{100, 100, 500, 400}, &one, true},
        {{-300, -300, 1, 1}, &one, true},        // one pixel inside
        {{-300, -300, 0, 0}, &one, false},       // touches the corner only
        {{1024, 0, 1400, 300}, &one, false},     // right of the only monitor
        {{1024, 0, 1400, 300}, &two, true},      // on the second one
        {{3000, 0, 3400, 300}, &two, false},
        {{1100, -150, 1300, -100}, &two, true},  // above the first, on the second
        {{500, 500, 500, 500}, &one, true},      // no area, corner inside
        {{2000, 2000, 2000, 2000}, &one, false},
        {{100, 100, 500, 400}, nullptr, false},  // no monitors at all
    };
    // A case with a null areas pointer is checked against this empty list, and every such case
    // expects false.
    const std::vector<RECT> none;
    for (const Case& c : cases) {
        EXPECT_EQ(PlacementVisible(c.rect, c.areas ? *c.areas : none), c.visible)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

// Runs against the monitors actually attached. A 100-pixel square at the middle of the first work
// area must count as on a monitor, and one far into negative coordinates must not.
TEST(PlacementVisible, TheMonitorsNowShowTheirOwnMiddleButNotFarAway) {
    const std::vector<RECT> areas = MonitorWorkAreas();
    ASSERT_FALSE(areas.empty());
    const RECT& first = areas.front();
    // The midpoint of the first work area: for {0,0,1024,738} this gives cx 512 and cy 369.
    const LONG cx = (first.left + first.right) / 2;
    const LONG cy = (first.top + first.bottom) / 2;
    EXPECT_TRUE(PlacementOnSomeMonitor(RECT{cx, cy, cx + 100, cy + 100}));
    EXPECT_FALSE(PlacementOnSomeMonitor(RECT{-30000, -30000, -29000, -29500}));
}

// A plain STATIC top-level window created without WS_VISIBLE. Any visibility the tests see
// therefore comes from the placement they apply.
class PlacementWindow : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd_ = CreateWindowExW(0, L"STATIC", L"placement", WS_OVERLAPPEDWINDOW, 50, 60, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override { DestroyWindow(hwnd_); }
    HWND hwnd_ = nullptr;
};

TEST_F(PlacementWindow, ANormalPlacementComesBackWhereItWas) {
    SavedPlacement saved;
    saved.normal = RECT{120, 90, 620, 490};
    saved.maximized = false;
    ASSERT_TRUE(ApplyPlacement(hwnd_, saved));
    // Lets the window handle the messages the placement caused before its state is read back.
    PumpFor(100);
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    EXPECT_FALSE(IsZoomed(hwnd_));
    SavedPlacement read;
    ASSERT_TRUE(ReadPlacement(hwnd_, read));
    // The normal rectangle read back must equal the saved one exactly, pixel for pixel.
    EXPECT_TRUE(EqualRect(&read.normal, &saved.normal))
        << read.normal.left << "," << read.normal.top << "," << read.normal.right << "," << read.normal.bottom;
    EXPECT_FALSE(read.maximized);
}

// A maximised placement still stores the rectangle the window returns to when restored.
TEST_F(PlacementWindow, AMaximisedPlacementKeepsItsNormalRectangle) {
    SavedPlacement saved;
    saved.normal = RECT{70, 80, 470, 380};
    saved.maximized = true;
    ASSERT_TRUE(ApplyPlacement(hwnd_, saved));
    PumpFor(100);
    EXPECT_TRUE(IsZoomed(hwnd_));
    SavedPlacement read;
    ASSERT_TRUE(ReadPlacement(hwnd_, read));
    EXPECT_TRUE(read.maximized);
    EXPECT_TRUE(EqualRect(&read.normal, &saved.normal));
    // Minimised from there, it still comes back maximised.
    ShowWindow(hwnd_, SW_MINIMIZE);
    PumpFor(100);
    // After a minimise from the maximised state, the read placement still says maximised, so
    // saving at this point restores the window maximised.
    ASSERT_TRUE(ReadPlacement(hwnd_, read));
    EXPECT_TRUE(read.maximized);
    // Minimised from the normal state, it does not.
    ShowWindow(hwnd_, SW_RESTORE);
    ShowWindow(hwnd_, SW_RESTORE);
    PumpFor(100);
    // Asserted so that the minimise below really starts from the normal state.
    ASSERT_FALSE(IsZoomed(hwnd_));
    ShowWindow(hwnd_, SW_MINIMIZE);
    PumpFor(100);
    ASSERT_TRUE(ReadPlacement(hwnd_, read));
    EXPECT_FALSE(read.maximized);
}

}  // namespace
