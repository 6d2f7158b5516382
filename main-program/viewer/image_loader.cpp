#include "main-program/viewer/image_loader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "common/path_text.h"
#include "common/posted_payload.h"
#include "common/svg_renderer.h"

namespace {

void Decode(const DecodeRequest& request, DecodeResult& result) {
    auto image = std::make_shared<LoadedImage>();
    bool ok = EndsWithNoCase(request.path, L".svg")
                  ? RenderSvg(request.path, request.maxWidth, request.maxHeight, *image)
                  : DecodeImage(request.path, request.maxWidth, request.maxHeight, false, *image);
    if (!ok) return;
    if (!request.preload && EndsWithNoCase(request.path, L".gif")) {
        auto animation = std::make_shared<Gif::Animation>();
        Gif::DecodeLimits limits;
        limits.maxWidth = static_cast<uint32_t>(std::max(request.frameMaxWidth, 0));
        limits.maxHeight = static_cast<uint32_t>(std::max(request.frameMaxHeight, 0));
        Gif::Outcome outcome = Gif::Outcome::NotAnimation;
        if (Gif::DecodeGifAnimation(request.path, *animation, limits, &outcome) && animation->frames.size() >= 2) {
            result.animation = std::move(animation);
        } else if (outcome == Gif::Outcome::TooLarge) {
            // The file asks for more memory than one animation may have (a tiny file can claim a
            // huge screen): it is refused like a file that does not decode.
            return;
        }
    }
    result.image = std::move(image);
}

}  // namespace

DecodeResult DecodeForViewer(const DecodeRequest& request) {
    DecodeResult result;
    result.id = request.id;
    result.path = request.path;
    result.preload = request.preload;
    try {
        Decode(request, result);
    } catch (const std::bad_alloc&) {
        // Out of memory for this file: it shows as a file that does not decode, and the loader
        // lives on for the next one.
        result.image.reset();
        result.animation.reset();
    }
    return result;
}

bool ImageLoader::Start(HWND window) {
    window_ = window;
    stop_ = false;
    try {
        thread_ = std::thread(&ImageLoader::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    running_ = true;
    return true;
}

void ImageLoader::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    running_ = false;
}

void ImageLoader::Request(DecodeRequest request) {
    if (!running_) {
        // No thread to hand it to: decode now rather than leave the viewer empty.
        PostOwned(window_, WM_VIEWER_DECODED, std::make_unique<DecodeResult>(DecodeForViewer(request)));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (request.preload) {
            queue_.PushPreload(std::move(request));
        } else {
            queue_.PushCurrent(std::move(request));
        }
    }
    wake_.notify_one();
}

std::vector<DecodeRequest> ImageLoader::QueuedRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {queue_.Items().begin(), queue_.Items().end()};
}

void ImageLoader::Run() {
    ScopedComInit com(COINIT_MULTITHREADED);
    for (;;) {
        DecodeRequest request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.Empty(); });
            if (stop_) return;
            request = queue_.PopFront();
        }
        try {
            PostOwned(window_, WM_VIEWER_DECODED, std::make_unique<DecodeResult>(DecodeForViewer(request)));
        } catch (const std::bad_alloc&) {
            // Not even room for the result: this request is dropped, the thread carries on.
        }
    }
}
