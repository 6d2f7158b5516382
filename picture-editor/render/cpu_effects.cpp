/*
 * Computes the blur and the mosaic on the processor from premultiplied BGRA pixels. The blur runs
 * each box width from GaussianBoxWidths as a row pass into a scratch copy and then a column pass
 * back, so the three box passes per direction approximate one Gaussian. CpuBlur can then shrink
 * that result with ReduceLinear and blur it again at the smaller size. MosaicCells averages each
 * cell of the source into one output pixel. Pixels beyond the border repeat the edge pixel, and
 * the averages round to the nearest value.
 */
#include "picture-editor/render/cpu_effects.h"

#include <algorithm>
#include <cmath>

namespace Editor {

namespace {

// One box pass along rows: every pixel the mean of the 2r + 1 around it, edges repeated.
void BoxRows(const PixelImage& in, PixelImage& out, int r) {
    const int w = static_cast<int>(in.width);
    // Window length in pixels. Adding width / 2 before dividing rounds to the nearest value; e.g.
    // r = 2 gives width 5, and a sum of 12 becomes (12 + 2) / 5 = 2.
    const uint32_t width = 2 * r + 1;
    for (uint32_t y = 0; y < in.height; ++y) {
        const uint8_t* src = &in.bgra[static_cast<size_t>(y) * w * 4];
        uint8_t* dst = &out.bgra[static_cast<size_t>(y) * w * 4];
        for (int c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            // The window starts centred on x = 0, and indices left of 0 clamp to the first pixel:
            // with r = 2 it holds pixel 0 three times, then pixels 1 and 2.
            for (int i = -r; i <= r; ++i) sum += src[std::clamp(i, 0, w - 1) * 4 + c];
            for (int x = 0; x < w; ++x) {
                dst[x * 4 + c] = static_cast<uint8_t>((sum + width / 2) / width);
                // Slides the window one step right by adding the pixel entering at x + r + 1 and
                // dropping the one leaving at x - r, both clamped to the row, so the next mean
                // costs two operations instead of 2r + 1.
                sum += src[std::min(x + r + 1, w - 1) * 4 + c];
                sum -= src[std::max(x - r, 0) * 4 + c];
            }
        }
    }
}

// One box pass along columns, with a running sum per column and channel.
void BoxColumns(const PixelImage& in, PixelImage& out, int r) {
    const int h = static_cast<int>(in.height);
    const size_t row = static_cast<size_t>(in.width) * 4;
    const uint32_t width = 2 * r + 1;
    // One running sum per byte of a row, covering every channel of every column; it is filled for
    // row 0 below the same way BoxRows starts its window.
    std::vector<uint32_t> sums(row, 0);
    // Rows above 0 or past the last repeat the edge row.
    auto rowAt = [&](int y) { return &in.bgra[static_cast<size_t>(std::clamp(y, 0, h - 1)) * row]; };
    for (int i = -r; i <= r; ++i) {
        const uint8_t* src = rowAt(i);
        for (size_t k = 0; k < row; ++k) sums[k] += src[k];
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = &out.bgra[static_cast<size_t>(y) * row];
        for (size_t k = 0; k < row; ++k) dst[k] = static_cast<uint8_t>((sums[k] + width / 2) / width);
        const uint8_t* add = rowAt(y + r + 1);
        const uint8_t* sub = rowAt(y - r);
        // The leaving row was added to the window earlier, so the unsigned sum never goes below
        // zero.
        for (size_t k = 0; k < row; ++k) sums[k] = sums[k] + add[k] - sub[k];
    }
}

float Sample(const PixelImage& image, float x, float y, int c) {
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    x = std::clamp(x, 0.0f, static_cast<float>(w - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(h - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const float fx = x - x0, fy = y - y0;
    const float top = image.At(x0, y0)[c] * (1 - fx) + image.At(x1, y0)[c] * fx;
    const float bottom = image.At(x0, y1)[c] * (1 - fx) + image.At(x1, y1)[c] * fx;
    return top * (1 - fy) + bottom * fy;
}

}  // namespace

std::vector<int> GaussianBoxWidths(float sigma, int passes) {
    std::vector<int> widths(std::max(passes, 1), 1);
    const int n = static_cast<int>(widths.size());
    // A zero, negative or NaN sigma leaves every width at 1, which BoxBlurApprox skips.
    if (!(sigma > 0)) return widths;
    // A box of width w has variance (w² - 1) / 12, so the widths are chosen so that their w² - 1
    // add up to about 12 sigma².
    const double variance = 12.0 * sigma * sigma;
    // The largest odd width at or below the ideal equal width sqrt(12 sigma² / n + 1); the other
    // passes use the next odd width.
    int lower = static_cast<int>(std::floor(std::sqrt(variance / n + 1)));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    // How many passes take the lower width so that the total variance is closest. E.g. sigma 2
    // over three passes: variance 48, lower 3, upper 5, and mIdeal = (48 - 27 - 36 - 9) / -16 =
    // 1.5, which rounds to 2 and gives widths 3, 3, 5.
    const double mIdeal = (variance - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    for (int i = 0; i < n; ++i) widths[i] = i < m ? lower : upper;
    return widths;
}

void BoxBlurApprox(PixelImage& image, float sigma) {
    if (image.Empty() || !(sigma > 0)) return;
    // Same size as the image. The row pass reads image and writes scratch, and the column pass
    // reads scratch and writes back into image, which leaves the result in place.
    PixelImage scratch = image;
    for (int width : GaussianBoxWidths(sigma)) {
        const int r = width / 2;
        if (r == 0) continue;
        BoxRows(image, scratch, r);
        BoxColumns(scratch, image, r);
    }
}

PixelImage ReduceLinear(const PixelImage& image, int q) {
    PixelImage out;
    if (image.Empty() || q < 1) return out;
    // Partial blocks at the right and bottom edges still get a pixel.
    out.width = (image.width + q - 1) / q;
    out.height = (image.height + q - 1) / q;
    out.bgra.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c)
                out.bgra[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<uint8_t>(
                    std::lround(Sample(image, (x + 0.5f) * q - 0.5f, (y + 0.5f) * q - 0.5f, c)));
    return out;
}

PixelImage CpuBlur(const PixelImage& source, const BlurStages& plan) {
    PixelImage image = source;
    BoxBlurApprox(image, plan.firstSigma);
    // The two-stage result stays reduced; the caller enlarges it by q.
    if (!plan.twoStage) return image;
    PixelImage reduced = ReduceLinear(image, plan.q);
    BoxBlurApprox(reduced, plan.secondSigma);
    return reduced;
}

PixelImage MosaicCells(const PixelImage& source, float cell) {
    PixelImage out;
    // A cell smaller than one pixel, or a NaN cell, gives an empty image.
    if (source.Empty() || !(cell >= 1)) return out;
    out.width = static_cast<uint32_t>(std::ceil(source.width / cell));
    out.height = static_cast<uint32_t>(std::ceil(source.height / cell));
    out.bgra.resize(static_cast<size_t>(out.width) * out.height * 4);
    auto edge = [cell](uint32_t i, uint32_t limit) {
        // Start of cell i in source pixels, capped at the image size. E.g. cell 2.5 over width 10
        // gives edges 0, 2, 5, 7, 10, so the cells are 2, 3, 2 and 3 pixels wide.
        return std::min(static_cast<uint32_t>(std::floor(i * static_cast<double>(cell))), limit);
    };
    std::vector<uint64_t> sums(static_cast<size_t>(out.width) * 4);
    for (uint32_t cy = 0; cy < out.height; ++cy) {
        // y1 is kept above y0, so a cell never spans zero rows; the loops still stop at the image
        // edge.
        const uint32_t y0 = edge(cy, source.height), y1 = std::max(edge(cy + 1, source.height), y0 + 1);
        // The sums hold one row of cells and are cleared for each cell row.
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t cx = 0; cx < out.width; ++cx) {
            const uint32_t x0 = edge(cx, source.width), x1 = std::max(edge(cx + 1, source.width), x0 + 1);
            for (uint32_t y = y0; y < y1 && y < source.height; ++y)
                for (uint32_t x = x0; x < x1 && x < source.width; ++x)
                    for (int c = 0; c < 4; ++c) sums[cx * 4 + c] += source.At(x, y)[c];
            // Counts only the pixels actually summed, with the cell's end clipped to the image. A
            // cell that sums no pixels gets 0 instead of a division by zero.
            const uint64_t count = static_cast<uint64_t>(std::min(y1, source.height) - y0) *
                                   (std::min(x1, source.width) - x0);
            for (int c = 0; c < 4; ++c)
                out.bgra[(static_cast<size_t>(cy) * out.width + cx) * 4 + c] =
                    static_cast<uint8_t>(count ? (sums[cx * 4 + c] + count / 2) / count : 0);
        }
    }
    return out;
}

}  // namespace Editor
