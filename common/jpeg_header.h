#pragma once
// The frame header of a JPEG held in memory: its declared width and height, read from the
// start-of-frame marker without decoding anything. Used to answer size questions and to refuse
// oversized frames before any decoder is created (on some platforms creating the decoder already
// decodes the whole picture).
//
// The bytes come from files of any origin: every length is checked against the data, the walk
// is bounded by the data's size, and nothing here allocates.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Jpeg {

struct FrameHeader {
    uint32_t width = 0;
    uint32_t height = 0;       // 0 when the frame declares its height later (DNL marker)
    uint8_t components = 0;
    uint8_t precision = 0;
    bool progressive = false;
    uint8_t marker = 0;        // the start-of-frame marker (0xC0 baseline, 0xC2 progressive, ...)
    size_t headerEnd = 0;      // bytes of the file up to the end of the frame header
};

// Walks the marker segments from SOI to the first start-of-frame marker (SOF0..SOF15 less DHT,
// JPG and DAC). False when the data is not a JPEG, ends before the frame header, or reaches the
// image data first. When false and `needed` is not null, *needed tells how many bytes would hold
// the next segment (0 when more bytes cannot help).
bool ReadFrameHeader(std::span<const uint8_t> jpeg, FrameHeader& out, size_t* needed = nullptr);

}  // namespace Jpeg

namespace Jpeg {

// A JPEG decoded at one eighth of its size: each 8 x 8 block becomes one pixel, its average
// (the block's DC coefficient), as decoders that scale while decoding do it. Only the Huffman data
// is walked; no inverse transform, no upsampling of the full frame. For platforms whose decoder
// cannot decode at a reduced scale (it then decodes all 12 million pixels of a photo to make a
// 128-pixel tile).
struct EighthScale {
    uint32_t width = 0;   // ceil(frame width / 8)
    uint32_t height = 0;  // ceil(frame height / 8)
    uint32_t stride = 0;  // bytes per row of bgr
    std::vector<uint8_t> bgr;  // 24-bit BGR, top-down
};

// Baseline and extended sequential Huffman frames with 8-bit samples, one component (gray) or three
// (YCbCr), sampling factors up to 4, one interleaved scan, restart intervals. False for everything
// else (progressive, arithmetic, lossless, 12-bit, CMYK, Adobe RGB, several scans) and for damaged
// data: the caller then decodes through the platform. Sizes and codes from the file are checked;
// work and memory are bounded by the frame size, which must not exceed `maxPixels` at 1/8 scale.
bool DecodeEighthScale(std::span<const uint8_t> jpeg, EighthScale& out, uint64_t maxPixels = 16u << 20);

}  // namespace Jpeg
