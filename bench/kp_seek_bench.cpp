// kp_seek_bench: how long the video editor's frame readers take to show the frame at a random
// time of a 1080p clip, beside ffmpeg.exe doing the same decode directly in the same run.
//
//   bash bench/make-clips.sh /tmp/kp-clips          (once: 60 s 1920 x 1080 H.264 with sound)
//   cmake --build BUILD --target kp_seek_bench
//   bash tools/test-world.sh start BUILD
//   bash tools/wine-run.sh BUILD BUILD/bench/kp_seek_bench.exe 'Z:\tmp\kp-clips\clip1080.mp4' [count] [seed]
//
// `count` random times (default 20, fixed seed 2026 unless given) are drawn over the clip's length
// and every reader reads the frame at each of them in that order:
//   - MfReader (the source reader, reused between requests), when the runtime opens the file;
//   - FfReader (one ffmpeg run per frame, raw BGRA on a pipe);
//   - the reference: the same ffmpeg command line started bare with CreateProcess, its output
//     read and thrown away;
//   - the bare start of "ffmpeg -version" (standard output to NUL), the fixed cost of every
//     FfReader frame.
// Prints the open time of each reader, and the median and 95th percentile per frame.
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "kp_bench_common.h"  // beside this file
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/preview/ff_reader.h"
#include "video-editor/preview/mf_reader.h"

using namespace kpbench;

namespace {

// Frame times in seconds, whole milliseconds, inside [0, duration - 0.5).
std::vector<double> RandomTimes(double duration, int count, unsigned seed) {
    std::mt19937 random(seed);
    const std::uint32_t spanMs = std::uint32_t(std::max(1.0, (duration - 0.5) * 1000.0));
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(double(random() % spanMs) / 1000.0);
    return times;
}

// Reads every time with the reader; false when a frame could not be read.
bool TimeReader(FrameReader& reader, const std::vector<double>& times, int width, int height,
                std::vector<double>& ms) {
    bool all = true;
    for (double t : times) {
        VideoFrame frame;
        const double start = NowMs();
        const bool ok = reader.ReadFrame(t, frame);
        ms.push_back(NowMs() - start);
        if (!ok || frame.width != width || frame.height != height) {
            std::printf("    frame at %.3f s: %s\n", t, ok ? "wrong size" : "not read");
            all = false;
        }
    }
    return all;
}

// Where the source reader stops on the file: its creation, or the RGB32 output the reader asks
// for. Printed when MfReader refuses the file.
void ExplainRefusal(const std::wstring& clip) {
    Microsoft::WRL::ComPtr<IMFAttributes> attributes;
    MFCreateAttributes(&attributes, 1);
    attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
    Microsoft::WRL::ComPtr<IMFSourceReader> reader;
    HRESULT hr = MFCreateSourceReaderFromURL(clip.c_str(), attributes.Get(), &reader);
    if (FAILED(hr)) {
        std::printf("    MFCreateSourceReaderFromURL: 0x%08lx\n", static_cast<unsigned long>(hr));
        return;
    }
    const DWORD video = DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    Microsoft::WRL::ComPtr<IMFMediaType> native;
    hr = reader->GetNativeMediaType(video, 0, &native);
    GUID subtype{};
    if (SUCCEEDED(hr)) native->GetGUID(MF_MT_SUBTYPE, &subtype);
    std::printf("    native video type: 0x%08lx, subtype %08lx\n", static_cast<unsigned long>(hr),
                static_cast<unsigned long>(subtype.Data1));
    Microsoft::WRL::ComPtr<IMFMediaType> wanted;
    MFCreateMediaType(&wanted);
    wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    wanted->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    hr = reader->SetCurrentMediaType(video, nullptr, wanted.Get());
    std::printf("    SetCurrentMediaType(RGB32): 0x%08lx\n", static_cast<unsigned long>(hr));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kp_seek_bench CLIP [count] [seed]\n");
        return 2;
    }
    const std::wstring clip = argv[1];
    const int count = argc > 2 ? std::max(1, _wtoi(argv[2])) : 20;
    const unsigned seed = argc > 3 ? unsigned(_wtoi(argv[3])) : 2026u;
    const std::wstring ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        std::fprintf(stderr, "ffmpeg.exe not found\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HRESULT mf = MFStartup(MF_VERSION, MFSTARTUP_LITE);

    // The clip's facts come from ffmpeg's description (the FfReader's open).
    FfReader ff;
    VideoInfo ffInfo;
    double start = NowMs();
    if (!ff.Open(clip, ffInfo)) {
        std::fprintf(stderr, "ffmpeg cannot read %s\n", Utf8(clip).c_str());
        return 1;
    }
    const double ffOpenMs = NowMs() - start;
    const std::vector<double> times = RandomTimes(ffInfo.duration > 0 ? ffInfo.duration : 10, count, seed);
    std::printf("kp_seek_bench: %s, %dx%d, %.2f s, %.3f fps; %d times, seed %u\n", Utf8(clip).c_str(), ffInfo.width,
                ffInfo.height, ffInfo.duration, ffInfo.fps, count, seed);
    std::printf("  times:");
    for (double t : times) std::printf(" %.3f", t);
    std::printf("\n");
    std::fflush(stdout);

    // The source reader.
    std::vector<double> mfMs;
    {
        MfReader reader;
        VideoInfo info;
        start = NowMs();
        const bool opened = SUCCEEDED(mf) && reader.Open(clip, info);
        const double openMs = NowMs() - start;
        if (!opened) {
            std::printf("  MfReader: the source reader refused the file under this runtime (%.1f ms)%s\n", openMs,
                        SUCCEEDED(mf) ? "" : ", Media Foundation did not start");
            if (SUCCEEDED(mf)) ExplainRefusal(clip);
        } else {
            std::printf("  MfReader open: %.1f ms (%dx%d, %.3f fps)\n", openMs, info.width, info.height, info.fps);
            if (!TimeReader(reader, times, info.width, info.height, mfMs))
                std::printf("  MfReader: some frames were not read\n");
        }
    }
    std::fflush(stdout);

    // One ffmpeg run per frame, the same command line started bare, and the start of the process
    // alone, taken in turn at every time so that the load of the machine falls on all three alike.
    std::printf("  FfReader open (ffmpeg describes the file): %.1f ms\n", ffOpenMs);
    std::vector<double> ffMs, bareMs, versionMs;
    const unsigned long long need = static_cast<unsigned long long>(ffInfo.width) * static_cast<unsigned long long>(ffInfo.height) * 4;
    const std::wstring version = JoinCommandLine({ffmpeg, L"-version"});
    bool ffAll = true;
    for (double t : times) {
        ffAll = TimeReader(ff, {t}, ffInfo.width, ffInfo.height, ffMs) && ffAll;

        wchar_t at[64];
        std::swprintf(at, 64, L"%.3f", t);
        const std::wstring line = JoinCommandLine({ffmpeg, L"-hide_banner", L"-loglevel", L"error", L"-ss", at, L"-i",
                                                   clip, L"-frames:v", L"1", L"-f", L"rawvideo", L"-pix_fmt", L"bgra",
                                                   L"-"});
        unsigned long long bytes = 0;
        start = NowMs();
        const bool ran = RunBare(line, true, nullptr, &bytes);
        bareMs.push_back(NowMs() - start);
        if (!ran || bytes < need) std::printf("    bare ffmpeg at %.3f s: %llu bytes\n", t, bytes);

        start = NowMs();
        RunBare(version, false);
        versionMs.push_back(NowMs() - start);
    }
    if (!ffAll) std::printf("  FfReader: some frames were not read\n");

    std::printf("\nper frame, %d random times:\n", count);
    if (!mfMs.empty()) PrintRow("MfReader::ReadFrame", mfMs);
    else std::printf("  %-58s refused by the runtime\n", "MfReader::ReadFrame");
    PrintRow("FfReader::ReadFrame", ffMs);
    PrintRow("reference: ffmpeg.exe, the same command, bare start", bareMs);
    PrintRow("reference: ffmpeg.exe -version, bare start", versionMs);
    std::fflush(stdout);
    if (SUCCEEDED(mf)) MFShutdown();
    CoUninitialize();
    return 0;
}
