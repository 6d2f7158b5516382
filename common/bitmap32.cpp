/*
 * Turns 32-bit GDI bitmaps into pixel buffers and pictures. TopDownInfo32 builds the one header
 * that both CreateTopDownDib32 and ReadBitmapPixels use, so every buffer here is top-down BGRA
 * with rows of width*4 bytes. PictureFromShellBitmap runs reading, premultiplying and wrapping
 * into a WIC bitmap in that order, because PictureFromPixels expects pixels already premultiplied.
 */
#include "common/bitmap32.h"

#include "common/handles.h"
#include "common/image_decoder.h"

BITMAPINFO TopDownInfo32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, so row 0 is the top of the picture and pixel
    // (x, y) sits at y*width+x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

HBITMAP CreateTopDownDib32(int width, int height, void** bits) {
    *bits = nullptr;
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info = TopDownInfo32(width, height);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    // A section without pixel memory is of no use to the caller, so it is freed; *bits is null on
    // every failure path.
    if (bitmap && !*bits) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

bool ReadBitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<BYTE>& pixels, int maxSide) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) return false;
    width = info.bmWidth;
    // A bottom-up bitmap has a positive bmHeight and a top-down one a negative bmHeight; the size
    // is kept positive because the header below always asks for top-down rows.
    height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    if (width > maxSide || height > maxSide) return false;
    BITMAPINFO bi = TopDownInfo32(width, height);
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    ScopedWindowDC screen(nullptr);
    // GetDIBits converts the bitmap, whatever its own format, into the 32-bit top-down layout of
    // bi and returns the rows copied, so anything short of all rows counts as failure.
    return GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS) == height;
}

void PremultiplyShellPixels(std::vector<BYTE>& pixels) {
    bool anyAlpha = false;
    // If every alpha byte is zero the bitmap carries no alpha, and it is made opaque instead of
    // fully transparent. Example: alphas 0 and 0 both become 255; with alphas 0 and 128, the first
    // pixel turns transparent black and the second has its colours about halved.
    for (size_t i = 3; i < pixels.size() && !anyAlpha; i += 4) anyAlpha = pixels[i] != 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (!anyAlpha) {
            pixels[i + 3] = 255;
            continue;
        }
        const unsigned a = pixels[i + 3];
        // Straight to premultiplied, rounded down: a channel of 200 at alpha 128 becomes
        // 200*128/255 = 100.
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<BYTE>(pixels[i + c] * a / 255);
    }
}

bool PictureFromPixels(int width, int height, const std::vector<BYTE>& pixels, LoadedImage& out) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4) return false;
    IWICImagingFactory* wic = GetWicFactory();
    if (!wic) return false;
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
    if (FAILED(wic->CreateBitmapFromMemory(static_cast<UINT>(width), static_cast<UINT>(height),
                                           GUID_WICPixelFormat32bppPBGRA, static_cast<UINT>(width) * 4,
                                           static_cast<UINT>(pixels.size()), const_cast<BYTE*>(pixels.data()),
                                           &bitmap))) {
        return false;
    }
    // out is reset first so no field of an earlier picture survives; loaded and bitmap sizes match
    // because nothing was scaled.
    out = LoadedImage{};
    out.bitmap = bitmap;
    out.width = out.bitmapWidth = static_cast<uint32_t>(width);
    out.height = out.bitmapHeight = static_cast<uint32_t>(height);
    out.bitsPerPixel = 32;
    out.format = L"image";
    return true;
}

bool PictureFromShellBitmap(HBITMAP bitmap, LoadedImage& out) {
    int width = 0, height = 0;
    std::vector<BYTE> pixels;
    if (!ReadBitmapPixels(bitmap, width, height, pixels)) return false;
    PremultiplyShellPixels(pixels);
    return PictureFromPixels(width, height, pixels, out);
}
