#pragma once
// One run of the batch conversion over a list of files, as the dialog's worker carries it out:
// every target is worked out before the first file is touched, each file is converted in turn
// until the stop flag is seen, and the counts come back for the summary. Runs on any thread with
// COM started for it; talks to the caller only through the callback.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "main-program/batch-tools/convert/convert_options.h"

struct ConvertSummary {
    int converted = 0;
    int skipped = 0;  // the target existed (policy skip), or was another source or an earlier result
    int failed = 0;
    std::wstring lastFailedName;  // file name of the last source that failed
    // Sources converted but kept although deleting was asked for, because their volume has no
    // Recycle Bin (deleting there would be for ever) or the Recycle Bin refused them.
    int sourcesKept = 0;
    bool stopped = false;  // the stop flag ended the run before its last file
};

// Converts the sources in order. Before each file it checks `stop` and calls `fileStarted` with
// the file's index and name (not for files the stop flag keeps from starting).
ConvertSummary RunConversion(const std::vector<std::wstring>& sources, const ConvertOptions& options,
                             const std::atomic<bool>& stop,
                             const std::function<void(size_t index, const std::wstring& fileName)>& fileStarted);

// The summary line "Готово: %d, пропущено: %d, с ошибкой: %d", followed, when there is something
// to add, by the file that failed last and the sources kept.
std::wstring ConvertSummaryText(const ConvertSummary& summary);
