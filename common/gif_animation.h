#pragma once
// Animated GIFs as ready-to-show full-canvas frames with their display times.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Gif {

struct Frame {
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;  // whole canvas, 32bpp premultiplied BGRA
    uint32_t delay = 0;                         // milliseconds
};

struct Animation {
    std::vector<Frame> frames;
    uint32_t width = 0;        // the logical screen (canvas): the animation's true size
    uint32_t height = 0;
    uint32_t frameWidth = 0;   // size of every frame's bitmap: the canvas, or less when decoded into a box
    uint32_t frameHeight = 0;
};

using AnimationPtr = std::shared_ptr<const Animation>;

// True when at least two composited frames were produced.
bool DecodeGifAnimation(const std::wstring& path, Animation& out);

// Largest logical screen side accepted; larger canvases are refused before anything is allocated.
constexpr uint32_t kMaxCanvasSide = 20000;
// Memory allowed for decoding one animation: the working canvas, the buffer for one frame's pixels
// (charged at the canvas size), the saved canvas of disposal 3 when a frame needs it, the buffer
// of a scaled frame and every snapshot (each counted at no less than 4 KiB). Decoding stops before
// the buffer that would exceed it; the frames made so far still form the animation when there are
// two.
constexpr uint64_t kMemoryBudget = uint64_t{1} << 30;

// The same decode with a different memory budget (in bytes).
bool DecodeGifAnimation(const std::wstring& path, Animation& out, uint64_t memoryBudget);

struct DecodeLimits {
    // Box for the frame bitmaps (0 x 0: the canvas size). A larger canvas is composited at its own
    // size and each snapshot is scaled into the box, keeping the proportions (never enlarged).
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    uint64_t memoryBudget = kMemoryBudget;
};

enum class Outcome {
    Animation,     // at least two frames
    NotAnimation,  // not a GIF, unreadable, fewer than two frames, canvas side out of range
    TooLarge,      // the memory budget (or the system) had no room for two frames
};

// The decode with a box and a budget; outcome (may be null) tells why nothing was produced.
// Allocation failures are caught and reported as TooLarge.
bool DecodeGifAnimation(const std::wstring& path, Animation& out, const DecodeLimits& limits, Outcome* outcome);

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
