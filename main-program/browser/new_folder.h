#pragma once
// The browser's "Создать папку" command without its window work: choosing a free name in a
// folder and creating the folder, with the texts the user is shown when that cannot be done.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

inline constexpr const wchar_t* kNewFolderBaseName = L"Новая папка";
// The highest number tried; that candidate is used without checking it first.
inline constexpr int kNewFolderLastNumber = 999;

inline constexpr const wchar_t* kNewFolderNoFolderText =
    L"Здесь папку создать нельзя: сначала выберите диск или каталог.";
inline constexpr const wchar_t* kNewFolderAccessDeniedText = L"Нет прав на создание папки в этом каталоге.";
inline constexpr const wchar_t* kNewFolderFailedText = L"Не удалось создать папку.";

// "Новая папка" when it is free, otherwise "Новая папка (n)" for the first free n from 2; the
// candidate with n = 999 is given without asking. `taken` answers whether a file or folder of
// that name exists.
std::wstring NewFolderName(const std::function<bool(const std::wstring& name)>& taken);
// The same over a set of existing names, compared without case as the file system does.
std::wstring NewFolderNameAmong(const std::vector<std::wstring>& existingNames);
// The same over what exists in a folder on disk.
std::wstring NewFolderNameIn(const std::wstring& folder);

struct NewFolderResult {
    bool created = false;
    std::wstring name;     // the created folder's name (no path)
    std::wstring message;  // what to tell the user when nothing was created
    UINT icon = 0;         // the message box icon for that message (MB_ICONINFORMATION or MB_ICONWARNING)
};

// Creates a new folder in the folder (the browser's current folder; empty when there is none).
NewFolderResult CreateNewFolder(const std::wstring& folder);
