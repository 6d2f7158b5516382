/*
 * Answers what a path names on disk with one attribute query each, and builds keys that tell
 * whether two paths name the same file. FileKeyOf opens the file only to read its attributes,
 * taking the volume serial and file index. SameFileKey compares those when both keys have them and
 * otherwise falls back to the case-folded full paths.
 */
#include "common/file_checks.h"

#include <windows.h>

#include "common/handles.h"
#include "common/path_text.h"

namespace {

DWORD AttributesOf(const std::wstring& path) {
    // An empty path counts as nothing there without asking the file system; other paths go through
    // SystemPath first.
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(SystemPath(path).c_str());
}

}  // namespace

bool IsFolder(const std::wstring& path) {
    const DWORD attrs = AttributesOf(path);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingFile(const std::wstring& path) {
    const DWORD attrs = AttributesOf(path);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool PathExists(const std::wstring& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

FileKey FileKeyOf(const std::wstring& path) {
    FileKey key;
    key.fullPath = FoldCase(FullPathOf(path));
    if (path.empty()) return key;
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, and the wide sharing lets the open
    // succeed while other programs hold the file.
    ScopedHandle file(CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file && GetFileInformationByHandle(file.get(), &info)) {
        key.hasIdentity = true;
        key.volume = info.dwVolumeSerialNumber;
        key.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    return key;
}

bool SameFileKey(const FileKey& a, const FileKey& b) {
    if (a.hasIdentity && b.hasIdentity) return a.volume == b.volume && a.index == b.index;
    return a.fullPath == b.fullPath;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
    if (a.empty() || b.empty()) return false;
    return SameFileKey(FileKeyOf(a), FileKeyOf(b));
}
