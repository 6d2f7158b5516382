/*
 * Finds the DPI a window uses and scales lengths designed at 96 DPI to it.
 */
#include "common/dpi.h"

namespace {

UINT ScreenDpi() {
    UINT dpi = 0;
    if (HDC screen = GetDC(nullptr)) {
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    // A zero from the device context is treated as the standard 96.
    return dpi ? dpi : 96;
}

}  // namespace

UINT WindowDpi(HWND hwnd) {
    const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
    return dpi ? dpi : ScreenDpi();
}

// MulDiv rounds to the nearest pixel, so 10 at 144 DPI gives 15. A DPI of 0 counts as 96.
int ScaleForDpi(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi ? dpi : 96), 96); }
