#pragma once
// The viewer's decode requests and results, and the queue rules that keep the picture the user
// wants now ahead of speculative preloads.
#include "common/gif_animation.h"
#include "common/loaded_image.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

struct DecodeRequest {
    uint64_t id = 0;
    std::wstring path;
    int maxWidth = 0;   // 0 x 0: full resolution
    int maxHeight = 0;
    // Box for the frames of an animated GIF (0 x 0: the canvas size). Frames are swapped on the
    // interface thread at every tick, so they are kept to the screen's size whatever the box
    // of the still is.
    int frameMaxWidth = 0;
    int frameMaxHeight = 0;
    bool preload = false;
};

// Counts the decode results alive in the process: whatever is posted to a window that goes away
// must be freed, and a test can see that it was.
class DecodeResultCount {
public:
    DecodeResultCount() { ++live_; }
    DecodeResultCount(const DecodeResultCount&) { ++live_; }
    DecodeResultCount& operator=(const DecodeResultCount&) { return *this; }
    ~DecodeResultCount() { --live_; }
    static long Live() { return live_.load(); }

private:
    static inline std::atomic<long> live_{0};
};

// Travels from the loader to the viewer as the lParam of a posted message; the window owns it.
struct DecodeResult {
    uint64_t id = 0;
    std::wstring path;
    LoadedImagePtr image;          // null when decoding failed
    bool preload = false;
    Gif::AnimationPtr animation;   // only for current-picture GIFs with at least two frames
    DecodeResultCount counted;
};

// Not thread-safe by itself: the loader guards it with its mutex.
class DecodeQueue {
public:
    // More than this many queued requests and a preload is dropped.
    static constexpr size_t kMaxQueuedBeforeDrop = 8;

    // Appends a preload unless the queue is already long; false when dropped.
    bool PushPreload(DecodeRequest request);
    // Removes every queued preload and puts the request first.
    void PushCurrent(DecodeRequest request);
    bool Empty() const { return queue_.empty(); }
    size_t Size() const { return queue_.size(); }
    DecodeRequest PopFront();
    const std::deque<DecodeRequest>& Items() const { return queue_; }

private:
    std::deque<DecodeRequest> queue_;
};

// The decoding box of a request. Pictures are bounded by the monitor when shrinking is on (SVG
// always), else by the largest bitmap the display can hold, so that a huge picture still shows;
// no box is ever larger than that bitmap.
struct DecodeBox {
    int width = 0;
    int height = 0;
};
DecodeBox DecodeBoxFor(const std::wstring& path, bool shrinkLarge, int monitorWidth, int monitorHeight,
                       int maxBitmapSize);
// The box for an animation's frames: the monitor (3840 x 2160 when unknown), within the bitmap limit.
DecodeBox FrameBoxFor(int monitorWidth, int monitorHeight, int maxBitmapSize);
