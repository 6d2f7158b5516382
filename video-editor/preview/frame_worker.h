#pragma once
// The background thread that owns the frame reader. The window thread asks it to open a file or
// to decode the frame at a time and never waits for either: the outcome of an open arrives as
// WM_APP_OPENED with an owned OpenResult, each frame as WM_APP_FRAME with an owned VideoFrame.
// Every open request starts a new generation; frames and results of older ones are stale.
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "video-editor/preview/frame_reader.h"
#include "video-editor/preview/video_frame.h"

struct OpenResult {
    int32_t generation = 0;
    std::wstring path;
    bool succeeded = false;
    VideoInfo info;
    bool hasSound = false;   // ffmpeg lists a sound stream
    int rotation = 0;        // degrees, from ffmpeg's description of the video stream
};

enum class ReaderChoice { Best, FfmpegOnly };

class FrameWorker {
public:
    // Starts the thread; results and frames go to the window.
    explicit FrameWorker(HWND window);
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // Asks for the file to be opened (dropping any pending frame request); answers the new
    // generation, which the OpenResult carries.
    int32_t Open(const std::wstring& path, ReaderChoice choice = ReaderChoice::Best);
    // Asks for the frame at the time; a newer request replaces one not yet taken up.
    void RequestFrame(double seconds);
    // The generation of the latest open request; a frame or result of another one is stale.
    int32_t Generation() const;
    bool IsCurrent(int32_t generation) const { return generation == Generation(); }
    // True while a frame request waits to be taken up by the thread.
    bool FramePending() const;
    // Ends the thread (also done by the destructor).
    void Stop();

private:
    void Run();
    std::unique_ptr<OpenResult> OpenFile(const std::wstring& path, ReaderChoice choice, int32_t generation);

    HWND window_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool openRequested_ = false;
    std::wstring openPath_;
    ReaderChoice openChoice_ = ReaderChoice::Best;
    bool frameRequested_ = false;
    double frameTime_ = 0;
    int32_t generation_ = 0;
    std::thread thread_;
    // Used by the worker thread only.
    std::unique_ptr<FrameReader> reader_;
};
