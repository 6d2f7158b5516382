/*
 * Lists a folder's picture files in natural order and works out positions within such a list.
 * BuildFolderList scans the folder once and sorts the names; IndexOfName, StepIndex and
 * NameAfterRemoval then work on indexes into that vector.
 */
#include "main-program/viewer/folder_list.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

#include "common/handles.h"
#include "common/image_decoder.h"
#include "common/path_text.h"

std::vector<std::wstring> BuildFolderList(const std::wstring& folder, bool showHidden) {
    std::vector<std::wstring> names;
    if (folder.empty()) return names;
    WIN32_FIND_DATAW data;
    ScopedFindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return names;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // also skips "." and ".."
        if (!showHidden && (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) continue;
        if (IsImageFile(data.cFileName)) names.emplace_back(data.cFileName);
    } while (FindNextFileW(find.get(), &data));
    SortNatural(names);
    return names;
}

void SortNatural(std::vector<std::wstring>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
}

size_t IndexOfName(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (EqualsNoCase(names[i], name)) return i;
    }
    // A name missing from the list maps to the first picture, so a non-empty list always yields a
    // usable index.
    return 0;
}

size_t StepIndex(size_t index, int delta, size_t count, bool loop) {
    if (count == 0) return 0;
    long long c = static_cast<long long>(count);
    long long next = static_cast<long long>(index) + delta;
    // Example: index 0, delta -1, count 5 gives next -1; C++ % keeps the sign, so (-1 % 5 + 5) % 5
    // is 4, the last picture. Without looping the same step is clamped to 0.
    if (loop) return static_cast<size_t>(((next % c) + c) % c);
    return static_cast<size_t>(std::clamp(next, 0LL, c - 1));
}

std::wstring NameAfterRemoval(const std::vector<std::wstring>& names, size_t index) {
    if (index + 1 < names.size()) return names[index + 1];
    // Example: names a, b, c with index 2 give b; a single name at index 0 gives empty.
    if (index > 0 && index - 1 < names.size()) return names[index - 1];
    return {};
}
