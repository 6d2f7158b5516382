/*
 * Writes pictures through WIC and makes the overlay drawing surface. SaveImage runs the whole
 * encode chain (converter, file stream, encoder, frame), committing the frame and then the
 * encoder. The PNG helpers wrap caller memory in a WIC bitmap and hand it to SaveImage, while
 * CreateOverlaySurface pairs a WIC bitmap with a Direct2D render target drawing into it.
 */
#include "video-editor/image/image_file.h"

#include <algorithm>

using Microsoft::WRL::ComPtr;

bool SaveImage(IWICImagingFactory* factory, const std::wstring& path, const GUID& container,
               IWICBitmapSource* bitmap, const WICPixelFormatGUID& pixelFormat, float quality) {
    if (!factory || !bitmap) return false;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter))) return false;
    if (FAILED(converter->Initialize(bitmap, pixelFormat, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    UINT width = 0, height = 0;
    // The frame is sized from the converter, so the file keeps the source's size.
    if (FAILED(converter->GetSize(&width, &height))) return false;

    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream))) return false;
    if (FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) return false;
    ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(container, nullptr, &encoder))) return false;
    if (FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache))) return false;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(&frame, &options))) return false;
    // Encoder options must be written before the frame is initialised with the property bag. The
    // PNG helpers pass quality 0, so this is skipped for them.
    if (quality > 0 && options) {
        PROPBAG2 option = {};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = quality;
        if (FAILED(options->Write(1, &option, &value))) return false;
    }
    if (FAILED(frame->Initialize(options.Get()))) return false;
    if (FAILED(frame->SetSize(width, height))) return false;
    // SetPixelFormat takes a pointer it may write to, so it gets a local copy instead of the
    // caller's const GUID.
    WICPixelFormatGUID format = pixelFormat;
    if (FAILED(frame->SetPixelFormat(&format))) return false;
    if (FAILED(frame->WriteSource(converter.Get(), nullptr))) return false;
    // The frame commit must come before the encoder commit, which finishes the file.
    if (FAILED(frame->Commit())) return false;
    return SUCCEEDED(encoder->Commit());
}

namespace {

bool SaveMemoryPng(const std::wstring& path, const std::uint8_t* pixels, int width, int height, int channels,
                   const WICPixelFormatGUID& format) {
    if (!pixels || width < 1 || height < 1) return false;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return false;
    // Rows are tightly packed: a 100-pixel row is 100 bytes in grey and 400 bytes in BGRA.
    const UINT stride = UINT(width) * UINT(channels);
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(factory->CreateBitmapFromMemory(UINT(width), UINT(height), format, stride, stride * UINT(height),
                                               const_cast<BYTE*>(pixels), &bitmap)))
        return false;
    return SaveImage(factory.Get(), path, GUID_ContainerFormatPng, bitmap.Get(), format, 0);
}

}  // namespace

bool SaveGreyPng(const std::wstring& path, const std::uint8_t* pixels, int width, int height) {
    return SaveMemoryPng(path, pixels, width, height, 1, GUID_WICPixelFormat8bppGray);
}

bool SaveBgraPng(const std::wstring& path, const std::uint8_t* pixels, int width, int height) {
    return SaveMemoryPng(path, pixels, width, height, 4, GUID_WICPixelFormat32bppBGRA);
}

bool CreateOverlaySurface(IWICImagingFactory* wic, ID2D1Factory* d2d, int width, int height, OverlaySurface& surface) {
    if (!wic || !d2d) return false;
    // Built in a local, so `surface` is replaced only once both the bitmap and the target exist.
    OverlaySurface made;
    // A zero or negative size still yields a 1 x 1 bitmap.
    if (FAILED(wic->CreateBitmap(UINT(std::max(1, width)), UINT(std::max(1, height)), GUID_WICPixelFormat32bppPBGRA,
                                 WICBitmapCacheOnLoad, &made.bitmap)))
        return false;
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f);
    if (FAILED(d2d->CreateWicBitmapRenderTarget(made.bitmap.Get(), &properties, &made.target))) return false;
    made.target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    surface = std::move(made);
    return true;
}
