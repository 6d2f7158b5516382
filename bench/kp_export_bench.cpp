// kp_export_bench: the wall time of one export through the editor's own path beside the same
// ffmpeg command line started directly, in the same run.
//
//   bash bench/make-clips.sh /tmp/kp-clips          (once: 60 s 1920 x 1080 H.264 with sound)
//   cmake --build BUILD --target kp_export_bench
//   bash tools/test-world.sh start BUILD
//   bash tools/wine-run.sh BUILD BUILD/bench/kp_export_bench.exe 'Z:\tmp\kp-clips\clip1080.mp4' [rounds] [pipe]
//
// The job: two pieces (the first sixth and the last two thirds: 0-10 s and 20-60 s of a 60 s
// clip), crop 1201 x 701 at (100, 50), an elliptic blur at strength 50, brightness 10 and
// contrast -20, a red border 5 thick at 20, and a 400 x 200 logo drawn 200 wide at (1500, 60)
// with opacity 80; sound on. The output goes beside the clip as clip1080_bench.mp4 and is deleted
// after each run.
//
// Each round runs both, one after the other (direct first in odd rounds, the editor first in even):
//   - direct: the argument list of a job built once before the rounds, as one command line
//     started with CreateProcess, standard output and error to NUL (with "pipe": standard output
//     to a pipe read and thrown away, as the editor's runner reads it);
//   - editor: BuildFfmpegJob (the mask and logo pictures included), FfmpegRunner posting every
//     line to a message-only window until WM_APP_FFMPEG_DONE, FinishExport and deleting the
//     temporary files.
// Prints every run, the medians and the editor's overhead over the direct run in per cent, and,
// less at the mercy of the machine's load, the processor time ffmpeg used in either run and what
// this process (the editor's side) used during the editor's run. Under Wine, GetProcessTimes of
// the ffmpeg child gives a tenth of a second for an encode of half a minute, so those two columns
// only mean something on Windows.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/posted_payload.h"
#include "kp_bench_common.h"  // beside this file
#include "video-editor/export/ffmpeg_job.h"
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/ffmpeg/ffmpeg_runner.h"
#include "video-editor/image/image_file.h"
#include "video-editor/image/temp_overlay.h"
#include "video-editor/kp_messages.h"

using namespace kpbench;

namespace {

// The logo: a 400 x 200 picture, a blue field with a white band, drawn at the asked size.
// Caption and watermark stay off in this job.
class LogoPainter : public OverlayPainter {
public:
    bool MeasureCaption(const EditSettings&, float&, float&) override { return false; }
    OverlayPaint PaintCaption(const EditSettings&, int, int, float, float, const std::wstring&) override {
        return OverlayPaint::DrawFailed;
    }
    OverlayPaint PaintWatermark(const EditSettings&, int, int, const std::wstring&) override {
        return OverlayPaint::DrawFailed;
    }
    OverlayPaint PaintLogo(const EditSettings&, int w, int h, const std::wstring& path) override {
        std::vector<std::uint8_t> pixels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
                const bool band = y > h / 3 && y < 2 * h / 3;
                p[0] = 255, p[1] = band ? 255 : 80, p[2] = band ? 255 : 0, p[3] = 255;
            }
        return SaveBgraPng(path, pixels.data(), w, h) ? OverlayPaint::Done : OverlayPaint::SaveFailed;
    }
};

FfmpegJobRequest MakeRequest(const std::wstring& ffmpeg, const std::wstring& clip, const std::wstring& output,
                             double duration, LogoPainter& painter) {
    FfmpegJobRequest request;
    EditSettings& s = request.settings;
    DeriveGeometry(s, 1920, 1080);
    s.sourceWidth = 1920, s.sourceHeight = 1080;
    s.cropEnabled = true;
    s.cropX = 100, s.cropY = 50, s.cropWidth = 1201, s.cropHeight = 701;
    s.blurEnabled = true;
    s.blurShape = BlurShape::Ellipse;
    s.blurCenterX = 700, s.blurCenterY = 400, s.blurRadiusX = 250, s.blurRadiusY = 150;
    s.blurStrength = 50;
    s.brightness = 10, s.contrast = -20, s.grayscale = false;
    s.borderEnabled = true;
    s.borderColor = Rgb{255, 0, 0};
    s.borderThickness = 5, s.borderOffset = 20;
    s.logoEnabled = true;
    s.logo.path = L"logo.png";
    s.logo.loadCounter = 1;
    s.logo.naturalWidth = 400, s.logo.naturalHeight = 200;
    s.logoWidth = 200, s.logoX = 1500, s.logoY = 60, s.logoOpacity = 80;
    request.ffmpegPath = ffmpeg;
    request.inputPath = clip;
    request.outputPath = output;
    request.pieces = {Piece{0, duration / 6}, Piece{duration / 3, duration}};
    request.sourceDuration = duration;
    request.hasSound = true;
    request.painter = &painter;
    return request;
}

// The message-only window the runner posts to.
struct RunState {
    bool done = false;
    DWORD exitCode = 0;
    size_t progressLines = 0;
    size_t logLines = 0;
    std::string lastLog;
};
RunState* g_state = nullptr;

LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_APP_PROGRESS_LINE:
        TakeOwned<std::string>(lParam);
        if (g_state) ++g_state->progressLines;
        return 0;
    case WM_APP_LOG_LINE: {
        std::unique_ptr<std::string> line = TakeOwned<std::string>(lParam);
        if (g_state && line) ++g_state->logLines, g_state->lastLog = *line;
        return 0;
    }
    case WM_APP_FFMPEG_DONE:
        if (g_state) g_state->done = true, g_state->exitCode = DWORD(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeSink() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SinkProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KpExportBenchSink";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// The ffmpeg.exe this process started last and that still runs (the runner keeps its handle to
// itself), opened to read its processor time at the end; null when the system does not tell.
HANDLE OpenOwnFfmpeg() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    HANDLE found = nullptr;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, L"ffmpeg.exe") == 0)
            found = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

// The editor's path; the build time is given back on its own too. False when something failed.
// ownCpuMs: the processor time this process (the editor's side: build, pipe readers, window)
// used meanwhile; ffmpegCpuMs: ffmpeg's (0 when it could not be found).
bool RunThroughEditor(const FfmpegJobRequest& request, HWND sink, double& totalMs, double& buildMs, double& ownCpuMs,
                      double& ffmpegCpuMs, RunState& state) {
    const double cpuBefore = CpuMs(GetCurrentProcess());
    const double start = NowMs();
    FfmpegJob job;
    std::wstring error;
    if (!BuildFfmpegJob(request, job, error)) {
        std::printf("  build failed: %s\n", Utf8(error).c_str());
        return false;
    }
    buildMs = NowMs() - start;
    state = RunState{};
    g_state = &state;
    FfmpegRunner runner;
    if (!runner.Start(job.arguments, sink)) {
        std::printf("  the runner could not start ffmpeg (%lu)\n", GetLastError());
        DeleteTempFiles(job.tempFiles);
        return false;
    }
    HANDLE child = OpenOwnFfmpeg();
    MSG msg;
    while (!state.done && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    runner.Join();
    ffmpegCpuMs = 0;
    if (child) {
        WaitForSingleObject(child, INFINITE);
        ffmpegCpuMs = CpuMs(child);
        CloseHandle(child);
    }
    const bool moved = FinishExport(job, state.exitCode);
    DeleteTempFiles(job.tempFiles);
    totalMs = NowMs() - start;
    ownCpuMs = CpuMs(GetCurrentProcess()) - cpuBefore;
    g_state = nullptr;
    DeleteFileW(request.outputPath.c_str());
    if (state.exitCode != 0 || !moved) {
        std::printf("  ffmpeg ended with %lu: %s\n", state.exitCode, state.lastLog.c_str());
        return false;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kp_export_bench CLIP [rounds]\n");
        return 2;
    }
    const std::wstring clip = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
    // "pipe": the direct run's standard output goes to a pipe read here instead of NUL.
    const bool directPipe = argc > 3 && _wcsicmp(argv[3], L"pipe") == 0;
    const std::wstring ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        std::fprintf(stderr, "ffmpeg.exe not found\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the overlay pictures go through WIC

    // The clip's length from ffmpeg's description of it.
    std::string description;
    RunFfmpegToCompletion({ffmpeg, L"-hide_banner", L"-i", clip}, nullptr, &description, 30000, 1 << 20);
    double duration = 0;
    if (const size_t at = description.find("Duration: "); at != std::string::npos) {
        int h = 0, m = 0;
        double sec = 0;
        if (std::sscanf(description.c_str() + at + 10, "%d:%d:%lf", &h, &m, &sec) == 3) duration = h * 3600 + m * 60 + sec;
    }
    if (duration <= 1) {
        std::fprintf(stderr, "cannot read the length of %s\n", Utf8(clip).c_str());
        return 1;
    }
    std::wstring output = clip;
    const size_t dot = output.find_last_of(L'.');
    output = (dot == std::wstring::npos ? output : output.substr(0, dot)) + L"_bench.mp4";

    LogoPainter painter;
    const FfmpegJobRequest request = MakeRequest(ffmpeg, clip, output, duration, painter);
    FfmpegJob fixed;
    std::wstring error;
    if (!BuildFfmpegJob(request, fixed, error)) {
        std::fprintf(stderr, "the job cannot be built: %s\n", Utf8(error).c_str());
        return 1;
    }
    const std::wstring directLine = JoinCommandLine(fixed.arguments);
    std::printf("kp_export_bench: %s, %.2f s, %d rounds, output %.2f s\n  %s\n", Utf8(clip).c_str(), duration, rounds,
                fixed.expectedDuration, Utf8(directLine).c_str());
    std::fflush(stdout);

    const HWND sink = MakeSink();
    std::vector<double> directMs, editorMs, buildMs, directCpuMs, ownCpuMs, editorFfmpegCpuMs;
    bool failed = false;
    for (int round = 1; round <= rounds && !failed; ++round) {
        // The order changes every round, so that a machine getting busier or calmer during the
        // run does not favour one side.
        double direct = 0, directCpu = 0, total = 0, build = 0, ownCpu = 0, editorFfmpegCpu = 0;
        RunState state;
        for (int side = 0; side < 2 && !failed; ++side) {
            if ((side == 0) == (round % 2 == 1)) {
                DWORD code = 0;
                const double start = NowMs();
                if (!RunBare(directLine, directPipe, &code, nullptr, &directCpu) || code != 0) {
                    std::printf("  direct run failed (exit %lu)\n", code);
                    failed = true;
                }
                direct = NowMs() - start;
                DeleteFileW(fixed.partialPath.c_str());
            } else if (!RunThroughEditor(request, sink, total, build, ownCpu, editorFfmpegCpu, state)) {
                failed = true;
            }
        }
        if (failed) break;
        directMs.push_back(direct);
        editorMs.push_back(total);
        buildMs.push_back(build);
        directCpuMs.push_back(directCpu);
        ownCpuMs.push_back(ownCpu);
        editorFfmpegCpuMs.push_back(editorFfmpegCpu);
        std::printf("  round %d (%s first): direct %.0f ms (ffmpeg's processor time %.0f ms), editor %.0f ms (ffmpeg's "
                    "processor time %.0f ms; build %.0f ms, processor time on the editor's side %.0f ms, %zu "
                    "progress and %zu log lines)\n",
                    round, round % 2 == 1 ? "direct" : "editor", direct, directCpu, total, editorFfmpegCpu, build,
                    ownCpu, state.progressLines, state.logLines);
        std::fflush(stdout);
    }
    DeleteTempFiles(fixed.tempFiles);
    if (sink) DestroyWindow(sink);
    if (directMs.empty() || editorMs.empty()) return 1;

    const double direct = Percentile(directMs, 50), editor = Percentile(editorMs, 50);
    std::printf("\nmedians of %zu rounds:\n", editorMs.size());
    std::printf("  %-58s %9.0f ms\n",
                directPipe ? "direct: the same command line, CreateProcess, output pipe"
                           : "direct: the same command line, CreateProcess, NUL",
                direct);
    std::printf("  %-58s %9.0f ms\n", "editor: BuildFfmpegJob + FfmpegRunner + FinishExport", editor);
    std::printf("  %-58s %9.0f ms\n", "  of which BuildFfmpegJob", Percentile(buildMs, 50));
    std::printf("  %-58s %+8.2f %%\n", "editor over direct", (editor - direct) * 100.0 / direct);
    std::printf("  %-58s %9.0f ms\n", "ffmpeg's processor time, direct", Percentile(directCpuMs, 50));
    std::printf("  %-58s %9.0f ms\n", "ffmpeg's processor time, editor", Percentile(editorFfmpegCpuMs, 50));
    std::printf("  %-58s %9.0f ms\n", "processor time on the editor's side", Percentile(ownCpuMs, 50));
    CoUninitialize();
    return failed ? 1 : 0;
}
