/*
 * Finds a name for a copy placed beside its original by trying candidates in turn ("-copy", then
 * "-copy-2" and so on) and taking the first one that is free; FreeCopyNameIn counts a candidate as
 * taken when its path exists in the folder.
 */
#include "main-program/file-operations/copy_name.h"

#include "common/file_checks.h"
#include "main-program/file-operations/path_list.h"

std::wstring CopyNameCandidate(const std::wstring& name, bool isFolder, int i) {
    std::wstring base = name;
    std::wstring extension;
    if (!isFolder) {
        const size_t dot = name.find_last_of(L'.');
        // The split is at the last dot: "a.tar.gz" gives "a.tar-copy.gz", while ".env" stays whole
        // and gives ".env-copy".
        if (dot != std::wstring::npos && dot != 0) {
            base = name.substr(0, dot);
            extension = name.substr(dot);
        }
    }
    std::wstring candidate = base + L"-copy";
    // The first candidate has no number, so numbering starts at 2.
    if (i >= 2) candidate += L"-" + std::to_wstring(i);
    return candidate + extension;
}

std::wstring FreeCopyName(const std::wstring& name, bool isFolder, const std::function<bool(const std::wstring&)>& taken) {
    for (int i = 1; i <= kLastCopyCandidate; ++i) {
        std::wstring candidate = CopyNameCandidate(name, isFolder, i);
        if (!taken(candidate)) return candidate;
    }
    return {};
}

std::wstring FreeCopyNameIn(const std::wstring& folder, const std::wstring& name, bool isFolder) {
    return FreeCopyName(name, isFolder,
                        [&](const std::wstring& candidate) { return PathExists(JoinFolder(folder, candidate)); });
}
