// The arithmetic of the video export: samples per frame, even sizes, bitrate, white background
// and bottom-up rows.
#include "main-program/batch-tools/gif_mp4/gif_frame_plan.h"

#include <gtest/gtest.h>

#include <vector>

using namespace GifMp4;

TEST(GifFramePlan, RepeatsAtFiftyFramesPerSecond) {
    struct Case {
        uint32_t delayMs, repeats;
    };
    const Case cases[] = {
        {0, 1},    // never less than one sample
        {9, 1},    // 0.45 -> 0, raised to 1
        {10, 1},   // 0.5 rounds half up
        {20, 1},   {29, 1}, {30, 2},  // 1.5 rounds up
        {35, 2},   {50, 3},  // 2.5 rounds up
        {100, 5},  {1000, 50}, {65535 * 10, 32768},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameRepeats(c.delayMs, 50), c.repeats) << "delay " << c.delayMs;
    EXPECT_EQ(SampleDuration(50), 200'000);
    EXPECT_EQ(FrameRepeats(100, 25), 3u);  // 2.5 at another rate
}

TEST(GifFramePlan, EvenSizesAndBitrate) {
    struct Case {
        uint32_t width, height, evenWidth, evenHeight, bitrate;
    };
    const Case cases[] = {
        {301, 201, 300, 200, 1'000'000},      // 450,000 raised to the floor
        {1920, 1080, 1920, 1080, 15'552'000},
        {1921, 1081, 1920, 1080, 15'552'000},
        {2, 2, 2, 2, 1'000'000},
        {20000, 20000, 20000, 20000, 40'000'000},  // capped
    };
    for (const Case& c : cases) {
        const uint32_t w = EvenSide(c.width), h = EvenSide(c.height);
        EXPECT_EQ(w, c.evenWidth);
        EXPECT_EQ(h, c.evenHeight);
        EXPECT_EQ(VideoBitrate(w, h, 50), c.bitrate) << c.width << " x " << c.height;
    }
}

TEST(GifFramePlan, PremultipliedPixelsGoOverWhite) {
    struct Case {
        uint8_t in[4], out[4];  // B, G, R, A (premultiplied)
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}},            // transparent: white
        {{10, 20, 30, 255}, {10, 20, 30, 255}},          // opaque: unchanged
        {{64, 0, 128, 128}, {191, 127, 255, 255}},       // half: c + 127, capped
        {{1, 2, 3, 1}, {255, 255, 255, 255}},            // nearly transparent
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px(c.in, c.in + 4);
        PutOverWhite(px);
        EXPECT_EQ(px, std::vector<uint8_t>(c.out, c.out + 4)) << int(c.in[0]) << "," << int(c.in[3]);
    }
}

TEST(GifFramePlan, RowsBottomFirst) {
    // 1 x 3 pixels: rows A, B, C become C, B, A.
    const std::vector<uint8_t> source = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    std::vector<uint8_t> target(12);
    ASSERT_TRUE(CopyRowsBottomUp(source, 1, 3, target));
    EXPECT_EQ(target, (std::vector<uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
    std::vector<uint8_t> small(11);
    EXPECT_FALSE(CopyRowsBottomUp(source, 1, 3, small));
    EXPECT_FALSE(CopyRowsBottomUp(small, 1, 3, target));
}
