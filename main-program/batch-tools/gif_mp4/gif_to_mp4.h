#pragma once
// An animated GIF written as an H.264 MP4 video at a fixed frame rate over a white background.
#include "common/gif_animation.h"
#include "main-program/batch-tools/gif_mp4/video_sink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct Mp4ExportResult {
    bool ok = false;
    std::wstring error;          // the message to show when ok is false
    uint32_t framesWritten = 0;  // samples written, repeats counted
    double seconds = 0.0;        // duration of the video
};

// Writes the animation's frames to outputPath as a video of fps frames per second, each frame
// repeated as long as its delay lasts, through the platform's encoder. sourcePath is the GIF the
// animation came from: the output may not be that file. The video is written to a temporary file
// beside the output and takes the output's place only on success; on failure no new file is left
// and an existing output stays as it was. COM must be initialised on the calling thread.
Mp4ExportResult ExportGifToMp4(const Gif::Animation& animation, const std::wstring& sourcePath,
                               const std::wstring& outputPath, uint32_t fps);

// The same through the sink the factory makes (tests give a recording sink).
using VideoSinkFactory = std::function<std::unique_ptr<GifMp4::VideoSink>()>;
Mp4ExportResult ExportGifToMp4(const Gif::Animation& animation, const std::wstring& sourcePath,
                               const std::wstring& outputPath, uint32_t fps, const VideoSinkFactory& makeSink);

// The name offered for the video: the GIF's path with everything from its last "." replaced by
// ".mp4" (".mp4" appended when the name has no dot).
std::wstring SuggestedMp4Path(const std::wstring& gifPath);
// The report of a finished export: "Готово: N кадров, S с." with the seconds to one decimal, a
// blank line and the video's file name.
std::wstring Mp4DoneText(const Mp4ExportResult& result, const std::wstring& fileName);
