#pragma once
// Turning pixels upright by an EXIF orientation (1..8), in memory, for any 4-byte pixel format.
// The conversion does it itself: the imaging component's flip/rotator of some runtimes turns
// nothing but vertical flips.
#include <cstddef>
#include <cstdint>
#include <vector>

// True when the orientation swaps width and height (5..8).
bool OrientationIsSideways(int orientation);

// Writes the upright picture of `width` x `height` pixels of 4 bytes (rows `stride` bytes apart,
// `size` bytes in all) into `out` with rows without gaps; `outWidth`/`outHeight` are its sides.
// Orientation 1 (or any value outside 2..8) copies the pixels as they are. False, with `out`
// empty, when the sizes do not fit the buffer.
bool TurnPixels(const uint8_t* pixels, size_t size, uint32_t width, uint32_t height, size_t stride, int orientation,
                std::vector<uint8_t>& out, uint32_t& outWidth, uint32_t& outHeight);
