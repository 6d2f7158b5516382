#include "common/image_view.h"

#include <algorithm>
#include <utility>

using Microsoft::WRL::ComPtr;

namespace {

// Direct2D's "the device is gone, build the target again" result.
constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000CL);

D2D1_INTERPOLATION_MODE ToD2D(Interpolation mode) {
    switch (mode) {
    case Interpolation::NearestNeighbor:
        return D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
    case Interpolation::HighQualityCubic:
        return D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC;
    case Interpolation::Linear:
        break;
    }
    return D2D1_INTERPOLATION_MODE_LINEAR;
}

D2D1_COLOR_F ColourOf(COLORREF colour) {
    D2D1_COLOR_F c;
    c.r = GetRValue(colour) / 255.0f;
    c.g = GetGValue(colour) / 255.0f;
    c.b = GetBValue(colour) / 255.0f;
    c.a = 1.0f;
    return c;
}

D2D1_SIZE_U PixelSize(HWND hwnd) {
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    const LONG w = rc.right - rc.left;
    const LONG h = rc.bottom - rc.top;
    return D2D1_SIZE_U{static_cast<UINT32>(std::max<LONG>(w, 1)), static_cast<UINT32>(std::max<LONG>(h, 1))};
}

// The message font is "Segoe UI"; a system without it (or without a substitute registered for
// it) would lay out nothing, so the first family that exists is taken from a short chain.
const wchar_t* MessageFontFamily(IDWriteFactory* factory) {
    static const wchar_t* const kFamilies[] = {L"Segoe UI", L"Tahoma", L"Arial", L"DejaVu Sans"};
    ComPtr<IDWriteFontCollection> fonts;
    if (FAILED(factory->GetSystemFontCollection(&fonts, FALSE)) || !fonts) return kFamilies[0];
    for (const wchar_t* family : kFamilies) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (SUCCEEDED(fonts->FindFamilyName(family, &index, &exists)) && exists) return family;
    }
    return kFamilies[0];
}

// Timer of the view's window that asks for one more frame; handled by its own callback, so the
// owner's window procedure never sees it (its timer ids are small numbers).
constexpr UINT_PTR kPresentAgainTimer = 0x5A56;
constexpr uint32_t kSettleFrames = 6;
constexpr UINT kSettleDelayMs = 120;

uint32_t g_testBitmapLimit = 0;

void CALLBACK PresentAgain(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

void ImageView::LimitMaxBitmapSizeForTests(uint32_t limit) { g_testBitmapLimit = limit; }

void ImageView::Attach(HWND hwnd) {
    if (hwnd != hwnd_) DropDeviceResources();  // the render target is bound to the old window
    hwnd_ = hwnd;
    RefreshClient();
}

void ImageView::SetImage(const LoadedImage& image) {
    message_.clear();
    d2dBitmap_.Reset();
    bitmapFailed_ = false;
    source_ = image.bitmap;
    // A record without a bitmap (failed decode) is no picture, whatever sizes it carries.
    const bool usable = source_ != nullptr;
    geometry_.pictureWidth = usable ? image.width : 0;
    geometry_.pictureHeight = usable ? image.height : 0;
    bitmapWidth_ = usable ? image.bitmapWidth : 0;
    bitmapHeight_ = usable ? image.bitmapHeight : 0;
    geometry_.zoom = 1;
    geometry_.panX = 0;
    geometry_.panY = 0;
    drawnPicture_ = false;
    Invalidate();
}

void ImageView::SetFrame(ComPtr<IWICBitmap> bitmap, uint32_t width, uint32_t height) {
    SetFrame(std::move(bitmap), width, height, width, height);
}

void ImageView::SetFrame(ComPtr<IWICBitmap> bitmap, uint32_t width, uint32_t height, uint32_t bitmapWidth,
                         uint32_t bitmapHeight) {
    // An empty frame keeps the previous one.
    if (!bitmap || width == 0 || height == 0 || bitmapWidth == 0 || bitmapHeight == 0) return;
    message_.clear();
    d2dBitmap_.Reset();
    bitmapFailed_ = false;
    source_ = std::move(bitmap);
    geometry_.pictureWidth = width;
    geometry_.pictureHeight = height;
    bitmapWidth_ = bitmapWidth;
    bitmapHeight_ = bitmapHeight;
    Invalidate();
}

void ImageView::SetMessage(const wchar_t* text) {
    d2dBitmap_.Reset();
    bitmapFailed_ = false;
    source_.Reset();
    geometry_.pictureWidth = 0;
    geometry_.pictureHeight = 0;
    bitmapWidth_ = 0;
    bitmapHeight_ = 0;
    geometry_.ClampPan();
    drawnPicture_ = false;
    message_ = text ? text : L"";
    Invalidate();
}

void ImageView::SetBackground(COLORREF colour) {
    background_ = ColourOf(colour);
    Invalidate();
}

void ImageView::SetTextStyle(COLORREF colour, bool padded) {
    if (colour == textColour_ && padded == paddedText_) return;
    textColour_ = colour;
    paddedText_ = padded;
    textFormat_.Reset();
    textBrush_.Reset();
    Invalidate();
}

void ImageView::SetOptions(bool enlargeSmall, bool shrinkLarge, bool highQuality) {
    geometry_.enlargeSmall = enlargeSmall;
    geometry_.shrinkLarge = shrinkLarge;
    highQuality_ = highQuality;
    RefreshClient();
    geometry_.ClampPan();
    Invalidate();
}

void ImageView::ResetZoom() {
    geometry_.zoom = 1;
    geometry_.panX = 0;
    geometry_.panY = 0;
    Invalidate();
}

ViewGeometry ImageView::Geometry() const {
    ViewGeometry g = geometry_;
    if (hwnd_) {
        RECT rc = {};
        if (GetClientRect(hwnd_, &rc)) g.SetClient(ClientSize(rc));
    }
    return g;
}

float ImageView::BaseScale() const { return Geometry().BaseScale(); }

float ImageView::EffectiveScale() const { return Geometry().EffectiveScale(); }

void ImageView::ZoomAt(float factor, POINT clientPoint) {
    if (!geometry_.HasPicture()) return;
    RefreshClient();
    geometry_.ZoomAt(factor, static_cast<float>(clientPoint.x), static_cast<float>(clientPoint.y));
    Invalidate();
}

void ImageView::Pan(float dx, float dy) {
    RefreshClient();
    geometry_.Pan(dx, dy);
    Invalidate();
}

void ImageView::ClampPan() {
    RefreshClient();
    geometry_.ClampPan();
}

void ImageView::FitToWindow() {
    RefreshClient();
    geometry_.FitToWindow();
    Invalidate();
}

void ImageView::ActualSize() {
    RefreshClient();
    geometry_.ActualSize();
    Invalidate();
}

bool ImageView::CanPan() const { return Geometry().CanPan(); }

void ImageView::Resize() {
    RefreshClient();
    if (target_ && hwnd_) {
        if (target_->Resize(PixelSize(hwnd_)) == kRecreateTarget) DropDeviceResources();
    }
    geometry_.ClampPan();
    // The placement depends on the client size, so the whole client is stale.
    Invalidate();
}

void ImageView::Render() {
    if (!hwnd_) return;
    RefreshClient();
    if (!EnsureTarget()) return;
    EnsureBitmap();

    target_->BeginDraw();
    target_->SetTransform(D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0});
    target_->Clear(background_);
    bool drewPicture = false;
    if (d2dBitmap_) {
        const RectF r = geometry_.DestinationRect();
        const D2D1_RECT_F dest{r.left, r.top, r.right, r.bottom};
        if (context_) {
            const Interpolation mode = ChooseInterpolation(geometry_.EffectiveScale(), highQuality_);
            context_->DrawBitmap(d2dBitmap_.Get(), &dest, 1.0f, ToD2D(mode), nullptr, nullptr);
        } else {
            target_->DrawBitmap(d2dBitmap_.Get(), &dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
        }
        drewPicture = true;
    } else if (!message_.empty()) {
        DrawMessage();
    }
    HRESULT hr = target_->EndDraw();
    if (simulateLoss_) {
        simulateLoss_ = false;
        hr = kRecreateTarget;
    }
    if (hr == kRecreateTarget) {
        // Device resources come back on the next paint; the picture, zoom and pan stay.
        DropDeviceResources();
        Invalidate();
        return;
    }
    if (SUCCEEDED(hr) && drewPicture) drawnPicture_ = true;
    // Some runtimes drop the first frames a new window render target presents (a child window
    // then stays black until something else repaints it, even after a second frame drawn at once).
    // The first few frames of a target are therefore presented once more a moment later; where
    // nothing is dropped this costs a few redraws of an unchanged picture.
    if (SUCCEEDED(hr) && framesOnTarget_++ < kSettleFrames) {
        SetTimer(hwnd_, kPresentAgainTimer, kSettleDelayMs, &PresentAgain);
    }
}

void ImageView::ReleaseDevice() {
    DropDeviceResources();
    textFormat_.Reset();
    writeFactory_.Reset();
    factory_.Reset();
    source_.Reset();
    geometry_.pictureWidth = 0;
    geometry_.pictureHeight = 0;
    bitmapWidth_ = 0;
    bitmapHeight_ = 0;
    geometry_.ClampPan();
    drawnPicture_ = false;
    message_.clear();
}

void ImageView::RefreshClient() {
    if (!hwnd_) return;
    RECT rc = {};
    if (GetClientRect(hwnd_, &rc)) geometry_.SetClient(ClientSize(rc));
}

void ImageView::Invalidate() const {
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

bool ImageView::EnsureTarget() {
    if (!target_) {
        if (!factory_) {
            D2D1_FACTORY_OPTIONS options = {};
            ComPtr<ID2D1Factory1> factory;
            if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                                         reinterpret_cast<void**>(factory.GetAddressOf()))))
                return false;
            factory_ = std::move(factory);
        }
        D2D1_RENDER_TARGET_PROPERTIES props = {};
        props.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
        props.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
        props.pixelFormat.alphaMode = D2D1_ALPHA_MODE_IGNORE;
        // 96 DPI makes one drawing unit one client pixel, which all placement arithmetic assumes
        // (the window's own DPI would scale every unit on displays above 100 %).
        props.dpiX = 96.0f;
        props.dpiY = 96.0f;
        props.usage = D2D1_RENDER_TARGET_USAGE_NONE;
        props.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
        D2D1_HWND_RENDER_TARGET_PROPERTIES hwndProps = {};
        hwndProps.hwnd = hwnd_;
        hwndProps.pixelSize = PixelSize(hwnd_);
        // No wait for the vertical blank keeps dragging and zooming responsive.
        hwndProps.presentOptions = D2D1_PRESENT_OPTIONS_IMMEDIATELY;
        ComPtr<ID2D1HwndRenderTarget> target;
        if (FAILED(factory_->CreateHwndRenderTarget(&props, &hwndProps, &target)) || !target) return false;
        target_ = std::move(target);
        framesOnTarget_ = 0;
        target_.As(&context_);  // absent on older systems: drawing then falls back to linear
        maxBitmapSize_ = target_->GetMaximumBitmapSize();
        if (g_testBitmapLimit) maxBitmapSize_ = std::min(maxBitmapSize_, g_testBitmapLimit);
    } else {
        // The owner normally calls Resize on WM_SIZE; a size change that slipped past it would
        // stretch the whole frame.
        const D2D1_SIZE_U want = PixelSize(hwnd_);
        const D2D1_SIZE_U have = target_->GetPixelSize();
        if (want.width != have.width || want.height != have.height) {
            if (target_->Resize(want) == kRecreateTarget) {
                DropDeviceResources();
                return EnsureTarget();
            }
        }
    }
    if (!textBrush_) {
        const D2D1_COLOR_F colour = ColourOf(textColour_);
        if (FAILED(target_->CreateSolidColorBrush(&colour, nullptr, &textBrush_))) return false;
    }
    return true;
}

void ImageView::EnsureBitmap() {
    if (!source_ || d2dBitmap_ || bitmapFailed_ || !target_) return;
    // No tiling: a bitmap above the device's limit stays undrawn (only the background shows).
    if (bitmapWidth_ > maxBitmapSize_ || bitmapHeight_ > maxBitmapSize_) {
        bitmapFailed_ = true;
        return;
    }
    if (FAILED(target_->CreateBitmapFromWicBitmap(source_.Get(), nullptr, &d2dBitmap_)) || !d2dBitmap_) {
        d2dBitmap_.Reset();
        bitmapFailed_ = true;
    }
}

bool ImageView::EnsureTextFormat() {
    if (textFormat_) return true;
    if (!writeFactory_) {
        ComPtr<IDWriteFactory> factory;
        if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                       reinterpret_cast<IUnknown**>(factory.GetAddressOf()))))
            return false;
        writeFactory_ = std::move(factory);
    }
    ComPtr<IDWriteTextFormat> format;
    if (FAILED(writeFactory_->CreateTextFormat(MessageFontFamily(writeFactory_.Get()), nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                               DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 16.0f, L"",
                                               &format)))
        return false;
    textFormat_ = std::move(format);
    return true;
}

void ImageView::DrawMessage() {
    if (!textBrush_ || !EnsureTextFormat()) return;
    const float inset = paddedText_ ? 14.0f : 0.0f;
    textFormat_->SetTextAlignment(paddedText_ ? DWRITE_TEXT_ALIGNMENT_LEADING : DWRITE_TEXT_ALIGNMENT_CENTER);
    textFormat_->SetParagraphAlignment(paddedText_ ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR : DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    D2D1_RECT_F layout{inset, inset, geometry_.clientWidth - inset, geometry_.clientHeight - inset};
    layout.right = std::max(layout.right, layout.left);
    layout.bottom = std::max(layout.bottom, layout.top);
    target_->DrawText(message_.c_str(), static_cast<UINT32>(message_.size()), textFormat_.Get(), &layout,
                      textBrush_.Get());
}

void ImageView::DropDeviceResources() {
    textBrush_.Reset();
    d2dBitmap_.Reset();
    bitmapFailed_ = false;
    context_.Reset();
    target_.Reset();
}
