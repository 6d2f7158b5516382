#include "main-program/viewer/image_loader.h"

#include <memory>
#include <system_error>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "common/path_text.h"
#include "common/svg_renderer.h"

DecodeResult DecodeForViewer(const DecodeRequest& request) {
    DecodeResult result;
    result.id = request.id;
    result.path = request.path;
    result.preload = request.preload;
    auto image = std::make_shared<LoadedImage>();
    bool ok = EndsWithNoCase(request.path, L".svg")
                  ? RenderSvg(request.path, request.maxWidth, request.maxHeight, *image)
                  : DecodeImage(request.path, request.maxWidth, request.maxHeight, false, *image);
    if (!ok) return result;
    result.image = std::move(image);
    if (!request.preload && EndsWithNoCase(request.path, L".gif")) {
        auto animation = std::make_shared<Gif::Animation>();
        if (Gif::DecodeGifAnimation(request.path, *animation) && animation->frames.size() >= 2) {
            result.animation = std::move(animation);
        }
    }
    return result;
}

void PostDecodeResult(HWND window, DecodeResult result) {
    // Ownership passes to the window with the message; it stays here when the post fails.
    auto owned = std::make_unique<DecodeResult>(std::move(result));
    if (PostMessageW(window, WM_VIEWER_DECODED, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

void DrainDecodeResults(HWND window) {
    MSG msg;
    while (PeekMessageW(&msg, window, WM_VIEWER_DECODED, WM_VIEWER_DECODED, PM_REMOVE)) {
        std::unique_ptr<DecodeResult> result(reinterpret_cast<DecodeResult*>(msg.lParam));
    }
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
        PostDecodeResult(window_, DecodeForViewer(request));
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
    ComInit com(COINIT_MULTITHREADED);
    for (;;) {
        DecodeRequest request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.Empty(); });
            if (stop_) return;
            request = queue_.PopFront();
        }
        PostDecodeResult(window_, DecodeForViewer(request));
    }
}
