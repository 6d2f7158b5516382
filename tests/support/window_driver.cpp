/*
 * Lets tests drive real Win32 windows on the calling thread: it pumps the thread's message queue
 * against deadlines, reads text back from plain windows, list views, status bars and toolbars,
 * samples a screen pixel, and runs child programs. Most waits rest on PumpFor, which dispatches in
 * slices of at most 10 ms, so PumpUntil and CreateOwnerWindow keep the thread's windows and timers
 * running while they wait. DuringDialog objects share two file-level lists. OnTimer searches the
 * list of live waiters by timer id. FindShownWindow skips the windows already acted on, so several
 * waiters each take a different window; that list is emptied when the last waiter is destroyed.
 */
#include "tests/support/window_driver.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Empties the queue, then sleeps until input arrives or for at most 10 ms, and repeats until the
// deadline. The queue is drained at least once even for 0 ms. For 25 ms the waits are at most 10,
// 10 and 5 ms, each followed by another drain.
void PumpFor(DWORD milliseconds) {
    ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)),
                                  QS_ALLINPUT);
    }
}

// The condition is tested before any pumping, so one that already holds returns at once. At the
// deadline it is tested one last time, so a result reached during the final PumpFor still counts.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= end) return condition();
        PumpFor(10);
    }
    return true;
}

// DefWindowProcW as the procedure means the window handles no message itself, and closing it
// destroys it.
HWND CreateOwnerWindow(int x, int y, int width, int height) {
    static constexpr wchar_t kOwnerClass[] = L"ZAVTestOwner";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kOwnerClass;
    RegisterClassExW(&wc);  // fails harmlessly once the class exists
    HWND owner = CreateWindowExW(0, kOwnerClass, L"Владелец", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Gives the new window time to take its first show and paint messages before the caller draws
    // over it.
    PumpFor(50);
    return owner;
}

std::wstring ListItemText(HWND list, int row, int column) {
    wchar_t text[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 1024;
    // The row goes in wParam and the column in iSubItem, where 0 is the item's own text. Text
    // longer than 1023 characters comes back cut at the buffer.
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

std::wstring ListColumnTitle(HWND list, int column) {
    wchar_t text[256] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = text;
    col.cchTextMax = 256;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
    return text;
}

std::wstring WindowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

std::wstring StatusBarText(HWND status, int part) {
    // The low word of the reply is the part's text length, used both for the buffer and for the
    // final size.
    LRESULT info = SendMessageW(status, SB_GETTEXTLENGTHW, part, 0);
    std::wstring text(LOWORD(info) + 1, L'\0');
    SendMessageW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(info));
    return text;
}

std::wstring ToolbarButtonText(HWND toolbar, int commandId) {
    LRESULT n = SendMessageW(toolbar, TB_GETBUTTONTEXTW, commandId, 0);
    if (n < 0) return {};
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, commandId, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

bool ToolbarButtonEnabled(HWND toolbar, int commandId) {
    return SendMessageW(toolbar, TB_ISBUTTONENABLED, commandId, 0) != 0;
}

COLORREF ScreenPixel(HWND hwnd, int clientX, int clientY) {
    POINT pt{clientX, clientY};
    ClientToScreen(hwnd, &pt);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // The pixel is copied into a one-pixel 32-bit DIB. GdiFlush makes the BitBlt finish before the
    // DIB memory is read.
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, 1, 1, screen, pt.x, pt.y, SRCCOPY);
    GdiFlush();
    DWORD bgra = bits ? *static_cast<DWORD*>(bits) : 0;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // The DIB word is 0x00RRGGBB, so a word of 0x00112233 becomes RGB(0x11, 0x22, 0x33) in
    // COLORREF order.
    return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
}

// Channels promote to int before subtracting, so differences can be negative. With tolerance 24,
// (100,0,0) and (124,0,0) match but (125,0,0) does not.
bool ColourNear(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

ChildProgram::ChildProgram(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command-line argument, hence the mutable buffer from
    // data(). On failure process_ stays empty, Started() is false and Id() stays 0.
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        process_.reset(pi.hProcess);
        id_ = pi.dwProcessId;
    }
}

ChildProgram::~ChildProgram() {
    if (!process_) return;
    // A process still running when the object dies is ended with exit code 99, then given up to 5
    // s to finish.
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 99);
        WaitForSingleObject(process_.get(), 5000);
    }
}

int ChildProgram::Wait(DWORD timeoutMs) {
    if (!process_) return -1;
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return static_cast<int>(code);
}

namespace {

struct FindRequest {
    DWORD pid;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM lParam) {
    auto* request = reinterpret_cast<FindRequest*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != request->pid || !IsWindowVisible(hwnd)) return TRUE;
    wchar_t name[256];
    GetClassNameW(hwnd, name, 256);
    if (lstrcmpW(name, request->className) != 0) return TRUE;
    request->found = hwnd;
    return FALSE;
}

}  // namespace

HWND ChildProgram::FindWindowOfClass(const wchar_t* className, DWORD timeoutMs) const {
    ULONGLONG end = GetTickCount64() + timeoutMs;
    // The do-while makes at least one full search even with a timeout of 0. Between rounds it
    // sleeps 50 ms without pumping this thread's messages.
    do {
        FindRequest request{id_, className, nullptr};
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&request));
        if (request.found) return request.found;
        Sleep(50);
    } while (GetTickCount64() < end);
    return nullptr;
}

MessageBoxAnswerer::MessageBoxAnswerer(int buttonId, DWORD timeoutMs) : probe_(buttonId, timeoutMs) {}

std::wstring MessageBoxAnswerer::Text() { return probe_.Seen().text; }

namespace {

std::vector<DuringDialog*> g_waiting;  // the objects whose timers run, newest last
std::vector<HWND> g_handled;           // windows an action has already run on

}  // namespace

HWND FindShownWindow(const std::wstring& className) {
    struct Search {
        const std::wstring* className;
        HWND found;
    } search{&className, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (IsWindowVisible(hwnd) && *s->className == name &&
                std::find(g_handled.begin(), g_handled.end(), hwnd) == g_handled.end()) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

DuringDialog::DuringDialog(const wchar_t* className, std::function<void(HWND)> action)
    : className_(className), action_(std::move(action)) {
    // A thread timer with no window: SetTimer picks the id, and OnTimer finds this object by that
    // id in g_waiting.
    timer_ = SetTimer(nullptr, 0, 40, &DuringDialog::OnTimer);
    g_waiting.push_back(this);
}

DuringDialog::~DuringDialog() {
    KillTimer(nullptr, timer_);
    g_waiting.erase(std::remove(g_waiting.begin(), g_waiting.end(), this), g_waiting.end());
    // Windows already acted on stay excluded for as long as any waiter lives.
    if (g_waiting.empty()) g_handled.clear();
}

void CALLBACK DuringDialog::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = std::find_if(g_waiting.begin(), g_waiting.end(), [id](DuringDialog* d) { return d->timer_ == id; });
    if (it == g_waiting.end()) return;
    DuringDialog* self = *it;
    if (self->done_) return;
    HWND dialog = FindShownWindow(self->className_);
    if (!dialog) return;
    self->done_ = true;
    KillTimer(nullptr, self->timer_);
    // The window is recorded, and done_ set, before PumpFor. The pump can dispatch this and other
    // waiters' timers, and those then skip this window instead of acting on it a second time.
    g_handled.push_back(dialog);
    PumpFor(150);  // let it paint
    self->action_(dialog);
    // Whatever the action left open gets a posted WM_CLOSE, which is handled once a message loop
    // runs again.
    if (IsWindow(dialog)) PostMessageW(dialog, WM_CLOSE, 0, 0);
}
