/*
 * Draws a document through a Direct2D device context: first the picture as a bitmap stretched over
 * the document's area, then every object in order, the in-progress object, the selection's handles
 * and finally the crop shading. EnsureImage uploads the WIC picture once per image, reduced to the
 * size UploadSizeFor allows, and keeps that source for the blur and mosaic regions. Those regions
 * use a chain of Direct2D effects or, when the effects cannot be created or forceCpu_ is set,
 * cpu_effects results held in two most-recently-used lists. Every device resource belongs to one
 * context and device generation: SetContext drops them all when either changes, and EnsureImage
 * drops the cached results when the picture changes.
 */
#include "picture-editor/render/document_renderer.h"

#include <d2d1effects.h>

#include <algorithm>
#include <cmath>

#include "common/hresult_log.h"
#include "common/image_decoder.h"
#include "common/log.h"
#include "common/offscreen_device.h"

using Microsoft::WRL::ComPtr;

namespace Editor {

namespace {

// The scale effect's property and mode numbers (public values; this system's headers lack them).
constexpr UINT32 kScaleProp = 0;
constexpr UINT32 kScalePropInterpolation = 2;
constexpr UINT32 kScalePropBorderMode = 3;
constexpr UINT32 kScaleNearestNeighbor = 0;
constexpr UINT32 kScaleLinear = 1;

constexpr D2D1_COLOR_F kSelectionBlue = {0.11f, 0.45f, 0.85f, 1.0f};
// Caps on the two caches: 16 whole-picture CPU results, 32 region bitmaps, and 256 MiB of CPU
// result pixels, though the newest result is kept even above the byte cap.
constexpr size_t kMaxCpuResults = 16;
constexpr size_t kMaxRegionBitmaps = 32;
constexpr size_t kMaxCpuResultBytes = size_t{256} << 20;

// Builds a rectangle from two corners given in any order.
D2D1_RECT_F Normalised(float x0, float y0, float x1, float y1) {
    return D2D1::RectF(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

D2D1_POINT_2F P(PointF p) { return D2D1::Point2F(p.x, p.y); }

D2D1_BITMAP_PROPERTIES PremultipliedProps() {
    return D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96,
                                  96);
}

// The 32bpp premultiplied BGRA form of a WIC source (the source itself when it already is).
ComPtr<IWICBitmapSource> AsPremultipliedBgra(IWICBitmapSource* source) {
    // A source that is already PBGRA comes back as it is, with no conversion.
    WICPixelFormatGUID format{};
    if (SUCCEEDED(source->GetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA))
        return ComPtr<IWICBitmapSource>(source);
    IWICImagingFactory* wic = GetWicFactory();
    ComPtr<IWICFormatConverter> converter;
    // Otherwise a WIC format converter is returned, which converts as its pixels are read; the
    // result is null when WIC or the converter fails.
    if (!wic || FAILED(wic->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    return converter;
}

// Coverage of an uploaded pixel (x, y) by the region, as the layer's clip or mask would give it.
struct RegionCoverage {
    float left, top, right, bottom;  // in uploaded pixels
    bool ellipse;
    const FeatherMask* mask;  // with a soft edge

    // Coverage is sampled at the pixel centre. With a feather mask, the value is bilinear in the
    // mask, which is stretched over the whole region whatever its size.
    float At(uint32_t x, uint32_t y) const {
        const float cx = x + 0.5f, cy = y + 0.5f;
        if (mask && !mask->alpha.empty()) {
            if (cx < left || cx > right || cy < top || cy > bottom) return 0;
            // Maps the pixel centre into mask coordinates, where mask cell centres lie at whole
            // numbers; for a 10-pixel-wide region and a 20-cell mask, a centre 0.5 past the left
            // edge maps to u = 0.5.
            const float u = std::clamp((cx - left) / (right - left) * mask->width - 0.5f, 0.0f, mask->width - 1.0f);
            const float v =
                std::clamp((cy - top) / (bottom - top) * mask->height - 0.5f, 0.0f, mask->height - 1.0f);
            const uint32_t u0 = static_cast<uint32_t>(u), v0 = static_cast<uint32_t>(v);
            const uint32_t u1 = std::min(u0 + 1, mask->width - 1), v1 = std::min(v0 + 1, mask->height - 1);
            const float fu = u - u0, fv = v - v0;
            auto a = [&](uint32_t mu, uint32_t mv) { return mask->alpha[static_cast<size_t>(mv) * mask->width + mu]; };
            const float upper = a(u0, v0) * (1 - fu) + a(u1, v0) * fu;
            const float lower = a(u0, v1) * (1 - fu) + a(u1, v1) * fu;
            return (upper * (1 - fv) + lower * fv) / 255.0f;
        }
        if (ellipse) {
            const float rx = (right - left) / 2, ry = (bottom - top) / 2;
            const float dx = cx - (left + rx), dy = cy - (top + ry);
            // Normalised radius: 1 on the ellipse and below 1 inside. The exact centre, r = 0,
            // counts as fully covered before the division by r.
            const float r = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
            if (r <= 0) return 1;
            const float gx = dx / (rx * rx), gy = dy / (ry * ry);
            // Length of r's gradient, so (1 - r) / gradient is about the distance to the edge in
            // pixels, and adding 0.5 gives a one-pixel ramp. For a circle of radius 10, a centre
            // 10 away gets coverage 0.5 and one 10.5 away gets 0.
            const float gradient = std::sqrt(gx * gx + gy * gy) / r;
            if (!(gradient > 0)) return 1;
            return std::clamp(0.5f + (1 - r) / gradient, 0.0f, 1.0f);
        }
        // Rectangle: the area of the pixel's unit square that lies inside the box, so a pixel cut
        // by an edge through its middle gets 0.5.
        const float ox = std::max(0.0f, std::min(x + 1.0f, right) - std::max(static_cast<float>(x), left));
        const float oy = std::max(0.0f, std::min(y + 1.0f, bottom) - std::max(static_cast<float>(y), top));
        return std::min(ox, 1.0f) * std::min(oy, 1.0f);
    }
};

}  // namespace

DocumentRenderer::DocumentRenderer(ID2D1DeviceContext* context) { SetContext(context); }

DocumentRenderer::~DocumentRenderer() = default;

void DocumentRenderer::SetContext(ID2D1DeviceContext* context) {
    const uint64_t generation = OffscreenDeviceGeneration();
    // Returns early when neither the context nor the device generation changed. Any change means
    // every bitmap, brush and effect may belong to an old device.
    if (context == context_.Get() && generation == generation_) return;
    DropResources();
    context_ = context;
    generation_ = generation;
    factory_.Reset();
    // The factory makes the stroke style and the geometries; with no context it stays null.
    if (context_) context_->GetFactory(&factory_);
}

void DocumentRenderer::DropResources() {
    brush_.Reset();
    outline_.Reset();
    handleFill_.Reset();
    roundStroke_.Reset();
    bitmap_.Reset();
    uploadSource_.Reset();
    uploadedFrom_ = nullptr;
    upload_ = {};
    // Forces the next EnsureImage to upload the picture again.
    imageStale_ = true;
    uploadPixels_ = {};
    uploadPixelsRead_ = false;
    blurA_.Reset();
    blurB_.Reset();
    scaleDown_.Reset();
    scaleUp_.Reset();
    blurSmall_.Reset();
    mosaicDown_.Reset();
    mosaicUp_.Reset();
    gpuEffectsTried_ = gpuEffectsFailed_ = false;
    cpuResults_.clear();
    regionBitmaps_.clear();
    featherMask_ = {};
    featherBrush_.Reset();
    // -1 matches no real mask, so the next FeatherMaskFor call builds one.
    featherM_ = featherW_ = featherH_ = -1;
}

UINT32 DocumentRenderer::MaxBitmapSize() const {
    const UINT32 device = context_ ? context_->GetMaximumBitmapSize() : 0;
    // A testLimit_ of 0 means no test limit. With no context the device limit counts as 0, and the
    // test limit alone applies.
    if (testLimit_ == 0) return device;
    return device == 0 ? testLimit_ : std::min(device, testLimit_);
}

void DocumentRenderer::SetMaxBitmapSizeForTest(UINT32 limit) {
    testLimit_ = limit;
    // The picture is uploaded again at the new limit on the next Draw.
    imageStale_ = true;
}

bool DocumentRenderer::EnsureBrushes() {
    // All three brushes are needed, because SetColour and the handle drawing use them without
    // checking.
    if (brush_ && outline_ && handleFill_) return true;
    return context_ && SUCCEEDED(context_->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &brush_)) &&
           SUCCEEDED(context_->CreateSolidColorBrush(kSelectionBlue, &outline_)) &&
           SUCCEEDED(context_->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &handleFill_));
}

// Needs brush_, which Draw creates through EnsureBrushes before it draws anything.
void DocumentRenderer::SetColour(const Color& c) { brush_->SetColor(D2D1::ColorF(c.r, c.g, c.b, c.a)); }

bool DocumentRenderer::EnsureImage(const Document& document) {
    // With no picture the bitmap is dropped, so a later picture is never matched against a stale
    // upload.
    if (!document.image) {
        bitmap_.Reset();
        uploadedFrom_ = nullptr;
        return false;
    }
    // Cached upload: the same picture object, not marked stale, that still has its bitmap.
    if (bitmap_ && !imageStale_ && uploadedFrom_ == document.image.Get()) return true;
    bitmap_.Reset();
    uploadSource_.Reset();
    uploadPixels_ = {};
    uploadPixelsRead_ = false;
    // CPU results and region bitmaps were computed from the previous upload's pixels, so they are
    // dropped with it.
    cpuResults_.clear();
    regionBitmaps_.clear();
    uploadedFrom_ = nullptr;
    // Cleared before the work begins. A failure below leaves no bitmap, so the next call tries
    // again.
    imageStale_ = false;

    UINT width = 0, height = 0;
    if (FAILED(document.image->GetSize(&width, &height)) || width == 0 || height == 0) return false;
    // upload_ holds the size and scale at which the bitmap is uploaded, within the device limit or
    // the test limit.
    upload_ = UploadSizeFor(width, height, MaxBitmapSize());
    ComPtr<IWICBitmapSource> source = AsPremultipliedBgra(document.image.Get());
    if (!source) return false;
    // Reduces only when the upload size differs. The Fant scaler's output is copied into a WIC
    // bitmap with cache on load so that it is scaled once, and the result is then brought back to
    // PBGRA.
    if (upload_.scale != 1 || upload_.width != width || upload_.height != height) {
        IWICImagingFactory* wic = GetWicFactory();
        ComPtr<IWICBitmapScaler> scaler;
        ComPtr<IWICBitmap> scaled;
        if (!wic || FAILED(wic->CreateBitmapScaler(&scaler)) ||
            FAILED(scaler->Initialize(source.Get(), upload_.width, upload_.height, WICBitmapInterpolationModeFant)) ||
            FAILED(wic->CreateBitmapFromSource(scaler.Get(), WICBitmapCacheOnLoad, &scaled)))
            return false;
        source = AsPremultipliedBgra(scaled.Get());
        if (!source) return false;
    }
    const D2D1_BITMAP_PROPERTIES props = PremultipliedProps();
    if (!LogIfFailed(context_->CreateBitmapFromWicBitmap(source.Get(), &props, &bitmap_), L"CreateBitmapFromWicBitmap") ||
        !bitmap_) {
        bitmap_.Reset();
        return false;
    }
    // Kept so that EnsureUploadPixels can read the same pixels for the CPU effects.
    uploadSource_ = std::move(source);
    // The picture is identified by pointer, so a new IWICBitmap in the document forces a new
    // upload.
    uploadedFrom_ = document.image.Get();
    return true;
}

bool DocumentRenderer::Draw(const Document& document, int selected, const Object* inProgress, const CropRect* crop) {
    // DrawRegion sets this whenever a region falls back to the CPU during this frame.
    usedCpu_ = false;
    if (!context_ || !EnsureBrushes()) return false;
    float width = static_cast<float>(document.width), height = static_cast<float>(document.height);
    if (EnsureImage(document)) {
        // A document without its own size takes the picture's pixel size.
        if (width <= 0 || height <= 0) {
            UINT w = 0, h = 0;
            document.image->GetSize(&w, &h);
            width = static_cast<float>(w);
            height = static_cast<float>(h);
        }
        // The document size at which the picture is drawn; the effects and DrawCrop map their
        // coordinates through these values.
        imageWidth_ = width;
        imageHeight_ = height;
        // The bitmap is stretched to the document's size, so a reduced upload covers the same area
        // at lower detail.
        context_->DrawBitmap(bitmap_.Get(), D2D1::RectF(0, 0, width, height), 1.0f,
                             D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    } else {
        imageWidth_ = width;
        imageHeight_ = height;
    }
    bool ok = true;
    // ok is placed last so that every object is still drawn after one of them fails.
    for (const Object& o : document.objects) ok = DrawObject(o, false) && ok;
    if (inProgress) ok = DrawObject(*inProgress, true) && ok;
    if (selected >= 0 && static_cast<size_t>(selected) < document.objects.size())
        DrawSelection(document.objects[selected]);
    if (crop) DrawCrop(*crop);
    return ok;
}

bool DocumentRenderer::DrawObject(const Object& o, bool inProgress) {
    const D2D1_RECT_F box = Normalised(o.x0, o.y0, o.x1, o.y1);
    SetColour(o.colour);
    switch (o.type) {
        case kPencil:
            for (size_t i = 1; i < o.points.size(); ++i)
                context_->DrawLine(P(o.points[i - 1]), P(o.points[i]), brush_.Get(), o.thickness, RoundStroke());
            // A single point is drawn as a zero-length line whose round caps make a dot as wide as
            // the pen's thickness.
            if (o.points.size() == 1)  // a dot
                context_->DrawLine(P(o.points[0]), P(o.points[0]), brush_.Get(), o.thickness, RoundStroke());
            return true;
        case kLine:
            context_->DrawLine(P(SegmentStart(o)), P(SegmentEnd(o)), brush_.Get(), o.thickness);
            return true;
        case kArrow:
            DrawArrow(SegmentStart(o), SegmentEnd(o), o.thickness);
            return true;
        case kRectangle:
            // The fill goes under the outline, and the outline colour is then restored for
            // DrawRectangle.
            if (o.filled) {
                SetColour(o.fill);
                context_->FillRectangle(box, brush_.Get());
                SetColour(o.colour);
            }
            context_->DrawRectangle(box, brush_.Get(), o.thickness);
            return true;
        case kOval: {
            const D2D1_ELLIPSE e = D2D1::Ellipse(D2D1::Point2F((box.left + box.right) / 2, (box.top + box.bottom) / 2),
                                                 (box.right - box.left) / 2, (box.bottom - box.top) / 2);
            if (o.filled) {
                SetColour(o.fill);
                context_->FillEllipse(e, brush_.Get());
                SetColour(o.colour);
            }
            context_->DrawEllipse(e, brush_.Get(), o.thickness);
            return true;
        }
        case kText:
            DrawText(o, o.textBox);
            return true;
        case kCallout:
            DrawArrow(CalloutAnchor(o), o.tail, o.thickness);
            DrawText(o, true);
            return true;
        case kBlur:
        case kMosaic: {
            const bool ok = DrawRegion(o);
            // While the region is being drawn, a 1-pixel blue outline over the effect shows its
            // area.
            if (inProgress) {
                outline_->SetColor(kSelectionBlue);
                if (o.ellipseArea)
                    context_->DrawEllipse(
                        D2D1::Ellipse(D2D1::Point2F((box.left + box.right) / 2, (box.top + box.bottom) / 2),
                                      (box.right - box.left) / 2, (box.bottom - box.top) / 2),
                        outline_.Get(), 1.0f);
                else
                    context_->DrawRectangle(box, outline_.Get(), 1.0f);
            }
            return ok;
        }
        case kFrame: {
            const RectF r = FrameRect(o);
            // An empty frame rectangle draws nothing.
            if (!r.Empty()) context_->DrawRectangle(D2D1::RectF(r.left, r.top, r.right, r.bottom), brush_.Get(), o.thickness);
            return true;
        }
        default:
            return true;
    }
}

ID2D1StrokeStyle* DocumentRenderer::RoundStroke() {
    // Created once per factory. If creation fails, null is returned and the lines are drawn with
    // Direct2D's default stroke style.
    if (!roundStroke_ && factory_) {
        D2D1_STROKE_STYLE_PROPERTIES props =
            D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                        D2D1_LINE_JOIN_ROUND);
        factory_->CreateStrokeStyle(props, nullptr, 0, &roundStroke_);
    }
    return roundStroke_.Get();
}

void DocumentRenderer::DrawArrow(PointF start, PointF end, float thickness) {
    const ArrowShape a = ArrowFor(start, end, thickness);
    // ArrowFor reports when nothing should be drawn.
    if (!a.visible) return;
    context_->DrawLine(P(a.shaftStart), P(a.shaftEnd), brush_.Get(), thickness);
    ComPtr<ID2D1PathGeometry> head;
    ComPtr<ID2D1GeometrySink> sink;
    // If the head geometry fails, the shaft is still drawn on its own.
    if (!factory_ || FAILED(factory_->CreatePathGeometry(&head)) || FAILED(head->Open(&sink))) return;
    sink->BeginFigure(P(a.tip), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(P(a.baseA));
    sink->AddLine(P(a.baseB));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    if (SUCCEEDED(sink->Close())) context_->FillGeometry(head.Get(), brush_.Get());
}

void DocumentRenderer::DrawText(const Object& o, bool textBox) {
    const D2D1_RECT_F box = Normalised(o.x0, o.y0, o.x1, o.y1);
    if (textBox) {
        // Nearly transparent fills are skipped.
        if (o.fill.a > 0.01f) {
            SetColour(o.fill);
            context_->FillRectangle(box, brush_.Get());
        }
        SetColour(o.colour);
        context_->DrawRectangle(box, brush_.Get(), o.thickness);
    }
    if (o.text.empty()) return;
    IDWriteFactory* write = SharedWriteFactory();
    if (!write) return;
    // Padding is applied on each side, and the layout area keeps at least 1 x 1, so a tiny box
    // still gets a valid layout.
    const float padding = TextPadding(o, textBox);
    const float areaW = std::max(box.right - box.left - 2 * padding, 1.0f);
    const float areaH = std::max(box.bottom - box.top - 2 * padding, 1.0f);
    ComPtr<IDWriteTextFormat> format;
    if (FAILED(write->CreateTextFormat(L"Segoe UI", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, TextSize(o, textBox), L"", &format)))
        return;
    // For alignH and alignV, 1 means centre and 2 means right or bottom; any other value means
    // left or top.
    format->SetTextAlignment(o.alignH == 1   ? DWRITE_TEXT_ALIGNMENT_CENTER
                             : o.alignH == 2 ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                             : DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(o.alignV == 1   ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                  : o.alignV == 2 ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                  : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    ComPtr<IDWriteTextLayout> layout;
    // Only the first DrawnTextLength characters of the text are laid out.
    if (FAILED(write->CreateTextLayout(o.text.c_str(), static_cast<UINT32>(DrawnTextLength(o.text)), format.Get(), areaW, areaH,
                                       &layout)))
        return;
    SetColour(o.colour);
    context_->DrawTextLayout(D2D1::Point2F(box.left + padding, box.top + padding), layout.Get(), brush_.Get());
}

bool DocumentRenderer::DrawRegion(const Object& o) {
    const D2D1_RECT_F box = Normalised(o.x0, o.y0, o.x1, o.y1);
    const float width = box.right - box.left, height = box.bottom - box.top;
    // A region thinner than one pixel in either direction, or with a NaN size, draws nothing and
    // still counts as success.
    if (!(width >= 1) || !(height >= 1)) return true;
    if (!bitmap_) return true;  // no picture: nothing to hide
    // Tries the GPU chain first unless forceCpu_ is set; any failure there falls through to the
    // CPU result for this region.
    if (!forceCpu_ && DrawGpuEffect(o, width, height)) return true;
    usedCpu_ = true;
    return DrawCpuEffect(o, width, height);
}

const FeatherMask& DocumentRenderer::FeatherMaskFor(float m, float width, float height, bool ellipse) {
    // A one-entry cache keyed on extent, size and shape. A rebuilt mask invalidates the brush that
    // was made from the old one.
    if (m != featherM_ || width != featherW_ || height != featherH_ || ellipse != featherEllipse_) {
        featherMask_ = MakeFeatherMask(m, width, height, ellipse);
        featherBrush_.Reset();
        featherM_ = m;
        featherW_ = width;
        featherH_ = height;
        featherEllipse_ = ellipse;
    }
    return featherMask_;
}

ID2D1BitmapBrush* DocumentRenderer::FeatherBrush(float m, float width, float height, bool ellipse) {
    const FeatherMask& mask = FeatherMaskFor(m, width, height, ellipse);
    if (mask.alpha.empty()) return nullptr;
    if (!featherBrush_) {
        // Each alpha value is written to all four channels, giving premultiplied white at that
        // alpha; the layer's opacity brush uses the alpha.
        std::vector<uint8_t> white(mask.alpha.size() * 4);
        for (size_t i = 0; i < mask.alpha.size(); ++i)
            white[i * 4] = white[i * 4 + 1] = white[i * 4 + 2] = white[i * 4 + 3] = mask.alpha[i];
        ComPtr<ID2D1Bitmap> bitmap;
        const D2D1_BITMAP_PROPERTIES props = PremultipliedProps();
        // On failure featherBrush_ stays null, and the next call tries again.
        if (FAILED(context_->CreateBitmap(D2D1::SizeU(mask.width, mask.height), white.data(), mask.width * 4, &props,
                                          &bitmap)) ||
            FAILED(context_->CreateBitmapBrush(bitmap.Get(), &featherBrush_)))
            return nullptr;
    }
    return featherBrush_.Get();
}

bool DocumentRenderer::DrawGpuEffect(const Object& o, float width, float height) {
    // The effects are created on the first region after DropResources. A single failure turns the
    // GPU path off until the next DropResources, and every region then goes to the CPU.
    if (!gpuEffectsTried_) {
        gpuEffectsTried_ = true;
        ComPtr<ID2D1Effect>* blurs[] = {&blurA_, &blurB_, &blurSmall_};
        ComPtr<ID2D1Effect>* scales[] = {&scaleDown_, &scaleUp_, &mosaicDown_, &mosaicUp_};
        for (auto* e : blurs)
            if (FAILED(context_->CreateEffect(CLSID_D2D1GaussianBlur, e->GetAddressOf()))) gpuEffectsFailed_ = true;
        for (auto* e : scales)
            if (!gpuEffectsFailed_ && FAILED(context_->CreateEffect(CLSID_D2D1Scale, e->GetAddressOf())))
                gpuEffectsFailed_ = true;
        if (gpuEffectsFailed_) {
            Log(L"Direct2D effects are unavailable: blur and mosaic are computed on the processor");
        } else {
            // Properties set here persist, so the chains below set only inputs, scales, deviations
            // and interpolation for each region.
            for (auto* e : blurs)
                (*e)->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
            for (auto* e : scales) (*e)->SetValue(kScalePropBorderMode, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
        }
    }
    if (gpuEffectsFailed_) return false;

    const float uploadScale = static_cast<float>(upload_.scale);
    ID2D1Effect* output = nullptr;
    if (o.type == kBlur) {
        // The plan is given the upload scale, because the effects run on the uploaded bitmap's
        // pixels.
        const BlurStages plan = BlurPlan(o.intensity, width, height, uploadScale);
        // Two stages: blur at full size, shrink by q, blur again, then enlarge by q. E.g. q = 4
        // runs the second blur on a sixteenth of the pixels.
        if (plan.twoStage) {
            const float q = static_cast<float>(plan.q);
            blurA_->SetInput(0, bitmap_.Get());
            blurA_->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, plan.firstSigma);
            scaleDown_->SetInputEffect(0, blurA_.Get());
            scaleDown_->SetValue(kScaleProp, D2D1::Vector2F(1 / q, 1 / q));
            blurB_->SetInputEffect(0, scaleDown_.Get());
            blurB_->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, plan.secondSigma);
            scaleUp_->SetInputEffect(0, blurB_.Get());
            scaleUp_->SetValue(kScaleProp, D2D1::Vector2F(q, q));
            output = scaleUp_.Get();
        } else {
            blurSmall_->SetInput(0, bitmap_.Get());
            blurSmall_->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, plan.firstSigma);
            output = blurSmall_.Get();
        }
    } else {
        // Mosaic: a linear shrink by 1 / cell blends each cell into one pixel, and a
        // nearest-neighbour enlargement by cell turns each pixel back into a flat block.
        const float cell = MosaicCell(o.intensity, uploadScale);
        mosaicDown_->SetInput(0, bitmap_.Get());
        mosaicDown_->SetValue(kScaleProp, D2D1::Vector2F(1 / cell, 1 / cell));
        mosaicDown_->SetValue(kScalePropInterpolation, kScaleLinear);
        mosaicUp_->SetInputEffect(0, mosaicDown_.Get());
        mosaicUp_->SetValue(kScaleProp, D2D1::Vector2F(cell, cell));
        mosaicUp_->SetValue(kScalePropInterpolation, kScaleNearestNeighbor);
        output = mosaicUp_.Get();
    }

    const D2D1_RECT_F box = Normalised(o.x0, o.y0, o.x1, o.y1);
    ComPtr<ID2D1Geometry> clip;
    ID2D1BitmapBrush* opacity = nullptr;
    const float m = FeatherExtent(o.feather, width, height);
    // A feather of at least half a pixel uses the mask as an opacity brush, scaled from the mask's
    // own size to the box and moved to the box's corner. Otherwise the layer clips to the hard
    // ellipse or rectangle.
    if (m >= 0.5f) {
        opacity = FeatherBrush(m, width, height, o.ellipseArea);
        if (!opacity) return false;
        opacity->SetTransform(D2D1::Matrix3x2F::Scale(width / featherMask_.width, height / featherMask_.height) *
                              D2D1::Matrix3x2F::Translation(box.left, box.top));
    } else if (o.ellipseArea) {
        ComPtr<ID2D1EllipseGeometry> ellipse;
        if (FAILED(factory_->CreateEllipseGeometry(
                D2D1::Ellipse(D2D1::Point2F(box.left + width / 2, box.top + height / 2), width / 2, height / 2),
                &ellipse)))
            return false;
        clip = ellipse;
    } else {
        ComPtr<ID2D1RectangleGeometry> rect;
        if (FAILED(factory_->CreateRectangleGeometry(box, &rect))) return false;
        clip = rect;
    }
    ComPtr<ID2D1Image> image;
    output->GetOutput(&image);
    if (!image) return false;
    // The layer's bounds are the box, so nothing outside the region changes.
    D2D1_LAYER_PARAMETERS1 layer = D2D1::LayerParameters1(box, clip.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                          D2D1::IdentityMatrix(), 1.0f, opacity);
    context_->PushLayer(layer, nullptr);
    D2D1_MATRIX_3X2_F world;
    context_->GetTransform(&world);
    // Upload pixels per document unit. The effect output is in upload pixels, so a 1 / sx scale is
    // applied before the world transform; e.g. an 8000-unit-wide picture uploaded at 4000 gives sx
    // = 0.5 and draws the output twice as large.
    const float sx = static_cast<float>(upload_.width) / imageWidth_, sy = static_cast<float>(upload_.height) / imageHeight_;
    context_->SetTransform(D2D1::Matrix3x2F::Scale(1 / sx, 1 / sy) * *D2D1::Matrix3x2F::ReinterpretBaseType(&world));
    // Only the uploaded area is drawn, which cuts off whatever the blur spreads beyond the bitmap.
    const D2D1_RECT_F whole = D2D1::RectF(0, 0, static_cast<float>(upload_.width), static_cast<float>(upload_.height));
    const D2D1_POINT_2F origin = D2D1::Point2F(0, 0);
    context_->DrawImage(image.Get(), &origin, &whole, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    // The caller's transform is restored before the layer is popped.
    context_->SetTransform(world);
    context_->PopLayer();
    return true;
}

bool DocumentRenderer::EnsureUploadPixels() {
    // The read happens once per upload, whether it succeeds or not; EnsureImage resets the flag.
    if (uploadPixelsRead_) return !uploadPixels_.Empty();
    uploadPixelsRead_ = true;
    if (!uploadSource_) return false;
    UINT w = 0, h = 0;
    if (FAILED(uploadSource_->GetSize(&w, &h)) || w == 0 || h == 0) return false;
    PixelImage pixels;
    pixels.width = w;
    pixels.height = h;
    pixels.bgra.resize(static_cast<size_t>(w) * h * 4);
    // Copies the whole upload as top-down rows with a stride of width x 4.
    if (FAILED(uploadSource_->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.bgra.size()), pixels.bgra.data())))
        return false;
    uploadPixels_ = std::move(pixels);
    return true;
}

const DocumentRenderer::CpuResult* DocumentRenderer::CpuResultFor(bool mosaic, float amount, const BlurStages& plan) {
    // A hit has the same picture, effect, amount and upload scale, and is moved to the front as
    // the most recently used.
    for (auto it = cpuResults_.begin(); it != cpuResults_.end(); ++it)
        if (it->image == uploadedFrom_ && it->mosaic == mosaic && it->amount == amount &&
            it->uploadScale == upload_.scale) {
            cpuResults_.splice(cpuResults_.begin(), cpuResults_, it);
            return &cpuResults_.front();
        }
    if (!EnsureUploadPixels()) return nullptr;
    CpuResult result;
    result.id = nextResultId_++;
    result.image = uploadedFrom_;
    result.mosaic = mosaic;
    result.amount = amount;
    result.uploadScale = upload_.scale;
    result.plan = plan;
    // Computed over the whole upload, so every region with the same amount shares it.
    result.pixels = mosaic ? MosaicCells(uploadPixels_, amount) : CpuBlur(uploadPixels_, plan);
    if (result.pixels.Empty()) return nullptr;
    cpuResults_.push_front(std::move(result));
    size_t bytes = 0, count = 0;
    for (auto it = cpuResults_.begin(); it != cpuResults_.end();) {
        bytes += it->pixels.bgra.size();
        // Trims from the front: entries past the 16th, and every entry after the 256 MiB total is
        // passed except the first, are erased, so the new result at the front always stays.
        if (++count > kMaxCpuResults || (count > 1 && bytes > kMaxCpuResultBytes))
            it = cpuResults_.erase(it);
        else
            ++it;
    }
    // The pointer stays valid until the list is next trimmed or cleared.
    return &cpuResults_.front();
}

const DocumentRenderer::RegionBitmap* DocumentRenderer::RegionBitmapFor(const Object& o, const CpuResult& result) {
    const D2D1_RECT_F box = Normalised(o.x0, o.y0, o.x1, o.y1);
    for (auto it = regionBitmaps_.begin(); it != regionBitmaps_.end(); ++it)
        if (it->resultId == result.id && it->x0 == box.left && it->y0 == box.top && it->x1 == box.right &&
            it->y1 == box.bottom && it->feather == o.feather && it->ellipse == o.ellipseArea) {
            regionBitmaps_.splice(regionBitmaps_.begin(), regionBitmaps_, it);
            return &regionBitmaps_.front();
        }

    const float width = box.right - box.left, height = box.bottom - box.top;
    // Maps the box to upload pixels by the ratio of upload size to document size.
    const float sx = static_cast<float>(upload_.width) / imageWidth_, sy = static_cast<float>(upload_.height) / imageHeight_;
    RegionCoverage coverage{box.left * sx, box.top * sy, box.right * sx, box.bottom * sy, o.ellipseArea, nullptr};
    const float m = FeatherExtent(o.feather, width, height);
    if (m >= 0.5f) coverage.mask = &FeatherMaskFor(m, width, height, o.ellipseArea);
    const auto clampTo = [](float v, uint32_t limit) {
        return static_cast<uint32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    // The pixel bounds cover every partly covered pixel and are clamped to the upload.
    const uint32_t x0 = clampTo(std::floor(coverage.left), upload_.width);
    const uint32_t x1 = clampTo(std::ceil(coverage.right), upload_.width);
    const uint32_t y0 = clampTo(std::floor(coverage.top), upload_.height);
    const uint32_t y1 = clampTo(std::ceil(coverage.bottom), upload_.height);

    RegionBitmap region;
    region.resultId = result.id;
    region.x0 = box.left;
    region.y0 = box.top;
    region.x1 = box.right;
    region.y1 = box.bottom;
    region.feather = o.feather;
    region.ellipse = o.ellipseArea;
    // dest maps the pixel bounds back to document units for drawing.
    region.dest = D2D1::RectF(x0 / sx, y0 / sy, x1 / sx, y1 / sy);
    if (x1 > x0 && y1 > y0) {
        const uint32_t w = x1 - x0, h = y1 - y0;
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        const PixelImage& fx = result.pixels;
        const float q = result.plan.twoStage ? static_cast<float>(result.plan.q) : 1.0f;
        for (uint32_t y = y0; y < y1; ++y) {
            uint32_t cellY = 0;
            if (result.mosaic)
                cellY = std::min(static_cast<uint32_t>(std::ceil((y + 1) / result.amount)) - 1, fx.height - 1);
            for (uint32_t x = x0; x < x1; ++x) {
                const float cover = coverage.At(x, y);
                uint8_t* out = &pixels[((static_cast<size_t>(y - y0)) * w + (x - x0)) * 4];
                // Uncovered pixels stay zero, that is transparent, because the vector was
                // zero-filled.
                if (cover <= 0) continue;
                float value[4];
                if (result.mosaic) {
                    const uint32_t cellX =
                        std::min(static_cast<uint32_t>(std::ceil((x + 1) / result.amount)) - 1, fx.width - 1);
                    for (int c = 0; c < 4; ++c) value[c] = fx.At(cellX, cellY)[c];
                } else if (result.plan.twoStage) {
                    // A full-size position maps to (x + 0.5) / q - 0.5 in the reduced image,
                    // clamped to it. This inverts ReduceLinear, so reduced pixel 0, which was
                    // sampled at block centre 1.5 for q = 4, lies midway between full pixels 1 and
                    // 2.
                    const float u = std::clamp((x + 0.5f) / q - 0.5f, 0.0f, fx.width - 1.0f);
                    const float v = std::clamp((y + 0.5f) / q - 0.5f, 0.0f, fx.height - 1.0f);
                    const uint32_t u0 = static_cast<uint32_t>(u), v0 = static_cast<uint32_t>(v);
                    const uint32_t u1 = std::min(u0 + 1, fx.width - 1), v1 = std::min(v0 + 1, fx.height - 1);
                    const float fu = u - u0, fv = v - v0;
                    for (int c = 0; c < 4; ++c)
                        value[c] = (fx.At(u0, v0)[c] * (1 - fu) + fx.At(u1, v0)[c] * fu) * (1 - fv) +
                                   (fx.At(u0, v1)[c] * (1 - fu) + fx.At(u1, v1)[c] * fu) * fv;
                } else {
                    for (int c = 0; c < 4; ++c) value[c] = fx.At(x, y)[c];
                }
                // All four premultiplied channels are scaled by the coverage, so when drawn
                // source-over the picture the effect blends in by that coverage.
                for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(std::lround(value[c] * cover));
            }
        }
        const D2D1_BITMAP_PROPERTIES props = PremultipliedProps();
        // A failed bitmap is not cached. An empty pixel range is cached without a bitmap and draws
        // nothing.
        if (FAILED(context_->CreateBitmap(D2D1::SizeU(w, h), pixels.data(), w * 4, &props, &region.bitmap)))
            return nullptr;
    }
    regionBitmaps_.push_front(std::move(region));
    // Drops the least recently used entry.
    if (regionBitmaps_.size() > kMaxRegionBitmaps) regionBitmaps_.pop_back();
    return &regionBitmaps_.front();
}

bool DocumentRenderer::DrawCpuEffect(const Object& o, float width, float height) {
    const float uploadScale = static_cast<float>(upload_.scale);
    const bool mosaic = o.type == kMosaic;
    const BlurStages plan = BlurPlan(o.intensity, width, height, uploadScale);
    // The CPU cache keys the blur on plan.strength and the mosaic on its cell size.
    const float amount = mosaic ? MosaicCell(o.intensity, uploadScale) : plan.strength;
    const CpuResult* result = CpuResultFor(mosaic, amount, plan);
    if (!result) return false;
    const RegionBitmap* region = RegionBitmapFor(o, *result);
    if (!region) return false;
    // The region bitmap is drawn at dest, in document units, over the picture that is already
    // drawn.
    if (region->bitmap)
        context_->DrawBitmap(region->bitmap.Get(), region->dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    return true;
}

void DocumentRenderer::DrawHandleSquare(float x, float y) {
    // An 8 x 8 white square with a blue outline, centred on the point.
    const D2D1_RECT_F r = D2D1::RectF(x - 4, y - 4, x + 4, y + 4);
    context_->FillRectangle(r, handleFill_.Get());
    outline_->SetColor(kSelectionBlue);
    context_->DrawRectangle(r, outline_.Get(), 1.0f);
}

void DocumentRenderer::DrawHandleCircle(float x, float y) {
    // A circle of radius 5, used for line ends and the callout tail.
    const D2D1_ELLIPSE e = D2D1::Ellipse(D2D1::Point2F(x, y), 5, 5);
    context_->FillEllipse(e, handleFill_.Get());
    outline_->SetColor(kSelectionBlue);
    context_->DrawEllipse(e, outline_.Get(), 1.0f);
}

void DocumentRenderer::DrawBoxHandles(float x0, float y0, float x1, float y1, float lineAlpha) {
    const D2D1_RECT_F r = Normalised(x0, y0, x1, y1);
    outline_->SetColor(D2D1::ColorF(kSelectionBlue.r, kSelectionBlue.g, kSelectionBlue.b, lineAlpha));
    context_->DrawRectangle(r, outline_.Get(), 1.0f);
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // The corners and edge midpoints, clockwise from the top left.
    const D2D1_POINT_2F points[] = {{r.left, r.top},   {cx, r.top},        {r.right, r.top},  {r.right, cy},
                                    {r.right, r.bottom}, {cx, r.bottom}, {r.left, r.bottom}, {r.left, cy}};
    for (const D2D1_POINT_2F& p : points) DrawHandleSquare(p.x, p.y);
}

void DocumentRenderer::DrawSelection(const Object& o) {
    if (o.type == kArrow || o.type == kLine) {
        const PointF s = SegmentStart(o), e = SegmentEnd(o);
        outline_->SetColor(D2D1::ColorF(kSelectionBlue.r, kSelectionBlue.g, kSelectionBlue.b, 0.85f));
        context_->DrawLine(P(s), P(e), outline_.Get(), 1.0f);
        DrawHandleCircle(s.x, s.y);
        DrawHandleCircle(e.x, e.y);
        return;
    }
    if (o.type == kFrame) {
        const D2D1_RECT_F r = Normalised(o.x0, o.y0, o.x1, o.y1);
        outline_->SetColor(D2D1::ColorF(kSelectionBlue.r, kSelectionBlue.g, kSelectionBlue.b, 0.9f));
        // Frame: one outline at the margin and one at margin + thickness; the inner one is drawn
        // only while it still has positive size.
        const float outer = o.margin, inner = o.margin + o.thickness;
        context_->DrawRectangle(D2D1::RectF(r.left + outer, r.top + outer, r.right - outer, r.bottom - outer),
                                outline_.Get(), 1.0f);
        if (r.right - inner > r.left + inner && r.bottom - inner > r.top + inner)
            context_->DrawRectangle(D2D1::RectF(r.left + inner, r.top + inner, r.right - inner, r.bottom - inner),
                                    outline_.Get(), 1.0f);
        return;
    }
    DrawBoxHandles(o.x0, o.y0, o.x1, o.y1, 0.9f);
    if (o.type == kCallout) DrawHandleCircle(o.tail.x, o.tail.y);
}

void DocumentRenderer::DrawCrop(const CropRect& crop) {
    // Uses the image size that Draw recorded this frame.
    const float w = imageWidth_, h = imageHeight_;
    const D2D1_RECT_F c = Normalised(crop.x0, crop.y0, crop.x1, crop.y1);
    brush_->SetColor(D2D1::ColorF(0, 0, 0, 0.45f));
    // Four shades darken the image outside the crop: full-width strips above and below it, and
    // side strips between them. Strips with no area, as when the crop reaches an edge, are
    // skipped.
    const D2D1_RECT_F shades[] = {D2D1::RectF(0, 0, w, c.top), D2D1::RectF(0, c.bottom, w, h),
                                  D2D1::RectF(0, c.top, c.left, c.bottom), D2D1::RectF(c.right, c.top, w, c.bottom)};
    for (const D2D1_RECT_F& r : shades)
        if (r.right > r.left && r.bottom > r.top) context_->FillRectangle(r, brush_.Get());
    brush_->SetColor(D2D1::ColorF(1, 1, 1, 1));
    context_->DrawRectangle(c, brush_.Get(), 1.0f);
    DrawBoxHandles(c.left, c.top, c.right, c.bottom, 0.9f);
}

}  // namespace Editor
