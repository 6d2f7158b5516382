#pragma once
// A decoded picture in the one shape every view draws: an in-memory 32bpp premultiplied BGRA
// bitmap plus the upright true size. Shared between decoder, caches and views; never copied.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>

struct LoadedImage {
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;  // null when decoding failed
    uint32_t width = 0;         // upright width at full resolution
    uint32_t height = 0;        // upright height at full resolution
    uint32_t bitmapWidth = 0;   // size of bitmap (smaller when decoded into a box)
    uint32_t bitmapHeight = 0;
    uint32_t frameCount = 1;
    uint32_t bitsPerPixel = 0;  // of the source frame's pixel format
    std::wstring format;        // "jpeg", "png", ... ; "svg"; "image" for other containers
};

using LoadedImagePtr = std::shared_ptr<LoadedImage>;

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    std::wstring format;
};
