/*
 * Supplies the painter used when the caller passes none. Its measure call returns false and each
 * paint call reports DrawFailed, so any export that needs an overlay fails with the drawing
 * message.
 */
#include "video-editor/export/overlay_seam.h"

namespace {

class NoOverlayPainter final : public OverlayPainter {
public:
    bool MeasureCaption(const EditSettings&, float&, float&) override { return false; }
    OverlayPaint PaintCaption(const EditSettings&, int, int, float, float, const std::wstring&) override {
        return OverlayPaint::DrawFailed;
    }
    OverlayPaint PaintWatermark(const EditSettings&, int, int, const std::wstring&) override {
        return OverlayPaint::DrawFailed;
    }
    OverlayPaint PaintLogo(const EditSettings&, int, int, const std::wstring&) override { return OverlayPaint::DrawFailed; }
};

}  // namespace

OverlayPainter& DefaultOverlayPainter() {
    // A function-local static, so every call returns the same single instance.
    static NoOverlayPainter painter;
    return painter;
}
