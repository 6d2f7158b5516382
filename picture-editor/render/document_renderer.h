#pragma once
// Draws an Editor::Document with Direct2D: the image, every object, the object being drawn, the
// selection handles and the crop overlay. The same drawing serves the canvas (under its zoom and
// offset) and flattening (into the offscreen target with the identity transform), so what the
// user sees is what is merged into the pixels.
//
// Draw paints into the device context's current target with its current transform; the caller
// holds OffscreenMutex() (common/offscreen_device.h) and has begun drawing.
//
// Blur and mosaic run as Direct2D effects inside a layer (clipped to the rectangle or ellipse, or
// with the feather mask as its opacity) where the system has effects. Where an effect cannot be
// made they are computed on the processor (picture-editor/render/cpu_effects.h) and the same
// mask values (the clip's coverage or the feather mask) are applied to the result there too,
// since such systems may also ignore a layer's masks; the masked region is then drawn as a
// bitmap. The processor's results are cached per image, strength (or cell) and upload scale,
// and the masked regions per region, so that repaints are cheap.
#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <list>
#include <memory>

#include "picture-editor/document/document.h"
#include "picture-editor/document/editor_object.h"
#include "picture-editor/render/cpu_effects.h"
#include "picture-editor/render/render_rules.h"

namespace Editor {

// The crop rectangle shown over the image (image pixels, any corner order).
struct CropRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class DocumentRenderer {
public:
    // Draws with the context (the shared offscreen device's, common/offscreen_device.h).
    explicit DocumentRenderer(ID2D1DeviceContext* context);
    ~DocumentRenderer();
    DocumentRenderer(const DocumentRenderer&) = delete;
    DocumentRenderer& operator=(const DocumentRenderer&) = delete;

    // Takes the context to draw with; everything made on another context, or on a device since
    // replaced, is dropped. Cheap when nothing changed: the canvas calls it with
    // EnsureOffscreenContext() before each paint, so that a lost device's resources go with it.
    void SetContext(ID2D1DeviceContext* context);
    ID2D1DeviceContext* Context() const { return context_.Get(); }

    // Draws the document; selected is an object index or -1. False when a blur or mosaic could
    // be drawn neither with an effect nor on the processor (the rest is drawn regardless).
    bool Draw(const Document& document, int selected, const Object* inProgress, const CropRect* crop);

    // The document's image was replaced: upload it again before the next drawing.
    void MarkImageStale() { imageStale_ = true; }
    // Uploaded width / image width (1 unless the image exceeds the maximum bitmap size).
    double UploadScale() const { return upload_.scale; }
    // The largest bitmap side used: the limit set for a test, else the device's (0 unknown).
    UINT32 MaxBitmapSize() const;
    // A smaller limit than the device's, so that large-image paths run on small pictures; 0 ends it.
    void SetMaxBitmapSizeForTest(UINT32 limit);

    // Computes blur and mosaic on the processor even where effects exist (tests compare both).
    void ForceCpuEffects(bool force) { forceCpu_ = force; }
    // Whether the last Draw computed an effect on the processor.
    bool UsedCpuEffects() const { return usedCpu_; }
    // Whether the system's effects could be made on this context (known after the first region).
    bool GpuEffectsAvailable() const { return !gpuEffectsFailed_; }

    // The colour-matrix preview of the adjust dialog: the flag only, for now; the image is drawn
    // unchanged whatever it says.
    void SetAdjustPreview(bool on) { adjustPreview_ = on; }
    bool AdjustPreview() const { return adjustPreview_; }

    // Drops every resource made on the context (bitmaps, brushes, effects, caches).
    void DropResources();

private:
    // An effect computed on the processor over the whole uploaded image.
    struct CpuResult {
        uint64_t id = 0;
        IWICBitmap* image = nullptr;  // compared only, never used
        bool mosaic = false;
        float amount = 0;  // strength or cell
        double uploadScale = 1;
        BlurStages plan;
        PixelImage pixels;  // full size (one-stage blur), reduced by q (two stages) or the cells
    };
    // One region's masked effect as a bitmap over the region's bounds in uploaded pixels.
    struct RegionBitmap {
        uint64_t resultId = 0;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0, feather = 0;
        bool ellipse = false;
        Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
        D2D1_RECT_F dest{};
    };

    bool EnsureBrushes();
    bool EnsureImage(const Document& document);
    bool DrawObject(const Object& o, bool inProgress);
    void DrawArrow(PointF start, PointF end, float thickness);
    void DrawText(const Object& o, bool textBox);
    bool DrawRegion(const Object& o);
    bool DrawGpuEffect(const Object& o, float width, float height);
    bool DrawCpuEffect(const Object& o, float width, float height);
    const CpuResult* CpuResultFor(bool mosaic, float amount, const BlurStages& plan);
    const RegionBitmap* RegionBitmapFor(const Object& o, const CpuResult& result);
    const FeatherMask& FeatherMaskFor(float m, float width, float height, bool ellipse);
    bool EnsureUploadPixels();
    ID2D1BitmapBrush* FeatherBrush(float m, float width, float height, bool ellipse);
    void DrawSelection(const Object& o);
    void DrawBoxHandles(float x0, float y0, float x1, float y1, float lineAlpha);
    void DrawHandleSquare(float x, float y);
    void DrawHandleCircle(float x, float y);
    void DrawCrop(const CropRect& crop);
    void SetColour(const Color& c);
    ID2D1StrokeStyle* RoundStroke();

    Microsoft::WRL::ComPtr<ID2D1DeviceContext> context_;
    uint64_t generation_ = 0;
    Microsoft::WRL::ComPtr<ID2D1Factory> factory_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush_, outline_, handleFill_;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> roundStroke_;
    float imageWidth_ = 0, imageHeight_ = 0;  // of the document being drawn

    // The image as uploaded.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap_;
    Microsoft::WRL::ComPtr<IWICBitmapSource> uploadSource_;
    IWICBitmap* uploadedFrom_ = nullptr;  // compared only
    UploadSize upload_;
    bool imageStale_ = true;
    PixelImage uploadPixels_;  // read from uploadSource_ when the processor needs them
    bool uploadPixelsRead_ = false;
    UINT32 testLimit_ = 0;

    // Effects (made once, on the first region that needs them).
    Microsoft::WRL::ComPtr<ID2D1Effect> blurA_, blurB_, scaleDown_, scaleUp_, blurSmall_, mosaicDown_, mosaicUp_;
    bool gpuEffectsTried_ = false, gpuEffectsFailed_ = false;
    bool forceCpu_ = false, usedCpu_ = false;
    bool adjustPreview_ = false;
    std::list<CpuResult> cpuResults_;  // most recent first
    std::list<RegionBitmap> regionBitmaps_;  // most recent first
    uint64_t nextResultId_ = 1;

    // The last feather mask and the key it was made for.
    FeatherMask featherMask_;
    Microsoft::WRL::ComPtr<ID2D1BitmapBrush> featherBrush_;
    float featherM_ = -1, featherW_ = -1, featherH_ = -1;
    bool featherEllipse_ = false;
};

}  // namespace Editor
