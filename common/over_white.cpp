/*
 * Flattens premultiplied BGRA rows onto white into a new 24-bit BGR buffer, after checking that
 * the sizes fit the given buffer and do not overflow.
 */
#include "common/over_white.h"

#include <algorithm>

// Example: width 5 gives 15 bytes, plus 3 makes 18, and the mask brings it down to 16.
size_t OverWhiteStride(uint32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

bool PremultipliedOverWhite(const uint8_t* pbgra, size_t bufferSize, uint32_t width, uint32_t height,
                            size_t sourceStride, std::vector<uint8_t>& bgr) {
    bgr.clear();
    if (width == 0 || height == 0 || pbgra == nullptr) return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (sourceStride < rowBytes) return false;
    // The last row needs only its pixels, not a whole stride.
    if (bufferSize < rowBytes || (height - 1) > (bufferSize - rowBytes) / sourceStride) return false;
    const size_t stride = OverWhiteStride(width);
    if (stride > SIZE_MAX / height) return false;
    bgr.assign(stride * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = pbgra + static_cast<size_t>(y) * sourceStride;
        uint8_t* dst = bgr.data() + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, src += 4, dst += 3) {
            // With premultiplied colour, adding 255 minus alpha is the blend over white; the min
            // keeps colour above alpha from wrapping past 255.
            const int lift = 255 - src[3];
            for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>(std::min(src[c] + lift, 255));
        }
    }
    return true;
}
