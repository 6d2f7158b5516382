/*
 * Pure arithmetic on sizes, times and pixel buffers, kept apart from the encoder so each rule can
 * be checked with plain numbers.
 */
#include "main-program/batch-tools/gif_mp4/gif_frame_plan.h"

#include <algorithm>
#include <cstring>

namespace GifMp4 {

uint32_t EvenSide(uint32_t side) { return side & ~uint32_t{1}; }

uint32_t VideoBitrate(uint32_t width, uint32_t height, uint32_t fps) {
    // 320 x 240 at 50 fps gives 576,000 bits, which is raised to the 1,000,000 floor.
    const double bits = static_cast<double>(width) * height * fps * 0.15;
    return static_cast<uint32_t>(std::clamp(bits, 1'000'000.0, 40'000'000.0));
}

uint32_t FrameRepeats(uint32_t delayMs, uint32_t fps) {
    // A 70 ms delay at 50 fps gives (3500 + 500) / 1000 = 4 samples. A 0 ms delay gives 0, which
    // is raised to 1, so no frame disappears.
    const uint64_t repeats = (uint64_t{delayMs} * fps + 500) / 1000;
    return repeats < 1 ? 1u : static_cast<uint32_t>(std::min<uint64_t>(repeats, UINT32_MAX));
}

int64_t SampleDuration(uint32_t fps) { return kTicksPerSecond / (fps == 0 ? 1 : fps); }

void PutOverWhite(std::span<uint8_t> pixels) {
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<uint8_t>(std::min(255u, pixels[i + c] + 255u - a));
        pixels[i + 3] = 255;
    }
}

bool CopyRowsBottomUp(std::span<const uint8_t> source, uint32_t width, uint32_t height, std::span<uint8_t> target) {
    const size_t stride = size_t{width} * 4;
    const size_t bytes = stride * height;
    if (source.size() < bytes || target.size() < bytes) return false;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(target.data() + size_t{height - 1 - y} * stride, source.data() + size_t{y} * stride, stride);
    return true;
}

}  // namespace GifMp4
