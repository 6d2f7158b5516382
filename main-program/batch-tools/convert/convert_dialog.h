#pragma once
// The batch conversion dialog: the options of the conversion, a run on a worker thread with a
// progress bar, a stop button and a summary. The conversion itself is RunConversion's.
#include <windows.h>

#include <string>
#include <vector>

// Control ids, for the window code and for tests that drive the dialog.
enum ConvertControlId : int {
    kConvertRun = IDOK,          // "Конвертировать" / "Остановить"
    kConvertClose = IDCANCEL,    // "Закрыть"
    kConvertJpeg = 100,
    kConvertPng = 101,
    kConvertQuality = 102,
    kConvertQualityText = 103,
    kConvertSubsampling = 104,
    kConvertKeepMetadata = 105,
    kConvertInterlaced = 106,
    kConvertPngFilter = 107,
    kConvertSameFolder = 108,
    kConvertFolder = 109,
    kConvertBrowse = 110,
    kConvertSuffix = 111,
    kConvertDeleteSources = 112,
    kConvertExisting = 113,
    kConvertProgress = 114,
    kConvertStatus = 115,
    kConvertJpegNote = 117,
};

// Whether the control is enabled for the chosen format (0 JPEG, 1 PNG), the "next to the sources"
// box and a run in progress. While a run is active only the run button (it stops) and the close
// button stay enabled, besides the texts.
bool ConvertControlEnabled(int id, int format, bool sameFolder, bool running);

// The status line before a run: "Выбрано файлов: N".
std::wstring ConvertSelectedText(size_t count);
// The status line while a file is converted: "Обрабатывается: " and its name.
std::wstring ConvertWorkingText(const std::wstring& fileName);

// Shows the dialog modally over the owner on the files given. True when the last run converted at
// least one file; an empty list returns false at once.
bool ShowBatchConvertDialog(HWND owner, const std::vector<std::wstring>& paths);
