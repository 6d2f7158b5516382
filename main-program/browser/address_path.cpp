#include "main-program/browser/address_path.h"

#include <vector>

#include "main-program/browser/folder_reader.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool HasDrive(std::wstring_view p) { return p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':'; }
wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

std::wstring_view Trim(std::wstring_view text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    return text;
}

// Splits an absolute path into its root ("C:\" or "\\server\share") and the rest; false when the
// path has neither form.
bool SplitRoot(const std::wstring& path, std::wstring& root, std::wstring& rest) {
    if (HasDrive(path) && path.size() >= 3 && IsSeparator(path[2])) {
        root = std::wstring{path[0], L':', L'\\'};
        rest = path.substr(3);
        return true;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t server = 2;
        while (server < path.size() && IsSeparator(path[server])) ++server;
        size_t serverEnd = server;
        while (serverEnd < path.size() && !IsSeparator(path[serverEnd])) ++serverEnd;
        size_t share = serverEnd;
        while (share < path.size() && IsSeparator(path[share])) ++share;
        size_t shareEnd = share;
        while (shareEnd < path.size() && !IsSeparator(path[shareEnd])) ++shareEnd;
        if (serverEnd == server || shareEnd == share) return false;
        root = L"\\\\" + path.substr(server, serverEnd - server) + L"\\" + path.substr(share, shareEnd - share);
        rest = path.substr(shareEnd);
        return true;
    }
    return false;
}

// The root part of a folder the browser holds: "C:\" for a drive path, "\\server\share" for a
// share; empty otherwise.
std::wstring RootOf(std::wstring_view folder) {
    std::wstring root;
    std::wstring rest;
    return SplitRoot(std::wstring(folder), root, rest) ? root : std::wstring();
}

// The long-path prefix is the system's business, not part of the folder's name.
std::wstring WithoutLongPrefix(std::wstring path) {
    if (path.size() >= 8 && path.compare(0, 4, L"\\\\?\\") == 0 && Upper(path[4]) == L'U' && Upper(path[5]) == L'N' &&
        Upper(path[6]) == L'C' && IsSeparator(path[7])) {
        return L"\\\\" + path.substr(8);
    }
    if (path.size() >= 6 && path.compare(0, 4, L"\\\\?\\") == 0 && HasDrive(std::wstring_view(path).substr(4))) {
        return path.substr(4);
    }
    return path;
}

}  // namespace

std::wstring ResolveFolderInput(std::wstring_view input, std::wstring_view currentFolder) {
    std::wstring text(Trim(input));
    if (text.empty()) return {};
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    text = WithoutLongPrefix(text);

    std::wstring absolute;
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        absolute = text;  // a share
    } else if (HasDrive(text) && text.size() >= 3 && IsSeparator(text[2])) {
        absolute = text;
    } else if (HasDrive(text)) {
        // "D:sub": relative to the shown folder when that is on drive D, else to D's root.
        std::wstring rest = text.substr(2);
        if (HasDrive(currentFolder) && Upper(currentFolder[0]) == Upper(text[0])) {
            absolute = JoinPath(currentFolder, rest);
        } else {
            absolute = std::wstring{text[0], L':', L'\\'} + rest;
        }
    } else if (IsSeparator(text[0])) {
        std::wstring root = RootOf(currentFolder);  // "\top": from the shown folder's root
        if (root.empty()) return {};
        absolute = JoinPath(root, std::wstring_view(text).substr(1));
    } else {
        if (currentFolder.empty()) return {};
        absolute = JoinPath(WithoutLongPrefix(std::wstring(currentFolder)), text);
    }

    std::wstring root;
    std::wstring rest;
    if (!SplitRoot(absolute, root, rest)) return {};
    std::vector<std::wstring> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t end = i;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::wstring part = rest.substr(i, end - i);
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();  // never above the root
        } else if (!part.empty() && part != L".") {
            // The file system ignores trailing dots and blanks of a name, as the system does.
            while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
            if (!part.empty()) parts.push_back(std::move(part));
        }
        i = end + 1;
    }
    std::wstring result = root;
    for (const std::wstring& part : parts) {
        if (!result.empty() && result.back() != L'\\') result += L'\\';
        result += part;
    }
    return result;
}
