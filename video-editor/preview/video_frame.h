#pragma once
// What the preview knows of an opened video, and one decoded frame of it.
#include <cstdint>
#include <vector>

struct VideoInfo {
    int32_t width = 0;
    int32_t height = 0;
    double fps = 25;
    double duration = 0;          // seconds; 0 when unknown
    bool throughFfmpeg = false;   // the preview runs ffmpeg for every frame
};

// Rows top to bottom without gaps, bytes B, G, R, A with A = 255. The frame changes hands with
// its owner: worker, posted message, window, preview canvas.
struct VideoFrame {
    int32_t generation = 0;
    double time = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};
