/*
 * Plain arithmetic behind the renderer's drawing. Each function takes numbers or an Object and
 * returns a value, with no shared state, so callers and tests may use them in any order.
 */
#include "picture-editor/render/render_rules.h"

#include <algorithm>
#include <cmath>

namespace Editor {

UploadSize UploadSizeFor(uint32_t width, uint32_t height, uint32_t maxBitmapSize) {
    UploadSize out{width, height, 1.0};
    if (maxBitmapSize == 0 || width == 0 || height == 0 || (maxBitmapSize >= width && maxBitmapSize >= height))
        return out;
    // Example: 8192 × 3000 with limit 4096 gives s = min(0.5, 1.365) = 0.5, an upload of 4096 ×
    // 1500 and scale 0.5.
    const double s = std::min(static_cast<double>(maxBitmapSize) / width, static_cast<double>(maxBitmapSize) / height);
    out.width = std::max<uint32_t>(static_cast<uint32_t>(std::floor(s * width)), 1);
    out.height = std::max<uint32_t>(static_cast<uint32_t>(std::floor(s * height)), 1);
    out.scale = static_cast<double>(out.width) / width;
    return out;
}

BlurStages BlurPlan(float intensity, float regionWidth, float regionHeight, float uploadScale) {
    BlurStages plan;
    const float smaller = std::min(std::fabs(regionWidth), std::fabs(regionHeight));
    // Regions whose smaller side exceeds 200 blur harder. Example: intensity 10 over 600 × 400
    // gives 10 × 1.5 = 15, drawn in one stage.
    float s = intensity * (1.0f + 0.5f * std::max(smaller / 200.0f - 1.0f, 0.0f));
    s = std::clamp(s, 1.0f, 800.0f) * uploadScale;
    plan.strength = s;
    if (s > 24) {
        plan.twoStage = true;
        // Two stages split the variance: the first blur, then one on the image reduced by q whose
        // sigma in full pixels is secondSigma × q. Example: s = 40 gives q = 3, first 2.1 and
        // second ≈ 13.32. The max with 1 keeps the square root from going negative.
        plan.q = std::max(2, static_cast<int>(std::floor(s / 12)));
        const float first = 0.7f * plan.q;
        plan.firstSigma = first;
        plan.secondSigma = std::sqrt(std::max(s * s - first * first, 1.0f)) / plan.q;
    } else {
        plan.firstSigma = s;
    }
    return plan;
}

float MosaicCell(float intensity, float uploadScale) { return std::max(2.0f, intensity * uploadScale); }

float FeatherExtent(float feather, float regionWidth, float regionHeight) {
    // The negated test also turns NaN and negative feathers into 0. The cap keeps the soft edges
    // of opposite sides from overlapping past the middle.
    if (!(feather > 0)) return 0;
    return std::min(feather, std::min(regionWidth, regionHeight) / 2);
}

FeatherMask MakeFeatherMask(float m, float regionWidth, float regionHeight, bool ellipse) {
    FeatherMask mask;
    if (!(m >= 0.5f) || !(regionWidth > 0) || !(regionHeight > 0)) return mask;
    // A region 1000 wide gets 512 columns; each sample sits at its cell's centre mapped back into
    // region units.
    mask.width = static_cast<uint32_t>(std::clamp(regionWidth, 16.0f, 512.0f));
    mask.height = static_cast<uint32_t>(std::clamp(regionHeight, 16.0f, 512.0f));
    mask.alpha.resize(static_cast<size_t>(mask.width) * mask.height);
    const float half = std::min(regionWidth, regionHeight) / 2;
    for (uint32_t y = 0; y < mask.height; ++y) {
        const float py = (y + 0.5f) * regionHeight / mask.height;
        for (uint32_t x = 0; x < mask.width; ++x) {
            const float px = (x + 0.5f) * regionWidth / mask.width;
            float d;
            if (ellipse) {
                const float nx = (px - regionWidth / 2) / (regionWidth / 2);
                const float ny = (py - regionHeight / 2) / (regionHeight / 2);
                // The value is 0 on the ellipse and negative outside it, which the clamp turns
                // into 0.
                d = half * (1 - std::sqrt(nx * nx + ny * ny));
            } else {
                d = std::min(std::min(px, regionWidth - px), std::min(py, regionHeight - py));
            }
            const float f = std::clamp(d / m, 0.0f, 1.0f);
            mask.alpha[static_cast<size_t>(y) * mask.width + x] =
                static_cast<uint8_t>(std::lround((3 - 2 * f) * f * f * 255));
        }
    }
    return mask;
}

size_t DrawnTextLength(const std::wstring& text) {
    if (text.size() <= kMaxDrawnTextUnits) return text.size();
    size_t n = kMaxDrawnTextUnits;
    // A high surrogate at the cut would lose its partner, so the text stops before it (32766
    // units).
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return n;
}

int LineCount(const std::wstring& text) { return static_cast<int>(std::count(text.begin(), text.end(), L'\n')) + 1; }

float TextSize(const Object& o, bool textBox) {
    // Example: a box 100 high with thickness 2 and two lines gives (100 − 12) / 2 × 0.78 = 34.32.
    const float k = textBox ? 2 * o.thickness + 8 : 2;
    const float height = std::max(std::fabs(o.y1 - o.y0) - k, 8.0f);
    return std::clamp(height / LineCount(o.text) * 0.78f, 6.0f, 800.0f);
}

float TextPadding(const Object& o, bool textBox) { return textBox ? o.thickness + 4 : 0; }

ArrowShape ArrowFor(PointF start, PointF end, float thickness) {
    ArrowShape a;
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The negated test also rejects a NaN length.
    if (!(length >= 1)) return a;
    a.visible = true;
    const float ux = dx / length, uy = dy / length;  // direction
    const float nx = -uy, ny = ux;                    // normal
    // Example: thickness 2 and length 100 give a head 14 long and 5.88 to each side. The shaft
    // stops at the head's base, so the stroke does not reach past the tip.
    const float h = std::min(4 * thickness + 6, 0.4f * length);
    const PointF base = {end.x - h * ux, end.y - h * uy};
    a.shaftStart = start;
    a.shaftEnd = base;
    a.tip = end;
    a.baseA = {base.x + 0.42f * h * nx, base.y + 0.42f * h * ny};
    a.baseB = {base.x - 0.42f * h * nx, base.y - 0.42f * h * ny};
    return a;
}

PointF CalloutAnchor(const Object& o) {
    const float left = std::min(o.x0, o.x1), right = std::max(o.x0, o.x1);
    const float top = std::min(o.y0, o.y1), bottom = std::max(o.y0, o.y1);
    PointF p;
    p.x = o.tail.x < left ? left : o.tail.x > right ? right : (left + right) / 2;
    p.y = o.tail.y < top ? top : o.tail.y > bottom ? bottom : (top + bottom) / 2;
    return p;
}

RectF FrameRect(const Object& o) {
    // Half the thickness is added because the stroke is centred on the rectangle, so its outer
    // edge lies margin inside the box.
    const float inset = o.margin + o.thickness / 2;
    return {std::min(o.x0, o.x1) + inset, std::min(o.y0, o.y1) + inset, std::max(o.x0, o.x1) - inset,
            std::max(o.y0, o.y1) - inset};
}

}  // namespace Editor
