/*
 * Draws the region as a hard 0/255 mask in the coordinates of a window onto the source, then
 * softens it with BoxBlur so the edge fades over a distance set by the feather.
 */
#include "video-editor/image/blur_mask.h"

#include <algorithm>
#include <cmath>

#include "video-editor/image/box_blur.h"

std::vector<std::uint8_t> RenderBlurMask(int offsetX, int offsetY, int width, int height, int centreX, int centreY,
                                         int radiusX, int radiusY, BlurShape shape, int feather) {
    if (width < 1 || height < 1) return {};
    std::vector<std::uint8_t> mask(size_t(width) * size_t(height), 0);
    if (radiusX < 1 || radiusY < 1) return mask;

    // 64-bit arithmetic: the region comes from settings and may be far outside the frame.
    const long long cx = centreX, cy = centreY, ox = offsetX, oy = offsetY, rx = radiusX, ry = radiusY;
    long long rowFirst = cy - oy - ry;
    // Rows and columns are clipped to the window. Row i here is source row i + offsetY, and column
    // j is source column j + offsetX.
    if (rowFirst < 1) rowFirst = 0;
    const long long rowLast = std::min<long long>(cy - oy + ry + 1, height);
    long long t = cx - ox - rx;
    if (t < 1) t = 0;
    const long long u = std::min<long long>(cx - ox + rx + 1, width);

    for (long long i = rowFirst; i < rowLast; ++i) {
        long long from = t, to = u;
        if (shape != BlurShape::Rectangle) {
            // Any shape other than Rectangle is drawn as an ellipse. dy is the row's pixel-centre
            // distance from centreY in units of radiusY, and the row covers the columns whose
            // centres lie within radiusX * sqrt(1 - dy^2) of centreX.
            const double dy = (double(i) + double(oy) + 0.5 - double(cy)) / double(ry);
            const double rest = 1 - dy * dy;
            if (rest < 0) continue;
            const double half = double(rx) * std::sqrt(rest);
            const double x0 = std::ceil(double(cx) - half - double(ox) - 0.5);
            const double x1 = std::floor(double(cx) + half - double(ox) - 0.5);
            from = std::max<long long>(t, static_cast<long long>(x0));
            to = std::min<long long>(static_cast<long long>(x1) + 1, u);
        }
        if (to > from) std::fill(mask.begin() + i * width + from, mask.begin() + i * width + to, std::uint8_t(255));
    }

    const double sigma = std::max(0, feather) / 2.0 + 1;
    // Derives the box radius from sigma. Feather 10 gives sigma 6 and (sqrt(145) - 1) / 2 = 5.52,
    // so radius 6 over three passes; feather 0 gives radius 1.
    int radius = static_cast<int>(std::round((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (radius < 1) radius = 1;
    BoxBlur(mask.data(), width, height, 1, radius, 3);
    return mask;
}
