/*
 * Implements the canvas arithmetic declared in the header. Compositing and clearing first check
 * that each span holds its stated size. They then let Clip turn a rectangle, possibly far off the
 * canvas, into column and row ranges, so the loops stay inside both buffers. FrameSizeFor picks
 * the box size that ScaleDown fills by block averaging, and FrameDelayMs stands apart.
 */
#include "common/gif_canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Gif {

namespace {

// Source-over per byte, alpha included: canvas byte × (255 − alpha) / 255 + source byte. Example:
// canvas 0xFF0000FF, source 0x80004000 (alpha 128, keep 127) gives blue 127, green 0x40, red 0,
// alpha 127 + 128 = 255, so 0xFF00407F.
uint32_t BlendPixel(uint32_t canvas, uint32_t source) {
    const uint32_t alpha = source >> 24;
    // Alpha 0 and 255 skip the loop; the formula would give the same bytes.
    if (alpha == 0) return canvas;
    if (alpha == 255) return source;
    const uint32_t keep = 255 - alpha;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (canvas >> shift) & 0xFF;
        const uint32_t s = (source >> shift) & 0xFF;
        // The cap stops a colour byte larger than its alpha from carrying into the next channel.
        result |= std::min<uint32_t>(255, c * keep / 255 + s) << shift;
    }
    return result;
}

}  // namespace

// Example: start −3, length 10, size 5 gives end 5, first 0, so canvasStart 0, sourceStart 3,
// count 5. Start 4 with the same length gives canvasStart 4, count 1.
Span1D Clip(int64_t start, uint32_t length, uint32_t size) {
    Span1D out;
    if (start >= static_cast<int64_t>(size)) return out;
    // start < size <= 2^32 here, so adding a 32-bit length cannot overflow.
    const int64_t end = std::min<int64_t>(start + length, size);
    const int64_t first = std::max<int64_t>(start, 0);
    // A span lying wholly left of zero, or of length 0, ends up here as empty.
    if (end <= first) return out;
    out.canvasStart = static_cast<uint32_t>(first);
    out.sourceStart = static_cast<uint32_t>(first - start);
    out.count = static_cast<uint32_t>(end - first);
    return out;
}

uint32_t FrameDelayMs(uint32_t hundredths) {
    // Hundredths 0 or 1 give 0 or 10 ms and become 100; hundredths 2 gives 20 ms and stays.
    const uint64_t ms = uint64_t{hundredths} * 10;
    // Browsers show "as fast as possible" delays at 10 fps; authors rely on that.
    if (ms < 20) return 100;
    // The clamp matters only above 429496729 hundredths, where ×10 no longer fits 32 bits.
    return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

void CompositeFrame(std::span<uint32_t> canvas, uint32_t canvasWidth, uint32_t canvasHeight,
                    std::span<const uint32_t> frame, uint32_t frameWidth, uint32_t frameHeight,
                    int64_t left, int64_t top) {
    if (canvas.size() < uint64_t{canvasWidth} * canvasHeight) return;
    if (frame.size() < uint64_t{frameWidth} * frameHeight) return;
    const Span1D cols = Clip(left, frameWidth, canvasWidth);
    const Span1D rows = Clip(top, frameHeight, canvasHeight);
    // Offsets are computed in 64 bits, because row × canvasWidth can exceed 32 bits on a large
    // canvas.
    for (uint32_t r = 0; r < rows.count; ++r) {
        uint32_t* dst = canvas.data() + (uint64_t{rows.canvasStart} + r) * canvasWidth + cols.canvasStart;
        const uint32_t* src = frame.data() + (uint64_t{rows.sourceStart} + r) * frameWidth + cols.sourceStart;
        for (uint32_t c = 0; c < cols.count; ++c) dst[c] = BlendPixel(dst[c], src[c]);
    }
}

void ClearRect(std::span<uint32_t> canvas, uint32_t canvasWidth, uint32_t canvasHeight, int64_t left,
               int64_t top, uint32_t width, uint32_t height) {
    if (canvas.size() < uint64_t{canvasWidth} * canvasHeight) return;
    const Span1D cols = Clip(left, width, canvasWidth);
    const Span1D rows = Clip(top, height, canvasHeight);
    for (uint32_t r = 0; r < rows.count; ++r) {
        uint32_t* dst = canvas.data() + (uint64_t{rows.canvasStart} + r) * canvasWidth + cols.canvasStart;
        // Zero is transparent in premultiplied BGRA, so disposal leaves no colour behind.
        std::fill(dst, dst + cols.count, 0u);
    }
}

void FrameSizeFor(uint32_t width, uint32_t height, uint32_t maxWidth, uint32_t maxHeight, uint32_t& frameWidth,
                  uint32_t& frameHeight) {
    frameWidth = width;
    frameHeight = height;
    // A zero box or a zero canvas side leaves the frame at the canvas size.
    if (maxWidth == 0 || maxHeight == 0 || width == 0 || height == 0) return;
    if (width <= maxWidth && height <= maxHeight) return;
    // Example: canvas 1000 × 500 into box 200 × 200 gives factor min(0.2, 0.4) = 0.2, so 200 ×
    // 100. For a canvas of 10000 × 1 into 100 × 100, height 0.01 rounds to 0 and the clamp raises
    // it to 1.
    const double factor = std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
    frameWidth = static_cast<uint32_t>(std::clamp(std::floor(width * factor + 0.5), 1.0, static_cast<double>(width)));
    frameHeight =
        static_cast<uint32_t>(std::clamp(std::floor(height * factor + 0.5), 1.0, static_cast<double>(height)));
}

void ScaleDown(std::span<const uint32_t> source, uint32_t width, uint32_t height, std::span<uint32_t> target,
               uint32_t targetWidth, uint32_t targetHeight) {
    // Enlarging or a zero target writes nothing.
    if (targetWidth == 0 || targetHeight == 0 || targetWidth > width || targetHeight > height) return;
    if (source.size() < uint64_t{width} * height || target.size() < uint64_t{targetWidth} * targetHeight) return;
    // Source column x lands on target column x * targetWidth / width (likewise for rows), so every
    // target pixel averages a block of whole source pixels.
    std::vector<uint32_t> column(width);
    std::vector<uint32_t> perColumn(targetWidth, 0);
    for (uint32_t x = 0; x < width; ++x) {
        // Example: width 5, targetWidth 2 maps columns to 0,0,0,1,1, so perColumn is {3, 2}.
        column[x] = static_cast<uint32_t>(uint64_t{x} * targetWidth / width);
        ++perColumn[column[x]];
    }
    // Four channel sums per target column, kept in 64 bits so a large block cannot overflow.
    std::vector<uint64_t> sums(size_t{targetWidth} * 4);
    uint32_t y = 0;
    for (uint32_t ty = 0; ty < targetHeight; ++ty) {
        std::fill(sums.begin(), sums.end(), 0);
        uint32_t rows = 0;
        // y carries over between target rows, so each source row is read exactly once.
        for (; y < height && uint64_t{y} * targetHeight / height == ty; ++y, ++rows) {
            const uint32_t* row = source.data() + uint64_t{y} * width;
            for (uint32_t x = 0; x < width; ++x) {
                uint64_t* sum = sums.data() + size_t{column[x]} * 4;
                const uint32_t p = row[x];
                sum[0] += p & 0xFF;
                sum[1] += (p >> 8) & 0xFF;
                sum[2] += (p >> 16) & 0xFF;
                sum[3] += p >> 24;
            }
        }
        uint32_t* out = target.data() + uint64_t{ty} * targetWidth;
        for (uint32_t tx = 0; tx < targetWidth; ++tx) {
            const uint64_t count = uint64_t{perColumn[tx]} * std::max<uint32_t>(rows, 1);
            const uint64_t* sum = sums.data() + size_t{tx} * 4;
            uint32_t p = 0;
            // Adding count / 2 rounds to the nearest value. Example: 10 + 11 + 11 = 32 over 3
            // gives (32 + 1) / 3 = 11.
            for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>((sum[c] + count / 2) / count) << (8 * c);
            out[tx] = p;
        }
    }
}

}  // namespace Gif
