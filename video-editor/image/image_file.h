#pragma once
// Pictures to files through WIC, and the off-screen drawing surface for the export's overlays.
#include <windows.h>
#include <d2d1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

// Converts `bitmap` to `pixelFormat` (no dithering, no palette) and writes it to `path` in the
// container (GUID_ContainerFormatPng, ...); a quality above 0 is set as "ImageQuality" when the
// encoder offers it. False when any step fails.
bool SaveImage(IWICImagingFactory* factory, const std::wstring& path, const GUID& container,
               IWICBitmapSource* bitmap, const WICPixelFormatGUID& pixelFormat, float quality);

// Helpers over SaveImage for bytes in memory, with a WIC factory of their own (COM must be
// initialised on the calling thread): 8-bit grey PNG, and 32-bit BGRA with straight alpha.
bool SaveGreyPng(const std::wstring& path, const std::uint8_t* pixels, int width, int height);
bool SaveBgraPng(const std::wstring& path, const std::uint8_t* pixels, int width, int height);

// A WIC bitmap (32-bit premultiplied BGRA) of max(1, w) x max(1, h) and a software render target
// on it (premultiplied B8G8R8A8, 96 DPI, grayscale text antialiasing). The caller begins the draw,
// clears to transparent, draws and ends the draw.
struct OverlaySurface {
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
    Microsoft::WRL::ComPtr<ID2D1RenderTarget> target;
};
bool CreateOverlaySurface(IWICImagingFactory* wic, ID2D1Factory* d2d, int width, int height, OverlaySurface& surface);
