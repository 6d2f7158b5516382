/*
 * Implements OverlayPainter with WIC alone. MeasureCaption, PaintCaption and PaintWatermark report
 * failure without writing any file, while PaintLogo scales the logo's pixels to the requested size
 * and writes them as a PNG.
 */
#include "video-editor/overlay/editor_overlay_painter.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include "video-editor/image/image_file.h"

using Microsoft::WRL::ComPtr;

bool EditorOverlayPainter::MeasureCaption(const EditSettings&, float&, float&) { return false; }

OverlayPaint EditorOverlayPainter::PaintCaption(const EditSettings&, int, int, float, float, const std::wstring&) {
    return OverlayPaint::DrawFailed;
}

OverlayPaint EditorOverlayPainter::PaintWatermark(const EditSettings&, int, int, const std::wstring&) {
    return OverlayPaint::DrawFailed;
}

OverlayPaint EditorOverlayPainter::PaintLogo(const EditSettings& settings, int width, int height,
                                             const std::wstring& pngPath) {
    const LogoImage& logo = settings.logo;
    // An SVG logo or one without decoded pixels cannot be scaled here, and a zero target size
    // leaves nothing to write. Both give DrawFailed, which is kept distinct from a failed save.
    if (!wic_ || !logo.Loaded() || logo.isSvg || logo.pixels.empty() || width < 1 || height < 1)
        return OverlayPaint::DrawFailed;
    ComPtr<IWICBitmap> source;
    ComPtr<IWICBitmapScaler> scaler;
    // The bitmap wraps the logo's premultiplied BGRA rows, pixelWidth * 4 bytes each. The Fant
    // scaler then resamples to width x height, for example a 400 x 200 logo to 100 x 50.
    if (FAILED(wic_->CreateBitmapFromMemory(static_cast<UINT>(logo.pixelWidth), static_cast<UINT>(logo.pixelHeight),
                                            GUID_WICPixelFormat32bppPBGRA, static_cast<UINT>(logo.pixelWidth * 4),
                                            static_cast<UINT>(logo.pixels.size()),
                                            const_cast<BYTE*>(logo.pixels.data()), &source)) ||
        FAILED(wic_->CreateBitmapScaler(&scaler)) ||
        FAILED(scaler->Initialize(source.Get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                  WICBitmapInterpolationModeFant)))
        return OverlayPaint::DrawFailed;
    // Straight alpha in the file, as the overlay filter expects.
    return SaveImage(wic_, pngPath, GUID_ContainerFormatPng, scaler.Get(), GUID_WICPixelFormat32bppBGRA, 0)
               ? OverlayPaint::Done
               : OverlayPaint::SaveFailed;
}
