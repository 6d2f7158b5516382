#include "common/gif_animation.h"

#include "common/image_decoder.h"
#include "common/path_text.h"

#include <propidl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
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

bool HasGifExtension(const std::wstring& path) { return EndsWithNoCase(path, L".gif"); }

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

}  // namespace

bool DecodeGifAnimation(const std::wstring& path, Animation& out) {
    return DecodeGifAnimation(path, out, DecodeLimits{}, nullptr);
}

bool DecodeGifAnimation(const std::wstring& path, Animation& out, uint64_t memoryBudget) {
    DecodeLimits limits;
    limits.memoryBudget = memoryBudget;
    return DecodeGifAnimation(path, out, limits, nullptr);
}

namespace {

// Bytes charged against the budget; a buffer is allocated only after its charge fits.
class Budget {
public:
    explicit Budget(uint64_t limit) : limit_(limit) {}
    bool Take(uint64_t bytes) {
        if (bytes > limit_ - used_) return false;
        used_ += bytes;
        return true;
    }
    uint64_t Left() const { return limit_ - used_; }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
};

Outcome Decode(const std::wstring& path, Animation& out, const DecodeLimits& limits) {
    if (!HasGifExtension(path)) return Outcome::NotAnimation;

    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return Outcome::NotAnimation;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder))) {
        return Outcome::NotAnimation;
    }
    UINT frameCount = 0;
    if (FAILED(decoder->GetFrameCount(&frameCount)) || frameCount < 2) return Outcome::NotAnimation;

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
        if (FAILED(decoder->GetFrame(0, &first)) || FAILED(first->GetSize(&w, &h))) return Outcome::NotAnimation;
        width = w;
        height = h;
    }
    if (width < 1 || width > kMaxCanvasSide || height < 1 || height > kMaxCanvasSide) return Outcome::NotAnimation;

    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    FrameSizeFor(width, height, limits.maxWidth, limits.maxHeight, frameWidth, frameHeight);
    const bool scaled = frameWidth != width || frameHeight != height;

    // A file can claim a huge screen and any number of frames in a few bytes; memory is what
    // bounds an animation. Everything decoding holds is charged before it is allocated: the
    // canvas, one frame's visible pixels (never more than the canvas), the scaling buffers, and
    // two snapshots at least. Each snapshot is also a bitmap object of its own; charging at least
    // a page for it keeps a tiny canvas with millions of frames from turning into millions of
    // objects.
    const uint64_t canvasPixels = uint64_t{width} * height;
    const uint64_t canvasBytes = canvasPixels * 4;
    const uint64_t snapshotBytes = uint64_t{frameWidth} * frameHeight * 4;
    const uint64_t snapshotCharge = std::max<uint64_t>(snapshotBytes, kMinSnapshotCharge);
    const uint64_t scalingBytes = scaled ? snapshotBytes + uint64_t{width} * 4 + uint64_t{frameWidth} * 36 : 0;
    Budget budget(limits.memoryBudget);
    if (!budget.Take(canvasBytes) || !budget.Take(canvasBytes) || !budget.Take(scalingBytes) ||
        budget.Left() / snapshotCharge < 2) {
        return Outcome::TooLarge;
    }

    const uint32_t stride = frameWidth * 4;  // at most 80,000: the side limit keeps it in 32 bits
    std::vector<uint32_t> canvas(static_cast<size_t>(canvasPixels), 0u);
    std::vector<uint32_t> saved;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> small(scaled ? static_cast<size_t>(uint64_t{frameWidth} * frameHeight) : 0);
    out.frames.reserve(static_cast<size_t>(std::min<uint64_t>(frameCount, budget.Left() / snapshotCharge)));
    bool stoppedByBudget = false;

    for (UINT index = 0; index < frameCount; ++index) {
        ComPtr<IWICBitmapFrameDecode> frame;
        if (FAILED(decoder->GetFrame(index, &frame))) break;
        const FrameInfo info = ReadFrameInfo(frame.Get());
        UINT frameW = 0;
        UINT frameH = 0;
        if (FAILED(frame->GetSize(&frameW, &frameH)) || frameW == 0 || frameH == 0) break;

        // Only the part of the frame that lands on the canvas is decoded: a GIF's offsets are
        // unsigned, so that part always starts at the frame's top-left corner, and its size is
        // bounded by the canvas whatever the frame claims.
        const Span1D cols = Clip(info.left, frameW, width);
        const Span1D rows = Clip(info.top, frameH, height);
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

        // The saved canvas is charged when the first frame asks for it, the snapshot before it
        // is made.
        if (info.disposal == 3 && saved.empty() && !budget.Take(canvasBytes)) {
            stoppedByBudget = true;
            break;
        }
        if (!budget.Take(snapshotCharge)) {
            stoppedByBudget = true;
            break;
        }
        if (info.disposal == 3) saved = canvas;
        CompositeFrame(canvas, width, height, pixels, cols.count, rows.count, info.left, info.top);

        const uint32_t* snapshotPixels = canvas.data();
        if (scaled) {
            ScaleDown(canvas, width, height, small, frameWidth, frameHeight);
            snapshotPixels = small.data();
        }
        ComPtr<IWICBitmap> snapshot;
        if (FAILED(factory->CreateBitmapFromMemory(frameWidth, frameHeight, GUID_WICPixelFormat32bppPBGRA, stride,
                                                   static_cast<UINT>(snapshotBytes),
                                                   reinterpret_cast<BYTE*>(const_cast<uint32_t*>(snapshotPixels)),
                                                   &snapshot))) {
            break;
        }
        out.frames.push_back(Frame{std::move(snapshot), info.delayMs});

        if (info.disposal == 2) {
            ClearRect(canvas, width, height, info.left, info.top, frameW, frameH);
        } else if (info.disposal == 3 && !saved.empty()) {
            canvas.swap(saved);
        }
    }

    if (out.frames.size() < 2) {
        out.frames.clear();
        return stoppedByBudget ? Outcome::TooLarge : Outcome::NotAnimation;
    }
    out.width = width;
    out.height = height;
    out.frameWidth = frameWidth;
    out.frameHeight = frameHeight;
    out.cutShort = stoppedByBudget;
    return Outcome::Animation;
}

}  // namespace

bool DecodeGifAnimation(const std::wstring& path, Animation& out, const DecodeLimits& limits, Outcome* outcome) {
    out = Animation{};
    Outcome result = Outcome::NotAnimation;
    try {
        result = Decode(path, out, limits);
    } catch (const std::bad_alloc&) {
        // A loader thread must not end the process over one file: the caller reports it.
        out = Animation{};
        result = Outcome::TooLarge;
    }
    if (outcome) *outcome = result;
    return result == Outcome::Animation;
}

}  // namespace Gif
