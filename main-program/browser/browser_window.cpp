#include "main-program/browser/browser_window.h"

#include <windows.h>

#include "main-program/viewer/viewer_text.h"

// The folder browser is not built yet. This window stands in for it: it carries the browser's
// class and title and shows which folder and file it was asked for, so that the way there can
// already be used and checked.
namespace {

constexpr int kFolderLabelId = 1001;
constexpr int kSelectLabelId = 1002;

LRESULT CALLBACK StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int RunBrowser(const std::wstring& folder, const std::wstring& selectPath) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kBrowserClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 1;
    HWND hwnd = CreateWindowExW(0, kBrowserClass, kProgramName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 900,
                                600, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    CreateWindowExW(0, L"STATIC", folder.c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 860, 20, hwnd,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFolderLabelId)), instance, nullptr);
    CreateWindowExW(0, L"STATIC", selectPath.c_str(), WS_CHILD | WS_VISIBLE, 10, 40, 860, 20, hwnd,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSelectLabelId)), instance, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
