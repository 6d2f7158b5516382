/*
 * Asks for the mount point of the path's volume and judges by its drive type; when no root is
 * found, the answer is no.
 */
#include "main-program/batch-tools/convert/recycle_volume.h"

#include "common/path_text.h"

#include <windows.h>

bool VolumeHasRecycleBin(const std::wstring& path) {
    const std::wstring full = SystemPath(path);
    std::wstring root(full.size() + 2, L'\0');
    if (!GetVolumePathNameW(full.c_str(), root.data(), static_cast<DWORD>(root.size()))) return false;
    root.resize(wcslen(root.c_str()));
    return GetDriveTypeW(root.c_str()) == DRIVE_FIXED;
}
