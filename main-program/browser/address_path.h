#pragma once
// What the browser makes of a folder path typed into its address bar: relative input is taken
// from the folder shown, and the result has the one form every folder path of the browser has
// (absolute, backslashes only, no "." or ".." parts, no trailing separator except on a drive
// root such as C:\), so history, the tree and "up" compare it with the paths they hold.
#include <string>
#include <string_view>

// The folder the text names, resolved against currentFolder when it is relative ("sub",
// "..\other", "\top" from the current drive, "D:sub" on drive D). Surrounding blanks and double
// quotes are dropped. Empty when the text is empty or relative while there is no current folder.
// Nothing is looked up on disk.
std::wstring ResolveFolderInput(std::wstring_view text, std::wstring_view currentFolder);
