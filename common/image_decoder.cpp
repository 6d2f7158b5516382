#include "common/image_decoder.h"

#include "common/handles.h"
#include "common/hresult_log.h"

#include "common/exif_reader.h"
#include "common/file_read.h"
#include "common/jpeg_header.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/svg_renderer.h"

#include <propidl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

using Microsoft::WRL::ComPtr;

const std::array<const wchar_t*, 20> kImageExtensions = {
    L".jpg", L".jpeg", L".jpe",  L".jfif", L".png", L".bmp", L".dib", L".gif", L".tif", L".tiff",
    L".webp", L".ico", L".heic", L".heif", L".avif", L".jxr", L".wdp", L".dds", L".tga", L".svg"};

const std::array<const wchar_t*, 14> kVideoExtensions = {
    L".mov", L".mp4", L".mkv", L".avi", L".ts", L".mts", L".m2ts",
    L".wmv", L".webm", L".m4v", L".mpg", L".mpeg", L".flv", L".3gp"};

namespace {

// Files up to this size are read whole so that slow disks and network shares see one
// sequential pass and the decoder can seek in memory.
constexpr uint64_t kMaxMemoryRead = 100663296;  // 96 MiB
// Up to this many pixels a picture is copied into memory before it is turned (TurnAndMaterialise).
constexpr uint64_t kRotateInMemoryLimit = 60000000;
// How much of a file too large to read whole is read to find its EXIF block.
constexpr DWORD kExifProbeBytes = 65536;

const wchar_t* const kOrientationQueries[] = {L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}",
                                              L"/app1/ifd/exif/{ushort=274}"};

template <size_t N>
bool InTable(std::wstring_view path, const std::array<const wchar_t*, N>& table) {
    const std::wstring_view ext = FileExtension(path);
    if (ext.empty()) return false;
    return std::any_of(table.begin(), table.end(), [&](const wchar_t* e) { return EqualsNoCase(ext, e); });
}

bool IsSvgPath(std::wstring_view path) { return EqualsNoCase(FileExtension(path), L".svg"); }

// The path as file-system calls take it: a full drive or share path of MAX_PATH characters or
// more gets the \\?\ prefix (which lifts the length limit); anything else is left as it is.
std::wstring LongPath(const std::wstring& path) {
    if (path.size() < MAX_PATH) return path;
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
    if (path.find(L"\\.\\") != std::wstring::npos || path.find(L"\\..\\") != std::wstring::npos ||
        path.find(L'/') != std::wstring::npos) {
        return path;  // the prefixed form is taken literally: leave relative steps to the system
    }
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

ScopedHandle OpenForReading(const std::wstring& path) {
    return ScopedHandle(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Bytes of a file held in memory: the whole file, or the head of a large one.
struct FileBytes {
    std::unique_ptr<BYTE[]> data;
    size_t size = 0;

    bool empty() const { return size == 0; }
    std::span<const uint8_t> span() const { return {data.get(), size}; }
    void clear() {
        data.reset();
        size = 0;
    }
};

bool ReadWholeFile(HANDLE file, uint64_t size, FileBytes& out) {
    try {
        out.data = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;  // short of memory: the decoder reads from the file instead
    }
    out.size = static_cast<size_t>(size);
    if (!ReadExactly(file, out.data.get(), out.size)) {
        out.clear();
        return false;
    }
    return true;
}

// A decoder together with what it reads from. Members are released in reverse order, so the
// decoder and its stream are gone before the bytes they point into.
struct OpenedPicture {
    FileBytes bytes;  // the whole file when it was read into memory, else empty
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
};

// Reads the whole file into memory when its size is between 1 byte and 96 MiB; otherwise, or
// when the read fails, leaves `out` empty (the decoder then reads from the file name).
void ReadPictureBytes(const std::wstring& path, FileBytes& out) {
    ScopedHandle file = OpenForReading(path);
    LARGE_INTEGER size{};
    if (file && GetFileSizeEx(file.get(), &size) && size.QuadPart >= 1 &&
        static_cast<uint64_t>(size.QuadPart) <= kMaxMemoryRead) {
        ReadWholeFile(file.get(), static_cast<uint64_t>(size.QuadPart), out);
    }
}

// Creates the decoder from the bytes already read (pic.bytes), or from the file name when there
// are none or the memory path fails.
bool OpenPicture(IWICImagingFactory* factory, const std::wstring& path, OpenedPicture& pic) {
    if (!pic.bytes.empty()) {
        if (SUCCEEDED(factory->CreateStream(&pic.stream)) &&
            SUCCEEDED(pic.stream->InitializeFromMemory(pic.bytes.data.get(), static_cast<DWORD>(pic.bytes.size))) &&
            SUCCEEDED(factory->CreateDecoderFromStream(pic.stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                       &pic.decoder))) {
            return true;
        }
        pic.decoder.Reset();
        pic.stream.Reset();
        pic.bytes.clear();
    }
    return SUCCEEDED(factory->CreateDecoderFromFilename(LongPath(path).c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnDemand, &pic.decoder));
}

// ---- JPEG questions answered from the file's own header ----
//
// Creating a decoder for a JPEG may already decode all of its pixels (it does under Wine: about
// 200 ms for 12 megapixels), even when only the size is wanted. A JPEG's size, its orientation
// and its EXIF thumbnail (the picture the platform's GetThumbnail hands out for a JPEG) all lie
// in the marker segments before the image data, so size questions and thumbnail requests that
// the EXIF thumbnail can answer are served from there, and a decoder is created only for pixels.

// The head of a file: the marker segments up to the end of the frame header, read in steps and
// bounded, so a hostile file cannot make it read more than kMaxJpegHead bytes.
constexpr size_t kJpegHeadProbe = 65536;
constexpr size_t kMaxJpegHead = 4194304;

bool ReadJpegHead(const std::wstring& path, FileBytes& out) {
    out.clear();
    ScopedHandle file = OpenForReading(path);
    if (!file) return false;
    size_t capacity = kJpegHeadProbe;
    auto data = std::make_unique_for_overwrite<BYTE[]>(capacity);
    DWORD got = 0;
    if (!ReadFile(file.get(), data.get(), static_cast<DWORD>(capacity), &got, nullptr) || got < 2) return false;
    if (data[0] != 0xFF || data[1] != 0xD8) return false;  // not a JPEG: leave it to the platform
    size_t size = got;
    while (true) {
        Jpeg::FrameHeader header;
        size_t needed = 0;
        if (Jpeg::ReadFrameHeader({data.get(), size}, header, &needed)) break;
        // More bytes help only when the file was not yet read to its end and the bound allows.
        if (needed <= size || needed > kMaxJpegHead || size < capacity) return false;
        const size_t grown = std::min(kMaxJpegHead, std::max(needed, capacity * 2));
        auto bigger = std::make_unique_for_overwrite<BYTE[]>(grown);
        std::copy(data.get(), data.get() + size, bigger.get());
        data = std::move(bigger);
        capacity = grown;
        DWORD more = 0;
        size_t done = size;
        while (done < capacity) {
            if (!ReadFile(file.get(), data.get() + done, static_cast<DWORD>(capacity - done), &more, nullptr) ||
                more == 0) {
                break;
            }
            done += more;
        }
        if (done == size) return false;  // the file ends before the frame header
        size = done;
    }
    out.data = std::move(data);
    out.size = size;
    return true;
}

// What the header of a JPEG tells without decoding.
struct JpegFacts {
    UINT frameWidth = 0;   // as stored, before orientation
    UINT frameHeight = 0;
    uint32_t bitsPerPixel = 0;
    uint16_t orientation = 1;
    std::span<const uint8_t> thumbnail;  // the EXIF thumbnail's bytes inside the header's bytes
    UINT thumbWidth = 0;
    UINT thumbHeight = 0;
};

// False for anything the platform's decoder should judge itself: not a JPEG, a frame that
// declares its height later, or a kind of frame (12-bit samples, arithmetic or lossless coding,
// unusual component counts) whose decoding the platform may not support.
bool ReadJpegFacts(std::span<const uint8_t> bytes, JpegFacts& out) {
    Jpeg::FrameHeader frame;
    if (!Jpeg::ReadFrameHeader(bytes, frame) || frame.width == 0 || frame.height == 0) return false;
    if (frame.precision != 8 || (frame.components != 1 && frame.components != 3 && frame.components != 4)) {
        return false;
    }
    if (frame.marker != 0xC0 && frame.marker != 0xC1 && frame.marker != 0xC2) return false;  // Huffman-coded DCT only
    out.frameWidth = frame.width;
    out.frameHeight = frame.height;
    out.bitsPerPixel = 8u * frame.components;  // gray 8, BGR 24, CMYK 32, as the platform reports them
    Exif::Info exif;
    // Only the segments before the frame are looked at, so the image data is never walked.
    if (Exif::ReadJpegExif(bytes.first(std::min(bytes.size(), frame.headerEnd)), exif)) {
        if (exif.orientation >= 2 && exif.orientation <= 8) out.orientation = exif.orientation;
        if (exif.thumbnailSize > 0) {
            const std::span<const uint8_t> thumb = bytes.subspan(exif.thumbnailOffset, exif.thumbnailSize);
            Jpeg::FrameHeader thumbFrame;
            if (Jpeg::ReadFrameHeader(thumb, thumbFrame) && thumbFrame.width > 0 && thumbFrame.height > 0) {
                out.thumbnail = thumb;
                out.thumbWidth = thumbFrame.width;
                out.thumbHeight = thumbFrame.height;
            }
        }
    }
    return true;
}

// The EXIF block read by this program's own reader, for platforms whose metadata readers do not
// see the EXIF of JPEG files (Wine answers "property not found" and has no embedded thumbnails).
// Loaded at most once per decode, from the file's bytes in memory or, for a file too large to
// read whole, from its head: the first 64 KiB, extended to the end of an EXIF segment that
// starts there (a segment is at most 64 KiB long).
class ExifFallback {
public:
    ExifFallback(const FileBytes& whole, const std::wstring& path) : whole_(whole), path_(path) {}
    ExifFallback(const ExifFallback&) = delete;
    ExifFallback& operator=(const ExifFallback&) = delete;

    const Exif::Info& Info() {
        Load();
        return info_;
    }

    // The embedded thumbnail's bytes (empty when there is none). They stay valid while this
    // object and the file bytes it was given live.
    std::span<BYTE> ThumbnailBytes() {
        Load();
        if (info_.thumbnailSize == 0) return {};
        BYTE* base = whole_.empty() ? head_.data.get() : whole_.data.get();
        return {base + info_.thumbnailOffset, info_.thumbnailSize};
    }

private:
    void Load() {
        if (loaded_) return;
        loaded_ = true;
        if (whole_.empty()) ReadHead();
        const FileBytes& bytes = whole_.empty() ? head_ : whole_;
        if (bytes.empty() || !Exif::ReadJpegExif(bytes.span(), info_)) info_ = Exif::Info{};
    }

    void ReadHead() {
        ScopedHandle file = OpenForReading(path_);
        if (!file) return;
        FileBytes first;
        first.data = std::make_unique_for_overwrite<BYTE[]>(kExifProbeBytes);
        DWORD got = 0;
        if (!ReadFile(file.get(), first.data.get(), kExifProbeBytes, &got, nullptr) || got == 0) return;
        first.size = got;
        Exif::Segment segment;
        if (!Exif::FindExifSegment(first.span(), segment)) return;
        const size_t end = segment.offset + segment.size;
        if (end <= first.size) {
            head_ = std::move(first);
            return;
        }
        // The segment runs past the probe: read on to its end (bounded by the 16-bit segment length).
        head_.data = std::make_unique_for_overwrite<BYTE[]>(end);
        std::copy(first.data.get(), first.data.get() + first.size, head_.data.get());
        head_.size = first.size;
        size_t done = first.size;
        while (done < end) {
            DWORD more = 0;
            if (!ReadFile(file.get(), head_.data.get() + done, static_cast<DWORD>(end - done), &more, nullptr) ||
                more == 0) {
                break;
            }
            done += more;
        }
        head_.size = done;
    }

    const FileBytes& whole_;
    std::wstring path_;
    FileBytes head_;
    Exif::Info info_;
    bool loaded_ = false;
};

uint16_t ReadOrientation(IWICBitmapFrameDecode* frame, bool isJpeg, ExifFallback& exif) {
    bool answered = false;
    const uint16_t orientation = PlatformOrientation(frame, answered);
    if (answered || !isJpeg) return orientation;
    const uint16_t fromFile = exif.Info().orientation;
    return (fromFile >= 2 && fromFile <= 8) ? fromFile : 1;
}

WICBitmapTransformOptions TransformFor(uint16_t orientation) {
    switch (orientation) {
        case 2: return WICBitmapTransformFlipHorizontal;
        case 3: return WICBitmapTransformRotate180;
        case 4: return WICBitmapTransformFlipVertical;
        case 5: return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate90 | WICBitmapTransformFlipHorizontal);
        case 6: return WICBitmapTransformRotate90;
        case 7: return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate270 | WICBitmapTransformFlipHorizontal);
        case 8: return WICBitmapTransformRotate270;
        default: return WICBitmapTransformRotate0;
    }
}

bool IsSideways(WICBitmapTransformOptions transform) {
    const int rotation = transform & 3;
    return rotation == WICBitmapTransformRotate90 || rotation == WICBitmapTransformRotate270;
}

std::wstring ContainerName(IWICBitmapDecoder* decoder) {
    GUID container{};
    if (FAILED(decoder->GetContainerFormat(&container))) return L"";
    static const struct {
        const GUID* guid;
        const wchar_t* name;
    } kNames[] = {{&GUID_ContainerFormatJpeg, L"jpeg"}, {&GUID_ContainerFormatPng, L"png"},
                  {&GUID_ContainerFormatBmp, L"bmp"},   {&GUID_ContainerFormatGif, L"gif"},
                  {&GUID_ContainerFormatTiff, L"tiff"}, {&GUID_ContainerFormatIco, L"ico"},
                  {&GUID_ContainerFormatWmp, L"jxr"},   {&GUID_ContainerFormatDds, L"dds"},
                  {&GUID_ContainerFormatHeif, L"heif"}, {&GUID_ContainerFormatWebp, L"webp"}};
    for (const auto& entry : kNames) {
        if (IsEqualGUID(container, *entry.guid)) return entry.name;
    }
    return L"image";
}

bool IsJpegContainer(IWICBitmapDecoder* decoder) {
    GUID container{};
    return SUCCEEDED(decoder->GetContainerFormat(&container)) && IsEqualGUID(container, GUID_ContainerFormatJpeg);
}

uint32_t BitsPerPixel(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame) {
    WICPixelFormatGUID format{};
    ComPtr<IWICComponentInfo> info;
    ComPtr<IWICPixelFormatInfo> formatInfo;
    UINT bits = 0;
    if (FAILED(frame->GetPixelFormat(&format)) || FAILED(factory->CreateComponentInfo(format, &info)) ||
        FAILED(info.As(&formatInfo)) || FAILED(formatInfo->GetBitsPerPixel(&bits))) {
        return 0;
    }
    return bits;
}

// side × num / den rounded half up, at least 1. The arithmetic stays in 64 bits: sides below 2^32
// and boxes below 2^31 cannot overflow it.
UINT ScaleSide(UINT side, uint64_t num, uint64_t den) {
    const uint64_t scaled = (2 * uint64_t{side} * num + den) / (2 * den);
    return static_cast<UINT>(std::max<uint64_t>(1, scaled));
}

// Scales w × h by the smaller of limitW / w and limitH / h.
void ScaleToLimit(UINT w, UINT h, UINT limitW, UINT limitH, UINT& outW, UINT& outH) {
    // limitW / w <= limitH / h  <=>  limitW × h <= limitH × w
    if (uint64_t{limitW} * h <= uint64_t{limitH} * w) {
        outW = ScaleSide(w, limitW, w);
        outH = ScaleSide(h, limitW, w);
    } else {
        outW = ScaleSide(w, limitH, h);
        outH = ScaleSide(h, limitH, h);
    }
}

HRESULT Scale(IWICImagingFactory* factory, ComPtr<IWICBitmapSource>& source, UINT width, UINT height) {
    ComPtr<IWICBitmapScaler> scaler;
    HRESULT hr = factory->CreateBitmapScaler(&scaler);
    if (SUCCEEDED(hr)) hr = scaler->Initialize(source.Get(), width, height, WICBitmapInterpolationModeFant);
    if (SUCCEEDED(hr)) source = scaler;
    return hr;
}

// Converts to 32bpp premultiplied BGRA into a bitmap that owns its pixels: creating it runs the
// whole pipeline, after which nothing refers to the decoder or the file's bytes any more.
HRESULT Materialise(IWICImagingFactory* factory, IWICBitmapSource* source, LoadedImage& out) {
    ComPtr<IWICFormatConverter> converter;
    HRESULT hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr)) {
        hr = converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    }
    ComPtr<IWICBitmap> bitmap;
    if (SUCCEEDED(hr)) hr = factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &bitmap);
    UINT w = 0, h = 0;
    if (SUCCEEDED(hr)) hr = bitmap->GetSize(&w, &h);
    if (FAILED(hr)) return hr;
    out.bitmap = bitmap;
    out.bitmapWidth = w;
    out.bitmapHeight = h;
    return S_OK;
}

// Turns a 32bpp bitmap by the option: the rotation (clockwise) first, then the flips, which is
// what makes the EXIF orientations 5 and 7 come out as the transpose and the transverse.
HRESULT TurnPixels(IWICImagingFactory* factory, IWICBitmap* source, WICBitmapTransformOptions transform,
                   LoadedImage& out) {
    UINT w = 0, h = 0;
    HRESULT hr = source->GetSize(&w, &h);
    if (FAILED(hr)) return hr;
    if (w == 0 || h == 0) return E_INVALIDARG;
    const int rotation = transform & 3;
    const bool sideways = rotation == WICBitmapTransformRotate90 || rotation == WICBitmapTransformRotate270;
    const UINT outW = sideways ? h : w, outH = sideways ? w : h;

    ComPtr<IWICBitmap> turned;
    hr = factory->CreateBitmap(outW, outH, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &turned);
    if (FAILED(hr)) return hr;
    {
        ComPtr<IWICBitmapLock> from, to;
        const WICRect all{0, 0, static_cast<INT>(w), static_cast<INT>(h)};
        const WICRect allOut{0, 0, static_cast<INT>(outW), static_cast<INT>(outH)};
        UINT fromStride = 0, toStride = 0, fromSize = 0, toSize = 0;
        BYTE* fromData = nullptr;
        BYTE* toData = nullptr;
        hr = source->Lock(&all, WICBitmapLockRead, &from);
        if (SUCCEEDED(hr)) hr = turned->Lock(&allOut, WICBitmapLockWrite, &to);
        if (SUCCEEDED(hr)) hr = from->GetStride(&fromStride);
        if (SUCCEEDED(hr)) hr = to->GetStride(&toStride);
        if (SUCCEEDED(hr)) hr = from->GetDataPointer(&fromSize, &fromData);
        if (SUCCEEDED(hr)) hr = to->GetDataPointer(&toSize, &toData);
        if (FAILED(hr)) return hr;
        if (uint64_t{fromStride} * (h - 1) + uint64_t{w} * 4 > fromSize ||
            uint64_t{toStride} * (outH - 1) + uint64_t{outW} * 4 > toSize) {
            return E_UNEXPECTED;
        }

        // Destination column and row as linear functions of the source column x and row y:
        // col = c0 + cx * x + cy * y, row = r0 + rx * x + ry * y.
        int64_t c0 = 0, cx = 1, cy = 0, r0 = 0, rx = 0, ry = 1;
        const int64_t lastW = int64_t{w} - 1, lastH = int64_t{h} - 1;
        switch (rotation) {
            case WICBitmapTransformRotate90: c0 = lastH, cx = 0, cy = -1, r0 = 0, rx = 1, ry = 0; break;
            case WICBitmapTransformRotate180: c0 = lastW, cx = -1, cy = 0, r0 = lastH, rx = 0, ry = -1; break;
            case WICBitmapTransformRotate270: c0 = 0, cx = 0, cy = 1, r0 = lastW, rx = -1, ry = 0; break;
            default: break;
        }
        if (transform & WICBitmapTransformFlipHorizontal) c0 = int64_t{outW} - 1 - c0, cx = -cx, cy = -cy;
        if (transform & WICBitmapTransformFlipVertical) r0 = int64_t{outH} - 1 - r0, rx = -rx, ry = -ry;

        const int64_t stride = toStride;
        const int64_t origin = r0 * stride + c0 * 4;
        const int64_t stepX = rx * stride + cx * 4;
        const int64_t stepY = ry * stride + cy * 4;
        for (UINT y = 0; y < h; ++y) {
            const BYTE* row = fromData + size_t{fromStride} * y;
            int64_t at = origin + stepY * y;
            for (UINT x = 0; x < w; ++x, at += stepX) std::memcpy(toData + at, row + size_t{x} * 4, 4);
        }
    }
    out.bitmap = turned;
    out.bitmapWidth = outW;
    out.bitmapHeight = outH;
    return S_OK;
}

// Turns the picture by the option and converts it (Materialise). Up to 60,000,000 pixels the
// source is first copied into memory so that the flip/rotator reads from a bitmap rather than
// asking the decoder for scattered pieces; above that the copy would double the memory of an
// already huge picture. When the platform's flip/rotator cannot do the turn (Wine's turns nothing
// but vertical flips and answers E_NOTIMPL), the unturned picture is converted and turned here.
HRESULT TurnAndMaterialise(IWICImagingFactory* factory, ComPtr<IWICBitmapSource> source,
                           WICBitmapTransformOptions transform, LoadedImage& out) {
    if (transform == WICBitmapTransformRotate0) return Materialise(factory, source.Get(), out);
    UINT w = 0, h = 0;
    HRESULT hr = source->GetSize(&w, &h);
    if (FAILED(hr)) return hr;
    if (uint64_t{w} * h <= kRotateInMemoryLimit) {
        ComPtr<IWICBitmap> copy;
        hr = factory->CreateBitmapFromSource(source.Get(), WICBitmapCacheOnLoad, &copy);
        if (FAILED(hr)) return hr;
        source = copy;
    }
    ComPtr<IWICBitmapFlipRotator> rotator;
    hr = factory->CreateBitmapFlipRotator(&rotator);
    if (SUCCEEDED(hr)) hr = rotator->Initialize(source.Get(), transform);
    if (SUCCEEDED(hr)) hr = Materialise(factory, rotator.Get(), out);
    if (SUCCEEDED(hr)) return hr;
    rotator.Reset();

    LoadedImage unturned;
    hr = Materialise(factory, source.Get(), unturned);
    if (FAILED(hr)) return hr;
    source.Reset();
    return TurnPixels(factory, unturned.bitmap.Get(), transform, out);
}

// A thumbnail scaled into the box and turned like the picture. False when it is smaller than the
// box in both sides or cannot be converted.
bool FitThumbnail(IWICImagingFactory* factory, ComPtr<IWICBitmapSource> thumb, UINT boxW, UINT boxH,
                  WICBitmapTransformOptions transform, LoadedImage& out) {
    UINT thumbW = 0, thumbH = 0;
    if (FAILED(thumb->GetSize(&thumbW, &thumbH)) || thumbW == 0 || thumbH == 0) return false;
    if (thumbW < boxW && thumbH < boxH) return false;  // too small: the full frame looks better

    UINT targetW = 0, targetH = 0;
    ScaleToLimit(thumbW, thumbH, boxW, boxH, targetW, targetH);
    ComPtr<IWICBitmapSource> source = thumb;
    if ((targetW != thumbW || targetH != thumbH) && FAILED(Scale(factory, source, targetW, targetH))) return false;
    LoadedImage result;
    if (FAILED(TurnAndMaterialise(factory, source, transform, result))) return false;
    out.bitmap = result.bitmap;
    out.bitmapWidth = result.bitmapWidth;
    out.bitmapHeight = result.bitmapHeight;
    return true;
}

// A JPEG decoded by our own means (its EXIF thumbnail, or its blocks' averages) as a LoadedImage:
// the bitmap made, and the true upright size and depth of the frame.
LoadedImage JpegPicture(const LoadedImage& made, const JpegFacts& facts, bool sideways) {
    LoadedImage picture;
    picture.bitmap = made.bitmap;
    picture.bitmapWidth = made.bitmapWidth;
    picture.bitmapHeight = made.bitmapHeight;
    picture.width = sideways ? facts.frameHeight : facts.frameWidth;
    picture.height = sideways ? facts.frameWidth : facts.frameHeight;
    picture.frameCount = 1;
    picture.bitsPerPixel = facts.bitsPerPixel;
    picture.format = L"jpeg";
    return picture;
}

// Decodes a JPEG thumbnail held in memory (a few kilobytes) and fits it (FitThumbnail).
bool FitThumbnailBytes(IWICImagingFactory* factory, std::span<const uint8_t> bytes, UINT boxW, UINT boxH,
                       WICBitmapTransformOptions transform, LoadedImage& out) {
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu || FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame))) {
        return false;
    }
    return FitThumbnail(factory, frame, boxW, boxH, transform, out);
}

// The thumbnail stored in the file, scaled into the box and turned like the picture: the
// platform's first, then (JPEG only) the EXIF thumbnail found by this program's own reader.
bool DecodeEmbeddedThumbnail(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, bool isJpeg,
                             ExifFallback& exif, UINT boxW, UINT boxH, WICBitmapTransformOptions transform,
                             LoadedImage& out) {
    ComPtr<IWICBitmapSource> thumb;
    if (SUCCEEDED(frame->GetThumbnail(&thumb)) && thumb) {
        return FitThumbnail(factory, thumb, boxW, boxH, transform, out);
    }
    if (!isJpeg) return false;
    return FitThumbnailBytes(factory, exif.ThumbnailBytes(), boxW, boxH, transform, out);
}

// A thumbnail request answered from a JPEG's header (`whole`: the file's bytes or its head up to
// the frame header; read here when empty), without a decoder for the picture itself:
// when the EXIF thumbnail is not smaller than the box in both sides, it is decoded, fitted and
// turned, and the record's size, depth and format come from the frame header. False (nothing
// decided) for anything else; the caller then takes the platform's path.
bool DecodeThumbnailFromHeader(IWICImagingFactory* factory, const std::wstring& path, const FileBytes& whole,
                               UINT boxW, UINT boxH, LoadedImage& out) {
    FileBytes head;
    std::span<const uint8_t> bytes = whole.span();
    if (whole.empty()) {
        if (!ReadJpegHead(path, head)) return false;
        bytes = head.span();
    }
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    JpegFacts facts;
    if (!ReadJpegFacts(bytes, facts) || facts.thumbnail.empty()) return false;
    if (facts.thumbWidth < boxW && facts.thumbHeight < boxH) return false;
    const WICBitmapTransformOptions transform = TransformFor(facts.orientation);
    LoadedImage result;
    if (!FitThumbnailBytes(factory, facts.thumbnail, boxW, boxH, transform, result)) return false;
    out = JpegPicture(result, facts, IsSideways(transform));
    return true;
}

// Whether the platform's JPEG decoder can decode at a reduced scale (IWICBitmapSourceTransform
// offering a smaller size), asked once per process on a small JPEG made here. Where it cannot
// (Wine's decodes every pixel of the frame), pictures decoded into a box of at most an eighth
// of their size are decoded by Jpeg::DecodeEighthScale instead.
bool PlatformScalesJpeg(IWICImagingFactory* factory) {
    static const bool scales = [factory] {
        ComPtr<IStream> memory;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IWICBitmap> bitmap;
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory)) ||
            FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
            FAILED(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache)) ||
            FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
            FAILED(frame->SetSize(64, 64))) {
            return true;  // cannot tell: leave everything to the platform
        }
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        std::vector<BYTE> pixels(64 * 64 * 3, 128);
        if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) ||
            FAILED(frame->WritePixels(64, 64 * 3, static_cast<UINT>(pixels.size()), pixels.data())) ||
            FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
            return true;
        }
        LARGE_INTEGER zero{};
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> decoded;
        if (FAILED(memory->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
            FAILED(factory->CreateDecoderFromStream(memory.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
            FAILED(decoder->GetFrame(0, &decoded))) {
            return true;
        }
        // IWICBitmapSourceTransform, which this SDK's headers do not declare: IUnknown, then
        // CopyPixels and GetClosestSize.
        struct SourceTransform : IUnknown {
            virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect*, UINT, UINT, WICPixelFormatGUID*,
                                                         WICBitmapTransformOptions, UINT, UINT, BYTE*) = 0;
            virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
        };
        static const GUID kIidSourceTransform = {
            0x3B16811B, 0x6A43, 0x4EC9, {0xB7, 0x13, 0x3D, 0x5A, 0x0C, 0x13, 0xB9, 0x40}};
        void* raw = nullptr;
        if (FAILED(decoded->QueryInterface(kIidSourceTransform, &raw)) || !raw) return false;
        auto* transform = static_cast<SourceTransform*>(raw);
        UINT w = 8, h = 8;
        const bool smaller = SUCCEEDED(transform->GetClosestSize(&w, &h)) && w < 64 && h < 64;
        transform->Release();
        return smaller;
    }();
    return scales;
}

// A JPEG decoded into a box of at most an eighth of its size, where the platform would decode the
// whole frame: its blocks' averages (Jpeg::DecodeEighthScale), then the usual Fant scaling,
// orientation (from the file's EXIF) and conversion. False when it does not apply or fails; the
// caller then decodes through the platform.
bool DecodeJpegAtAnEighth(IWICImagingFactory* factory, const FileBytes& bytes, UINT boxW, UINT boxH,
                          LoadedImage& out) {
    if (bytes.size < 2 || bytes.data[0] != 0xFF || bytes.data[1] != 0xD8) return false;
    JpegFacts facts;
    if (!ReadJpegFacts(bytes.span(), facts)) return false;
    const WICBitmapTransformOptions transform = TransformFor(facts.orientation);
    const bool sideways = IsSideways(transform);
    const UINT limitW = sideways ? boxH : boxW;
    const UINT limitH = sideways ? boxW : boxH;
    if (facts.frameWidth <= limitW && facts.frameHeight <= limitH) return false;
    UINT targetW = 0, targetH = 0;
    ScaleToLimit(facts.frameWidth, facts.frameHeight, limitW, limitH, targetW, targetH);
    if (uint64_t{targetW} * 8 > facts.frameWidth || uint64_t{targetH} * 8 > facts.frameHeight) return false;
    if (PlatformScalesJpeg(factory)) return false;
    Jpeg::EighthScale eighth;
    if (!Jpeg::DecodeEighthScale(bytes.span(), eighth)) return false;
    ComPtr<IWICBitmap> reduced;
    if (FAILED(factory->CreateBitmapFromMemory(eighth.width, eighth.height, GUID_WICPixelFormat24bppBGR, eighth.stride,
                                               static_cast<UINT>(eighth.bgr.size()), eighth.bgr.data(), &reduced))) {
        return false;
    }
    ComPtr<IWICBitmapSource> source = reduced;
    if ((targetW != eighth.width || targetH != eighth.height) && FAILED(Scale(factory, source, targetW, targetH))) {
        return false;
    }
    LoadedImage result;
    if (FAILED(TurnAndMaterialise(factory, source, transform, result))) return false;
    out = JpegPicture(result, facts, sideways);
    return true;
}

unsigned Elapsed(ULONGLONG from, ULONGLONG to) { return static_cast<unsigned>(to - from); }

}  // namespace

std::wstring_view FileExtension(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t nameStart = slash == std::wstring_view::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring_view::npos || dot < nameStart) return {};
    return path.substr(dot);
}

bool IsImageFile(std::wstring_view path) { return InTable(path, kImageExtensions); }

bool IsVideoFile(std::wstring_view path) { return InTable(path, kVideoExtensions); }

namespace {
// The per-thread factory is held through a plain pointer on purpose: a thread_local object with a
// destructor runs that destructor during the C runtime's thread teardown, which with the MinGW
// runtime can happen after its thread storage is gone (seen as a crash at loader-thread exit).
// Threads release the factory themselves (ReleaseWicFactory, via ScopedComInit) before COM goes away.
thread_local IWICImagingFactory* t_factory = nullptr;
}  // namespace

IWICImagingFactory* GetWicFactory() {
    if (!t_factory) {
        ComPtr<IWICImagingFactory> factory;
        HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
        // Systems without the second-generation factory still have the first one.
        if (FAILED(hr)) {
            hr = CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
        }
        if (LogIfFailed(hr, L"CoCreateInstance(WICImagingFactory)")) t_factory = factory.Detach();
    }
    return t_factory;
}

void ReleaseWicFactory() {
    // Adopt the reference so that it is released exactly once.
    ComPtr<IWICImagingFactory> owned;
    owned.Attach(t_factory);
    t_factory = nullptr;
}

bool DecodeImage(const std::wstring& path, int maxWidth, int maxHeight, bool allowEmbeddedThumbnail,
                 LoadedImage& out) {
    out = LoadedImage{};
    const ULONGLONG t0 = GetTickCount64();
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;

    const UINT boxW = maxWidth > 0 ? static_cast<UINT>(maxWidth) : 0;
    const UINT boxH = maxHeight > 0 ? static_cast<UINT>(maxHeight) : 0;
    const bool bounded = boxW > 0 && boxH > 0;

    if (allowEmbeddedThumbnail && bounded) {
        // Only the head of the file is read for this: a photo's EXIF thumbnail is a few
        // kilobytes near its start, the photo itself megabytes.
        FileBytes head;
        if (ReadJpegHead(path, head) && DecodeThumbnailFromHeader(factory, path, head, boxW, boxH, out)) {
            Log(L"  header: thumbnail %u ms (%ls)", Elapsed(t0, GetTickCount64()), path.c_str());
            return true;
        }
    }
    OpenedPicture pic;
    ReadPictureBytes(path, pic.bytes);
    if (bounded && DecodeJpegAtAnEighth(factory, pic.bytes, boxW, boxH, out)) {
        Log(L"  jpeg: eighth-scale decode %u ms (%ls)", Elapsed(t0, GetTickCount64()), path.c_str());
        return true;
    }
    if (!OpenPicture(factory, path, pic)) return false;
    const ULONGLONG t1 = GetTickCount64();

    UINT frames = 0;
    if (SUCCEEDED(pic.decoder->GetFrameCount(&frames))) out.frameCount = frames;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT frameW = 0, frameH = 0;
    if (FAILED(pic.decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&frameW, &frameH)) || frameW == 0 ||
        frameH == 0) {
        return false;
    }
    const ULONGLONG t2 = GetTickCount64();

    const bool isJpeg = IsJpegContainer(pic.decoder.Get());
    ExifFallback exif(pic.bytes, path);
    const WICBitmapTransformOptions transform = TransformFor(ReadOrientation(frame.Get(), isJpeg, exif));
    const ULONGLONG t3 = GetTickCount64();
    Log(L"  wic: read %u ms, frame %u ms, exif %u ms (%ls)", Elapsed(t0, t1), Elapsed(t1, t2), Elapsed(t2, t3),
        path.c_str());

    const bool sideways = IsSideways(transform);
    out.width = sideways ? frameH : frameW;
    out.height = sideways ? frameW : frameH;
    out.format = ContainerName(pic.decoder.Get());
    out.bitsPerPixel = BitsPerPixel(factory, frame.Get());

    // The thumbnail's box is not turned for sideways pictures: thumbnail tiles are square.
    if (allowEmbeddedThumbnail && bounded &&
        DecodeEmbeddedThumbnail(factory, frame.Get(), isJpeg, exif, boxW, boxH, transform, out)) {
        return true;
    }

    // The frame is compared with the box turned the way the picture will be turned.
    UINT targetW = frameW, targetH = frameH;
    if (bounded) {
        const UINT limitW = sideways ? boxH : boxW;
        const UINT limitH = sideways ? boxW : boxH;
        if (frameW > limitW || frameH > limitH) ScaleToLimit(frameW, frameH, limitW, limitH, targetW, targetH);
    }
    const ULONGLONG t4 = GetTickCount64();

    ComPtr<IWICBitmapSource> source = frame;
    if ((targetW != frameW || targetH != frameH) &&
        !LogIfFailed(Scale(factory, source, targetW, targetH), L"Scale")) {
        return false;
    }
    if (!LogIfFailed(TurnAndMaterialise(factory, source, transform, out), L"TurnAndMaterialise")) return false;
    Log(L"  wic: decode %u ms (%ls)", Elapsed(t4, GetTickCount64()), path.c_str());
    return true;
}

bool DecodeForDisplay(const std::wstring& path, int maxWidth, int maxHeight, LoadedImage& out) {
    if (IsSvgPath(path)) return RenderSvg(path, maxWidth, maxHeight, out);
    return DecodeImage(path, maxWidth, maxHeight, false, out);
}

bool DecodeThumbnail(const std::wstring& path, int size, LoadedImage& out) {
    if (IsSvgPath(path)) return RenderSvg(path, size, size, out);
    return DecodeImage(path, size, size, true, out);
}

bool ReadImageInfo(const std::wstring& path, ImageInfo& out) {
    out = ImageInfo{};
    if (IsSvgPath(path)) {
        out.bitsPerPixel = 32;
        out.format = L"svg";
        return true;
    }
    // A JPEG's size, depth and orientation come from its header: no decoder, no pixels.
    {
        FileBytes head;
        JpegFacts facts;
        if (ReadJpegHead(path, head) && ReadJpegFacts(head.span(), facts)) {
            const bool sideways = IsSideways(TransformFor(facts.orientation));
            out.width = sideways ? facts.frameHeight : facts.frameWidth;
            out.height = sideways ? facts.frameWidth : facts.frameHeight;
            out.bitsPerPixel = facts.bitsPerPixel;
            out.format = L"jpeg";
            return true;
        }
    }
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (FAILED(factory->CreateDecoderFromFilename(LongPath(path).c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0) {
        return false;
    }
    const FileBytes none;  // nothing read into memory: the EXIF fallback reads the file's head
    ExifFallback exif(none, path);
    const bool sideways = IsSideways(TransformFor(ReadOrientation(frame.Get(), IsJpegContainer(decoder.Get()), exif)));
    out.width = sideways ? h : w;
    out.height = sideways ? w : h;
    out.format = ContainerName(decoder.Get());
    out.bitsPerPixel = BitsPerPixel(factory, frame.Get());
    return true;
}

uint16_t PlatformOrientation(IWICBitmapFrameDecode* frame, bool& answered) {
    answered = false;
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(&reader)) || !reader) return 1;
    for (const wchar_t* query : kOrientationQueries) {
        PROPVARIANT value;
        PropVariantInit(&value);
        uint16_t found = 0;
        if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2) {
            answered = true;
            found = value.uiVal;
        }
        PropVariantClear(&value);
        if (found >= 2 && found <= 8) return found;
    }
    return 1;
}

