/*
 * Maps the dialog's settings to the worker's options and back. Every number is clamped to the
 * range the options document in both directions, so an out-of-range stored value never reaches the
 * encoder and never goes back into the settings. Format and overwrite policy have two states each,
 * and any unknown value falls to the first one.
 */
#include "main-program/batch-tools/convert/convert_options.h"

#include "common/settings.h"

#include <algorithm>

ConvertOptions ConvertOptionsFromSettings(const Settings& settings) {
    ConvertOptions options;
    options.format = settings.ConvFormat == 1 ? 1 : 0;
    // A stored quality of 0 becomes 1, and 150 becomes 100.
    options.quality = std::clamp(settings.ConvQuality, 1, 100);
    options.subsampling = std::clamp(settings.ConvSubsampling, 0, 2);
    options.keepMetadata = settings.ConvKeepMetadata;
    options.interlaced = settings.ConvInterlaced;
    options.pngFilter = std::clamp(settings.ConvPngFilter, 0, 6);
    options.sameFolder = settings.ConvSameFolder;
    options.outputFolder = settings.ConvOutputFolder;
    options.suffix = settings.ConvSuffix;
    options.deleteSources = settings.ConvDeleteOriginals;
    // ConvOverwrite 1 means overwrite (policy 2); 0 or any other stored value means skip (policy
    // 1).
    options.existingPolicy = settings.ConvOverwrite == 1 ? 2 : 1;
    return options;
}

void StoreConvertOptions(const ConvertOptions& options, Settings& settings) {
    settings.ConvFormat = options.format == 1 ? 1 : 0;
    settings.ConvQuality = std::clamp(options.quality, 1, 100);
    settings.ConvSubsampling = std::clamp(options.subsampling, 0, 2);
    settings.ConvKeepMetadata = options.keepMetadata;
    settings.ConvInterlaced = options.interlaced;
    settings.ConvPngFilter = std::clamp(options.pngFilter, 0, 6);
    settings.ConvSameFolder = options.sameFolder;
    settings.ConvOutputFolder = options.outputFolder;
    settings.ConvSuffix = options.suffix;
    settings.ConvDeleteOriginals = options.deleteSources;
    settings.ConvOverwrite = options.existingPolicy == 2 ? 1 : 0;
}
