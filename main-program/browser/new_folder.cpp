/*
 * Chooses a free "new folder" name by asking a predicate about each numbered candidate in turn,
 * and creates that folder on disk. CreateNewFolder rejects an empty folder, picks the name by
 * checking the disk, and maps a failed creation to a message and icon.
 */
#include "main-program/browser/new_folder.h"

#include "common/file_checks.h"
#include "common/path_text.h"
#include "main-program/browser/folder_reader.h"

std::wstring NewFolderName(const std::function<bool(const std::wstring& name)>& taken) {
    std::wstring candidate = kNewFolderBaseName;
    // If the base name and "(2)" are taken, "(3)" is returned. The loop stops at 999, so that last
    // candidate is returned without being checked.
    for (int n = 2; n <= kNewFolderLastNumber && taken(candidate); ++n) {
        candidate = std::wstring(kNewFolderBaseName) + L" (" + std::to_wstring(n) + L")";
    }
    return candidate;
}

std::wstring NewFolderNameAmong(const std::vector<std::wstring>& existingNames) {
    return NewFolderName([&](const std::wstring& name) {
        for (const std::wstring& existing : existingNames) {
            if (EqualsNoCase(existing, name)) return true;
        }
        return false;
    });
}

std::wstring NewFolderNameIn(const std::wstring& folder) {
    return NewFolderName([&](const std::wstring& name) {
        return PathExists(SystemPath(JoinPath(folder, name)));
    });
}

NewFolderResult CreateNewFolder(const std::wstring& folder) {
    NewFolderResult result;
    if (folder.empty()) {
        result.message = kNewFolderNoFolderText;
        result.icon = MB_ICONINFORMATION;
        return result;
    }
    const std::wstring name = NewFolderNameIn(folder);
    // The name is checked before creation, so a folder made in between fails here and gets the
    // generic failure text.
    if (!CreateDirectoryW(SystemPath(JoinPath(folder, name)).c_str(), nullptr)) {
        const DWORD error = GetLastError();
        result.message = error == ERROR_ACCESS_DENIED ? kNewFolderAccessDeniedText : kNewFolderFailedText;
        result.icon = MB_ICONWARNING;
        return result;
    }
    result.created = true;
    result.name = name;
    return result;
}
