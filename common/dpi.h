#pragma once
// The dots per inch a window is drawn at, and sizes designed at 96 DPI scaled to it.
#include <windows.h>

// GetDpiForWindow, or the screen's LOGPIXELSX when the window has none (no window, or a system
// without per-window DPI); never 0.
UINT WindowDpi(HWND hwnd);
// A length designed at 96 DPI, at the given DPI (rounded to the nearest pixel).
int ScaleForDpi(int value, UINT dpi);
