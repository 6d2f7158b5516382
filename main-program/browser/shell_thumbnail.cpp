#include "main-program/browser/shell_thumbnail.h"

#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <vector>

#include "common/handles.h"
#include "common/hresult_log.h"
#include "common/image_decoder.h"

using Microsoft::WRL::ComPtr;

namespace {

// The bitmap's pixels as a 32-bit top-down buffer; false for anything odd.
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<BYTE>& pixels) {
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) return false;
    width = info.bmWidth;
    height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    if (width > 4096 || height > 4096) return false;  // a thumbnail, not a picture: refuse anything odd
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    ScopedWindowDC screen(nullptr);
    return GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS) == height;
}

// Some shells ignore "thumbnail only" and hand out the file type's icon: that is no picture of
// the file, and the row's own card shows its type better. Asking for the icon alone tells them
// apart; a shell that honours the flag answers differently (or fails) and is taken at its word.
bool IsTheTypeIcon(IShellItemImageFactory* factory, int size, int width, int height, const std::vector<BYTE>& pixels) {
    ScopedBitmap icon;
    if (FAILED(factory->GetImage(SIZE{size, size}, SIIGBF_ICONONLY, icon.put())) || !icon) return false;
    int w = 0, h = 0;
    std::vector<BYTE> iconPixels;
    return ReadBitmap(icon.get(), w, h, iconPixels) && w == width && h == height && iconPixels == pixels;
}

}  // namespace

bool ShellThumbnail(const std::wstring& path, int size, LoadedImage& out) {
    out = LoadedImage{};
    if (size < 1) return false;
    ComPtr<IShellItemImageFactory> factory;
    if (!LogIfFailed(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&factory)),
                     L"SHCreateItemFromParsingName")) {
        return false;
    }
    ScopedBitmap image;
    if (FAILED(factory->GetImage(SIZE{size, size}, SIIGBF_THUMBNAILONLY, image.put())) || !image) {
        return false;
    }
    int width = 0, height = 0;
    std::vector<BYTE> pixels;
    if (!ReadBitmap(image.get(), width, height, pixels)) return false;
    if (IsTheTypeIcon(factory.Get(), size, width, height, pixels)) return false;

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
