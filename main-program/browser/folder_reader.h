#pragma once
// Reading one folder for the browser's file list, and the few path rules the list needs
// (which folder has a parent, joining a name to its folder).
#include <string>
#include <string_view>
#include <vector>

#include "common/path_text.h"  // JoinPath, SystemPath
#include "main-program/browser/list_item.h"

// Reads the folder's entries ("." and ".." left out; hidden and system entries only when
// includeHidden), sorted folders first and then by name in the shell's logical order
// (img2 before img10). False when the folder cannot be opened; entries is then empty.
// Folders of any length work: long paths are passed to the system with the \\?\ prefix.
bool ReadFolder(const std::wstring& folder, bool includeHidden, std::vector<FolderEntry>& entries);

// Folders before files, then StrCmpLogicalW on the names, ascending; equal entries keep their order.
void SortEntries(std::vector<FolderEntry>& entries);

// False for drive roots ("C:\", "C:"), share roots ("\\server\share") and empty text.
bool HasParentFolder(std::wstring_view folder);
// The folder one level up ("C:\Photos" -> "C:\", "C:\a\b\" -> "C:\a"); empty when there is none.
std::wstring ParentFolder(std::wstring_view folder);
