/*
 * Computes where one picture sits in the client. BaseScale picks either 1 or the fit scale by the
 * enlarge and shrink rules, zoom multiplies that, and pan offsets the picture's centre. ZoomAt and
 * Pan end in ClampPan, while FitToWindow and ActualSize recentre. SetClient has to come first,
 * because every result here reads the client size.
 */
#include "common/view_geometry.h"

#include <algorithm>
#include <cmath>

float ViewGeometry::FitScale() const {
    if (!HasPicture()) return 1.0f;
    // The smaller ratio wins. A 2000x1000 picture in an 800x600 client gives min(0.6, 0.4) = 0.4,
    // which fills the width and leaves space above and below.
    return std::min(clientHeight / static_cast<float>(pictureHeight), clientWidth / static_cast<float>(pictureWidth));
}

float ViewGeometry::BaseScale() const {
    if (!HasPicture()) return 1.0f;
    const bool fits = static_cast<float>(pictureWidth) <= clientWidth && static_cast<float>(pictureHeight) <= clientHeight;
    if (fits) return enlargeSmall ? FitScale() : 1.0f;
    return shrinkLarge ? FitScale() : 1.0f;
}

void ViewGeometry::ClampPan() {
    if (!HasPicture()) {
        panX = 0;
        panY = 0;
        return;
    }
    auto clampAxis = [](float& pan, float scaled, float client) {
        // A side no larger than the client, or a NaN or infinite pan, is centred.
        if (!(scaled > client) || !std::isfinite(pan)) {
            pan = 0;
            return;
        }
        // The pan may move the picture by at most half its overflow each way. A 1000-pixel scaled
        // side in a 600-pixel client gives a limit of 200, where the picture's edge meets the
        // client's edge.
        const float limit = (scaled - client) / 2;
        pan = std::clamp(pan, -limit, limit);
    };
    clampAxis(panX, ScaledWidth(), clientWidth);
    clampAxis(panY, ScaledHeight(), clientHeight);
}

void ViewGeometry::ZoomAt(float factor, float x, float y) {
    if (!HasPicture()) return;
    // A non-positive or non-finite factor would flip or poison the placement: ignore it.
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(x) || !std::isfinite(y)) return;
    const float base = BaseScale();
    const float e0 = base * zoom;
    // Bounding zoom by the base keeps the effective scale between kMinEffectiveScale and
    // kMaxEffectiveScale, whatever the fit rule chose.
    zoom = std::clamp(zoom * factor, kMinEffectiveScale / base, kMaxEffectiveScale / base);
    const float e1 = base * zoom;
    if (e0 > 0 && e1 != e0) {
        const float rx = x - clientWidth / 2;
        const float ry = y - clientHeight / 2;
        // Scales the vector from the anchor to the picture centre by e1/e0, so the point under the
        // anchor stays put. With anchor offset 100, pan 0 and a doubling, this gives (0-100)*2+100
        // = -100.
        panX = (panX - rx) * e1 / e0 + rx;
        panY = (panY - ry) * e1 / e0 + ry;
    }
    ClampPan();
}

void ViewGeometry::Pan(float dx, float dy) {
    if (std::isfinite(dx)) panX += dx;
    if (std::isfinite(dy)) panY += dy;
    ClampPan();
}

void ViewGeometry::FitToWindow() {
    // Without a picture there is nothing to fit (and the fit ratio would divide by zero).
    const float base = BaseScale();
    zoom = HasPicture() && base > 0 ? FitScale() / base : 1.0f;
    panX = 0;
    panY = 0;
}

void ViewGeometry::ActualSize() {
    const float base = BaseScale();
    // Zoom cancels the base, so the effective scale is exactly 1; without a picture, base is 1 and
    // zoom stays 1.
    zoom = base > 0 ? 1.0f / base : 1.0f;
    panX = 0;
    panY = 0;
}

bool ViewGeometry::CanPan() const {
    if (!HasPicture()) return false;
    return ScaledWidth() > clientWidth + 0.5f || ScaledHeight() > clientHeight + 0.5f;
}

RectF ViewGeometry::DestinationRect() const {
    const float w = ScaledWidth();
    const float h = ScaledHeight();
    RectF r;
    r.left = (clientWidth - w) / 2 + panX;
    r.top = (clientHeight - h) / 2 + panY;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

Interpolation ChooseInterpolation(float effectiveScale, bool highQuality) {
    if (effectiveScale >= 4.0f) return Interpolation::NearestNeighbor;
    if (effectiveScale > 1.0f) return Interpolation::Linear;
    return highQuality ? Interpolation::HighQualityCubic : Interpolation::Linear;
}

ClientSizeF ClientSize(const RECT& rect) {
    const long w = static_cast<long>(rect.right) - rect.left;
    const long h = static_cast<long>(rect.bottom) - rect.top;
    ClientSizeF size;
    // Sides below 2, including those of inverted rectangles, become 1.
    size.width = w < 2 ? 1.0f : static_cast<float>(w);
    size.height = h < 2 ? 1.0f : static_cast<float>(h);
    return size;
}
