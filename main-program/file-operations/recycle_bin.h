#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Moves one file to the Recycle Bin silently (no confirmation, no error dialog).
// True when the operation ran, was not aborted and the file is gone.
bool DeleteToRecycleBin(const std::wstring& path);

// Sends the files and folders to the Recycle Bin in one shell operation that may ask and show
// progress of its own (undo allowed, nothing else). True when it returned 0 and nothing was
// aborted. A path too long for the shell stops it before anything is touched, with a message.
bool RecyclePaths(HWND owner, const std::vector<std::wstring>& paths);
