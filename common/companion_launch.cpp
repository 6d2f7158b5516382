/*
 * Finds a companion executable in a folder and starts it through the shell with one file to open,
 * or warns the user when it is missing.
 */
#include "common/companion_launch.h"

#include "common/app_identity.h"
#include "common/exe_path.h"
#include "common/file_checks.h"

#include <shellapi.h>

const wchar_t* CompanionExeName(Companion which) {
    return which == Companion::VideoEditor ? L"ZAV-Klipora.exe" : L"ZAV-Retusa.exe";
}

const wchar_t* CompanionMissingText(Companion which) {
    return which == Companion::VideoEditor
               ? L"Не найден ZAV-Klipora.exe.\nОн должен лежать в одной папке с программой."
               : L"Не найден ZAV-Retusa.exe.\nОн должен лежать в одной папке с программой.";
}

bool LaunchCompanion(HWND owner, Companion which, const std::wstring& path, const std::wstring& folder) {
    const std::wstring exe = (folder.empty() ? GetExeFolder() : folder) + L"\\" + CompanionExeName(which);
    if (!IsExistingFile(exe)) {
        MessageBoxW(owner, CompanionMissingText(which), kProgramName, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The quotes keep a path with spaces as one argument.
    const std::wstring parameters = L"\"" + path + L"\"";
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", exe.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value greater than 32; smaller values are error codes.
    return started > 32;
}
