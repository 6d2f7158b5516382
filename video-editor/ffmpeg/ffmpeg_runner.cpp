#include "video-editor/ffmpeg/ffmpeg_runner.h"

#include <memory>

#include "common/posted_payload.h"
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/ffmpeg/progress_line.h"
#include "video-editor/kp_messages.h"

namespace {

constexpr DWORD kChunkBytes = 8192;

// Reads one pipe to its end, posting each line to the window.
void ReadLines(HANDLE pipe, HWND window, UINT message) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    std::vector<char> chunk(kChunkBytes);
    auto post = [&] {
        for (std::string& line : lines) PostOwned(window, message, std::make_unique<std::string>(std::move(line)));
        lines.clear();
    };
    DWORD got = 0;
    while (ReadFile(pipe, chunk.data(), kChunkBytes, &got, nullptr) && got > 0) {
        splitter.Feed(std::string_view(chunk.data(), got), lines);
        post();
    }
    splitter.Finish(lines);
    post();
}

}  // namespace

FfmpegRunner::~FfmpegRunner() {
    Cancel();
    Join();
}

bool FfmpegRunner::Start(const std::vector<std::wstring>& arguments, HWND window) {
    if (running_.load()) {
        SetLastError(ERROR_BUSY);
        return false;
    }
    Join();
    process_.reset();

    FfmpegProcess started;
    if (!StartFfmpegProcess(arguments, started)) return false;
    HANDLE process = started.process.get();
    process_ = std::move(started.process);
    running_.store(true);
    try {
        // The waiter owns the pipe ends; the process handle stays the runner's (Cancel uses it)
        // and outlives the waiter, which is always joined before it is closed.
        waiter_ = std::thread([this, process, window, out = std::move(started.stdoutRead),
                               err = std::move(started.stderrRead)]() mutable {
            std::thread outReader(ReadLines, out.get(), window, WM_APP_PROGRESS_LINE);
            std::thread errReader(ReadLines, err.get(), window, WM_APP_LOG_LINE);
            WaitForSingleObject(process, INFINITE);
            outReader.join();
            errReader.join();
            out.reset();
            err.reset();
            DWORD exitCode = 1;
            if (!GetExitCodeProcess(process, &exitCode)) exitCode = 1;
            running_.store(false);
            PostMessageW(window, WM_APP_FFMPEG_DONE, exitCode, 0);
        });
    } catch (...) {
        // No thread: the run cannot be watched, so it is ended and reported like a failed start.
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        running_.store(false);
        process_.reset();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void FfmpegRunner::Cancel() {
    if (running_.load() && process_) TerminateProcess(process_.get(), 1);
}

void FfmpegRunner::Join() {
    if (waiter_.joinable()) waiter_.join();
}
