#pragma once
// Reads what ffmpeg prints about an input ("-hide_banner -i path", standard error): the first
// video stream's frame size, rate and rotation, the duration and whether a sound stream exists.
// Plain C++: the text comes from outside and is fuzzed natively.
#include <cstddef>
#include <string_view>

struct ProbeResult {
    bool found = false;      // a video stream with a frame size
    int width = 0;           // as stored, before any rotation
    int height = 0;
    double fps = 0;          // 0 when not printed
    double duration = 0;     // seconds; 0 when not printed or "N/A"
    int rotation = 0;        // degrees from the video stream's display matrix, rounded
    bool hasAudio = false;   // a sound stream exists
};

// Only so much of the text is read, and so much of each line.
constexpr std::size_t kProbeTextLimit = std::size_t(1) << 20;
constexpr std::size_t kProbeLineLimit = 4096;
// Larger frame sides are not taken for a size.
constexpr int kProbeMaxSide = 16384;

ProbeResult ParseProbe(std::string_view text);

// True when the rotation turns the picture on its side (width and height swap).
bool ProbeQuarterTurn(int rotation);
