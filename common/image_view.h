#pragma once
// The Direct2D view of one decoded picture (or a one-line message) in one window: fit rule,
// zoom, pan and interpolation. Used by the viewer's drawing window and the browser's preview
// pane, always on the thread that owns the window.
#include "common/loaded_image.h"
#include "common/view_geometry.h"

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

class ImageView {
public:
    ImageView() = default;
    ~ImageView() = default;
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

    // Target window; drawing is skipped without one. A new window drops the device resources
    // bound to the old one.
    void Attach(HWND hwnd);
    HWND Window() const { return hwnd_; }

    // Shares the picture's bitmap and takes its sizes; zoom 1, pan 0, message cleared.
    void SetImage(const LoadedImage& image);
    // One frame of an animation: its bitmap is both the true and the bitmap size; zoom and pan
    // stay as they are.
    void SetFrame(Microsoft::WRL::ComPtr<IWICBitmap> bitmap, uint32_t width, uint32_t height);
    // The same for a frame decoded smaller than the animation's true size.
    void SetFrame(Microsoft::WRL::ComPtr<IWICBitmap> bitmap, uint32_t width, uint32_t height, uint32_t bitmapWidth,
                  uint32_t bitmapHeight);
    // Drops the picture and shows the text instead (null = empty: background only).
    void SetMessage(const wchar_t* text);
    const std::wstring& Message() const { return message_; }
    void SetBackground(COLORREF colour);
    void SetTextStyle(COLORREF colour, bool padded);
    void SetOptions(bool enlargeSmall, bool shrinkLarge, bool highQuality);
    // Zoom 1, pan 0, repaint: used when the fit rule changes under a shown picture.
    void ResetZoom();

    float BaseScale() const;
    float EffectiveScale() const;
    float Zoom() const { return geometry_.zoom; }
    float PanX() const { return geometry_.panX; }
    float PanY() const { return geometry_.panY; }
    bool HasPicture() const { return geometry_.HasPicture(); }
    uint32_t PictureWidth() const { return geometry_.pictureWidth; }
    uint32_t PictureHeight() const { return geometry_.pictureHeight; }
    // The placement as of the window's current client size.
    ViewGeometry Geometry() const;

    void ZoomAt(float factor, POINT clientPoint);
    void Pan(float dx, float dy);
    void ClampPan();
    void FitToWindow();
    void ActualSize();
    bool CanPan() const;

    // On WM_SIZE: the render target follows the client size, the pan stays within limits.
    void Resize();
    // On WM_PAINT, between BeginPaint and EndPaint of the owner.
    void Render();
    // Releases every COM object (device resources and the picture) and clears the message.
    void ReleaseDevice();

    // True once a Render has drawn the current picture (the status bar shows the zoom only then).
    bool HasDrawnPicture() const { return drawnPicture_; }
    // The render target's maximum bitmap size once one was created, else 16384.
    uint32_t MaxBitmapSize() const { return maxBitmapSize_; }
    uint32_t BitmapWidth() const { return bitmapWidth_; }
    uint32_t BitmapHeight() const { return bitmapHeight_; }
    // True when the device refused the current bitmap (larger than its maximum bitmap size, or
    // creation failed): only the background is drawn until the owner gives a smaller one.
    bool BitmapRefused() const { return bitmapFailed_ && source_ != nullptr; }
    // Test hook: render targets created from now on report at most this maximum bitmap size, as a
    // device with a smaller limit would (0 = the device's own).
    static void LimitMaxBitmapSizeForTests(uint32_t limit);
    // Test hook: the next Render behaves as if EndDraw had reported a lost device.
    void SimulateDeviceLoss() { simulateLoss_ = true; }

private:
    void RefreshClient();
    void Invalidate() const;
    bool EnsureTarget();
    void EnsureBitmap();
    bool EnsureTextFormat();
    void DrawMessage();
    void DropDeviceResources();

    HWND hwnd_ = nullptr;
    ViewGeometry geometry_;
    bool highQuality_ = true;

    Microsoft::WRL::ComPtr<ID2D1Factory1> factory_;
    Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> target_;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> context_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> textBrush_;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> d2dBitmap_;
    bool bitmapFailed_ = false;  // creation from the current source failed; not retried each paint

    Microsoft::WRL::ComPtr<IDWriteFactory> writeFactory_;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat_;

    Microsoft::WRL::ComPtr<IWICBitmap> source_;
    uint32_t bitmapWidth_ = 0;
    uint32_t bitmapHeight_ = 0;

    std::wstring message_;
    COLORREF textColour_ = RGB(255, 255, 255);
    bool paddedText_ = false;
    D2D1_COLOR_F background_ = {0, 0, 0, 1};

    bool drawnPicture_ = false;
    uint32_t framesOnTarget_ = 0;  // frames presented since the render target was created
    bool simulateLoss_ = false;
    uint32_t maxBitmapSize_ = 16384;
};
