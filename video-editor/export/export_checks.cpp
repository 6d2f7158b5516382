/*
 * Validates an export request in a fixed order and decides when to ask before an existing output
 * is replaced. Paths compare equal by their absolute form ignoring case or, failing that, by the
 * volume serial and file index of the opened files. CheckExportRequest stops at the first refusal,
 * which fills message and title.
 */
#include "video-editor/export/export_checks.h"

#include <windows.h>

#include "video-editor/export/output_path.h"

namespace {

// Makes a path absolute against the current directory. When the result does not fit,
// GetFullPathNameW returns the size it needs, which is at least 1040; that case and a failure (0)
// fall back to the path as given.
std::wstring FullPath(const std::wstring& path) {
    wchar_t full[1040];
    const DWORD length = GetFullPathNameW(path.c_str(), 1040, full, nullptr);
    return length > 0 && length < 1040 ? std::wstring(full, length) : path;
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison with case folding, so no locale rules apply.
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 with all share modes opens a file even while another process holds it, only to read
    // its identity; backup semantics lets folders open too.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return ok;
}

}  // namespace

bool SameFilePath(const std::wstring& a, const std::wstring& b) {
    // The string comparison runs first; the disk check needs both files to exist, so two spellings
    // of a missing file compare unequal.
    if (EqualIgnoringCase(FullPath(a), FullPath(b))) return true;
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return FileIdentity(a, first) && FileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool OutputNeedsOverwriteQuestion(const std::wstring& outputPath, const std::wstring& confirmedPath) {
    // No question when nothing is at the output path; otherwise ask unless the dialog confirmed
    // this same path. The comparison is textual only, unlike SameFilePath.
    const DWORD attributes = GetFileAttributesW(outputPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return confirmedPath.empty() || !EqualIgnoringCase(FullPath(outputPath), FullPath(confirmedPath));
}

ExportCheck CheckExportRequest(bool hasInput, const std::wstring& inputPath, const std::wstring& outputFieldText,
                               const EditSettings& settings) {
    ExportCheck check;
    // Returns a copy of check, keeping any outputPath already stored.
    auto refuse = [&](const wchar_t* message, const wchar_t* title) {
        check.message = message;
        check.title = title;
        return check;
    };
    if (!hasInput) return refuse(L"Откройте входной видео-файл.", L"Нет файла");
    std::wstring normalised;
    // On failure NormaliseOutputPath has already written message and title, so check is returned
    // with outputPath still empty.
    if (!NormaliseOutputPath(outputFieldText, inputPath, normalised, check.message, check.title)) return check;
    check.outputPath = normalised;
    if (SameFilePath(normalised, inputPath)) return refuse(L"Выберите другой путь для выхода.", L"Конфликт");
    if (settings.logoEnabled && !settings.logo.Loaded())
        return refuse(L"Выберите файл логотипа или отключите его.", L"Нет логотипа");
    if (settings.captionEnabled && TrimBlanks(settings.captionText).empty())
        return refuse(L"Введите подпись или отключите её.", L"Нет текста");
    if (settings.watermarkEnabled && TrimBlanks(settings.watermarkText).empty())
        return refuse(L"Введите текст водяного знака или отключите.", L"Нет текста");
    check.ok = true;
    return check;
}
