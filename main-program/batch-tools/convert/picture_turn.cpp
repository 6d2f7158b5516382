/*
 * Rotates or mirrors 4-byte pixels by mapping each stored pixel to its upright place through one
 * linear formula, so all eight orientations share a single copy loop. The coefficients set by the
 * orientation become byte steps in the output. Each pixel is copied whole with memcpy, which keeps
 * the bytes of any 4-byte format as they are.
 */
#include "main-program/batch-tools/convert/picture_turn.h"

#include <cstring>

bool OrientationIsSideways(int orientation) { return orientation >= 5 && orientation <= 8; }

bool TurnPixels(const uint8_t* pixels, size_t size, uint32_t width, uint32_t height, size_t stride, int orientation,
                std::vector<uint8_t>& out, uint32_t& outWidth, uint32_t& outHeight) {
    out.clear();
    if (pixels == nullptr || width == 0 || height == 0) return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The last row begins at (height - 1) * stride and needs rowBytes more. For example, width 10,
    // height 3 and stride 48 need size >= 2*48 + 40 = 136.
    if (stride < rowBytes || size < rowBytes || (height - 1) > (size - rowBytes) / stride) return false;
    if (static_cast<size_t>(height) > SIZE_MAX / rowBytes) return false;
    if (orientation < 1 || orientation > 8) orientation = 1;
    const bool sideways = OrientationIsSideways(orientation);
    outWidth = sideways ? height : width;
    outHeight = sideways ? width : height;
    out.resize(rowBytes * height);

    // The upright column X and row Y of the stored pixel (x, y), as X = c0 + cx*x + cy*y and
    // Y = r0 + rx*x + ry*y.
    const int64_t lastX = int64_t{width} - 1, lastY = int64_t{height} - 1;
    int64_t c0 = 0, cx = 1, cy = 0, r0 = 0, rx = 0, ry = 1;
    switch (orientation) {
        case 2: c0 = lastX, cx = -1; break;                               // mirrored left to right
        case 3: c0 = lastX, cx = -1, r0 = lastY, ry = -1; break;          // upside down
        case 4: r0 = lastY, ry = -1; break;                               // mirrored top to bottom
        case 5: cx = 0, cy = 1, rx = 1, ry = 0; break;                    // transposed
        case 6: c0 = lastY, cx = 0, cy = -1, rx = 1, ry = 0; break;       // turned a quarter clockwise
        case 7: c0 = lastY, cx = 0, cy = -1, r0 = lastX, rx = -1, ry = 0; break;  // transverse
        case 8: cx = 0, cy = 1, r0 = lastX, rx = -1, ry = 0; break;       // turned a quarter anticlockwise
        default: break;
    }
    const int64_t outStride = int64_t{outWidth} * 4;
    // Orientation 6 with a 3 x 2 picture gives outStride 8, stepX 8, stepY -4 and origin 4. Stored
    // pixel (0,0) lands at byte 4 (column 1, row 0), and (2,1) lands at 4 - 4 + 16 = 16 (column 0,
    // row 2).
    const int64_t stepX = rx * outStride + cx * 4;
    const int64_t stepY = ry * outStride + cy * 4;
    const int64_t origin = r0 * outStride + c0 * 4;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        int64_t at = origin + stepY * y;
        for (uint32_t x = 0; x < width; ++x, at += stepX) std::memcpy(out.data() + at, row + static_cast<size_t>(x) * 4, 4);
    }
    return true;
}
