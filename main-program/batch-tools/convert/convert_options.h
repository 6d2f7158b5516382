#pragma once
// The choices of the batch conversion, copied into the worker: the values of the dialog, which are
// the settings whose names begin with Conv.
#include <string>

struct Settings;

struct ConvertOptions {
    int format = 0;        // 0 JPEG, 1 PNG
    int quality = 88;      // 1..100
    int subsampling = 2;   // 0 = 4:2:0, 1 = 4:2:2, 2 = 4:4:4
    bool keepMetadata = true;
    bool interlaced = false;
    int pngFilter = 0;     // 0 automatic, 1 none, 2 Sub, 3 Up, 4 Average, 5 Paeth, 6 adaptive
    bool sameFolder = true;
    std::wstring outputFolder;
    std::wstring suffix;
    bool deleteSources = false;
    int existingPolicy = 1;  // 1 skip, 2 overwrite
};

// The options the settings hold (ConvOverwrite 0 is skip, 1 overwrite).
ConvertOptions ConvertOptionsFromSettings(const Settings& settings);
// Writes the options into the settings (the caller saves them).
void StoreConvertOptions(const ConvertOptions& options, Settings& settings);
