#pragma once
// Driving real windows from tests: pumping messages, reading controls and screen pixels back,
// and running the built programs as child processes.
#include <windows.h>

#include "common/handles.h"
#include "tests/support/message_box_probe.h"

#include <functional>
#include <memory>
#include <string>

// Dispatches this thread's messages for the given time.
void PumpFor(DWORD milliseconds);
// Dispatches messages until the condition holds or the time runs out; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// A shown top-level window titled "Владелец" at (x, y) of the given size, of a plain class that
// answers nothing itself: the owner a dialog under test is shown over. Messages are pumped briefly.
HWND CreateOwnerWindow(int x = 60, int y = 40, int width = 900, int height = 760);

std::wstring WindowText(HWND hwnd);
// The text of a list view's cell (row, column) and of its column's header.
std::wstring ListItemText(HWND list, int row, int column);
std::wstring ListColumnTitle(HWND list, int column);
std::wstring StatusBarText(HWND status, int part);
std::wstring ToolbarButtonText(HWND toolbar, int commandId);
bool ToolbarButtonEnabled(HWND toolbar, int commandId);

// The colour on screen at a point in the window's client area (0x00BBGGRR), after a fresh paint.
COLORREF ScreenPixel(HWND hwnd, int clientX, int clientY);
// True when the two colours differ by at most the tolerance in every channel.
bool ColourNear(COLORREF a, COLORREF b, int tolerance = 24);

// A child process of one of the built programs.
class ChildProgram {
public:
    // Starts the program (a path) with the raw argument text appended after its quoted path.
    ChildProgram(const std::wstring& program, const std::wstring& arguments);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    bool Started() const { return static_cast<bool>(process_); }
    DWORD Id() const { return id_; }
    // The exit code, or -1 when it did not end in time.
    int Wait(DWORD timeoutMs);
    // A visible top-level window of this process with the class, waiting up to the timeout (long:
    // a program starting while both cores build or fuzz may take more than 10 s to show it).
    HWND FindWindowOfClass(const wchar_t* className, DWORD timeoutMs = 30000) const;

private:
    ScopedHandle process_;
    DWORD id_ = 0;
};

// A shown window of the class on this thread that no DuringDialog has acted on yet; null when none.
HWND FindShownWindow(const std::wstring& className);

// Acts once on the next shown window of the class on this thread while a modal loop of this
// thread runs (the dialog's own loop included: a thread timer is dispatched by any message loop).
// The window is left to paint first; when the action leaves it open, it is closed, so that a
// failed action does not hang the test. Several may wait at once, each for its own window.
class DuringDialog {
public:
    DuringDialog(const wchar_t* className, std::function<void(HWND)> action);
    ~DuringDialog();
    DuringDialog(const DuringDialog&) = delete;
    DuringDialog& operator=(const DuringDialog&) = delete;
    bool Acted() const { return done_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    std::wstring className_;
    std::function<void(HWND)> action_;
    bool done_ = false;
    UINT_PTR timer_ = 0;
};

// Answers the first message box that appears (class #32770) within the timeout with the button
// id, on a helper thread, and hands back its text.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer(int buttonId, DWORD timeoutMs = 10000);
    // Waits for the helper thread; the text of the box, empty when none appeared.
    std::wstring Text();

private:
    MessageBoxProbe probe_;
};
