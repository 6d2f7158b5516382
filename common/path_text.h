#pragma once
// Small helpers for Windows paths as text: comparisons ignore case, as the file system does.
#include <string>
#include <string_view>

bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);
// The text in one case, for keys of paths that are looked up without case.
std::wstring FoldCase(std::wstring_view text);
// The text in lower case by the system's per-character mapping, one UTF-16 unit for one (the
// length never changes): the form the cache keys of paths are computed from.
std::wstring LowerCaseUnits(std::wstring_view text);
// The part after the last backslash or slash.
std::wstring FileNameOf(std::wstring_view path);
// The part of `path` below `folder` ("sub\\page.jpg" for "folder\\sub\\page.jpg"), or empty when
// the path does not lie inside the folder (case ignored).
std::wstring PathBelow(std::wstring_view folder, std::wstring_view path);
// The part before the last backslash or slash (empty when there is none).
std::wstring FolderOf(std::wstring_view path);
// folder + "\\" + name without doubling a separator that the folder already ends with.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);
// The path made absolute by the system (GetFullPathNameW: the current folder and drive, "." and
// ".." resolved, separators made backslashes); the path itself when that fails.
std::wstring FullPathOf(const std::wstring& path);
// The path as file-system calls accept it: unchanged while it fits the classic 260-character
// limit, otherwise made absolute and given the \\?\ (or \\?\UNC\) prefix.
std::wstring SystemPath(const std::wstring& path);
