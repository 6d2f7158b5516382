#include "common/path_text.h"

#include <windows.h>

#include <algorithm>

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    // The sizes already match, so two empty views are equal without a call.
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring FoldCase(std::wstring_view text) {
    std::wstring folded(text);
    if (!folded.empty()) CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

std::wstring LowerCaseUnits(std::wstring_view text) {
    std::wstring lower(text);
    size_t done = 0;
    while (done < lower.size()) {
        // CharLowerBuffW takes a DWORD count, so long text is lowered in chunks of at most 2^30
        // units.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(lower.size() - done, 1u << 30));
        CharLowerBuffW(lower.data() + done, chunk);
        done += chunk;
    }
    return lower;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::wstring PathBelow(std::wstring_view folder, std::wstring_view path) {
    const size_t n = folder.size();
    // At least one character must follow the separator. Example: folder C:\a (4 units) and path
    // C:\a\b.jpg have the backslash at index 4, giving b.jpg.
    if (path.size() <= n + 1 || path[n] != L'\\' || !EqualsNoCase(path.substr(0, n), folder)) return {};
    return std::wstring(path.substr(n + 1));
}

std::wstring FileNameOf(std::wstring_view path) {
    size_t slash = path.find_last_of(L"\\/");
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring FolderOf(std::wstring_view path) {
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) return {};
    return std::wstring(path.substr(0, slash));
}

namespace {

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    if (folder.empty()) return std::wstring(name);
    std::wstring path(folder);
    if (!IsPathSeparator(path.back())) path += L'\\';
    path.append(name);
    return path;
}

std::wstring FullPathOf(const std::wstring& path) {
    if (path.empty()) return path;
    std::wstring full(path.size() + 64, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the first buffer, 64 units longer than the input, is too small, n is the size needed,
    // and the call is repeated with room for it.
    if (n >= full.size()) {
        full.assign(n + 1, L'\0');
        n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // Zero means failure, and an answer still too large falls back to the input.
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return full;
}

std::wstring SystemPath(const std::wstring& path) {
    // MAX_PATH counts the terminating zero; anything shorter goes through unchanged so that
    // ordinary paths behave exactly as the user typed them.
    if (path.size() < MAX_PATH) return path;
    if (path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') &&
        path[3] == L'\\') {
        return path;
    }
    // The prefixed form is taken literally by the system: it must be absolute, with backslashes
    // only and no "." or ".." components. GetFullPathNameW produces that and has no length limit.
    const std::wstring full = FullPathOf(path);
    // A UNC result \\server\share becomes \\?\UNC\server\share, losing its two leading
    // backslashes. A drive path only gains the prefix, and any other form is returned as given.
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 2 && IsAsciiLetter(full[0]) && full[1] == L':') return L"\\\\?\\" + full;
    return path;
}
