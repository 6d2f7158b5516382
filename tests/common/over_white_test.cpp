// Premultiplied pixels laid on white: what each alpha turns into, the row padding of the result,
// and buffers that do not hold what the sizes claim.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/over_white.h"

namespace {

TEST(OverWhite, EachAlphaLiftsTheColourTowardsWhite) {
    struct Case {
        uint8_t b, g, r, a;
        uint8_t eb, eg, er;
    };
    const Case cases[] = {
        {10, 20, 30, 255, 10, 20, 30},     // opaque: unchanged
        {0, 0, 0, 0, 255, 255, 255},       // transparent: white
        {0, 0, 128, 128, 127, 127, 255},   // half red: pink
        {100, 100, 100, 100, 255, 255, 255},  // lifted and clamped
        {0, 64, 0, 200, 55, 119, 55},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> pixel{c.b, c.g, c.r, c.a};
        std::vector<uint8_t> bgr;
        ASSERT_TRUE(PremultipliedOverWhite(pixel.data(), pixel.size(), 1, 1, 4, bgr));
        ASSERT_EQ(bgr.size(), 4u);  // one pixel, padded to four bytes
        EXPECT_EQ(bgr[0], c.eb);
        EXPECT_EQ(bgr[1], c.eg);
        EXPECT_EQ(bgr[2], c.er) << int(c.a);
    }
}

TEST(OverWhite, RowsKeepTheirOrderWithTheSourceStride) {
    // 2 x 2 pixels in rows of 12 bytes (4 bytes of padding each).
    const std::vector<uint8_t> pbgra{1, 2, 3, 255, 4, 5, 6, 255, 0xEE, 0xEE, 0xEE, 0xEE,
                                     7, 8, 9, 255, 0, 0, 0, 0,   0xEE, 0xEE, 0xEE, 0xEE};
    std::vector<uint8_t> bgr;
    ASSERT_TRUE(PremultipliedOverWhite(pbgra.data(), pbgra.size(), 2, 2, 12, bgr));
    EXPECT_EQ(OverWhiteStride(2), 8u);
    const std::vector<uint8_t> expected{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 255, 255, 255, 0, 0};
    EXPECT_EQ(bgr, expected);
}

TEST(OverWhite, RefusesSizesTheBufferDoesNotHold) {
    std::vector<uint8_t> pixels(16, 255), bgr{1};
    EXPECT_FALSE(PremultipliedOverWhite(pixels.data(), pixels.size(), 3, 2, 8, bgr));   // 24 bytes needed
    EXPECT_TRUE(bgr.empty());
    EXPECT_FALSE(PremultipliedOverWhite(pixels.data(), pixels.size(), 2, 2, 4, bgr));   // stride under a row
    EXPECT_FALSE(PremultipliedOverWhite(pixels.data(), pixels.size(), 0, 2, 8, bgr));
    EXPECT_FALSE(PremultipliedOverWhite(nullptr, 0, 1, 1, 4, bgr));
    EXPECT_FALSE(PremultipliedOverWhite(pixels.data(), pixels.size(), 0x40000000u, 0x40000000u, 0x100000000ull, bgr));
    EXPECT_TRUE(PremultipliedOverWhite(pixels.data(), pixels.size(), 2, 2, 8, bgr));  // exactly enough
}

}  // namespace
