/*
 * Works out batch-rename targets without touching the file system, apart from the existence check
 * in the default RenameTargetProblem. ComputeNewNames numbers the paths consecutively and passes
 * each file name to ComputeNewName, which splits off the extension, runs find and replace and then
 * the pattern on the stem, and applies the letter case to both parts. HasDuplicateTargets and
 * RenameTargetProblem then check the resulting names against each other, against Windows naming
 * rules and against files already in the folder.
 */
#include "main-program/batch-tools/rename/rename_names.h"

#include <windows.h>

#include <algorithm>

#include "main-program/file-operations/path_list.h"

namespace {

bool IsLetterOrDigit(wchar_t c) { return IsCharAlphaNumericW(c) != FALSE; }

std::wstring Lower(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring Upper(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// An ordinal, case-insensitive comparison, with no locale rules involved.
bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

// Each run of '#' is replaced by the number, padded with zeros to the run's length but never cut:
// "IMG_###_*" with stem "cat" and 7 gives "IMG_007_cat", while "##" with 1234 gives "1234". Every
// '*' inserts the whole stem.
std::wstring ExpandRenamePattern(const std::wstring& pattern, const std::wstring& stem, long long number) {
    std::wstring out;
    const std::wstring digits = std::to_wstring(number);
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] == L'*') {
            out += stem;
            ++i;
        } else if (pattern[i] == L'#') {
            size_t run = 0;
            while (i < pattern.size() && pattern[i] == L'#') ++run, ++i;
            if (digits.size() < run) out.append(run - digits.size(), L'0');
            out += digits;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// Matches are replaced left to right without overlap, and the search resumes after each match, so
// inserted text is never searched again. "aaa" with find "aa" gives one replacement. An empty find
// leaves the text unchanged.
std::wstring ReplaceAllOccurrences(const std::wstring& text, const std::wstring& find, const std::wstring& replace) {
    if (find.empty()) return text;
    std::wstring out;
    size_t from = 0;
    for (size_t at = text.find(find); at != std::wstring::npos; at = text.find(find, from)) {
        out.append(text, from, at - from);
        out += replace;
        from = at + find.size();
    }
    out.append(text, from, std::wstring::npos);
    return out;
}

// Mode 3 lowers everything, then capitalises the first character and every character after one
// that is not a letter or digit: "my file-name" becomes "My File-Name". Any other mode returns the
// text unchanged.
std::wstring ApplyRenameCase(const std::wstring& text, int caseMode) {
    switch (caseMode) {
    case 1:
        return Lower(text);
    case 2:
        return Upper(text);
    case 3: {
        std::wstring out = Lower(text);
        for (size_t i = 0; i < out.size(); ++i) {
            if (i == 0 || !IsLetterOrDigit(out[i - 1])) out[i] = Upper(std::wstring(1, out[i]))[0];
        }
        return out;
    }
    default:
        return text;
    }
}

// The split is at the last dot, so "a.b.txt" has the stem "a.b", and ".gitignore" has an empty
// stem. Find and replace and the pattern work only on the stem. The extension keeps its dot and
// only has its letter case changed. An empty pattern leaves the replaced stem as it is.
std::wstring ComputeNewName(const std::wstring& fileName, const RenameOptions& options, long long number) {
    const size_t dot = fileName.rfind(L'.');
    std::wstring stem = dot == std::wstring::npos ? fileName : fileName.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : fileName.substr(dot);
    stem = ReplaceAllOccurrences(stem, options.find, options.replace);
    if (options.usePattern && !options.pattern.empty()) stem = ExpandRenamePattern(options.pattern, stem, number);
    return ApplyRenameCase(stem, options.caseMode) + ApplyRenameCase(extension, options.caseMode);
}

// Numbers run consecutively in the order of `paths`, starting at startAt or at 1 when startAt is
// below 1.
std::vector<std::wstring> ComputeNewNames(const std::vector<std::wstring>& paths, const RenameOptions& options) {
    std::vector<std::wstring> names;
    names.reserve(paths.size());
    long long number = std::max(options.startAt, 1);
    for (const std::wstring& path : paths) names.push_back(ComputeNewName(ItemNameOf(path), options, number++));
    return names;
}

// Full target paths are lowered and sorted, so any two that differ only in case end up next to
// each other and the adjacent comparison finds them.
bool HasDuplicateTargets(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames) {
    std::vector<std::wstring> targets;
    for (size_t k = 0; k < paths.size() && k < newNames.size(); ++k)
        targets.push_back(Lower(JoinFolder(ParentFolderOf(paths[k]), newNames[k])));
    std::sort(targets.begin(), targets.end());
    for (size_t k = 1; k < targets.size(); ++k)
        if (EqualNoCase(targets[k - 1], targets[k])) return true;
    return false;
}

bool ContainsForbiddenCharacter(const std::wstring& name) {
    return name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos;
}

// Only the part before the first dot counts, with trailing spaces dropped, so "com1.txt" and "NUL
// .log" are reserved while "COM0" is not.
bool IsReservedDeviceName(const std::wstring& name) {
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    base = Upper(base);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

std::wstring RenameNameProblem(const std::wstring& name) {
    if (name.empty()) return L"Новое имя не может быть пустым.";
    if (ContainsForbiddenCharacter(name))
        return L"В имени «" + name + L"» нельзя использовать символы  \\ / : * ? \" < > |";
    if (name.back() == L'.' || name.back() == L' ')
        return L"Имя «" + name + L"» не может оканчиваться точкой или пробелом.";
    if (IsReservedDeviceName(name)) return L"Имя «" + name + L"» зарезервировано системой.";
    return {};
}

// A target equal to one of the selected paths is allowed even when it exists, because that file is
// itself being renamed. `exists` is asked only about other targets. The first problem found is
// returned.
std::wstring RenameTargetProblem(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames,
                                 const std::function<bool(const std::wstring&)>& exists) {
    if (paths.size() != newNames.size()) return L"Не удалось переименовать файлы.";
    for (const std::wstring& name : newNames) {
        std::wstring problem = RenameNameProblem(name);
        if (!problem.empty()) return problem;
    }
    if (HasDuplicateTargets(paths, newNames)) return kRenameDuplicatesText;
    for (size_t k = 0; k < paths.size(); ++k) {
        const std::wstring target = JoinFolder(ParentFolderOf(paths[k]), newNames[k]);
        const bool selected =
            std::any_of(paths.begin(), paths.end(), [&](const std::wstring& p) { return SamePath(p, target); });
        if (!selected && exists(target))
            return L"Файл «" + newNames[k] + L"» уже есть в папке. Выберите другое имя.";
    }
    return {};
}

// A target exists when the file system returns attributes for it.
std::wstring RenameTargetProblem(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames) {
    return RenameTargetProblem(paths, newNames, [](const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    });
}
