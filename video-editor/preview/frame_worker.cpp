/*
 * Runs a background thread that opens a video and decodes frames on request, so the window thread
 * never waits. The public methods only set request fields under mutex_ and wake the thread. Run
 * wakes on a stop, open or frame request, does the slow work with the lock released, and posts the
 * outcome to the window as an owned message. OpenFile asks ffmpeg to describe the file, then tries
 * the Media Foundation reader and falls back to the ffmpeg one. COM and Media Foundation are
 * started on the worker thread itself, which is what MfReader needs.
 */
#include "video-editor/preview/frame_worker.h"

#include <mfapi.h>
#include <objbase.h>

#include "common/posted_payload.h"
#include "video-editor/kp_messages.h"
#include "video-editor/preview/ff_reader.h"
#include "video-editor/preview/mf_reader.h"
#include "video-editor/preview/probe_parser.h"

// The thread is assigned in the body, so mutex_, the flags and window_ are all built before Run
// can touch them.
FrameWorker::FrameWorker(HWND window) : window_(window) { thread_ = std::thread([this] { Run(); }); }

FrameWorker::~FrameWorker() { Stop(); }

// stop_ is set under the lock so the wait predicate cannot miss it; the join blocks until any open
// or decode in progress returns.
void FrameWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Clearing frameRequested_ keeps a request meant for the previous file from being decoded by the
// new reader.
int32_t FrameWorker::Open(const std::wstring& path, ReaderChoice choice) {
    int32_t generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        openPath_ = path;
        openChoice_ = choice;
        openRequested_ = true;
        frameRequested_ = false;
        // If two opens arrive before the thread wakes, only the later path is opened, and the
        // result carries the later generation.
        generation = ++generation_;
    }
    wake_.notify_all();
    return generation;
}

// Only the latest time is kept: requests for 1.0 and then 1.2 before pickup decode just 1.2.
void FrameWorker::RequestFrame(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frameTime_ = seconds;
        frameRequested_ = true;
    }
    wake_.notify_all();
}

int32_t FrameWorker::Generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

bool FrameWorker::FramePending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frameRequested_;
}

void FrameWorker::Run() {
    // Both results are kept so that shutdown is only paired with a start that succeeded.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HRESULT mf = MFStartup(MF_VERSION, MFSTARTUP_LITE);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || openRequested_ || frameRequested_; });
        if (stop_) break;
        // Open is handled before a frame, so a frame requested during an open stays set and is
        // served on the next turn with the new reader.
        if (openRequested_) {
            const std::wstring path = openPath_;
            const ReaderChoice choice = openChoice_;
            const int32_t generation = generation_;
            openRequested_ = false;
            // Unlocked during slow work so that Open and RequestFrame return at once.
            lock.unlock();
            std::unique_ptr<OpenResult> result = OpenFile(path, choice, generation);
            // Posted whether or not the open succeeded.
            PostOwned(window_, WM_APP_OPENED, std::move(result));
            lock.lock();
            continue;
        }
        const double seconds = frameTime_;
        // Taken together with the time under the lock, so the window can drop a frame if an Open
        // came in meanwhile.
        const int32_t generation = generation_;
        frameRequested_ = false;
        lock.unlock();
        // With no reader after a failed open, the request is dropped and nothing is posted.
        if (reader_) {
            auto frame = std::make_unique<VideoFrame>();
            if (reader_->ReadFrame(seconds, *frame)) {
                frame->generation = generation;
                // The requested time replaces the sample time the reader stored.
                frame->time = seconds;
                PostOwned(window_, WM_APP_FRAME, std::move(frame));
            }
        }
        lock.lock();
    }
    lock.unlock();
    // Released before MFShutdown and CoUninitialize, so its COM objects are freed while both are
    // still started.
    reader_.reset();
    if (SUCCEEDED(mf)) MFShutdown();
    if (SUCCEEDED(com)) CoUninitialize();
}

std::unique_ptr<OpenResult> FrameWorker::OpenFile(const std::wstring& path, ReaderChoice choice,
                                                  int32_t generation) {
    // The old reader goes first, so a failed open leaves none behind.
    reader_.reset();
    auto result = std::make_unique<OpenResult>();
    result->generation = generation;
    result->path = path;

    // ffmpeg's description tells about sound and rotation whichever reader decodes.
    ProbeResult probe;
    // One probe serves both readers: FfReader takes it through OpenProbed instead of running
    // ffmpeg again.
    const bool probed = ProbeVideoFile(path, probe);
    if (probed) {
        result->hasSound = probe.hasAudio;
        result->rotation = probe.rotation;
    }

    // The source reader first, unless ffmpeg sees a rotation it might not report: then ffmpeg,
    // which applies it. The source reader must also deliver a first frame.
    if (choice == ReaderChoice::Best && !(probed && probe.rotation % 360 != 0)) {
        // Reached with Best when the probe failed or its rotation is a multiple of 360, e.g. 0 or
        // -360; 90 or -90 goes straight to ffmpeg.
        auto mf = std::make_unique<MfReader>();
        VideoInfo info;
        VideoFrame first;
        // Decoding the frame at 0 shows the decoder really works; MfReader::Open also refuses a
        // stream that reports its own rotation.
        if (mf->Open(path, info) && mf->ReadFrame(0, first)) {
            result->info = info;
            reader_ = std::move(mf);
        }
    }
    if (!reader_) {
        auto ff = std::make_unique<FfReader>();
        VideoInfo info;
        // FfReader depends on the probe: when ffmpeg could not describe the file, no reader is
        // opened.
        if (probed && ff->OpenProbed(path, probe, info)) {
            result->info = info;
            reader_ = std::move(ff);
        }
    }
    result->succeeded = reader_ != nullptr;
    // Only the dimensions are cleared on failure; sound and rotation from the probe remain.
    if (!result->succeeded) result->info = VideoInfo{};
    return result;
}
