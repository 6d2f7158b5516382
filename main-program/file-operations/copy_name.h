#pragma once
// The name a file or folder gets when it is copied into the folder it already lies in.
#include <functional>
#include <string>

// The i-th candidate (i from 1): "a.jpg" → "a-copy.jpg", then "a-copy-2.jpg", ...; a folder's
// name is never split at a dot, nor a name whose only dot is its first character.
std::wstring CopyNameCandidate(const std::wstring& name, bool isFolder, int i);

// The last candidate tried before giving up.
inline constexpr int kLastCopyCandidate = 9999;

// The first candidate for which `taken` answers false; empty when all 9999 are taken.
std::wstring FreeCopyName(const std::wstring& name, bool isFolder, const std::function<bool(const std::wstring&)>& taken);
// The same over a real folder: a candidate is taken when anything of that name exists there.
std::wstring FreeCopyNameIn(const std::wstring& folder, const std::wstring& name, bool isFolder);
