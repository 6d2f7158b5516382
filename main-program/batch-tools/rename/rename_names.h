#pragma once
// The names the batch rename gives to a list of files, and the checks made before any file moves.
// Plain functions over plain data; only `RenameTargetProblem` asks the file system.
#include <functional>
#include <string>
#include <vector>

// The values of the rename dialog that shape the new names.
struct RenameOptions {
    bool usePattern = true;
    std::wstring pattern;
    std::wstring find;
    std::wstring replace;
    int caseMode = 0;  // 0 unchanged, 1 lower, 2 upper, 3 each word with a capital
    int startAt = 1;   // below 1 counts as 1
};

// The pattern with "*" replaced by the stem and every run of k "#" by the number in decimal,
// left-padded with "0" to k digits (a longer number is not cut); other characters are copied.
std::wstring ExpandRenamePattern(const std::wstring& pattern, const std::wstring& stem, long long number);

// Every occurrence of `find` replaced by `replace`, left to right, case-sensitive, the search going
// on after each inserted replacement. An empty `find` leaves the text as it is.
std::wstring ReplaceAllOccurrences(const std::wstring& text, const std::wstring& find, const std::wstring& replace);

// The letter case mode applied to a text: 0 unchanged, 1 lower, 2 upper, 3 lower and then every
// letter that starts the text or follows a character that is neither letter nor digit in upper
// case. Other modes leave the text unchanged.
std::wstring ApplyRenameCase(const std::wstring& text, int caseMode);

// The new name of one file (a file name without folder) given its running number: split at the
// last "." (the extension keeps its dot), find-and-replace in the stem, the pattern when used and
// not empty, then the case mode on the stem and on the extension separately.
std::wstring ComputeNewName(const std::wstring& fileName, const RenameOptions& options, long long number);

// The new names (file names only) of the paths in order, numbered from max(startAt, 1) up.
std::vector<std::wstring> ComputeNewNames(const std::vector<std::wstring>& paths, const RenameOptions& options);

// True when two files would end up with the same path (each in its own folder), ignoring case.
bool HasDuplicateTargets(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames);
// The warning shown for duplicate names.
inline constexpr const wchar_t* kRenameDuplicatesText =
    L"Шаблон даёт одинаковые имена для разных файлов.\nДобавьте в шаблон группу «#» — она подставит номер.";

// True when the name holds one of \ / : * ? " < > |.
bool ContainsForbiddenCharacter(const std::wstring& name);
// True when the part of the name before its first dot (trailing spaces ignored) is a device name
// the system reserves: CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any letter case.
bool IsReservedDeviceName(const std::wstring& name);
// Why a file name cannot be used, in Russian and naming it; empty when it can.
std::wstring RenameNameProblem(const std::wstring& name);

// The first reason the renaming must not start, in Russian; empty when it may. Checks each new
// name (`RenameNameProblem`), duplicates, and that no new path names an existing entry (asked
// through `exists`) other than one of the paths being renamed.
std::wstring RenameTargetProblem(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames,
                                 const std::function<bool(const std::wstring&)>& exists);
// The same, asking the file system whether a path exists.
std::wstring RenameTargetProblem(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames);
