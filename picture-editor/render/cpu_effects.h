#pragma once
// The blur and the mosaic computed on the processor, for devices that have no Direct2D effects:
// premultiplied BGRA pixels in, the effect's pixels out, the same rules as the effect chains
// (picture-editor/render/render_rules.h). The renderer draws the result through the region's
// layer as it draws the effect's output.
#include <cstdint>
#include <vector>

#include "picture-editor/render/render_rules.h"

namespace Editor {

// Premultiplied 32-bit BGRA pixels, rows without padding.
struct PixelImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;
    bool Empty() const { return width == 0 || height == 0; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return &bgra[(static_cast<size_t>(y) * width + x) * 4]; }
};

// The widths (odd) of `passes` box blurs whose sum approximates a Gaussian blur of sigma.
std::vector<int> GaussianBoxWidths(float sigma, int passes = 3);
// Blurs in place with three box passes per direction; pixels beyond the edges repeat the edge.
void BoxBlurApprox(PixelImage& image, float sigma);
// ceil(width / q) x ceil(height / q): each pixel sampled linearly at the centre of its q x q block.
PixelImage ReduceLinear(const PixelImage& image, int q);
// The blur of the plan: for two stages the reduced, blurred image (to be drawn enlarged by q with
// linear interpolation), for one stage the blurred image at full size.
PixelImage CpuBlur(const PixelImage& source, const BlurStages& plan);
// ceil(width / cell) x ceil(height / cell) averages of the cells (cell i spans floor(i x cell) up
// to floor((i + 1) x cell)), to be drawn enlarged by cell with nearest-neighbour interpolation.
PixelImage MosaicCells(const PixelImage& source, float cell);

}  // namespace Editor
