/*
 * Reads video through ffmpeg processes. ProbeVideoFile runs ffmpeg on the file alone and parses
 * the description it prints, and OpenProbed stores that probe together with the display size.
 * ReadFrame then starts one ffmpeg per frame, which seeks to the time and writes one raw BGRA
 * picture to standard output; it returns false until an open has succeeded.
 */
#include "video-editor/preview/ff_reader.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "video-editor/ffmpeg/ffmpeg_process.h"

bool ProbeVideoFile(const std::wstring& path, ProbeResult& probe) {
    const std::wstring ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) return false;
    std::string description;
    // Given an input and no output, ffmpeg prints the file's description to standard error, which
    // is the text collected here.
    if (!RunFfmpegToCompletion({ffmpeg, L"-hide_banner", L"-i", path}, nullptr, &description, 30000,
                               kProbeTextLimit))
        return false;
    probe = ParseProbe(description);
    return true;
}

bool FfReader::Open(const std::wstring& path, VideoInfo& info) {
    ProbeResult probe;
    if (!ProbeVideoFile(path, probe)) return false;
    return OpenProbed(path, probe, info);
}

bool FfReader::OpenProbed(const std::wstring& path, const ProbeResult& probe, VideoInfo& info) {
    ffmpeg_ = FindFfmpeg();
    if (ffmpeg_.empty() || !probe.found) return false;
    path_ = path;
    probe_ = probe;
    width_ = probe.width;
    height_ = probe.height;
    // A quarter-turn rotation swaps the sides to match the upright frames ffmpeg decodes.
    if (ProbeQuarterTurn(probe.rotation)) std::swap(width_, height_);
    info.width = width_;
    info.height = height_;
    if (probe.fps > 0) info.fps = probe.fps;
    info.duration = probe.duration;
    info.throughFfmpeg = true;
    return width_ >= 1 && height_ >= 1;
}

bool FfReader::ReadFrame(double seconds, VideoFrame& frame) {
    if (ffmpeg_.empty() || width_ < 1 || height_ < 1) return false;
    wchar_t at[64];
    std::swprintf(at, 64, L"%.3f", std::max(seconds, 0.0));
    // A 1920 x 1080 frame needs 1920 * 1080 * 4 = 8294400 bytes; any output past that is not used.
    const uint64_t need = uint64_t(width_) * uint64_t(height_) * 4;
    std::vector<std::wstring> arguments = {ffmpeg_, L"-hide_banner", L"-loglevel", L"error", L"-ss", at,
                                           L"-i", path_, L"-frames:v", L"1", L"-f", L"rawvideo",
                                           L"-pix_fmt", L"bgra", L"-"};
    std::string pixels;
    if (!RunFfmpegToCompletion(arguments, &pixels, nullptr, 30000, size_t(need))) return false;
    if (pixels.size() < need && seconds <= 0.0005) {
        // A bare stream without an index (raw H.264) cannot be positioned at all, not even at its
        // start: the first frame is read without positioning.
        arguments.erase(arguments.begin() + 4, arguments.begin() + 6);
        pixels.clear();
        if (!RunFfmpegToCompletion(arguments, &pixels, nullptr, 30000, size_t(need))) return false;
    }
    if (pixels.size() < need) return false;
    frame.width = width_;
    frame.height = height_;
    frame.time = seconds;
    frame.pixels.resize(size_t(need));
    std::memcpy(frame.pixels.data(), pixels.data(), size_t(need));
    // Every fourth byte is alpha, and it is set to opaque.
    for (size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    return true;
}
