#include "main-program/batch-tools/convert/convert_image.h"

#include "common/exif_reader.h"
#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/image_decoder.h"
#include "common/over_white.h"
#include "common/path_text.h"
#include "main-program/batch-tools/convert/encoder_options.h"
#include "main-program/batch-tools/convert/exif_splice.h"
#include "main-program/batch-tools/convert/picture_turn.h"

#include <wincodec.h>
#include <wincodecsdk.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// Sources are read whole into memory (so the file is closed before the target is written, and the
// EXIF segment is at hand); anything larger is refused as unreadable.
constexpr size_t kMaxSourceBytes = size_t{1} << 30;
// The pixel buffers are handed to the imaging component with 32-bit sizes.
constexpr uint64_t kMaxBufferBytes = 0xFFFFFFFFull;

// The EXIF orientation of the frame, 2..8, or 1: the platform's metadata first, as the decoder of
// the viewer reads it, then, for a JPEG whose metadata the platform does not see, this program's
// own reader of the file's EXIF block.
int ReadOrientation(IWICBitmapFrameDecode* frame, bool isJpeg, std::span<const uint8_t> file) {
    bool answered = false;
    const int orientation = PlatformOrientation(frame, answered);
    if (answered || !isJpeg) return orientation;
    Exif::Info info;
    if (!Exif::ReadJpegExif(file, info)) return 1;
    return (info.orientation >= 2 && info.orientation <= 8) ? info.orientation : 1;
}

bool StreamBytes(IStream* stream, std::vector<uint8_t>& bytes) {
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
        stat.cbSize.QuadPart > kMaxBufferBytes) {
        return false;
    }
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    const LARGE_INTEGER start{};
    ULONG got = 0;
    return SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) &&
           SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) && got == bytes.size();
}

// Decodes the source bytes and encodes the result into `encoded`; the caller writes it.
ConvertFailure Encode(IWICImagingFactory* factory, std::vector<uint8_t>& file, const ConvertOptions& options,
                      ConvertDetails& details, std::vector<uint8_t>& encoded) {
    if (file.empty() || file.size() > MAXDWORD) return ConvertFailure::Decode;
    ComPtr<IWICStream> input;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(factory->CreateStream(&input)) ||
        FAILED(input->InitializeFromMemory(file.data(), static_cast<DWORD>(file.size()))) ||
        FAILED(factory->CreateDecoderFromStream(input.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame))) {
        return ConvertFailure::Decode;
    }
    UINT width = 0, height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
        uint64_t{width} * height * 4 > kMaxBufferBytes) {
        return ConvertFailure::Decode;
    }
    GUID container{};
    const bool sourceJpeg = SUCCEEDED(decoder->GetContainerFormat(&container)) && container == GUID_ContainerFormatJpeg;
    double dpiX = 0, dpiY = 0;
    if (FAILED(frame->GetResolution(&dpiX, &dpiY))) dpiX = dpiY = 0;

    const bool toJpeg = options.format != 1;
    ComPtr<IStream> output;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> target;
    ComPtr<IPropertyBag2> bag;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &output)) ||
        FAILED(factory->CreateEncoder(toJpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(output.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&target, &bag))) {
        return ConvertFailure::Encode;
    }
    if (bag) {
        for (EncoderOption& option : toJpeg ? JpegEncoderOptions(options) : PngEncoderOptions(options)) {
            PROPBAG2 name{};
            name.pstrName = const_cast<LPOLESTR>(option.name);
            if (FAILED(bag->Write(1, &name, &option.value))) ++details.optionsRefused;
        }
    }
    if (FAILED(target->Initialize(bag.Get()))) return ConvertFailure::Encode;

    // The EXIF block goes along only from JPEG to JPEG, and then the pixels stay as stored (the
    // orientation tag goes along with them). Without any way to carry it, the picture is turned.
    bool keep = options.keepMetadata && toJpeg && sourceJpeg;
    std::span<const uint8_t> app1;
    if (keep) {
        ComPtr<IWICMetadataBlockReader> reader;
        ComPtr<IWICMetadataBlockWriter> writer;
        if (SUCCEEDED(frame.As(&reader)) && SUCCEEDED(target.As(&writer)) &&
            SUCCEEDED(writer->InitializeFromBlockReader(reader.Get()))) {
            details.metadata = MetadataCopy::Encoder;
        } else if (ExifSplice::FindApp1(file, app1)) {
            details.metadata = MetadataCopy::Spliced;
        } else {
            keep = false;
        }
    }
    const int orientation = keep ? 1 : ReadOrientation(frame.Get(), sourceJpeg, file);
    details.orientationBaked = orientation;

    // Pixels: premultiplied for laying on white (JPEG), straight alpha for PNG.
    ComPtr<IWICFormatConverter> converter;
    const WICPixelFormatGUID readFormat = toJpeg ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), readFormat, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom))) {
        return ConvertFailure::Decode;
    }
    std::vector<uint8_t> stored(static_cast<size_t>(width) * height * 4);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(stored.size()), stored.data()))) {
        return ConvertFailure::Decode;
    }
    std::vector<uint8_t> upright;
    uint32_t outWidth = width, outHeight = height;
    if (orientation != 1) {
        if (!TurnPixels(stored.data(), stored.size(), width, height, size_t{width} * 4, orientation, upright,
                        outWidth, outHeight)) {
            return ConvertFailure::Decode;
        }
        stored.swap(upright);
        upright.clear();
    }

    if (FAILED(target->SetSize(outWidth, outHeight))) return ConvertFailure::Encode;
    if (dpiX > 0 && dpiY > 0) {
        if (OrientationIsSideways(orientation)) std::swap(dpiX, dpiY);
        // JFIF holds whole dots per inch and the encoder may cut the fraction off: a PNG's
        // 299.9994 (stored per metre) must become 300, not 299.
        if (toJpeg) {
            dpiX = std::max(1.0, std::round(dpiX));
            dpiY = std::max(1.0, std::round(dpiY));
        }
        if (FAILED(target->SetResolution(dpiX, dpiY))) return ConvertFailure::Encode;
    }
    const WICPixelFormatGUID wanted = toJpeg ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA;
    WICPixelFormatGUID format = wanted;
    if (FAILED(target->SetPixelFormat(&format)) || format != wanted) return ConvertFailure::Encode;
    HRESULT written = E_FAIL;
    if (toJpeg) {
        std::vector<uint8_t> bgr;
        if (!PremultipliedOverWhite(stored.data(), stored.size(), outWidth, outHeight, size_t{outWidth} * 4, bgr) ||
            bgr.size() > kMaxBufferBytes) {
            return ConvertFailure::Encode;
        }
        stored = {};
        written = target->WritePixels(outHeight, static_cast<UINT>(OverWhiteStride(outWidth)),
                                      static_cast<UINT>(bgr.size()), bgr.data());
    } else {
        written = target->WritePixels(outHeight, outWidth * 4, static_cast<UINT>(stored.size()), stored.data());
    }
    if (FAILED(written) || FAILED(target->Commit()) || FAILED(encoder->Commit()) ||
        !StreamBytes(output.Get(), encoded)) {
        return ConvertFailure::Encode;
    }
    if (details.metadata == MetadataCopy::Spliced && !ExifSplice::InsertApp1(encoded, app1)) {
        return ConvertFailure::Encode;
    }
    return ConvertFailure::None;
}

}  // namespace

bool ConvertImageFile(const std::wstring& source, const std::wstring& target, const ConvertOptions& options,
                      ConvertDetails* details) {
    ConvertDetails local;
    ConvertDetails& d = details ? *details : local;
    d = {};
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) {
        d.failure = ConvertFailure::Encode;
        return false;
    }
    std::vector<uint8_t> encoded;
    {
        // The source's bytes, decoder and streams live only in this scope: the target (which may
        // be the source itself) is written after all of them are gone.
        std::vector<uint8_t> file;
        const ReadResult read = ReadWholeFile(SystemPath(source), file, kMaxSourceBytes);
        if (read != ReadResult::Ok) {
            d.failure = ConvertFailure::ReadSource;
            d.error = read == ReadResult::Missing ? ERROR_FILE_NOT_FOUND : GetLastError();
            return false;
        }
        try {
            d.failure = Encode(factory, file, options, d, encoded);
        } catch (const std::bad_alloc&) {
            d.failure = ConvertFailure::Decode;  // a picture too large for the memory at hand
        }
        if (d.failure != ConvertFailure::None) return false;
    }
    if (!ReplaceFileSafely(SystemPath(target), encoded.data(), encoded.size())) {
        d.failure = ConvertFailure::WriteTarget;
        d.error = GetLastError();
        return false;
    }
    return true;
}
