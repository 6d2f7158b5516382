#pragma once
// The clipboard's text and its list of files (the format Explorer uses to copy and cut files).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Puts the text on the clipboard as CF_UNICODETEXT, replacing what was there. False when the
// clipboard is busy or memory is short.
bool SetClipboardText(HWND owner, const std::wstring& text);
// The clipboard's CF_UNICODETEXT; false when there is none or the clipboard is busy.
bool GetClipboardText(HWND owner, std::wstring& text);

// Puts the files on the clipboard as CF_HDROP with the "Preferred DropEffect" (DROPEFFECT_COPY or
// DROPEFFECT_MOVE, the latter for a cut), replacing what was there.
bool SetClipboardFiles(HWND owner, const std::vector<std::wstring>& paths, DWORD dropEffect);
// The clipboard's CF_HDROP list and its preferred effect (DROPEFFECT_COPY when none is given);
// false when the clipboard has no files or is busy.
bool GetClipboardFiles(HWND owner, std::vector<std::wstring>& paths, DWORD& dropEffect);

// The CF_HDROP block for the paths: a DROPFILES header with wide names, then each path ended by
// NUL, then one more NUL.
std::vector<uint8_t> BuildDropFiles(const std::vector<std::wstring>& paths);
// The paths of a CF_HDROP block (wide or ANSI names); empty when the block is malformed.
std::vector<std::wstring> ParseDropFiles(const void* block, size_t size);
