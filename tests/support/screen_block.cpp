/*
 * Copies a rectangle of a window's client area from the screen into a 32-bit top-down DIB with a
 * single BitBlt, and turns each pixel into a COLORREF. Two helpers build on that block: one counts
 * the pixels that pass a test, the other finds the darkest pixel of a dialog control.
 */
#include "tests/support/screen_block.h"

std::vector<COLORREF> ScreenBlock(HWND hwnd, RECT rc) {
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return {};
    POINT origin{rc.left, rc.top};
    // The copy reads from the whole-screen DC, so the top-left corner is converted from client to
    // screen coordinates.
    ClientToScreen(hwnd, &origin);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<COLORREF> out;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        // Flushes GDI so the BitBlt has reached the DIB memory before it is read.
        GdiFlush();
        const auto* p = static_cast<const DWORD*>(bits);
        out.reserve(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            // The DIB value is 0x00RRGGBB, and COLORREF is 0x00BBGGRR. For example, 0x00FF8000
            // becomes RGB(255,128,0), which is 0x000080FF.
            out.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
        }
        SelectObject(mem, old);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
}

size_t CountPixels(const std::vector<COLORREF>& block, const std::function<bool(COLORREF)>& condition) {
    size_t count = 0;
    for (COLORREF c : block) count += condition(c) ? 1 : 0;
    return count;
}

COLORREF DarkestPixelIn(HWND dialog, int id) {
    RECT rc{};
    GetWindowRect(GetDlgItem(dialog, id), &rc);
    // Maps the control's screen rectangle (two points) into the dialog's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    // Darkness is R+G+B, starting from white (765). An empty or all-white block returns white, and
    // on a tie the earlier pixel is kept.
    COLORREF best = RGB(255, 255, 255);
    for (COLORREF c : ScreenBlock(dialog, rc)) {
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < GetRValue(best) + GetGValue(best) + GetBValue(best)) best = c;
    }
    return best;
}
