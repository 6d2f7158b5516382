/*
 * Opens picture files into a 32bpp premultiplied BGRA WIC bitmap and encodes such bitmaps to PNG,
 * JPEG or TIFF bytes or files. Opening decodes through the shared decoder or the SVG renderer and
 * converts the result into one cached bitmap. It also reports the source format and frame count,
 * which CanSaveInPlace uses to decide whether writing back to the same path keeps the file's type.
 * Encoding reads premultiplied pixels, turns them into straight alpha, or composites them over
 * white for JPEG, wraps them in a memory bitmap and runs a WIC encoder into an in-memory stream.
 * The public entry points catch exceptions and leave their outputs empty on failure.
 */
#include "picture-editor/file/picture_file.h"

#include "common/file_replace.h"
#include "common/hresult_log.h"
#include "common/image_decoder.h"
#include "common/loaded_image.h"
#include "common/svg_renderer.h"

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <cwctype>
#include <new>

using Microsoft::WRL::ComPtr;

namespace Editor {

namespace {

// Pixel buffers handed to WIC are measured in 32-bit byte counts.
constexpr uint64_t kMaxPixelBytes = 0xFFFFFFFFull;

// Lowercases whatever FileExtension returns, so ".PNG" and ".png" compare equal.
std::wstring LowerExtension(const std::wstring& path) {
    std::wstring ext(FileExtension(path));
    for (wchar_t& c : ext) c = static_cast<wchar_t>(towlower(c));
    return ext;
}

bool IsSvg(const std::wstring& path) { return LowerExtension(path) == L".svg"; }

bool OpenPictureUnguarded(const std::wstring& path, OpenedPicture& out) {
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;
    LoadedImage loaded;
    // The choice rests only on the extension: ".svg" goes to the renderer, everything else to the
    // decoder.
    const bool decoded = IsSvg(path) ? RenderSvg(path, 0, 0, loaded) : DecodeForDisplay(path, 0, 0, loaded);
    if (!decoded || !loaded.bitmap) return false;

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(loaded.bitmap.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
        return false;
    }
    ComPtr<IWICBitmap> image;
    // WICBitmapCacheOnLoad copies the converted pixels into the bitmap now, so the result no
    // longer depends on the converter or the decoder.
    if (FAILED(factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &image))) return false;
    UINT width = 0, height = 0;
    // A picture with no pixels is refused rather than opened empty.
    if (FAILED(image->GetSize(&width, &height)) || width == 0 || height == 0) return false;

    out.image = image;
    out.width = width;
    out.height = height;
    // SVG is reported as "svg" whatever the renderer put in its format field.
    out.format = IsSvg(path) ? std::wstring(L"svg") : loaded.format;
    out.frameCount = loaded.frameCount;
    return true;
}

// A bitmap over the caller's pixels (copied by WIC into its own memory).
ComPtr<IWICBitmap> BitmapFromMemory(IWICImagingFactory* factory, uint32_t width, uint32_t height,
                                    REFWICPixelFormatGUID format, uint32_t stride, std::vector<uint8_t>& pixels) {
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(factory->CreateBitmapFromMemory(width, height, format, stride, static_cast<UINT>(pixels.size()),
                                               pixels.data(), &bitmap))) {
        return nullptr;
    }
    return bitmap;
}

bool SetJpegOptions(IPropertyBag2* options) {
    PROPBAG2 names[2] = {};
    // The two encoder options written below: quality 0.9 and 4:4:4, meaning no chroma subsampling.
    names[0].pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    names[1].pstrName = const_cast<LPOLESTR>(L"JpegYCrCbSubsampling");
    VARIANT values[2];
    VariantInit(&values[0]);
    VariantInit(&values[1]);
    values[0].vt = VT_R4;
    values[0].fltVal = 0.9f;
    values[1].vt = VT_UI1;
    values[1].bVal = static_cast<BYTE>(WICJpegYCrCbSubsampling444);
    return LogIfFailed(options->Write(2, names, values), L"JPEG encoder options");
}

bool StreamBytes(IStream* stream, std::vector<uint8_t>& bytes) {
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
    // Read takes a ULONG count, so a stream over 32 bits cannot be copied in one call.
    if (stat.cbSize.QuadPart > kMaxPixelBytes) return false;
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    // Encoding leaves the stream position at the end, so it must be rewound before reading.
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
    ULONG read = 0;
    // A short read counts as failure rather than returning truncated bytes.
    if (!bytes.empty() && (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
                           read != bytes.size())) {
        return false;
    }
    return true;
}

bool EncodeUnguarded(IWICBitmapSource* image, SaveFormat format, std::vector<uint8_t>& bytes) {
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    if (!ReadPremultipliedPixels(image, pixels, width, height)) return false;

    // The frame's pixels in the format the container gets.
    WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat32bppBGRA;
    // Cannot overflow, because ReadPremultipliedPixels refused anything whose width x height x 4
    // exceeds 32 bits.
    uint32_t stride = width * 4;
    const size_t count = static_cast<size_t>(width) * height;
    if (format == SaveFormat::Jpeg) {
        pixelFormat = GUID_WICPixelFormat24bppBGR;
        // Rows padded to 4 bytes, e.g. width 5 gives 16.
        stride = (width * 3 + 3) & ~3u;
        std::vector<uint8_t> bgr(static_cast<size_t>(stride) * height);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* from = pixels.data() + static_cast<size_t>(y) * width * 4;
            uint8_t* to = bgr.data() + static_cast<size_t>(y) * stride;
            // JPEG has no alpha, so each pixel is flattened onto white.
            for (uint32_t x = 0; x < width; ++x) CompositeOverWhite(from + x * 4, to + x * 3);
        }
        pixels.swap(bgr);
    } else {
        // PNG and TIFF keep transparency as straight alpha, matching the 32bppBGRA format declared
        // above.
        for (size_t i = 0; i < count; ++i) PremultipliedToStraight(&pixels[i * 4], &pixels[i * 4]);
    }
    ComPtr<IWICBitmap> source = BitmapFromMemory(factory, width, height, pixelFormat, stride, pixels);
    if (!source) return false;
    // The bitmap holds its own copy, so this frees the buffer before encoding.
    pixels = {};

    // Any format other than JPEG or TIFF is encoded as PNG.
    const GUID container = format == SaveFormat::Jpeg   ? GUID_ContainerFormatJpeg
                           : format == SaveFormat::Tiff ? GUID_ContainerFormatTiff
                                                        : GUID_ContainerFormatPng;
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (!LogIfFailed(CreateStreamOnHGlobal(nullptr, TRUE, &stream), L"CreateStreamOnHGlobal") ||
        !LogIfFailed(factory->CreateEncoder(container, nullptr, &encoder), L"CreateEncoder") ||
        !LogIfFailed(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), L"encoder Initialize") ||
        !LogIfFailed(encoder->CreateNewFrame(&frame, &options), L"CreateNewFrame")) {
        return false;
    }
    // Options are set only for JPEG, and only when the encoder supplied a property bag.
    if (format == SaveFormat::Jpeg && options && !SetJpegOptions(options.Get())) return false;
    if (!LogIfFailed(frame->Initialize(options.Get()), L"frame Initialize") ||
        !LogIfFailed(frame->SetSize(width, height), L"frame SetSize")) {
        return false;
    }
    // SetPixelFormat may replace the requested format with the nearest one the encoder supports,
    // reported back in accepted.
    WICPixelFormatGUID accepted = pixelFormat;
    if (!LogIfFailed(frame->SetPixelFormat(&accepted), L"frame SetPixelFormat")) return false;
    ComPtr<IWICBitmapSource> written = source;
    if (!IsEqualGUID(accepted, pixelFormat)) {
        // The encoder wants another layout: let WIC convert on the way in.
        ComPtr<IWICFormatConverter> converter;
        if (FAILED(factory->CreateFormatConverter(&converter)) ||
            FAILED(converter->Initialize(source.Get(), accepted, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom))) {
            return false;
        }
        written = converter;
    }
    if (!LogIfFailed(frame->WriteSource(written.Get(), nullptr), L"frame WriteSource") ||
        !LogIfFailed(frame->Commit(), L"frame Commit") || !LogIfFailed(encoder->Commit(), L"encoder Commit")) {
        return false;
    }
    return StreamBytes(stream.Get(), bytes);
}

}  // namespace

bool OpenPicture(const std::wstring& path, OpenedPicture& out) {
    // Reset first, so every failure path leaves an empty result.
    out = OpenedPicture{};
    try {
        OpenedPicture opened;
        if (!OpenPictureUnguarded(path, opened)) return false;
        // out changes only after a full success.
        out = std::move(opened);
        return true;
    } catch (...) {
        out = OpenedPicture{};
        return false;
    }
}

SaveFormat SaveFormatForPath(const std::wstring& path) {
    const std::wstring ext = LowerExtension(path);
    // Unknown or missing extensions fall through to PNG, e.g. ".bmp" gives Png.
    if (ext == L".jpg" || ext == L".jpeg") return SaveFormat::Jpeg;
    if (ext == L".tif" || ext == L".tiff") return SaveFormat::Tiff;
    return SaveFormat::Png;
}

void CompositeOverWhite(const uint8_t* pbgra, uint8_t* bgr) {
    const unsigned a = pbgra[3];
    // Premultiplied colour over white is c + 255 - a; e.g. red 128 at alpha 128 gives red 255,
    // green and blue 127. The min keeps values where c exceeds a within one byte.
    for (int i = 0; i < 3; ++i) bgr[i] = static_cast<uint8_t>(std::min(255u, pbgra[i] + 255u - a));
}

void PremultipliedToStraight(const uint8_t* pbgra, uint8_t* bgra) {
    const unsigned a = pbgra[3];
    for (int i = 0; i < 3; ++i) {
        // Rounded division by alpha, e.g. c 64, a 128 gives (16320 + 64) / 128 = 128; alpha 0
        // gives black, since the colour is undefined.
        bgra[i] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (pbgra[i] * 255u + a / 2) / a));
    }
    bgra[3] = static_cast<uint8_t>(a);
}

bool ReadPremultipliedPixels(IWICBitmapSource* image, std::vector<uint8_t>& pbgra, uint32_t& width,
                             uint32_t& height) {
    pbgra.clear();
    width = height = 0;
    if (!image) return false;
    UINT w = 0, h = 0;
    if (FAILED(image->GetSize(&w, &h)) || w == 0 || h == 0) return false;
    const uint64_t bytes = uint64_t{w} * h * 4;
    // Refused above 32 bits, because CopyPixels takes a UINT buffer size.
    if (bytes > kMaxPixelBytes) return false;

    ComPtr<IWICBitmapSource> source = image;
    WICPixelFormatGUID format{};
    if (FAILED(image->GetPixelFormat(&format))) return false;
    // Converts only when the source is not already premultiplied BGRA.
    if (!IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA)) {
        IWICImagingFactory* factory = GetWicFactory();
        ComPtr<IWICFormatConverter> converter;
        if (!factory || FAILED(factory->CreateFormatConverter(&converter)) ||
            FAILED(converter->Initialize(image, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                         0.0, WICBitmapPaletteTypeCustom))) {
            return false;
        }
        source = converter;
    }
    try {
        pbgra.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Stride w x 4 gives tight rows, which the DIB and encoder code rely on.
    if (FAILED(source->CopyPixels(nullptr, w * 4, static_cast<UINT>(bytes), pbgra.data()))) {
        pbgra.clear();
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool EncodePicture(IWICBitmapSource* image, SaveFormat format, std::vector<uint8_t>& bytes) {
    bytes.clear();
    try {
        // Exceptions are swallowed, so a failure from either source ends with bytes cleared.
        if (EncodeUnguarded(image, format, bytes)) return true;
    } catch (...) {
    }
    bytes.clear();
    return false;
}

bool SavePicture(IWICBitmapSource* image, const std::wstring& path) {
    std::vector<uint8_t> bytes;
    // An empty path is refused; the format comes from the path's extension alone.
    if (path.empty() || !EncodePicture(image, SaveFormatForPath(path), bytes)) return false;
    return ReplaceFileSafely(path, bytes.data(), bytes.size());
}

bool CanSaveInPlace(const std::wstring& format, uint32_t frameCount, const std::wstring& path) {
    // Multi-frame sources are never saved in place, so their other frames are not lost.
    if (frameCount > 1) return false;
    const std::wstring ext = LowerExtension(path);
    // The extension must match the source format, e.g. format "jpeg" with ".JPG" is allowed.
    if (format == L"png") return ext == L".png";
    if (format == L"jpeg") return ext == L".jpg" || ext == L".jpeg";
    if (format == L"tiff") return ext == L".tif" || ext == L".tiff";
    return false;
}

bool CanSaveInPlace(const OpenedPicture& picture, const std::wstring& path) {
    return CanSaveInPlace(picture.format, picture.frameCount, path);
}

std::wstring SaveAsSuggestion(const std::wstring& path) {
    if (path.empty()) return L"";
    const size_t nameStart = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    // A dot counts only inside the file name, so "dir.v2\photo" has no extension and gives
    // "dir.v2\photo.png", while "dir\photo.jpg" gives "dir\photo.png".
    const bool hasExtension = dot != std::wstring::npos && (nameStart == std::wstring::npos || dot > nameStart);
    return (hasExtension ? path.substr(0, dot) : path) + L".png";
}

}  // namespace Editor
