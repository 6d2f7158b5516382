#pragma once
// The arithmetic of animated GIF frames on a canvas: placing a frame (clipped on every side),
// disposal to background, scaling the canvas into a box, display times. The frames' geometry comes
// from files of any origin, so every size and offset is checked against the buffers given; no
// system header, so that it also builds where it is fuzzed.
#include <cstdint>
#include <span>

namespace Gif {

// The visible part of a span [start, start + length) on an axis of the given size, or an empty
// range (count 0). Works for any start, however far off the canvas.
struct Span1D {
    uint32_t canvasStart = 0;  // first canvas index covered
    uint32_t sourceStart = 0;  // matching index inside the frame
    uint32_t count = 0;
};
Span1D Clip(int64_t start, uint32_t length, uint32_t size);

// The size of the frame bitmaps for a canvas and a box: the canvas when it fits (or the box is
// 0 x 0), else scaled by the smaller side ratio, rounded half up, each side at least 1.
void FrameSizeFor(uint32_t width, uint32_t height, uint32_t maxWidth, uint32_t maxHeight, uint32_t& frameWidth,
                  uint32_t& frameHeight);

// Scales premultiplied BGRA pixels (packed rows) down by averaging the source pixels that fall on
// each target pixel. The target is at most the source size in each side.
void ScaleDown(std::span<const uint32_t> source, uint32_t width, uint32_t height, std::span<uint32_t> target,
               uint32_t targetWidth, uint32_t targetHeight);

// Display time of a frame: delay x 10 ms, with delays under 20 ms shown for 100 ms as browsers do.
uint32_t FrameDelayMs(uint32_t hundredths);

// Draws a frame of premultiplied BGRA pixels (frameWidth x frameHeight, packed rows) onto the
// canvas at (left, top), clipped to the canvas on every side. Alpha 0 keeps the canvas pixel,
// alpha 255 replaces it, anything else blends source-over per byte. Does nothing when a span is
// smaller than its stated size.
void CompositeFrame(std::span<uint32_t> canvas, uint32_t canvasWidth, uint32_t canvasHeight,
                    std::span<const uint32_t> frame, uint32_t frameWidth, uint32_t frameHeight,
                    int64_t left, int64_t top);

// Sets the rectangle (clipped to the canvas) to transparent: disposal "restore to background".
void ClearRect(std::span<uint32_t> canvas, uint32_t canvasWidth, uint32_t canvasHeight, int64_t left,
               int64_t top, uint32_t width, uint32_t height);

}  // namespace Gif
