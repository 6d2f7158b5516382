// The JPEG frame-header reader on real encoder output and on hand-built hostile marker streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/jpeg_header.h"
#include "tests/support/test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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

Bytes ReadFixture(const std::wstring& name) {
    std::ifstream in(std::filesystem::path(FixturePath(name)), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(const Jpeg::EighthScale& image, uint32_t x, uint32_t y, Rgb want, int tolerance = 40) {
    const uint8_t* p = image.bgr.data() + size_t(y) * image.stride + 3 * x;
    if (std::abs(p[2] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance &&
        std::abs(p[0] - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") is r" << int{p[2]} << " g" << int{p[1]} << " b"
                                         << int{p[0]};
}

// Real encoder output: the 60 x 40 quadrant picture (no chroma subsampling) becomes 8 x 5 block
// averages with the quadrants' colours; the 6000 x 4000 photo (4:2:0) becomes 750 x 500 with its
// red square in the top left and the gradient's ends elsewhere.
TEST(JpegEighthScale, BlockAveragesOfRealFiles) {
    {
        Jpeg::EighthScale image;
        ASSERT_TRUE(Jpeg::DecodeEighthScale(ReadFixture(L"orient-1.jpg"), image));
        EXPECT_EQ(image.width, 8u);
        EXPECT_EQ(image.height, 5u);
        EXPECT_TRUE(Near(image, 0, 0, {255, 0, 0}));
        EXPECT_TRUE(Near(image, 7, 0, {0, 255, 0}));
        EXPECT_TRUE(Near(image, 0, 4, {0, 0, 255}));
        EXPECT_TRUE(Near(image, 7, 4, {255, 255, 0}));
    }
    {
        Jpeg::EighthScale image;
        ASSERT_TRUE(Jpeg::DecodeEighthScale(ReadFixture(L"big-6000x4000-o6.jpg"), image));
        EXPECT_EQ(image.width, 750u);
        EXPECT_EQ(image.height, 500u);
        EXPECT_TRUE(Near(image, 30, 30, {255, 0, 0}));
        EXPECT_TRUE(Near(image, 700, 5, {0x30, 0x40, 0x50}, 24));
        EXPECT_TRUE(Near(image, 700, 495, {0xe0, 0xc0, 0xa0}, 24));
    }
}

// What it does not decode it refuses, so that the platform decodes it: other kinds of frame,
// damaged and cut data, frames too large for the bound. Nothing reads past the data.
TEST(JpegEighthScale, RefusesWhatItDoesNotDecode) {
    const Bytes whole = ReadFixture(L"big-6000x4000-o6.jpg");
    ASSERT_GT(whole.size(), 10000u);
    Jpeg::EighthScale image;
    EXPECT_FALSE(Jpeg::DecodeEighthScale(Bytes(whole.begin(), whole.begin() + whole.size() / 3), image)) << "cut";
    EXPECT_FALSE(Jpeg::DecodeEighthScale(whole, image, 1000)) << "over the pixel bound";
    Bytes scrambled = whole;
    for (size_t i = scrambled.size() / 2; i < scrambled.size() - 2; i += 7) scrambled[i] = 0xFF;
    Jpeg::EighthScale damaged;
    if (Jpeg::DecodeEighthScale(scrambled, damaged)) {
        EXPECT_EQ(damaged.width, 750u);  // stuffed 0xFF bytes may still decode as something: whole
    }
    EXPECT_FALSE(Jpeg::DecodeEighthScale(MakeJpeg(0xC2, 64, 64), image)) << "progressive";
    EXPECT_FALSE(Jpeg::DecodeEighthScale(MakeJpeg(0xC9, 64, 64), image)) << "arithmetic";
    EXPECT_FALSE(Jpeg::DecodeEighthScale(MakeJpeg(0xC0, 64, 64), image)) << "no tables";
    EXPECT_FALSE(Jpeg::DecodeEighthScale(ReadFixture(L"truncated.jpg"), image)) << "truncated fixture";
    EXPECT_FALSE(Jpeg::DecodeEighthScale(Bytes{0xFF, 0xD8, 0xFF, 0xD9}, image));
    EXPECT_FALSE(Jpeg::DecodeEighthScale(Bytes{}, image));
}

}  // namespace
