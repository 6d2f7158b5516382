#include "main-program/viewer/decode_queue.h"

#include <algorithm>

#include "common/path_text.h"

bool DecodeQueue::PushPreload(DecodeRequest request) {
    if (queue_.size() > kMaxQueuedBeforeDrop) return false;
    queue_.push_back(std::move(request));
    return true;
}

void DecodeQueue::PushCurrent(DecodeRequest request) {
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](const DecodeRequest& r) { return r.preload; }),
                 queue_.end());
    queue_.push_front(std::move(request));
}

DecodeRequest DecodeQueue::PopFront() {
    DecodeRequest front = std::move(queue_.front());
    queue_.pop_front();
    return front;
}

DecodeBox DecodeBoxFor(const std::wstring& path, bool shrinkLarge, int monitorWidth, int monitorHeight,
                       int maxBitmapSize) {
    if (shrinkLarge || EndsWithNoCase(path, L".svg")) {
        return {monitorWidth < 1 ? 3840 : monitorWidth, monitorHeight < 1 ? 2160 : monitorHeight};
    }
    // "Full resolution" still has to fit into one Direct2D bitmap, or only the background would show.
    int limit = maxBitmapSize > 0 ? maxBitmapSize : 16384;
    return {limit, limit};
}
