#pragma once
// Starting the picture editor or the video editor from the main program, with a file to open.
#include <windows.h>

#include <string>

enum class Companion { PictureEditor, VideoEditor };

// "ZAV-Retusa.exe" or "ZAV-Klipora.exe".
const wchar_t* CompanionExeName(Companion which);
// The warning shown when the companion's executable is not beside the program.
const wchar_t* CompanionMissingText(Companion which);

// Starts the companion from the folder (the running program's own folder when empty) with the
// path in double quotes, through the "open" verb. When the executable is not there, a warning
// owned by `owner` says so and nothing starts. True when the start was handed to the shell.
bool LaunchCompanion(HWND owner, Companion which, const std::wstring& path, const std::wstring& folder = L"");
