#pragma once
// The fallback reader: ffmpeg describes the file once, then runs once for every frame and hands
// the pixels over as raw BGRA on its standard output. ffmpeg applies a rotation tag itself.
#include <string>

#include "video-editor/preview/frame_reader.h"
#include "video-editor/preview/probe_parser.h"

// Runs "ffmpeg -hide_banner -i path" and reads its description; false when ffmpeg is missing or
// cannot start.
bool ProbeVideoFile(const std::wstring& path, ProbeResult& probe);

class FfReader : public FrameReader {
public:
    bool Open(const std::wstring& path, VideoInfo& info) override;
    // The same with a description already read.
    bool OpenProbed(const std::wstring& path, const ProbeResult& probe, VideoInfo& info);
    bool ReadFrame(double seconds, VideoFrame& frame) override;

    const ProbeResult& Probe() const { return probe_; }

private:
    std::wstring ffmpeg_;
    std::wstring path_;
    int width_ = 0;
    int height_ = 0;
    ProbeResult probe_;
};
