// The background export run with the real ffmpeg.exe: lines and the end arrive at a window as
// posted messages, Cancel ends a long run, a failed start posts nothing, and the runner's end
// stops a run still going.
#include "video-editor/ffmpeg/ffmpeg_runner.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/posted_payload.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/ffmpeg/progress_line.h"
#include "video-editor/kp_messages.h"

namespace {

// What a window received from a run.
struct Received {
    std::vector<std::string> progress;
    std::vector<std::string> log;
    int done = 0;
    DWORD exitCode = 0;
};

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* received = reinterpret_cast<Received*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_APP_PROGRESS_LINE: {
            std::unique_ptr<std::string> line = TakeOwned<std::string>(lParam);
            if (received && line) received->progress.push_back(*line);
            return 0;
        }
        case WM_APP_LOG_LINE: {
            std::unique_ptr<std::string> line = TakeOwned<std::string>(lParam);
            if (received && line) received->log.push_back(*line);
            return 0;
        }
        case WM_APP_FFMPEG_DONE:
            if (received) {
                ++received->done;
                received->exitCode = static_cast<DWORD>(wParam);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A message-only window that records what a run posts to it.
class RecordingWindow {
public:
    RecordingWindow() {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = RecordingProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"KliporaRunnerTestWindow";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        window_ = CreateWindowExW(0, L"KliporaRunnerTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received_));
    }
    ~RecordingWindow() {
        DrainOwned<std::string>(window_, WM_APP_PROGRESS_LINE);
        DrainOwned<std::string>(window_, WM_APP_LOG_LINE);
        DestroyWindow(window_);
    }
    HWND get() const { return window_; }
    Received& received() { return received_; }

private:
    HWND window_ = nullptr;
    Received received_;
};

std::vector<std::wstring> ExportArguments(const std::wstring& source, const std::wstring& output) {
    return {FindFfmpeg(), L"-y", L"-progress", L"pipe:1", L"-nostats", L"-hide_banner", L"-f", L"lavfi", L"-i", source,
            L"-pix_fmt", L"yuv420p", output};
}

bool HasLineEnd(const std::string& line) { return line.find_first_of("\r\n") != std::string::npos; }

}  // namespace

TEST(FfmpegRunner, ExportPostsProgressLogAndExitCode) {
    ASSERT_FALSE(FindFfmpeg().empty());
    TempFolder folder;
    const std::wstring output = folder / L"\u0432\u044b\u0445\u043e\u0434 1.mp4";
    RecordingWindow window;
    FfmpegRunner runner;
    ASSERT_TRUE(runner.Start(ExportArguments(L"testsrc=size=64x48:rate=10:duration=2", output), window.get()));
    EXPECT_TRUE(runner.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return window.received().done > 0; }, 120000));
    runner.Join();  // the waiter is at its end: returns at once; the job's files may go now
    EXPECT_FALSE(runner.IsRunning());
    Received& r = window.received();
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(r.exitCode, 0u);

    // Progress: key=value lines, the time keys reaching 100 % of the 2 seconds, and the end.
    ASSERT_FALSE(r.progress.empty());
    int last = -1;
    bool sawTime = false;
    for (const std::string& line : r.progress) {
        EXPECT_FALSE(line.empty());
        EXPECT_FALSE(HasLineEnd(line)) << line;
        EXPECT_NE(line.find('='), std::string::npos) << line;
        if (line.rfind("out_time_us=", 0) == 0) sawTime = true;
        if (std::optional<int> percent = ProgressPercent(line, 2.0)) last = *percent;
    }
    EXPECT_TRUE(sawTime);
    EXPECT_EQ(r.progress.back(), "progress=end");
    EXPECT_EQ(last, 100);

    // Log: ffmpeg's standard error, line by line, none blank.
    ASSERT_FALSE(r.log.empty());
    bool sawOutput = false;
    for (const std::string& line : r.log) {
        EXPECT_FALSE(line.empty());
        EXPECT_FALSE(HasLineEnd(line)) << line;
        if (line.rfind("Output #0", 0) == 0) sawOutput = true;
    }
    EXPECT_TRUE(sawOutput);
    EXPECT_NE(GetFileAttributesW(output.c_str()), INVALID_FILE_ATTRIBUTES);

    // A finished runner starts again.
    ASSERT_TRUE(runner.Start(ExportArguments(L"testsrc=size=32x32:rate=5:duration=1", folder / L"2.mp4"), window.get()));
    ASSERT_TRUE(PumpUntil([&] { return window.received().done > 1; }, 120000));
    EXPECT_EQ(window.received().exitCode, 0u);
}

TEST(FfmpegRunner, CancelEndsALongRunWithNonZeroCode) {
    TempFolder folder;
    RecordingWindow window;
    FfmpegRunner runner;
    std::vector<std::wstring> arguments = ExportArguments(L"testsrc=size=32x32:rate=5:duration=600", folder / L"long.mp4");
    arguments.insert(arguments.begin() + 6, L"-re");  // real time: 600 seconds unless ended
    ASSERT_TRUE(runner.Start(arguments, window.get()));
    // Running: progress arrives.
    ASSERT_TRUE(PumpUntil([&] { return !window.received().progress.empty(); }, 60000));
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_EQ(window.received().done, 0);

    // A second start while running is refused.
    SetLastError(0);
    EXPECT_FALSE(runner.Start(ExportArguments(L"testsrc=duration=1", folder / L"other.mp4"), window.get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));

    runner.Cancel();
    ASSERT_TRUE(PumpUntil([&] { return window.received().done > 0; }, 60000)) << "the cancelled run never ended";
    EXPECT_NE(window.received().exitCode, 0u);
    EXPECT_FALSE(runner.IsRunning());
}

// Runs cancelled at every moment of their start still come to an end: no helper process keeps
// their pipes open.
TEST(FfmpegRunner, RunsCancelledRightAfterTheirStartEnd) {
    TempFolder folder;
    RecordingWindow window;
    FfmpegRunner runner;
    std::vector<std::wstring> arguments = ExportArguments(L"testsrc=size=32x32:rate=5:duration=600", folder / L"long.mp4");
    arguments.insert(arguments.begin() + 6, L"-re");
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(runner.Start(arguments, window.get())) << round;
        Sleep(round * 30);  // from at once to a moment into the run
        runner.Cancel();
        ASSERT_TRUE(PumpUntil([&] { return window.received().done > round; }, 20000))
            << "round " << round << ": the cancelled run never ended";
        runner.Join();
    }
}

TEST(FfmpegRunner, FailedStartPostsNothing) {
    TempFolder folder;
    RecordingWindow window;
    FfmpegRunner runner;
    SetLastError(0);
    EXPECT_FALSE(runner.Start({folder / L"ffmpeg.exe", L"-version"}, window.get()));
    const DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
    EXPECT_FALSE(runner.IsRunning());
    PumpFor(300);
    EXPECT_EQ(window.received().done, 0);
    EXPECT_TRUE(window.received().log.empty());
}

// The runner's end stops a run still going and waits for its threads; the lines still queued
// for the window are freed by draining them.
TEST(FfmpegRunner, DestructionStopsARunningExport) {
    TempFolder folder;
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        FfmpegRunner runner;
        std::vector<std::wstring> arguments = ExportArguments(L"testsrc=size=32x32:rate=5:duration=600", folder / L"x.mp4");
        arguments.insert(arguments.begin() + 6, L"-re");
        ASSERT_TRUE(runner.Start(arguments, window));
        // Wait (without dispatching) until the run has written something.
        MSG msg;
        for (int i = 0; i < 600 && !PeekMessageW(&msg, window, WM_APP_PROGRESS_LINE, WM_APP_LOG_LINE, PM_NOREMOVE); ++i) {
            Sleep(100);
        }
        EXPECT_TRUE(runner.IsRunning());
    }  // terminates ffmpeg and joins: the end of the run is already posted
    MSG done;
    EXPECT_TRUE(PeekMessageW(&done, window, WM_APP_FFMPEG_DONE, WM_APP_FFMPEG_DONE, PM_REMOVE));
    EXPECT_NE(done.wParam, 0u);
    EXPECT_GT(DrainOwned<std::string>(window, WM_APP_LOG_LINE), 0u);
    DrainOwned<std::string>(window, WM_APP_PROGRESS_LINE);
    // The output is no longer held by a running ffmpeg.
    EXPECT_TRUE(DeleteFileW((folder / L"x.mp4").c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
    DestroyWindow(window);
}
