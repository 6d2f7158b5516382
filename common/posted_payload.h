#pragma once
// Heap objects handed to a window with a posted message. The rule, written once:
//
//  - the sender posts the object with PostOwned; when the post fails (the window is gone, its
//    queue is full) the object is freed right there;
//  - the window takes it over in its procedure with TakeOwned and frees it when done;
//  - a window being destroyed calls DrainOwned for each such message after its workers have
//    stopped, because the system throws away the messages left in a destroyed window's queue
//    without freeing what they point to.
//
// The payload travels in lParam; the type of each message is fixed by the header that lists the
// program's messages. Header only: the video editor uses it too.
#include <windows.h>

#include <cstddef>
#include <memory>

// Posts the message with the object in lParam, handing the object over; false, with the object
// freed, when the post fails. A null object posts lParam 0.
template <class T>
bool PostOwned(HWND window, UINT message, std::unique_ptr<T> payload, WPARAM wParam = 0) {
    if (!PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(payload.get()))) return false;
    payload.release();  // the receiving window owns it now
    return true;
}

// The object a message sent with PostOwned carries, now owned by the caller (null for lParam 0).
template <class T>
std::unique_ptr<T> TakeOwned(LPARAM lParam) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}

// Removes every message of this kind still queued for the window (for a null window: for any
// window of this thread) and frees its object; other messages stay queued. Answers how many
// messages it removed.
template <class T>
size_t DrainOwned(HWND window, UINT message) {
    size_t drained = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, message, message, PM_REMOVE | PM_NOYIELD)) {
        TakeOwned<T>(msg.lParam);
        ++drained;
    }
    return drained;
}
