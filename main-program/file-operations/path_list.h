#pragma once
// Paths as the shell's file operations take them, and the small path questions every file
// operation asks.
#include <string>
#include <vector>

// The paths one after another, each ended by NUL, then one more NUL (the pFrom / pTo form of
// SHFileOperationW). An empty list gives two NULs.
std::vector<wchar_t> BuildPathList(const std::vector<std::wstring>& paths);

// The folder part of a path without its trailing separator ("C:\a\b.jpg" → "C:\a"; a drive root
// keeps its separator: "C:\b.jpg" → "C:\"). Empty when the path has no separator.
std::wstring ParentFolderOf(const std::wstring& path);
// The last part of a path ("C:\a\b.jpg" → "b.jpg"); a trailing separator is ignored.
std::wstring ItemNameOf(const std::wstring& path);
// The folder and the name joined by one "\" (none added when the folder ends with "\" or "/").
std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name);
// Two paths name the same thing, ignoring case and a trailing separator.
bool SamePath(const std::wstring& a, const std::wstring& b);

// The longest path the shell's file operations accept (they refuse the "\\?\" form).
inline constexpr size_t kShellPathLimit = 259;
// The first path that is too long for the shell's file operations; empty when all fit.
std::wstring FirstPathTooLong(const std::vector<std::wstring>& paths);
// The message shown when a path is too long for the shell: names the file.
std::wstring PathTooLongMessage(const std::wstring& path);
