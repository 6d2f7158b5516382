#pragma once
#include <string>

// Moves one file to the Recycle Bin silently (no confirmation, no error dialog).
// True when the operation ran, was not aborted and the file is gone.
bool DeleteToRecycleBin(const std::wstring& path);
