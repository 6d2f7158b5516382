#pragma once
// One loader thread per viewer: takes decode requests from a queue and posts each result back to
// the viewer window as WM_VIEWER_DECODED with a DecodeResult the window then owns.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "main-program/app_messages.h"
#include "main-program/viewer/decode_queue.h"

// Decodes one request the way the loader does (SVG renderer or WIC; the animation of a GIF that
// is wanted now). Runs on any thread that has initialised COM.
DecodeResult DecodeForViewer(const DecodeRequest& request);

class ImageLoader {
public:
    ImageLoader() = default;
    ~ImageLoader() { Stop(); }
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Starts the thread that posts to the window; false when it cannot be started.
    bool Start(HWND window);
    // Lets a decode in progress finish, then ends and joins the thread.
    void Stop();
    bool Running() const { return running_; }

    // Queues a request (a current one jumps the queue and removes preloads; preloads beyond the
    // limit are dropped). Without a running thread the request is decoded here and posted.
    void Request(DecodeRequest request);
    std::vector<DecodeRequest> QueuedRequests();

private:
    void Run();

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    DecodeQueue queue_;
    bool stop_ = false;
    std::thread thread_;
    std::atomic<bool> running_{false};
};
