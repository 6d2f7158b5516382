#pragma once
// The separable box blur: a running sum along rows, then along columns, repeated; three passes
// approximate a Gaussian. Used to feather the blur mask and by the preview for the frame.
#include <cstddef>
#include <cstdint>

// Blurs width x height pixels of `channels` interleaved bytes each, in place, with a window of
// 2 * radius + 1 pixels; pixels outside the picture repeat the edge. Nothing happens for an empty
// picture, radius < 1 or passes < 1.
void BoxBlur(std::uint8_t* pixels, int width, int height, int channels, int radius, int passes);
