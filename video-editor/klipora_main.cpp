// ZAV Klipora's entry: COM, the drawing and imaging factories, ffmpeg, the main window and the
// message loop.
#include <windows.h>
#include <commctrl.h>
#include <d2d1.h>
#include <dwrite.h>
#include <shellapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

#include "common/app_identity.h"
#include "common/handles.h"
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/window/editor_window.h"

using Microsoft::WRL::ComPtr;

namespace {

// The first argument when it names something that exists and is not a folder.
std::wstring FileFromCommandLine() {
    int count = 0;
    // CommandLineToArgvW allocates the array with LocalAlloc, hence the LocalFree below.
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring file;
    // Only the first real argument is examined; args[0] is the program itself.
    if (args && count > 1) {
        const DWORD attributes = GetFileAttributesW(args[1]);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) file = args[1];
    }
    if (args) LocalFree(args);
    return file;
}

int Run(HINSTANCE instance, int show) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), 0x40FF};
    InitCommonControlsEx(&icc);

    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<IWICImagingFactory> wic;
    // The factories are created in order, and the first failure ends the program before any window
    // exists. The WIC factory depends on the COM apartment that wWinMain sets up.
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d.GetAddressOf())) ||
        FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(dwrite.GetAddressOf()))) ||
        FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)))) {
        MessageBoxW(nullptr, L"Не удалось инициализировать Direct2D / WIC.", kKliporaName, MB_OK | MB_ICONERROR);
        return 1;
    }
    if (FindFfmpeg().empty()) {
        MessageBoxW(nullptr, L"Не найден ffmpeg в PATH.\nУстановите ffmpeg и попробуйте снова.", L"ffmpeg не найден",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    const std::wstring file = FileFromCommandLine();

    EditorWindow editor(instance, GraphicsFactories{d2d.Get(), dwrite.Get(), wic.Get()});
    if (!editor.Create(show)) return 1;
    if (!file.empty()) editor.OpenVideo(file);

    MSG msg{};
    // GetMessageW returns 0 on WM_QUIT and -1 on error, and both end the loop; on WM_QUIT, wParam
    // holds the code passed to PostQuitMessage.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // IsDialogMessageW on the top-level window gives Tab and arrow-key navigation among its
        // child controls. A message it handles is not translated or dispatched again.
        if (root && IsDialogMessageW(root, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    ScopedCoInitialize com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // The factories and the window are locals of Run, so they are released before com leaves
    // scope.
    if (!com) return 1;
    return Run(instance, show);
}
