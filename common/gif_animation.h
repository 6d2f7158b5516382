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
    uint32_t width = 0;
    uint32_t height = 0;
};

using AnimationPtr = std::shared_ptr<const Animation>;

// True when at least two composited frames were produced.
bool DecodeGifAnimation(const std::wstring& path, Animation& out);

// Largest logical screen side accepted; larger canvases are refused before anything is allocated.
constexpr uint32_t kMaxCanvasSide = 20000;
// Memory allowed for the canvas snapshots of one animation (each counted at no less than 4 KiB).
// Decoding stops before the snapshot that would exceed it; the frames made so far still form the
// animation when there are two.
constexpr uint64_t kSnapshotBudget = uint64_t{1} << 30;

// The same decode with a different snapshot budget (in bytes).
bool DecodeGifAnimation(const std::wstring& path, Animation& out, uint64_t snapshotBudget);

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
