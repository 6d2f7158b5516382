#pragma once
// How the export gets its caption, watermark and logo pictures: an interface that measures the
// caption box and writes each overlay as a PNG of a given size. The drawing code of the editor
// implements it; the default one cannot draw and makes the export fail with the drawing message.
#include <string>

#include "video-editor/settings/edit_settings.h"

enum class OverlayPaint { Done, DrawFailed, SaveFailed };

class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
    // The caption box (text plus the background margin) before rotation; false when it cannot be
    // measured (reported as a drawing failure).
    virtual bool MeasureCaption(const EditSettings& settings, float& width, float& height) = 0;
    // The caption rotated about the centre of a width x height transparent picture; the box is
    // the measured one.
    virtual OverlayPaint PaintCaption(const EditSettings& settings, int width, int height, float boxWidth,
                                      float boxHeight, const std::wstring& pngPath) = 0;
    // The tiled watermark over a whole width x height transparent picture.
    virtual OverlayPaint PaintWatermark(const EditSettings& settings, int width, int height,
                                        const std::wstring& pngPath) = 0;
    // The logo picture stretched over width x height at full opacity.
    virtual OverlayPaint PaintLogo(const EditSettings& settings, int width, int height, const std::wstring& pngPath) = 0;
};

// The painter used when the caller gives none: every overlay fails to draw.
OverlayPainter& DefaultOverlayPainter();
