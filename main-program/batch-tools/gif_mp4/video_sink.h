#pragma once
// Where the export's samples go: an encoder writing a file. The export speaks only to this
// interface; the platform's encoder is one implementation (mf_video_sink.cpp).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace GifMp4 {

struct VideoFormat {
    uint32_t width = 0;    // even
    uint32_t height = 0;   // even
    uint32_t fps = 0;
    uint32_t bitrate = 0;  // bits per second
};

class VideoSink {
public:
    virtual ~VideoSink() = default;
    // Prepares the encoder writing to path. Empty on success, else the message to show.
    virtual std::wstring Open(const std::wstring& path, const VideoFormat& format) = 0;
    // One sample: RGB32 rows bottom row first (width x height x 4 bytes), its time and duration in
    // 100 ns units. False when the encoder refused it.
    virtual bool Write(std::span<const uint8_t> bottomUpRgb32, int64_t time, int64_t duration) = 0;
    // Finishes the file. False when it could not be closed properly.
    virtual bool Finish() = 0;
};

// The platform's H.264 MP4 encoder (Media Foundation's sink writer).
std::unique_ptr<VideoSink> CreateMediaFoundationSink();

}  // namespace GifMp4
