/*
 * Checks LoadLogo, which decodes a raster picture through the fixture's WIC factory into a
 * LogoImage. A successful load records the path and the natural size, and stores premultiplied
 * BGRA pixels at four bytes per pixel. It also raises loadCounter, so each new load can be told
 * apart. A load that fails, whether the file is damaged, is not a picture or is missing, returns
 * false and leaves every field of the previous logo as it was.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"
#include "video-editor/overlay/logo_loader.h"

namespace {

class LogoLoaderTest : public WicFixture {};

}  // namespace

TEST_F(LogoLoaderTest, ARasterPictureWithItsSizeAndPremultipliedPixels) {
    LogoImage logo;
    ASSERT_TRUE(LoadLogo(wic_.Get(), FixturePath(L"alpha-100x80.png"), logo));
    EXPECT_EQ(logo.path, FixturePath(L"alpha-100x80.png"));
    EXPECT_FALSE(logo.isSvg);
    EXPECT_EQ(logo.naturalWidth, 100.f);
    EXPECT_EQ(logo.naturalHeight, 80.f);
    // 100 times 80 pixels at 4 bytes each gives 32000 bytes, with no row padding.
    ASSERT_EQ(logo.pixels.size(), 100u * 80u * 4u);
    EXPECT_TRUE(logo.Loaded());
    // Premultiplied: no colour channel exceeds its alpha.
    for (std::size_t i = 0; i < logo.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_LE(logo.pixels[i + c], logo.pixels[i + 3]) << i;
    // Column 50 is red at alpha 128: premultiplied, its red is about 128, not 255.
    const std::uint8_t* half = &logo.pixels[(10 * 100 + 50) * 4];
    // Premultiplying red 255 by alpha 128 gives 255 times 128 over 255, which is about 128.
    EXPECT_NEAR(half[2], 128, 2);
    EXPECT_NEAR(half[3], 128, 2);
    // Byte 0 of a BGRA pixel is blue; column 5 is fully opaque blue, so premultiplying leaves it
    // at 255.
    const std::uint8_t* blue = &logo.pixels[(10 * 100 + 5) * 4];
    EXPECT_EQ(blue[0], 255);
    EXPECT_EQ(blue[3], 255);
    // Another successful load must raise the counter, even into the same LogoImage.
    const int first = logo.loadCounter;
    ASSERT_TRUE(LoadLogo(wic_.Get(), FixturePath(L"gray.png"), logo));
    EXPECT_GT(logo.loadCounter, first);
}

TEST_F(LogoLoaderTest, ABrokenOrMissingPictureKeepsThePreviousLogo) {
    LogoImage logo;
    ASSERT_TRUE(LoadLogo(wic_.Get(), FixturePath(L"alpha-100x80.png"), logo));
    // A full copy taken before the failing loads, so path, counter and pixels can be compared
    // afterwards.
    const LogoImage before = logo;
    // Three kinds of failure in turn: a damaged file, a file whose content is not a picture, and a
    // path that does not exist.
    for (const wchar_t* name : {L"corrupt.png", L"not-a-picture.jpg", L"no-such-file.png"}) {
        EXPECT_FALSE(LoadLogo(wic_.Get(), FixturePath(name), logo)) << name;
        EXPECT_EQ(logo.path, before.path);
        EXPECT_EQ(logo.loadCounter, before.loadCounter);
        EXPECT_EQ(logo.pixels, before.pixels);
    }
}
