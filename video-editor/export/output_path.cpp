/*
 * Builds the default export name beside the input, and turns the text of the output field into a
 * full .mp4 path whose folder exists. NormaliseOutputPath chains the helpers in order: trim blanks
 * and quotes, force the .mp4 extension, place relative text in the input's folder, expand it with
 * GetFullPathNameW, then create any missing folders. A failure comes back as a message and a title
 * for the user, with `normalised` left unchanged.
 */
#include "video-editor/export/output_path.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwctype>

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring BesideWithSuffix(const std::wstring& path, const std::wstring& suffix) {
    const std::wstring folder = FolderOf(path);
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);  // npos + 1: the whole path
    // Only the last dot cuts the name: "C:\v\clip.final.mov" with "_edit.mp4" gives
    // "C:\v\clip.final_edit.mp4".
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot != 0) name.resize(dot);
    return (folder.empty() ? std::wstring() : folder + L"\\") + name + suffix;
}

std::wstring DefaultOutputPath(const std::wstring& inputPath) { return BesideWithSuffix(inputPath, L"_edit.mp4"); }

std::wstring TrimBlanks(const std::wstring& text) {
    const wchar_t* blanks = L" \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos) return {};
    // For "  a b \n", first is 2 and the last non-blank is 4, so the substring of length 3 is "a
    // b".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::wstring TrimOutputField(const std::wstring& text) {
    const std::wstring trimmed = TrimBlanks(text);
    // A field holding only quotes comes back empty, so NormaliseOutputPath reports that no path
    // was given.
    const size_t first = trimmed.find_first_not_of(L'"');
    if (first == std::wstring::npos) return {};
    return trimmed.substr(first, trimmed.find_last_not_of(L'"') - first + 1);
}

std::wstring WithMp4Extension(const std::wstring& path) {
    // Separators are searched together with the dot, so a dot inside a folder name
    // ("C:\v1.2\clip") is not taken as an extension: the last match is the backslash, and ".mp4"
    // is appended.
    const size_t last = path.find_last_of(L"\\/.");
    if (last != std::wstring::npos && path[last] == L'.') {
        std::wstring extension = path.substr(last);
        for (wchar_t& c : extension) c = wchar_t(std::towlower(c));
        if (extension == L".mp4") return path;
    }
    return path + L".mp4";
}

bool NormaliseOutputPath(const std::wstring& fieldText, const std::wstring& inputPath, std::wstring& normalised,
                         std::wstring& message, std::wstring& title) {
    std::wstring path = TrimOutputField(fieldText);
    if (path.empty()) {
        message = L"Укажите путь сохранения.";
        title = L"Нет выходного пути";
        return false;
    }
    path = WithMp4Extension(path);
    if (PathIsRelativeW(path.c_str())) path = FolderOf(inputPath) + L"\\" + path;
    wchar_t full[1040];
    // A result of 0 (failure) or of 1040 or more (the size needed when the buffer is too small)
    // leaves the path as it was before this call.
    const DWORD length = GetFullPathNameW(path.c_str(), 1040, full, nullptr);
    if (length > 0 && length < 1040) path.assign(full, length);

    const std::wstring folder = FolderOf(path);
    if (!folder.empty()) {
        // Nothing is created when the folder is already a directory. A missing folder, or a file
        // with the folder's name, goes on to SHCreateDirectoryExW, which also creates missing
        // parents.
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
            const DWORD after = GetFileAttributesW(folder.c_str());
            // A file of the folder's name also answers "already exists".
            if ((result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS) || after == INVALID_FILE_ATTRIBUTES ||
                !(after & FILE_ATTRIBUTE_DIRECTORY)) {
                message = L"Не удалось создать папку:\n" + folder;
                title = L"Неверный путь";
                return false;
            }
        }
    }
    normalised = path;
    return true;
}
