#include "main-program/browser/icon_cell.h"

#include "common/bitmap32.h"
#include "common/handles.h"

#include <algorithm>
#include <cstdint>

namespace {

// A top-down 32-bit section and a device context it is selected into.
struct Canvas {
    ScopedBitmap bitmap;
    ScopedMemoryDC dc;
    ScopedSelectObject selected;  // declared last: put back before the DC and the bitmap go
    uint32_t* bits = nullptr;

    Canvas(int width, int height) {
        void* p = nullptr;
        bitmap.reset(CreateTopDownDib32(width, height, &p));
        dc.reset(CreateCompatibleDC(nullptr));
        if (bitmap && dc) {
            selected = ScopedSelectObject(dc.get(), bitmap.get());
            bits = static_cast<uint32_t*>(p);
        }
    }
    // The bitmap for the caller, out of the DC.
    HBITMAP Release() {
        selected.reset();
        return bitmap.release();
    }
};

}  // namespace

HBITMAP MakeIconCell(HICON icon, int cellWidth, int cellHeight, int iconSize) {
    if (!icon || cellWidth <= 0 || cellHeight <= 0 || iconSize <= 0) return nullptr;
    const int size = std::min({iconSize, cellWidth, cellHeight});
    const int top = (cellHeight - size) / 2;
    // The icon drawn once on black and once on white: where the two agree the icon is opaque,
    // where they differ by the full range it is absent. That gives the coverage of icons with
    // and without their own alpha channel alike.
    Canvas black(size, size);
    Canvas white(size, size);
    Canvas cell(cellWidth, cellHeight);
    if (!black.bits || !white.bits || !cell.bits) return nullptr;
    std::fill(black.bits, black.bits + size * size, 0xFF000000u);
    std::fill(white.bits, white.bits + size * size, 0xFFFFFFFFu);
    std::fill(cell.bits, cell.bits + cellWidth * cellHeight, 0u);
    if (!DrawIconEx(black.dc.get(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL) ||
        !DrawIconEx(white.dc.get(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
        return nullptr;
    }
    GdiFlush();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint32_t b = black.bits[y * size + x];
            const uint32_t w = white.bits[y * size + x];
            int alpha = 255;
            for (int shift = 0; shift < 24; shift += 8) {
                const int diff = static_cast<int>((w >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                alpha = std::min(alpha, 255 - std::clamp(diff, 0, 255));
            }
            uint32_t pixel = 0;
            if (alpha > 0) {
                // On black the colour is premultiplied by the coverage: undo that.
                pixel = static_cast<uint32_t>(alpha) << 24;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int c = static_cast<int>((b >> shift) & 0xFF);
                    pixel |= static_cast<uint32_t>(std::min(255, (c * 255 + alpha / 2) / alpha)) << shift;
                }
            }
            cell.bits[(top + y) * cellWidth + x] = pixel;
        }
    }
    return cell.Release();
}
