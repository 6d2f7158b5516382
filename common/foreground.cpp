/*
 * Brings a window forward by briefly sharing input with the foreground thread.
 */
#include "common/foreground.h"

void TakeForeground(HWND hwnd, HWND insertAfter) {
    HWND foreground = GetForegroundWindow();
    DWORD ours = GetCurrentThreadId();
    DWORD theirs = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    bool attached = theirs && theirs != ours && AttachThreadInput(ours, theirs, TRUE);
    SetWindowPos(hwnd, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
    // The input join is undone only when it was actually made.
    if (attached) AttachThreadInput(ours, theirs, FALSE);
}
