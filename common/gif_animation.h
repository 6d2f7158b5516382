#pragma once
// Animated GIFs as ready-to-show full-canvas frames with their display times. The pixel arithmetic
// (compositing, clearing, scaling, delays) lives in gif_canvas.h, free of any system header.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include "common/gif_canvas.h"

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
    bool cutShort = false;     // the memory budget ended the decoding before the last frame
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

}  // namespace Gif
