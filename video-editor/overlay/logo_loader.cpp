/*
 * Decodes a raster picture with WIC into a LogoImage, converting it to premultiplied BGRA and
 * stamping each success with a process-wide load number from g_loads.
 */
#include "video-editor/overlay/logo_loader.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <atomic>

using Microsoft::WRL::ComPtr;

namespace {
std::atomic<int> g_loads{0};
constexpr UINT kMaxSide = 16384;
}  // namespace

bool LoadLogo(IWICImagingFactory* wic, const std::wstring& path, LogoImage& logo) {
    if (!wic || path.empty()) return false;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                              &decoder)))
        return false;
    ComPtr<IWICBitmapFrameDecode> frame;
    // Only frame 0 is read, so an animated picture gives its first frame.
    if (FAILED(decoder->GetFrame(0, &frame))) return false;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(wic->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    UINT w = 0, h = 0;
    // At the 16384 limit, the buffer is 16384 * 16384 * 4 = 1073741824 bytes, which still fits the
    // UINT buffer size, with a 65536-byte stride for CopyPixels.
    if (FAILED(converter->GetSize(&w, &h)) || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size()), pixels.data()))) return false;
    // Filled in a local and moved in last, so any failure above leaves the caller's logo
    // untouched.
    LogoImage loaded;
    loaded.path = path;
    loaded.isSvg = false;
    loaded.pixelWidth = static_cast<int>(w);
    loaded.pixelHeight = static_cast<int>(h);
    loaded.naturalWidth = static_cast<float>(w);
    loaded.naturalHeight = static_cast<float>(h);
    loaded.pixels = std::move(pixels);
    loaded.loadCounter = ++g_loads;
    logo = std::move(loaded);
    return true;
}
