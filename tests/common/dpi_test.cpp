// The DPI of windows and of the screen, and lengths scaled to it.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/dpi.h"

namespace {

UINT ScreenLogPixels() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

TEST(WindowDpi, AWindowHasItsOwnDpi) {
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    const UINT own = GetDpiForWindow(hwnd);
    EXPECT_EQ(WindowDpi(hwnd), own ? own : ScreenLogPixels());
    DestroyWindow(hwnd);
}

TEST(WindowDpi, WithoutAWindowTheScreenDecides) {
    EXPECT_EQ(WindowDpi(nullptr), ScreenLogPixels());
    // A window that is gone has no DPI of its own either.
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(WindowDpi(hwnd), ScreenLogPixels());
    EXPECT_NE(WindowDpi(nullptr), 0u);
}

TEST(ScaleForDpi, ScalesFrom96AndRounds) {
    struct Case {
        int value;
        UINT dpi;
        int scaled;
    } cases[] = {
        {20, 96, 20}, {20, 144, 30}, {20, 120, 25}, {7, 120, 9}, {5, 120, 6}, {-8, 192, -16}, {0, 288, 0},
        {20, 0, 20},  // an unknown DPI counts as 96
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
}

}  // namespace
