#include "common/svg_renderer.h"

// SVG documents are rasterised by the offscreen Direct2D device, which this build does not have
// yet: every SVG reports failure and the caller shows its failure text.
bool RenderSvg(const std::wstring&, int, int, LoadedImage& out) {
    out = LoadedImage{};
    out.format = L"svg";
    return false;
}
