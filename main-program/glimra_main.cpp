// ZAV Glimra's entry: one argument decides between a registration switch, the picture viewer
// and the folder browser.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "common/com_init.h"
#include "common/file_checks.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "main-program/browser/browser_window.h"
#include "main-program/command_line.h"
#include "main-program/system-integration/shell_registration.h"
#include "main-program/viewer/viewer_window.h"

namespace {

// Every run uses a single-threaded apartment with OLE1 DDE turned off.
constexpr DWORD kComModel = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE;
// Buffer length in characters for GetFullPathNameW. A longer result keeps the argument as it was
// given.
constexpr DWORD kFullPathBuffer = 1040;

// Returns 0 on success and 1 on failure, as the process exit code. An unexpected action counts as
// failure.
int RunSwitch(StartAction action) {
    ScopedComInit com(kComModel);
    bool ok = false;
    switch (action) {
        case StartAction::Register: ok = RegisterApplication(); break;
        case StartAction::Unregister: ok = UnregisterApplication(); break;
        case StartAction::AddEditVerbs: ok = SetEditVerbs(true); break;
        case StartAction::RemoveEditVerbs: ok = SetEditVerbs(false); break;
        default: break;
    }
    return ok ? 0 : 1;
}

// On success, n counts characters without the terminator. When the buffer is too small, n is the
// size needed, so n >= the buffer length means the result did not fit.
std::wstring ResolveFullPath(const std::wstring& argument) {
    wchar_t buffer[kFullPathBuffer];
    DWORD n = GetFullPathNameW(argument.c_str(), kFullPathBuffer, buffer, nullptr);
    if (n == 0 || n >= kFullPathBuffer) return argument;
    return std::wstring(buffer, n);
}

// Mode 1 uses the configured folder while it exists. Any other mode, or a folder that no longer
// exists, falls back to the last folder.
std::wstring StartFolder() {
    const Settings& s = GetSettings();
    if (s.StartFolderMode == 1 && IsFolder(s.StartFolder)) return s.StartFolder;
    return s.LastFolder;
}

int RunStandaloneViewer(const std::wstring& path) {
    std::wstring returnPath;
    int exitCode = 0;
    {
        // The viewer belongs to its window; closing it posts the quit message that ends this loop.
        if (!ViewerWindow::Open(path, nullptr, true, &returnPath)) return 1;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
    }
    // A viewer closed with a return path opens the browser in that file's folder with the file
    // given, and the browser's exit code replaces the viewer's.
    if (!returnPath.empty()) exitCode = RunBrowser(FolderOf(returnPath), returnPath);
    return exitCode;
}

int RunInterface(const std::wstring& argument) {
    // Settings are loaded before anything else, because StartFolder reads them.
    GetSettings().Load();
    ScopedComInit com(kComModel);
    if (!com) return 1;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                              ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    // An argument that is neither a folder nor an existing file falls back to the start folder.
    if (!argument.empty()) {
        std::wstring path = ResolveFullPath(argument);
        if (IsFolder(path)) return RunBrowser(path, L"");
        if (IsExistingFile(path)) return RunStandaloneViewer(path);
    }
    return RunBrowser(StartFolder(), L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    std::wstring argument = ExtractArgument(GetCommandLineW());
    StartAction action = ClassifyArgument(argument);
    switch (action) {
        case StartAction::Register:
        case StartAction::Unregister:
        case StartAction::AddEditVerbs:
        case StartAction::RemoveEditVerbs:
            return RunSwitch(action);
        // An unknown switch ends the program at once with exit code 0.
        case StartAction::UnknownSwitch:
            return 0;
        default:
            return RunInterface(argument);
    }
}
