/*
 * Builds the property bag entries for each encoder as plain VARIANTs. Each helper clears the
 * VARIANT with VariantInit and then sets only the type tag and the member that matches it.
 */
#include "main-program/batch-tools/convert/encoder_options.h"

#include <algorithm>

namespace {

EncoderOption FloatOption(const wchar_t* name, float value) {
    EncoderOption option{name, {}};
    VariantInit(&option.value);
    option.value.vt = VT_R4;
    option.value.fltVal = value;
    return option;
}

EncoderOption ByteOption(const wchar_t* name, int value) {
    EncoderOption option{name, {}};
    VariantInit(&option.value);
    option.value.vt = VT_UI1;
    option.value.bVal = static_cast<BYTE>(value);
    return option;
}

EncoderOption BoolOption(const wchar_t* name, bool value) {
    EncoderOption option{name, {}};
    VariantInit(&option.value);
    option.value.vt = VT_BOOL;
    option.value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return option;
}

}  // namespace

std::vector<EncoderOption> JpegEncoderOptions(const ConvertOptions& options) {
    const int quality = std::clamp(options.quality, 1, 100);
    // WICJpegYCrCbSubsampling420 = 1, 422 = 2, 444 = 3.
    const int subsampling = std::clamp(options.subsampling, 0, 2) + 1;
    // Quality 88 is sent as 0.88f; a quality of 0 is clamped to 1 and sent as 0.01f.
    return {FloatOption(L"ImageQuality", static_cast<float>(quality) / 100.0f),
            ByteOption(L"JpegYCrCbSubsampling", subsampling)};
}

std::vector<EncoderOption> PngEncoderOptions(const ConvertOptions& options) {
    std::vector<EncoderOption> list{BoolOption(L"InterlaceOption", options.interlaced)};
    // WICPngFilterNone = 1 ... WICPngFilterAdaptive = 6, in the same order as the choices.
    if (options.pngFilter >= 1 && options.pngFilter <= 6) list.push_back(ByteOption(L"FilterOption", options.pngFilter));
    return list;
}
