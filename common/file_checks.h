#pragma once
// What a path names on disk, asked once through its attributes (paths of any length).
#include <string>

// The path names an existing folder (or a drive's root).
bool IsFolder(const std::wstring& path);
// The path names an existing file that is not a folder.
bool IsExistingFile(const std::wstring& path);
// Something exists at the path, file or folder.
bool PathExists(const std::wstring& path);
