#pragma once
// What a path names on disk, asked once through its attributes (paths of any length).
#include <cstdint>
#include <string>

// The path names an existing folder (or a drive's root).
bool IsFolder(const std::wstring& path);
// The path names an existing file that is not a folder.
bool IsExistingFile(const std::wstring& path);
// Something exists at the path, file or folder.
bool PathExists(const std::wstring& path);

// What a path is compared by to tell whether two paths name the same file: the file system's
// identity (volume serial number and file index) when the file exists, and always its full path
// in one letter case.
struct FileKey {
    bool hasIdentity = false;
    unsigned long volume = 0;
    uint64_t index = 0;
    std::wstring fullPath;
};
FileKey FileKeyOf(const std::wstring& path);
// By identity when both have one, otherwise by the full paths.
bool SameFileKey(const FileKey& a, const FileKey& b);
// Whether the two paths name the same file (hard links, "..", letter case and long paths included).
bool SameFile(const std::wstring& a, const std::wstring& b);
