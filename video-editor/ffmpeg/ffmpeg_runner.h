#pragma once
// An export's ffmpeg run in the background. Start launches the process and a waiter thread; the
// waiter starts one reader thread per pipe, which posts every non-empty line to the window as an
// owned std::string (standard output: WM_APP_PROGRESS_LINE, standard error: WM_APP_LOG_LINE,
// video-editor/kp_messages.h); when the process has ended and both pipes are read to their end,
// the waiter clears the running flag and posts WM_APP_FFMPEG_DONE with the exit code.
//
// Lines: cut at line feeds and carriage returns, empty ones dropped, each at most 4 KiB
// (LineSplitter, video-editor/ffmpeg/progress_line.h), read in chunks of 8192 bytes.
//
// Ownership: the window takes each line with TakeOwned<std::string>; a window being destroyed
// calls DrainOwned<std::string> for both line messages after the runner has stopped (Cancel, then
// Join or the destructor), because the system drops a destroyed window's queue without freeing
// what it points to. A line posted to a window that is already gone is freed at once.
//
// Temporary files of a job: ffmpeg may hold them until its process has ended. Delete them only
// after Join() has returned: on WM_APP_FFMPEG_DONE (the waiter is then at its very end, so Join
// returns at once), and when closing during a run after Cancel() and Join().
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/handles.h"

class FfmpegRunner {
public:
    FfmpegRunner() = default;
    // Terminates a process still running and waits for the waiter thread.
    ~FfmpegRunner();
    FfmpegRunner(const FfmpegRunner&) = delete;
    FfmpegRunner& operator=(const FfmpegRunner&) = delete;

    // Starts arguments[0] (ffmpeg's full path) with the argument list. False with the system
    // error in GetLastError when the process could not be started (no message is posted then),
    // or with ERROR_BUSY while the previous run is still going. A finished previous run is joined
    // and its process handle closed first.
    bool Start(const std::vector<std::wstring>& arguments, HWND window);

    // Ends the running process (exit code 1); the waiter then reports the end as usual.
    void Cancel();

    // From the start until the waiter has seen the process end and read both pipes.
    bool IsRunning() const { return running_.load(); }

    // Waits until the waiter thread of the last run has finished (nothing to wait for when none
    // is left). Does not end the process: call Cancel first to stop a run.
    void Join();

private:
    std::atomic<bool> running_{false};
    ScopedHandle process_;
    std::thread waiter_;
};
