#pragma once
// Pictures laid on a white background for formats without transparency (JPEG): every pixel of
// 32-bit premultiplied BGRA becomes 24-bit BGR, colour + (255 - alpha) per channel, so a fully
// transparent pixel turns white and an opaque one keeps its colour.
#include <cstddef>
#include <cstdint>
#include <vector>

// Composites `width` x `height` pixels of premultiplied BGRA (rows `sourceStride` bytes apart)
// into 24-bit BGR rows of `OverWhiteStride(width)` bytes, the 4-byte-aligned stride of bitmaps.
// False, with `bgr` left empty, when the sizes do not fit the buffer given or overflow.
bool PremultipliedOverWhite(const uint8_t* pbgra, size_t bufferSize, uint32_t width, uint32_t height,
                            size_t sourceStride, std::vector<uint8_t>& bgr);
// Bytes per row of the 24-bit result: width * 3 rounded up to a multiple of 4.
size_t OverWhiteStride(uint32_t width);
