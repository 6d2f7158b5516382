#include "main-program/browser/folder_reader.h"

#include "common/file_checks.h"
#include "common/handles.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

#include "common/image_decoder.h"
#include "main-program/browser/item_sort.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        wchar_t a = text[i], b = prefix[i];
        if (a >= L'a' && a <= L'z') a = static_cast<wchar_t>(a - L'a' + L'A');
        if (b >= L'a' && b <= L'z') b = static_cast<wchar_t>(b - L'a' + L'A');
        if (a != b) return false;
    }
    return true;
}

// Skips one path component and the separator after it, if any.
size_t SkipComponent(std::wstring_view p, size_t i) {
    while (i < p.size() && !IsSeparator(p[i])) ++i;
    if (i < p.size()) ++i;
    return i;
}

// Length of the part of the path that has no parent: "C:\", "\\server\share\", "\\?\C:\",
// "\\?\UNC\server\share\", "\" ; 0 for a relative path.
size_t RootLength(std::wstring_view p) {
    if (p.size() >= 4 && IsSeparator(p[0]) && IsSeparator(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
        IsSeparator(p[3])) {
        std::wstring_view rest = p.substr(4);
        if (StartsWithNoCase(rest, L"UNC") && rest.size() >= 4 && IsSeparator(rest[3])) {
            return SkipComponent(p, SkipComponent(p, 8));
        }
        if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == L':') {
            return (rest.size() >= 3 && IsSeparator(rest[2])) ? 7 : 6;
        }
        return SkipComponent(p, 4);  // \\?\Volume{...}\ and other device names
    }
    if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
        return SkipComponent(p, SkipComponent(p, 2));
    }
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':') {
        return (p.size() >= 3 && IsSeparator(p[2])) ? 3 : 2;
    }
    if (!p.empty() && IsSeparator(p[0])) return 1;
    return 0;
}

bool IsDriveRoot(std::wstring_view root) {
    return (root.size() == 3 || root.size() == 2) && IsDriveLetter(root[0]) && root[1] == L':';
}

// A root as a folder path: drive roots keep (or get) their backslash, so "C:" does not mean
// "the current folder of drive C"; share roots lose theirs.
std::wstring RootAsFolder(std::wstring_view root) {
    if (IsDriveRoot(root)) return std::wstring(root.substr(0, 2)) + L"\\";
    if (root.size() == 7 && IsSeparator(root[6])) return std::wstring(root);  // \\?\C:\ .
    while (root.size() > 1 && IsSeparator(root.back())) root.remove_suffix(1);
    return std::wstring(root);
}

uint64_t FileTimeValue(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

bool HasParentFolder(std::wstring_view folder) {
    const size_t root = RootLength(folder);
    std::wstring_view rest = folder.substr(root);
    while (!rest.empty() && IsSeparator(rest.back())) rest.remove_suffix(1);
    return !rest.empty();
}

std::wstring ParentFolder(std::wstring_view folder) {
    const size_t root = RootLength(folder);
    std::wstring_view rest = folder.substr(root);
    while (!rest.empty() && IsSeparator(rest.back())) rest.remove_suffix(1);
    if (rest.empty()) return {};
    size_t slash = rest.size();
    while (slash > 0 && !IsSeparator(rest[slash - 1])) --slash;
    // Doubled separators ("C:\a\\b") are one step, not an empty component.
    while (slash > 0 && IsSeparator(rest[slash - 1])) --slash;
    if (slash == 0) {
        if (root == 0) return {};
        return RootAsFolder(folder.substr(0, root));
    }
    return std::wstring(folder.substr(0, root + slash));
}

void SortEntries(std::vector<FolderEntry>& entries) {
    // Logical ranks of the names (each name turned into a key once, see LogicalNameRanks), then
    // folders first and the ranks, on indices; equal entries keep their order.
    std::vector<const std::wstring*> names(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) names[i] = &entries[i].name;
    const std::vector<uint32_t> rank = LogicalNameRanks(names);
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (entries[a].isFolder != entries[b].isFolder) return entries[a].isFolder;
        return rank[a] < rank[b];
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (uint32_t i : order) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

bool ReadFolder(const std::wstring& folder, bool includeHidden, std::vector<FolderEntry>& entries) {
    entries.clear();
    if (folder.empty()) return false;
    const std::wstring pattern = SystemPath(JoinPath(folder, L"*"));
    WIN32_FIND_DATAW data;
    ScopedFindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        // A drive root has no "." entry, so an empty one answers "no files" rather than
        // handing back an entry; that is an empty folder, not an unreadable one.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return IsFolder(SystemPath(folder));
        return false;
    }
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        if (!includeHidden && (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) continue;
        FolderEntry entry;
        entry.name = name;
        entry.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = entry.isFolder ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entry.modified = FileTimeValue(data.ftLastWriteTime);
        entry.isPicture = !entry.isFolder && IsImageFile(entry.name);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &data));
    SortEntries(entries);
    return true;
}
