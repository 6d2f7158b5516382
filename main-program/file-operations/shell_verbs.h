#pragma once
// Shell verbs on one item.
#include <windows.h>

#include <string>

// Shows the shell's properties sheet of the file or folder (modeless, owned by the shell): first
// through the verb with the item's context-menu handler, and where the shell refuses that,
// through the item's context menu itself. False when neither worked.
bool ShowShellProperties(HWND owner, const std::wstring& path);
