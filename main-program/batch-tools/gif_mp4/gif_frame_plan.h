#pragma once
// The arithmetic of turning animation frames into video samples at a fixed frame rate: the even
// video size, the bitrate, how many samples each frame needs, and the pixels put over white in
// the bottom-up row order the encoder takes. No system header.
#include <cstdint>
#include <span>

namespace GifMp4 {

// Samples of 100 ns in one second.
constexpr int64_t kTicksPerSecond = 10'000'000;

// A side rounded down to an even number.
uint32_t EvenSide(uint32_t side);

// Average bitrate in bits per second for the (even) video size at the frame rate: width x height x
// fps x 0.15, clamped to 1,000,000 .. 40,000,000.
uint32_t VideoBitrate(uint32_t width, uint32_t height, uint32_t fps);

// Samples a frame shown for delayMs needs at fps: delayMs x fps / 1000 rounded half up, at least 1.
uint32_t FrameRepeats(uint32_t delayMs, uint32_t fps);

// Duration of one sample in 100 ns units (200,000 at 50 frames per second); fps 0 counts as 1.
int64_t SampleDuration(uint32_t fps);

// Puts premultiplied BGRA pixels (4 bytes each) over white in place: every colour byte becomes
// min(255, c + 255 - a), alpha becomes 255. Pixels with alpha 255 stay as they are.
void PutOverWhite(std::span<uint8_t> premultipliedBgra);

// Copies packed rows (width x height pixels, 4 bytes each) into target in reverse row order,
// bottom row first. False (nothing copied) when a span is smaller than the size says.
bool CopyRowsBottomUp(std::span<const uint8_t> source, uint32_t width, uint32_t height, std::span<uint8_t> target);

}  // namespace GifMp4
