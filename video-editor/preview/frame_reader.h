#pragma once
// A source of single decoded frames of one video at arbitrary times.
#include <string>

#include "video-editor/preview/video_frame.h"

class FrameReader {
public:
    virtual ~FrameReader() = default;
    // Opens the file and fills in what is known of it; false when this reader cannot handle it.
    virtual bool Open(const std::wstring& path, VideoInfo& info) = 0;
    // Decodes the frame shown at the time (seconds) into a top-down BGRA frame.
    virtual bool ReadFrame(double seconds, VideoFrame& frame) = 0;
};
