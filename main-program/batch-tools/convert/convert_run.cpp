/*
 * Drives a run in two passes. PlanConversion first fixes the target of every file in the list;
 * then each planned file in turn is skipped, converted or counted as failed, and the counts gather
 * in one ConvertSummary. A source is deleted only after a successful conversion into a separate
 * file, and only through the Recycle Bin. ConvertSummaryText turns the counts into the text shown
 * at the end.
 */
#include "main-program/batch-tools/convert/convert_run.h"

#include "common/path_text.h"
#include "main-program/batch-tools/convert/convert_image.h"
#include "main-program/batch-tools/convert/convert_plan.h"
#include "main-program/batch-tools/convert/recycle_volume.h"
#include "main-program/file-operations/recycle_bin.h"

#include <windows.h>

#include <cwchar>

namespace {

// A folder at the target path counts as no file, so it does not cause a skip.
bool IsExistingFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

ConvertSummary RunConversion(const std::vector<std::wstring>& sources, const ConvertOptions& options,
                             const std::atomic<bool>& stop,
                             const std::function<void(size_t index, const std::wstring& fileName)>& fileStarted) {
    ConvertSummary summary;
    const std::vector<PlannedFile> plan = PlanConversion(sources, options);
    for (size_t i = 0; i < plan.size(); ++i) {
        if (stop.load()) {
            summary.stopped = true;
            break;
        }
        const PlannedFile& file = plan[i];
        if (fileStarted) fileStarted(i, FileNameOf(file.source));
        // Existence is checked at the file's own turn, not in the plan. An InPlace target is not
        // tested here, because it is the source itself.
        if (file.action == PlannedAction::Clash ||
            (file.action == PlannedAction::Convert && options.existingPolicy != 2 && IsExistingFile(file.target))) {
            ++summary.skipped;
            continue;
        }
        if (!ConvertImageFile(file.source, file.target, options)) {
            ++summary.failed;
            summary.lastFailedName = FileNameOf(file.source);
            continue;
        }
        ++summary.converted;
        // An InPlace source is the result itself, so it is never deleted.
        if (options.deleteSources && file.action == PlannedAction::Convert) {
            // Deleting where no Recycle Bin would take the file would be for ever: keep it.
            if (!VolumeHasRecycleBin(file.source) || !DeleteToRecycleBin(file.source)) ++summary.sourcesKept;
        }
    }
    return summary;
}

std::wstring ConvertSummaryText(const ConvertSummary& summary) {
    wchar_t line[160];
    swprintf(line, 160, L"Готово: %d, пропущено: %d, с ошибкой: %d", summary.converted, summary.skipped, summary.failed);
    std::wstring text = line;
    if (summary.failed > 0) text += L"\r\nПоследний файл с ошибкой: " + summary.lastFailedName;
    if (summary.sourcesKept > 0) {
        swprintf(line, 160, L"\r\nИсходных файлов оставлено на месте: %d (их нельзя отправить в Корзину)",
                 summary.sourcesKept);
        text += line;
    }
    return text;
}
