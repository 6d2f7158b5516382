#pragma once
// The values the conversion writes into an encoder's property bag, worked out from the options
// alone so that what reaches the encoder can be checked without one.
#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "main-program/batch-tools/convert/convert_options.h"

struct EncoderOption {
    const wchar_t* name;  // a static string
    VARIANT value;        // plain values only (VT_R4, VT_UI1, VT_BOOL): nothing to clear
};

// JPEG: "ImageQuality" = quality / 100 (quality clamped to 1..100) as a 32-bit float and
// "JpegYCrCbSubsampling" = 1 for 4:2:0, 2 for 4:2:2, 3 for 4:4:4 (subsampling 0, 1, 2).
std::vector<EncoderOption> JpegEncoderOptions(const ConvertOptions& options);
// PNG: "InterlaceOption" = interlaced, and "FilterOption" = the filter 1..6 (none, Sub, Up,
// Average, Paeth, adaptive, the codec's own numbering) unless the filter is 0 (automatic).
std::vector<EncoderOption> PngEncoderOptions(const ConvertOptions& options);
