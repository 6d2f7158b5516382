#pragma once
// Animated GIFs as ready-to-show full-canvas frames with their display times.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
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

}  // namespace Gif
