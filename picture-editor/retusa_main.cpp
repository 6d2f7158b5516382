// ZAV Retusa's entry: OLE, the settings, the main window over the file named on the command line,
// the message loop, and the style templates written back at the end.
#include <windows.h>
#include <ole2.h>

#include "common/settings.h"
#include "picture-editor/window/editor_commands.h"
#include "picture-editor/window/editor_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    if (FAILED(OleInitialize(nullptr))) return 1;
    const std::wstring file = Editor::CommandLineFile(GetCommandLineW());
    GetSettings().Load();

    int exitCode = 0;
    {
        Editor::EditorWindow window;
        if (!window.Create(instance)) {
            OleUninitialize();
            return 1;
        }
        ShowWindow(window.Handle(), show);
        UpdateWindow(window.Handle());
        if (!file.empty()) window.OpenFile(file);

        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (window.PreTranslate(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
        window.SaveSettings();
    }
    OleUninitialize();
    return exitCode;
}
