#pragma once
// One picture converted to JPEG or PNG through the imaging component: decoded (first frame),
// turned upright by its EXIF orientation unless its EXIF block is carried over, encoded in memory
// with the options, and only then, with the source released, put in place of the target through
// a temporary file (common/file_replace.h). A failure at any step leaves the target as it was,
// even when the target is the source itself. The calling thread has COM started.
#include <windows.h>

#include <string>

#include "main-program/batch-tools/convert/convert_options.h"

enum class ConvertFailure { None, ReadSource, Decode, Encode, WriteTarget };

// How the EXIF block of the source reached the result.
enum class MetadataCopy {
    None,     // not asked for, not possible (the source or the target is not JPEG) or no EXIF
    Encoder,  // the encoder's metadata block writer copied the source's blocks
    Spliced,  // the encoder cannot copy metadata: the source's EXIF segment was put into the bytes
};

struct ConvertDetails {
    ConvertFailure failure = ConvertFailure::None;
    DWORD error = ERROR_SUCCESS;  // the system's reason for ReadSource / WriteTarget
    MetadataCopy metadata = MetadataCopy::None;
    int orientationBaked = 1;     // the EXIF orientation the pixels were turned by (1: none)
    int optionsRefused = 0;       // property bag values the encoder did not take (it keeps its defaults)
};

// Converts `source` into `target` (format and encoder values from `options`). False on failure;
// `details`, when given, tells what was done or why it failed.
bool ConvertImageFile(const std::wstring& source, const std::wstring& target, const ConvertOptions& options,
                      ConvertDetails* details = nullptr);
