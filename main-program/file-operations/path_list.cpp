/*
 * Builds the NUL-separated path lists the shell's file operations take, and answers small path
 * questions by string work alone, without touching the disk. A shared helper first strips trailing
 * separators, so "C:\a\" and "C:\a" give the same parent, name and comparison, while a drive root
 * such as "C:\" keeps its separator. The length check and its message reuse the item-name helper.
 */
#include "main-program/file-operations/path_list.h"

#include <windows.h>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring WithoutTrailingSeparator(const std::wstring& path) {
    std::wstring p = path;
    while (p.size() > 1 && IsSeparator(p.back()) && !(p.size() == 3 && p[1] == L':')) p.pop_back();
    return p;
}

}  // namespace

std::vector<wchar_t> BuildPathList(const std::vector<std::wstring>& paths) {
    std::vector<wchar_t> list;
    for (const std::wstring& path : paths) {
        list.insert(list.end(), path.begin(), path.end());
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    // Without this an empty list would be a single NUL; the second one keeps the double-NUL end.
    if (paths.empty()) list.push_back(L'\0');
    return list;
}

std::wstring ParentFolderOf(const std::wstring& path) {
    const std::wstring p = WithoutTrailingSeparator(path);
    const size_t at = p.find_last_of(L"\\/");
    if (at == std::wstring::npos) return {};
    // A separator at index 2 after a drive letter: "C:\b.jpg" gives "C:\", keeping the root's
    // separator.
    if (at == 2 && p[1] == L':') return p.substr(0, 3);
    // A path such as "\a" has the parent "\".
    if (at == 0) return p.substr(0, 1);
    return p.substr(0, at);
}

std::wstring ItemNameOf(const std::wstring& path) {
    const std::wstring p = WithoutTrailingSeparator(path);
    const size_t at = p.find_last_of(L"\\/");
    return at == std::wstring::npos ? p : p.substr(at + 1);
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    return folder + L"\\" + name;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    const std::wstring x = WithoutTrailingSeparator(a);
    const std::wstring y = WithoutTrailingSeparator(b);
    // Ordinal comparison with case ignored (TRUE), so no locale rules apply.
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring FirstPathTooLong(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        // Only strictly longer than 259 counts; a path of exactly 259 characters passes.
        if (path.size() > kShellPathLimit) return path;
    }
    return {};
}

std::wstring PathTooLongMessage(const std::wstring& path) {
    return L"Слишком длинный путь к файлу «" + ItemNameOf(path) + L"»:\n" + path +
           L"\n\nОперация не выполнена, ни один файл не изменён. Укоротите имя файла или папки.";
}
