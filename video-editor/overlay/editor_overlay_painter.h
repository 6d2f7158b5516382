#pragma once
// The overlay pictures of an export as the editor can make them today: the logo from its decoded
// pixels, scaled to the size the export asks for. The caption and the watermark need the text
// drawing, which this painter does not have: they fail with the drawing message.
#include "video-editor/export/overlay_seam.h"

struct IWICImagingFactory;

class EditorOverlayPainter final : public OverlayPainter {
public:
    explicit EditorOverlayPainter(IWICImagingFactory* wic) : wic_(wic) {}
    bool MeasureCaption(const EditSettings& settings, float& width, float& height) override;
    OverlayPaint PaintCaption(const EditSettings& settings, int width, int height, float boxWidth, float boxHeight,
                              const std::wstring& pngPath) override;
    OverlayPaint PaintWatermark(const EditSettings& settings, int width, int height,
                                const std::wstring& pngPath) override;
    OverlayPaint PaintLogo(const EditSettings& settings, int width, int height, const std::wstring& pngPath) override;

private:
    IWICImagingFactory* wic_;
};
