#include "main-program/browser/shell_thumbnail.h"

#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <vector>

#include "common/image_decoder.h"

using Microsoft::WRL::ComPtr;

namespace {

struct BitmapOwner {
    HBITMAP bitmap = nullptr;
    ~BitmapOwner() {
        if (bitmap) DeleteObject(bitmap);
    }
};

}  // namespace

bool ShellThumbnail(const std::wstring& path, int size, LoadedImage& out) {
    out = LoadedImage{};
    if (size < 1) return false;
    ComPtr<IShellItemImageFactory> factory;
    if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&factory)))) return false;
    BitmapOwner image;
    if (FAILED(factory->GetImage(SIZE{size, size}, SIIGBF_THUMBNAILONLY, &image.bitmap)) || !image.bitmap) {
        return false;
    }
    BITMAP info{};
    if (!GetObjectW(image.bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) return false;
    const int width = info.bmWidth;
    const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    if (width > 4096 || height > 4096) return false;  // a thumbnail, not a picture: refuse anything odd

    // Copy into a 32-bit top-down buffer.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    HDC dc = GetDC(nullptr);
    int lines = GetDIBits(dc, image.bitmap, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (lines != height) return false;

    // Many thumbnails carry no alpha at all: then they are opaque. Otherwise premultiply.
    bool anyAlpha = false;
    for (size_t i = 3; i < pixels.size(); i += 4) anyAlpha = anyAlpha || pixels[i] != 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (!anyAlpha) {
            pixels[i + 3] = 255;
            continue;
        }
        const unsigned a = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<BYTE>(pixels[i + c] * a / 255);
    }

    IWICImagingFactory* wic = GetWicFactory();
    if (!wic) return false;
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(wic->CreateBitmapFromMemory(static_cast<UINT>(width), static_cast<UINT>(height),
                                           GUID_WICPixelFormat32bppPBGRA, static_cast<UINT>(width) * 4,
                                           static_cast<UINT>(pixels.size()), pixels.data(), &bitmap))) {
        return false;
    }
    out.bitmap = bitmap;
    out.width = out.bitmapWidth = static_cast<uint32_t>(width);
    out.height = out.bitmapHeight = static_cast<uint32_t>(height);
    out.bitsPerPixel = 32;
    out.format = L"image";
    return true;
}
