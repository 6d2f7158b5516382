#pragma once
// Files in the shell's own data format: the data object Explorer makes for a set of items, with
// the "Preferred DropEffect" that tells a paste to copy or to move, on the clipboard and read back.
#include <windows.h>
#include <objidl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

// The shell's data object for paths that share one parent folder (the parent of the first path;
// names that cannot be parsed there are left out). Null on any failure.
Microsoft::WRL::ComPtr<IDataObject> MakeDataObject(const std::vector<std::wstring>& paths);

// The data object with "Preferred DropEffect" = effect (DROPEFFECT_COPY or DROPEFFECT_MOVE):
// set into the object itself when it takes it, else carried by a wrapper of our own that answers
// that format and passes everything else through (some shells refuse SetData).
Microsoft::WRL::ComPtr<IDataObject> WithPreferredEffect(IDataObject* object, DWORD effect);

// Puts the files on the clipboard in the shell's format with their preferred effect and flushes
// the clipboard, so that the data stays after the program ends. False when the clipboard refuses
// (nothing changed then).
bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, DWORD effect);

// The file-drop list of a data object (empty when it has none).
std::vector<std::wstring> FilesOf(IDataObject* object);
// The "Preferred DropEffect" of a data object; 0 when it has none.
DWORD PreferredEffectOf(IDataObject* object);

// The clipboard's file list and preferred effect (0 when none is given); false when the clipboard
// holds no files.
bool ReadClipboardFiles(std::vector<std::wstring>& paths, DWORD& effect);
// Empties the clipboard (after a paste that moved the files away).
bool EmptyTheClipboard(HWND owner);
