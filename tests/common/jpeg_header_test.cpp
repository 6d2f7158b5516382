// The JPEG frame-header reader on real encoder output and on hand-built hostile marker streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/jpeg_header.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

// SOI, an APP segment of `appPayload` bytes, then a start-of-frame marker for width × height.
Bytes MakeJpeg(int sofMarker, uint16_t width, uint16_t height, size_t appPayload = 14) {
    Bytes out;
    Append(out, {0xFF, 0xD8, 0xFF, 0xE0});
    const size_t length = appPayload + 2;
    Append(out, {static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)});
    out.insert(out.end(), appPayload, 0x41);
    Append(out, {0xFF, sofMarker, 0x00, 0x11, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x03,
                 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    Append(out, {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0});
    return out;
}

TEST(JpegHeader, ReadsBaselineAndProgressiveFrames) {
    struct Case {
        int marker;
        uint16_t width, height;
        bool progressive;
    } cases[] = {{0xC0, 4000, 3000, false}, {0xC2, 160, 120, true}, {0xC1, 30000, 30000, false}, {0xC0, 1, 65535, false}};
    for (const Case& c : cases) {
        Bytes jpeg = MakeJpeg(c.marker, c.width, c.height);
        Jpeg::FrameHeader header;
        ASSERT_TRUE(Jpeg::ReadFrameHeader(jpeg, header)) << c.marker;
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.progressive, c.progressive);
        EXPECT_EQ(header.components, 3);
        EXPECT_EQ(header.headerEnd, 4u + 16u + 2u + 17u);
    }
}

TEST(JpegHeader, SkipsSegmentsAndFillBytesBeforeTheFrame) {
    Bytes jpeg = MakeJpeg(0xC0, 640, 480, 60000);
    // Fill bytes before the frame marker are allowed.
    jpeg.insert(jpeg.begin() + 4 + 60002, {0xFF, 0xFF});
    Jpeg::FrameHeader header;
    ASSERT_TRUE(Jpeg::ReadFrameHeader(jpeg, header));
    EXPECT_EQ(header.width, 640u);
    EXPECT_EQ(header.height, 480u);
}

TEST(JpegHeader, TellsHowManyBytesACutHeaderNeeds) {
    Bytes jpeg = MakeJpeg(0xC0, 640, 480, 60000);
    Bytes cut(jpeg.begin(), jpeg.begin() + 1000);
    Jpeg::FrameHeader header;
    size_t needed = 0;
    EXPECT_FALSE(Jpeg::ReadFrameHeader(cut, header, &needed));
    EXPECT_EQ(needed, 4u + 60002u);
    // Each answer asks for more than it was given, and following the answers reaches the frame
    // (the reader cannot know a segment's length before it sees the length bytes, so reaching it
    // may take more than one step).
    Bytes more(jpeg.begin(), jpeg.begin() + needed);
    int steps = 0;
    while (!Jpeg::ReadFrameHeader(more, header, &needed)) {
        ASSERT_GT(needed, more.size());
        ASSERT_LE(needed, jpeg.size());
        ASSERT_LT(++steps, 5);
        more.assign(jpeg.begin(), jpeg.begin() + needed);
    }
    EXPECT_EQ(header.width, 640u);
    EXPECT_EQ(header.marker, 0xC0);
}

TEST(JpegHeader, RefusesHostileStreams) {
    const Bytes cases[] = {
        {},
        {0xFF},
        {0x89, 0x50, 0x4E, 0x47},
        {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02},                    // image data before any frame
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01},                    // length below 2
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x05, 8, 0, 1, 0},        // frame header too short
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x08, 8, 0, 1, 0, 0, 3},  // width 0
        {0xFF, 0xD8, 0x00, 0xC0},                                // no marker
        {0xFF, 0xD8, 0xFF, 0xD9},                                // end of image
    };
    for (const Bytes& bytes : cases) {
        Jpeg::FrameHeader header;
        EXPECT_FALSE(Jpeg::ReadFrameHeader(bytes, header)) << bytes.size();
    }
    // A stream of nothing but fill bytes ends without reading past the data.
    Bytes fill(100000, 0xFF);
    fill[1] = 0xD8;
    Jpeg::FrameHeader header;
    EXPECT_FALSE(Jpeg::ReadFrameHeader(fill, header));
}

}  // namespace
