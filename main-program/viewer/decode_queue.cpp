/*
 * Queue rules and box sizing for the viewer's decode requests. A current request goes to the front
 * and clears every queued preload, a preload goes to the back unless the queue is already long,
 * and the loader thread takes work from the front with PopFront.
 */
#include "main-program/viewer/decode_queue.h"

#include <algorithm>

#include "common/path_text.h"

bool DecodeQueue::PushPreload(DecodeRequest request) {
    // With exactly 8 requests waiting a preload is still appended, making 9; with 9 waiting it is
    // refused.
    if (queue_.size() > kMaxQueuedBeforeDrop) return false;
    queue_.push_back(std::move(request));
    return true;
}

void DecodeQueue::PushCurrent(DecodeRequest request) {
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](const DecodeRequest& r) { return r.preload; }),
                 queue_.end());
    queue_.push_front(std::move(request));
}

// The queue must not be empty; the loader checks Empty under its lock before calling.
DecodeRequest DecodeQueue::PopFront() {
    DecodeRequest front = std::move(queue_.front());
    queue_.pop_front();
    return front;
}

DecodeBox DecodeBoxFor(const std::wstring& path, bool shrinkLarge, int monitorWidth, int monitorHeight,
                       int maxBitmapSize) {
    // "Full resolution" still has to fit into one Direct2D bitmap, or only the background would show.
    const int limit = maxBitmapSize > 0 ? maxBitmapSize : 16384;
    // Example: monitor 1920 x 1080, limit 16384, shrinking on gives 1920 x 1080; shrinking off
    // gives 16384 x 16384 for a non-SVG path.
    if (shrinkLarge || EndsWithNoCase(path, L".svg")) return FrameBoxFor(monitorWidth, monitorHeight, limit);
    return {limit, limit};
}

DecodeBox FrameBoxFor(int monitorWidth, int monitorHeight, int maxBitmapSize) {
    const int limit = maxBitmapSize > 0 ? maxBitmapSize : 16384;
    return {std::min(monitorWidth < 1 ? 3840 : monitorWidth, limit),
            std::min(monitorHeight < 1 ? 2160 : monitorHeight, limit)};
}
