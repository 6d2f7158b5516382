#include "common/gif_animation.h"

#include "common/image_decoder.h"

#include <propidl.h>

#include <algorithm>
#include <limits>
#include <optional>

using Microsoft::WRL::ComPtr;

namespace Gif {

namespace {

constexpr uint64_t kMinSnapshotCharge = 4096;

// A PROPVARIANT that is cleared however the reading function leaves.
class PropVariant {
public:
    PropVariant() { PropVariantInit(&value_); }
    ~PropVariant() { PropVariantClear(&value_); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;
    PROPVARIANT* get() { return &value_; }
    const PROPVARIANT& operator*() const { return value_; }

private:
    PROPVARIANT value_;
};

// Every integer a GIF stores is unsigned (16 bits at most). Readers may hand them back in signed
// variants; the bits are taken at the variant's own width, so a Left of 65526 that arrives as a
// signed -10 stays 65526 and cannot pull a frame onto the canvas from the left.
std::optional<uint32_t> ReadUnsigned(IWICMetadataQueryReader* reader, const wchar_t* name) {
    if (!reader) return std::nullopt;
    PropVariant value;
    if (FAILED(reader->GetMetadataByName(name, value.get()))) return std::nullopt;
    const PROPVARIANT& v = *value;
    switch (v.vt) {
    case VT_UI1: return v.bVal;
    case VT_I1: return static_cast<uint8_t>(v.cVal);
    case VT_UI2: return v.uiVal;
    case VT_I2: return static_cast<uint16_t>(v.iVal);
    case VT_UI4: return v.ulVal;
    case VT_I4: return static_cast<uint32_t>(v.lVal);
    default: return std::nullopt;
    }
}

bool HasGifExtension(const std::wstring& path) {
    constexpr int kLength = 4;
    if (path.size() < kLength) return false;
    return CompareStringOrdinal(path.c_str() + path.size() - kLength, kLength, L".gif", kLength, TRUE) ==
           CSTR_EQUAL;
}

struct FrameInfo {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t disposal = 0;
    uint32_t delayMs = 100;
};

FrameInfo ReadFrameInfo(IWICBitmapFrameDecode* frame) {
    FrameInfo info;
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(&reader)) || !reader) return info;
    info.left = ReadUnsigned(reader.Get(), L"/imgdesc/Left").value_or(0);
    info.top = ReadUnsigned(reader.Get(), L"/imgdesc/Top").value_or(0);
    info.disposal = ReadUnsigned(reader.Get(), L"/grctlext/Disposal").value_or(0);
    info.delayMs = FrameDelayMs(ReadUnsigned(reader.Get(), L"/grctlext/Delay").value_or(10));
    return info;
}

// The visible part of a span [start, start + length) on an axis of the given size, or an empty
// range. Works for any start, however far off the canvas.
struct Span1D {
    uint32_t canvasStart = 0;  // first canvas index covered
    uint32_t sourceStart = 0;  // matching index inside the frame
    uint32_t count = 0;
};

Span1D Clip(int64_t start, uint32_t length, uint32_t size) {
    Span1D out;
    if (start >= static_cast<int64_t>(size)) return out;
    // start < size <= 2^32 here, so adding a 32-bit length cannot overflow.
    const int64_t end = std::min<int64_t>(start + length, size);
    const int64_t first = std::max<int64_t>(start, 0);
    if (end <= first) return out;
    out.canvasStart = static_cast<uint32_t>(first);
    out.sourceStart = static_cast<uint32_t>(first - start);
    out.count = static_cast<uint32_t>(end - first);
    return out;
}

uint32_t BlendPixel(uint32_t canvas, uint32_t source) {
    const uint32_t alpha = source >> 24;
    if (alpha == 0) return canvas;
    if (alpha == 255) return source;
    const uint32_t keep = 255 - alpha;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (canvas >> shift) & 0xFF;
        const uint32_t s = (source >> shift) & 0xFF;
        result |= std::min<uint32_t>(255, c * keep / 255 + s) << shift;
    }
    return result;
}

}  // namespace

uint32_t FrameDelayMs(uint32_t hundredths) {
    const uint64_t ms = uint64_t{hundredths} * 10;
    // Browsers show "as fast as possible" delays at 10 fps; authors rely on that.
    if (ms < 20) return 100;
    return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

void CompositeFrame(std::span<uint32_t> canvas, uint32_t canvasWidth, uint32_t canvasHeight,
                    std::span<const uint32_t> frame, uint32_t frameWidth, uint32_t frameHeight,
                    int64_t left, int64_t top) {
    if (canvas.size() < uint64_t{canvasWidth} * canvasHeight) return;
    if (frame.size() < uint64_t{frameWidth} * frameHeight) return;
    const Span1D cols = Clip(left, frameWidth, canvasWidth);
    const Span1D rows = Clip(top, frameHeight, canvasHeight);
    for (uint32_t r = 0; r < rows.count; ++r) {
        uint32_t* dst = canvas.data() + (uint64_t{rows.canvasStart} + r) * canvasWidth + cols.canvasStart;
        const uint32_t* src = frame.data() + (uint64_t{rows.sourceStart} + r) * frameWidth + cols.sourceStart;
        for (uint32_t c = 0; c < cols.count; ++c) dst[c] = BlendPixel(dst[c], src[c]);
    }
}

void ClearRect(std::span<uint32_t> canvas, uint32_t canvasWidth, uint32_t canvasHeight, int64_t left,
               int64_t top, uint32_t width, uint32_t height) {
    if (canvas.size() < uint64_t{canvasWidth} * canvasHeight) return;
    const Span1D cols = Clip(left, width, canvasWidth);
    const Span1D rows = Clip(top, height, canvasHeight);
    for (uint32_t r = 0; r < rows.count; ++r) {
        uint32_t* dst = canvas.data() + (uint64_t{rows.canvasStart} + r) * canvasWidth + cols.canvasStart;
        std::fill(dst, dst + cols.count, 0u);
    }
}

bool DecodeGifAnimation(const std::wstring& path, Animation& out) {
    return DecodeGifAnimation(path, out, kSnapshotBudget);
}

bool DecodeGifAnimation(const std::wstring& path, Animation& out, uint64_t snapshotBudget) {
    out.frames.clear();
    out.width = 0;
    out.height = 0;
    if (!HasGifExtension(path)) return false;

    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder))) {
        return false;
    }
    UINT frameCount = 0;
    if (FAILED(decoder->GetFrameCount(&frameCount)) || frameCount < 2) return false;

    // The logical screen is the canvas; a file that leaves it empty gets the first frame's size.
    uint32_t width = 0;
    uint32_t height = 0;
    {
        ComPtr<IWICMetadataQueryReader> reader;
        if (SUCCEEDED(decoder->GetMetadataQueryReader(&reader)) && reader) {
            width = ReadUnsigned(reader.Get(), L"/logscrdesc/Width").value_or(0);
            height = ReadUnsigned(reader.Get(), L"/logscrdesc/Height").value_or(0);
        }
    }
    if (width == 0 || height == 0) {
        ComPtr<IWICBitmapFrameDecode> first;
        UINT w = 0;
        UINT h = 0;
        if (FAILED(decoder->GetFrame(0, &first)) || FAILED(first->GetSize(&w, &h))) return false;
        width = w;
        height = h;
    }
    if (width < 1 || width > kMaxCanvasSide || height < 1 || height > kMaxCanvasSide) return false;

    // A file can claim any number of frames cheaply; memory is what bounds an animation. Decide
    // before the canvas exists whether even two snapshots would fit. Each snapshot is also a
    // bitmap object of its own; charging at least a page for it keeps a tiny canvas with millions
    // of frames from turning into millions of objects.
    const uint64_t canvasPixels = uint64_t{width} * height;
    const uint64_t canvasBytes = canvasPixels * 4;
    const uint64_t maxFrames = snapshotBudget / std::max<uint64_t>(canvasBytes, kMinSnapshotCharge);
    if (maxFrames < 2) return false;

    const uint32_t stride = width * 4;  // at most 80,000: the side limit keeps it in 32 bits
    std::vector<uint32_t> canvas(static_cast<size_t>(canvasPixels), 0u);
    std::vector<uint32_t> saved;
    std::vector<uint32_t> pixels;
    out.frames.reserve(static_cast<size_t>(std::min<uint64_t>(frameCount, maxFrames)));

    for (UINT index = 0; index < frameCount && out.frames.size() < maxFrames; ++index) {
        ComPtr<IWICBitmapFrameDecode> frame;
        if (FAILED(decoder->GetFrame(index, &frame))) break;
        const FrameInfo info = ReadFrameInfo(frame.Get());
        UINT frameWidth = 0;
        UINT frameHeight = 0;
        if (FAILED(frame->GetSize(&frameWidth, &frameHeight)) || frameWidth == 0 || frameHeight == 0) break;

        // Only the part of the frame that lands on the canvas is decoded: a GIF's offsets are
        // unsigned, so that part always starts at the frame's top-left corner, and its size is
        // bounded by the canvas whatever the frame claims.
        const Span1D cols = Clip(info.left, frameWidth, width);
        const Span1D rows = Clip(info.top, frameHeight, height);
        ComPtr<IWICFormatConverter> converter;
        if (FAILED(factory->CreateFormatConverter(&converter)) ||
            FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                         nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
            break;
        }
        pixels.assign(static_cast<size_t>(uint64_t{cols.count} * rows.count), 0u);
        if (!pixels.empty()) {
            const WICRect rect{0, 0, static_cast<INT>(cols.count), static_cast<INT>(rows.count)};
            const UINT visibleStride = cols.count * 4;
            const UINT visibleBytes = static_cast<UINT>(pixels.size() * 4);
            if (FAILED(converter->CopyPixels(&rect, visibleStride, visibleBytes,
                                             reinterpret_cast<BYTE*>(pixels.data())))) {
                break;
            }
        }

        if (info.disposal == 3) saved = canvas;
        CompositeFrame(canvas, width, height, pixels, cols.count, rows.count, info.left, info.top);

        ComPtr<IWICBitmap> snapshot;
        if (FAILED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA, stride,
                                                   static_cast<UINT>(canvasBytes),
                                                   reinterpret_cast<BYTE*>(canvas.data()), &snapshot))) {
            break;
        }
        out.frames.push_back(Frame{std::move(snapshot), info.delayMs});

        if (info.disposal == 2) {
            ClearRect(canvas, width, height, info.left, info.top, frameWidth, frameHeight);
        } else if (info.disposal == 3 && !saved.empty()) {
            canvas.swap(saved);
        }
    }

    if (out.frames.size() < 2) {
        out.frames.clear();
        return false;
    }
    out.width = width;
    out.height = height;
    return true;
}

}  // namespace Gif
