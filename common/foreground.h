#pragma once
#include <windows.h>

// Brings one of this thread's windows to the foreground even when another program (the shell
// after a file operation, a viewer's owner) holds it: the foreground thread's input is joined
// for the moment of the switch. insertAfter places the window in the z-order (HWND_TOP, or
// HWND_TOPMOST for a full-screen window).
void TakeForeground(HWND hwnd, HWND insertAfter);
