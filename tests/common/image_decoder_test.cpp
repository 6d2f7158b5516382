// The WIC decoder on real files made by tests/fixtures/make-pictures.sh: sizes, orientation (checked
// by where coloured quadrants end up), box scaling, embedded thumbnails, formats, damaged files,
// per-thread factories and the log lines of a decode.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "common/log.h"
#include "tests/support/child_run.h"
#include "tests/support/test_paths.h"

namespace {

struct Colour {
    int r, g, b;
};
constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};
constexpr Colour kCyan{0, 255, 255}, kMagenta{255, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

struct Bgra {
    int b, g, r, a;
};

Bgra PixelAt(IWICBitmap* bitmap, UINT x, UINT y) {
    BYTE px[4] = {};
    const WICRect rect{static_cast<INT>(x), static_cast<INT>(y), 1, 1};
    EXPECT_TRUE(SUCCEEDED(bitmap->CopyPixels(&rect, 4, 4, px)));
    return {px[0], px[1], px[2], px[3]};
}

// JPEG compression blurs colours a little; the fixtures use saturated ones far apart.
::testing::AssertionResult OpaqueNear(const LoadedImage& image, UINT x, UINT y, Colour want, int tolerance = 48) {
    const Bgra p = PixelAt(image.bitmap.Get(), x, y);
    if (p.a == 255 && std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
        std::abs(p.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is r" << p.r << " g" << p.g << " b"
                                         << p.b << " a" << p.a << ", want r" << want.r << " g" << want.g << " b"
                                         << want.b;
}

// Checks the four corners (a few pixels in) of the decoded bitmap.
void ExpectCorners(const LoadedImage& image, Colour tl, Colour tr, Colour bl, Colour br) {
    ASSERT_TRUE(image.bitmap);
    const UINT right = image.bitmapWidth - 3, bottom = image.bitmapHeight - 3;
    EXPECT_TRUE(OpaqueNear(image, 2, 2, tl)) << "top left";
    EXPECT_TRUE(OpaqueNear(image, right, 2, tr)) << "top right";
    EXPECT_TRUE(OpaqueNear(image, 2, bottom, bl)) << "bottom left";
    EXPECT_TRUE(OpaqueNear(image, right, bottom, br)) << "bottom right";
}

void ExpectBitmapSize(const LoadedImage& image, UINT w, UINT h) {
    ASSERT_TRUE(image.bitmap);
    EXPECT_EQ(image.bitmapWidth, w);
    EXPECT_EQ(image.bitmapHeight, h);
    UINT realW = 0, realH = 0;
    ASSERT_TRUE(SUCCEEDED(image.bitmap->GetSize(&realW, &realH)));
    EXPECT_EQ(realW, w);
    EXPECT_EQ(realH, h);
    WICPixelFormatGUID format{};
    ASSERT_TRUE(SUCCEEDED(image.bitmap->GetPixelFormat(&format)));
    EXPECT_TRUE(IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA));
}

class Decoder : public ::testing::Test {
protected:
    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
};

// ---- extension tables ----

TEST(ImageExtensions, TablesAndCaseInsensitiveMatching) {
    EXPECT_EQ(kImageExtensions.size(), 20u);
    EXPECT_EQ(kVideoExtensions.size(), 14u);
    for (const wchar_t* ext : kImageExtensions) {
        EXPECT_TRUE(IsImageFile(std::wstring(L"C:\\pics\\a") + ext)) << ext;
        EXPECT_FALSE(IsVideoFile(std::wstring(L"C:\\pics\\a") + ext)) << ext;
    }
    for (const wchar_t* ext : kVideoExtensions) {
        EXPECT_TRUE(IsVideoFile(std::wstring(L"C:\\v\\a") + ext)) << ext;
        EXPECT_FALSE(IsImageFile(std::wstring(L"C:\\v\\a") + ext)) << ext;
    }

    struct Case {
        const wchar_t* path;
        const wchar_t* extension;
        bool image;
        bool video;
    };
    const Case cases[] = {
        {L"C:\\photos\\IMG_0001.JPG", L".JPG", true, false},
        {L"C:\\photos\\scan.JpEg", L".JpEg", true, false},
        {L"C:\\photos\\jpg", L"", false, false},             // a name without a dot has no extension
        {L"C:\\photos.jpg\\readme", L"", false, false},      // a dot in a folder name does not count
        {L"C:/photos/pic.PNG", L".PNG", true, false},
        {L"archive.tar.gz", L".gz", false, false},
        {L"drawing.SVG", L".SVG", true, false},
        {L"clip.MP4", L".MP4", false, true},
        {L"C:\\v\\concert.m2ts", L".m2ts", false, true},
        {L"name.", L".", false, false},
        {L"C:\\x\\.png", L".png", true, false},
        {L"", L"", false, false},
        {L"C:\\x\\photo.jpg.txt", L".txt", false, false},
        {L"C:\\x\\photo.jpgx", L".jpgx", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.path), std::wstring_view(c.extension)) << testing::PrintToString(c.path);
        EXPECT_EQ(IsImageFile(c.path), c.image) << testing::PrintToString(c.path);
        EXPECT_EQ(IsVideoFile(c.path), c.video) << testing::PrintToString(c.path);
    }
}

// ---- orientation ----

// Every fixture shows the same upright 60 x 40 picture once its orientation is applied; values
// that are out of range or of the wrong type count as 1 (the file is stored upright).
TEST_F(Decoder, EveryOrientationComesOutUpright) {
    const wchar_t* names[] = {L"orient-1.jpg", L"orient-2.jpg", L"orient-3.jpg", L"orient-4.jpg",
                              L"orient-5.jpg", L"orient-6.jpg", L"orient-7.jpg", L"orient-8.jpg",
                              L"orient-9.jpg", L"orient-long6.jpg", L"UPPER.JPG"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        LoadedImage image;
        ASSERT_TRUE(DecodeImage(FixturePath(name), 0, 0, false, image));
        EXPECT_EQ(image.width, 60u);
        EXPECT_EQ(image.height, 40u);
        ExpectBitmapSize(image, 60, 40);
        ExpectCorners(image, kRed, kGreen, kBlue, kYellow);
        EXPECT_EQ(image.format, L"jpeg");
        EXPECT_EQ(image.frameCount, 1u);

        ImageInfo info;
        ASSERT_TRUE(ReadImageInfo(FixturePath(name), info));
        EXPECT_EQ(info.width, 60u);
        EXPECT_EQ(info.height, 40u);
        EXPECT_EQ(info.format, L"jpeg");
        EXPECT_EQ(info.bitsPerPixel, 24u);
    }
}

// A box that is not square tells whether the box was turned with the picture: the upright
// 60 x 40 picture into 30 x 40 is 30 x 20 whichever way the file stores it.
TEST_F(Decoder, BoxIsTurnedLikeThePicture) {
    for (const wchar_t* name : {L"orient-1.jpg", L"orient-6.jpg", L"orient-8.jpg"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        LoadedImage image;
        ASSERT_TRUE(DecodeForDisplay(FixturePath(name), 30, 40, image));
        EXPECT_EQ(image.width, 60u);
        EXPECT_EQ(image.height, 40u);
        ExpectBitmapSize(image, 30, 20);
        ExpectCorners(image, kRed, kGreen, kBlue, kYellow);
    }
}

// A file too large to be read into memory is decoded from its name; its EXIF block is then read
// from the head of the file.
TEST_F(Decoder, FileAbove96MiBDecodesFromItsNameWithOrientation) {
    LoadedImage image;
    ASSERT_TRUE(DecodeImage(FixturePath(L"huge-padded-o6.jpg"), 0, 0, false, image));
    EXPECT_EQ(image.width, 60u);
    EXPECT_EQ(image.height, 40u);
    ExpectBitmapSize(image, 60, 40);
    ExpectCorners(image, kRed, kGreen, kBlue, kYellow);

    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(FixturePath(L"huge-padded-o6.jpg"), info));
    EXPECT_EQ(info.width, 60u);
    EXPECT_EQ(info.height, 40u);
}

// ---- sizes ----

TEST_F(Decoder, LargeSidewaysPhotoIntoA4kBoxAndAtFullSize) {
    const std::wstring path = FixturePath(L"big-6000x4000-o6.jpg");
    LoadedImage image;
    ASSERT_TRUE(DecodeImage(path, 3840, 2160, false, image));
    EXPECT_EQ(image.width, 4000u);
    EXPECT_EQ(image.height, 6000u);
    ExpectBitmapSize(image, 1440, 2160);
    // The red square of the stored top left is at the top right once turned clockwise.
    EXPECT_TRUE(OpaqueNear(image, 1440 - 20, 20, kRed));
    EXPECT_FALSE(OpaqueNear(image, 20, 20, kRed));

    LoadedImage full;
    ASSERT_TRUE(DecodeImage(path, 0, 0, false, full));
    EXPECT_EQ(full.width, 4000u);
    EXPECT_EQ(full.height, 6000u);
    ExpectBitmapSize(full, 4000, 6000);
    EXPECT_TRUE(OpaqueNear(full, 4000 - 50, 50, kRed));
    EXPECT_FALSE(OpaqueNear(full, 50, 50, kRed));

    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(path, info));
    EXPECT_EQ(info.width, 4000u);
    EXPECT_EQ(info.height, 6000u);
}

TEST_F(Decoder, SmallPictureIsNeverEnlargedAndAlphaIsPremultiplied) {
    LoadedImage image;
    ASSERT_TRUE(DecodeForDisplay(FixturePath(L"alpha-100x80.png"), 3840, 2160, image));
    EXPECT_EQ(image.width, 100u);
    EXPECT_EQ(image.height, 80u);
    ExpectBitmapSize(image, 100, 80);
    EXPECT_EQ(image.format, L"png");
    EXPECT_EQ(image.bitsPerPixel, 32u);

    const Bgra opaque = PixelAt(image.bitmap.Get(), 10, 40);
    EXPECT_EQ(opaque.b, 255);
    EXPECT_EQ(opaque.g, 0);
    EXPECT_EQ(opaque.r, 0);
    EXPECT_EQ(opaque.a, 255);
    // Red at alpha 128: premultiplied, the red channel is about half.
    const Bgra half = PixelAt(image.bitmap.Get(), 55, 40);
    EXPECT_EQ(half.a, 128);
    EXPECT_NEAR(half.r, 128, 1);
    EXPECT_EQ(half.g, 0);
    EXPECT_EQ(half.b, 0);
    const Bgra clear = PixelAt(image.bitmap.Get(), 85, 40);
    EXPECT_EQ(clear.a, 0);
    EXPECT_EQ(clear.r, 0);
    EXPECT_EQ(clear.g, 0);
    EXPECT_EQ(clear.b, 0);
}

// Sides are scaled by the limiting ratio and rounded half up (640 x 480 at 2/640 is 2 x 1.5 -> 2 x 2).
TEST_F(Decoder, ScaledSidesAreRoundedHalfUp) {
    struct Case {
        const wchar_t* name;
        int boxW, boxH;
        UINT w, h;
    };
    const Case cases[] = {
        {L"thumb160.jpg", 2, 1000, 2, 2},    {L"thumb160.jpg", 6, 100, 6, 5},
        {L"thumb160.jpg", 1000, 3, 4, 3},    {L"thumb160.jpg", 640, 480, 640, 480},
        {L"thumb160.jpg", 639, 480, 639, 479}, {L"thumb160.jpg", 1, 1, 1, 1},
        {L"orient-1.jpg", 25, 25, 25, 17},   {L"orient-6.jpg", 25, 25, 25, 17},
        {L"orient-6.jpg", 1000, 20, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + " into " + std::to_string(c.boxW) + "x" +
                     std::to_string(c.boxH));
        LoadedImage image;
        ASSERT_TRUE(DecodeForDisplay(FixturePath(c.name), c.boxW, c.boxH, image));
        ExpectBitmapSize(image, c.w, c.h);
    }
}

TEST_F(Decoder, FrameCountOfAnAnimation) {
    LoadedImage image;
    ASSERT_TRUE(DecodeImage(FixturePath(L"anim-3frames.gif"), 0, 0, false, image));
    EXPECT_EQ(image.frameCount, 3u);
    EXPECT_EQ(image.format, L"gif");
    ExpectBitmapSize(image, 8, 6);
    EXPECT_TRUE(OpaqueNear(image, 4, 3, kRed, 0));  // the first frame
}

TEST_F(Decoder, BoxWithAZeroSideMeansFullResolution) {
    for (auto box : {std::pair{0, 0}, std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, -5}}) {
        LoadedImage image;
        ASSERT_TRUE(DecodeImage(FixturePath(L"thumb160.jpg"), box.first, box.second, true, image));
        ExpectBitmapSize(image, 640, 480);
        EXPECT_TRUE(OpaqueNear(image, 320, 240, kRed));  // the picture, not its thumbnail
    }
}

// ---- embedded thumbnails ----

TEST_F(Decoder, EmbeddedThumbnailIsUsedWhenLargeEnough) {
    LoadedImage image;
    ASSERT_TRUE(DecodeThumbnail(FixturePath(L"thumb160.jpg"), 128, image));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    ExpectBitmapSize(image, 128, 96);
    EXPECT_TRUE(OpaqueNear(image, 64, 48, kBlue));  // the thumbnail is blue, the picture red
    EXPECT_EQ(image.format, L"jpeg");
    EXPECT_EQ(image.bitsPerPixel, 24u);
}

// Above 96 MiB the file is not read whole: the EXIF block is read from the head of the file, here
// one that starts inside the first 64 KiB and ends beyond it.
TEST_F(Decoder, EmbeddedThumbnailOfAFileAbove96MiB) {
    LoadedImage image;
    ASSERT_TRUE(DecodeThumbnail(FixturePath(L"huge-long-exif-thumb160.jpg"), 128, image));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    ExpectBitmapSize(image, 128, 96);
    EXPECT_TRUE(OpaqueNear(image, 64, 48, kBlue));
}

TEST_F(Decoder, SmallEmbeddedThumbnailGivesWayToTheFullFrame) {
    LoadedImage image;
    ASSERT_TRUE(DecodeThumbnail(FixturePath(L"thumb96.jpg"), 128, image));
    ExpectBitmapSize(image, 128, 96);
    EXPECT_TRUE(OpaqueNear(image, 64, 48, kRed));

    // A box larger than the 160 x 120 thumbnail in both sides also takes the full frame.
    LoadedImage larger;
    ASSERT_TRUE(DecodeThumbnail(FixturePath(L"thumb160.jpg"), 256, larger));
    ExpectBitmapSize(larger, 256, 192);
    EXPECT_TRUE(OpaqueNear(larger, 128, 96, kRed));
}

TEST_F(Decoder, DisplayDecodingIgnoresTheEmbeddedThumbnail) {
    LoadedImage image;
    ASSERT_TRUE(DecodeForDisplay(FixturePath(L"thumb160.jpg"), 128, 128, image));
    ExpectBitmapSize(image, 128, 96);
    EXPECT_TRUE(OpaqueNear(image, 64, 48, kRed));
}

// The thumbnail is scaled into the unturned box and then turned like the picture.
TEST_F(Decoder, EmbeddedThumbnailOfASidewaysPictureIsTurned) {
    LoadedImage image;
    ASSERT_TRUE(DecodeThumbnail(FixturePath(L"thumb160-o6.jpg"), 128, image));
    EXPECT_EQ(image.width, 480u);
    EXPECT_EQ(image.height, 640u);
    ExpectBitmapSize(image, 96, 128);
    ExpectCorners(image, kCyan, kMagenta, kWhite, kBlack);

    // The box is used as given, not turned: 160 x 120 into 160 x 100 is 133 x 100, then turned.
    LoadedImage wide;
    ASSERT_TRUE(DecodeImage(FixturePath(L"thumb160-o6.jpg"), 160, 100, true, wide));
    ExpectBitmapSize(wide, 100, 133);
    ExpectCorners(wide, kCyan, kMagenta, kWhite, kBlack);

    // Without the thumbnail the picture itself (red, green, blue, yellow quadrants) fills the box.
    LoadedImage frame;
    ASSERT_TRUE(DecodeForDisplay(FixturePath(L"thumb160-o6.jpg"), 128, 128, frame));
    ExpectBitmapSize(frame, 96, 128);
    ExpectCorners(frame, kRed, kGreen, kBlue, kYellow);
}

// ---- questions answered from a JPEG's header ----

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The position of the first start-of-frame marker (FF C0) after the EXIF block, found by walking
// the segments the way a reader does.
size_t FramePosition(const std::vector<uint8_t>& jpeg) {
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        const uint8_t marker = jpeg[pos + 1];
        if (marker == 0xC0 || marker == 0xC2) return pos;
        pos += 2 + ((size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3]);
    }
    return 0;
}

// A photo whose frame header declares 60000 x 50000 pixels and whose image data is garbage,
// holding the EXIF thumbnail of the fixture: only the header can answer for it. A decoder made for
// the picture itself fails on it (or, where decoders are lazy, is never asked for the pixels).
std::wstring MakeHeaderOnlyPhoto(const TempFolder& folder, const wchar_t* fixture) {
    std::vector<uint8_t> jpeg = ReadBytes(FixturePath(fixture));
    const size_t sof = FramePosition(jpeg);
    EXPECT_GT(sof, 0u);
    if (sof == 0) return {};
    jpeg[sof + 5] = 50000 >> 8, jpeg[sof + 6] = 50000 & 0xFF;  // height
    jpeg[sof + 7] = 60000 >> 8, jpeg[sof + 8] = 60000 & 0xFF;  // width
    const size_t sofEnd = sof + 2 + ((size_t{jpeg[sof + 2]} << 8) | jpeg[sof + 3]);
    jpeg.resize(sofEnd);
    for (int i = 0; i < 4096; ++i) jpeg.push_back(static_cast<uint8_t>(i * 37));
    const std::wstring path = folder / (std::wstring(L"header-only-") + fixture);
    WriteBytes(path, jpeg);
    return path;
}

TEST_F(Decoder, JpegSizeAndThumbnailComeFromTheHeaderAlone) {
    TempFolder folder;
    {
        const std::wstring path = MakeHeaderOnlyPhoto(folder, L"thumb160.jpg");
        ImageInfo info;
        ASSERT_TRUE(ReadImageInfo(path, info));
        EXPECT_EQ(info.width, 60000u);
        EXPECT_EQ(info.height, 50000u);
        EXPECT_EQ(info.bitsPerPixel, 24u);
        EXPECT_EQ(info.format, L"jpeg");

        LoadedImage thumb;
        ASSERT_TRUE(DecodeThumbnail(path, 128, thumb));
        EXPECT_EQ(thumb.width, 60000u);
        EXPECT_EQ(thumb.height, 50000u);
        EXPECT_EQ(thumb.format, L"jpeg");
        EXPECT_EQ(thumb.bitsPerPixel, 24u);
        EXPECT_EQ(thumb.frameCount, 1u);
        ExpectBitmapSize(thumb, 128, 96);
        EXPECT_TRUE(OpaqueNear(thumb, 64, 48, kBlue));
    }
    {
        // Orientation 6 from the header: the size is turned, the thumbnail too.
        const std::wstring path = MakeHeaderOnlyPhoto(folder, L"thumb160-o6.jpg");
        ImageInfo info;
        ASSERT_TRUE(ReadImageInfo(path, info));
        EXPECT_EQ(info.width, 50000u);
        EXPECT_EQ(info.height, 60000u);
        LoadedImage thumb;
        ASSERT_TRUE(DecodeThumbnail(path, 128, thumb));
        EXPECT_EQ(thumb.width, 50000u);
        EXPECT_EQ(thumb.height, 60000u);
        ExpectBitmapSize(thumb, 96, 128);
        ExpectCorners(thumb, kCyan, kMagenta, kWhite, kBlack);
    }
}

// A box larger than the embedded thumbnail needs the picture's pixels: the header alone cannot
// answer, and the decoder of the picture is asked (and here fails on the garbage).
TEST_F(Decoder, HeaderAnswersOnlyWhenTheThumbnailFillsTheBox) {
    TempFolder folder;
    const std::wstring path = MakeHeaderOnlyPhoto(folder, L"thumb160.jpg");
    LoadedImage large;
    if (DecodeThumbnail(path, 256, large)) {
        // A platform that decodes garbage into something must at least not hand out the thumbnail.
        EXPECT_FALSE(OpaqueNear(large, large.bitmapWidth / 2, large.bitmapHeight / 2, kBlue));
    } else {
        EXPECT_FALSE(large.bitmap);
    }
    // Display decoding never uses the thumbnail.
    LoadedImage display;
    if (DecodeForDisplay(path, 128, 128, display)) {
        EXPECT_FALSE(OpaqueNear(display, display.bitmapWidth / 2, display.bitmapHeight / 2, kBlue));
    }
}

// Headers that lie: every size and offset is checked, reading is bounded, nothing hangs, and what
// cannot be answered from the header goes to the platform's decoder (which refuses it).
TEST_F(Decoder, HostileJpegHeadersAreRefusedOrHandedOn) {
    TempFolder folder;
    auto app = [](std::vector<uint8_t>& out, uint8_t marker, size_t payload, uint8_t fill) {
        out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>((payload + 2) >> 8),
                               static_cast<uint8_t>((payload + 2) & 0xFF)});
        out.insert(out.end(), payload, fill);
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        // Five megabytes of full-length segments and no frame: the head reader stops at its bound.
        std::vector<uint8_t> b{0xFF, 0xD8};
        while (b.size() < 5 * 1024 * 1024) app(b, 0xE2, 65533, 0x41);
        cases.push_back({"no frame within the bound", std::move(b)});
    }
    {
        // A segment that claims to run past the end of the file.
        std::vector<uint8_t> b{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0};
        b.resize(70000, 0x20);
        cases.push_back({"segment past the end", std::move(b)});
    }
    {
        // An EXIF block whose thumbnail offset and length point far outside it, then a frame.
        std::vector<uint8_t> b{0xFF, 0xD8};
        std::vector<uint8_t> tiff{'I', 'I', 42, 0, 8, 0, 0, 0,
                                  0, 0,              // IFD0: no entries
                                  26, 0, 0, 0,       // next IFD at 26... (IFD1 below)
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  2, 0,              // IFD1: two entries
                                  0x01, 0x02, 4, 0, 1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F,  // offset
                                  0x02, 0x02, 4, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00,  // length
                                  0, 0, 0, 0};
        std::vector<uint8_t> body{'E', 'x', 'i', 'f', 0, 0};
        body.insert(body.end(), tiff.begin(), tiff.end());
        b.insert(b.end(), {0xFF, 0xE1, static_cast<uint8_t>((body.size() + 2) >> 8),
                           static_cast<uint8_t>((body.size() + 2) & 0xFF)});
        b.insert(b.end(), body.begin(), body.end());
        b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3,
                           0x11, 1});
        b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0});
        b.insert(b.end(), 64, 0x00);
        cases.push_back({"thumbnail outside the block", std::move(b)});
    }
    {
        // A twelve-bit frame: its size is not answered from the header (the platform decides).
        std::vector<uint8_t> b{0xFF, 0xD8, 0xFF, 0xC1, 0x00, 0x11, 12, 0x00, 0x10, 0x00, 0x20, 0x03, 1, 0x22, 0, 2,
                               0x11, 1, 3, 0x11, 1, 0xFF, 0xD9};
        cases.push_back({"twelve-bit samples", std::move(b)});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const std::wstring path = folder / (L"hostile-" + std::to_wstring(i) + L".jpg");
        WriteBytes(path, cases[i].bytes);
        ImageInfo info;
        const bool read = ReadImageInfo(path, info);
        LoadedImage image;
        const bool decoded = DecodeThumbnail(path, 128, image);
        if (i == 2) {
            // The frame header is sound: its size is known although the thumbnail is not usable.
            EXPECT_TRUE(read);
            EXPECT_EQ(info.width, 32u);
            EXPECT_EQ(info.height, 16u);
        } else if (i == 3) {
            // Whatever the platform makes of it; only its answer counts, not a guess from the header.
            if (read) {
                EXPECT_NE(info.bitsPerPixel, 0u);
            }
        } else {
            EXPECT_FALSE(read);
            EXPECT_FALSE(decoded);
        }
        if (!decoded) {
            EXPECT_FALSE(image.bitmap);
        }
    }
}

// A picture whose path is longer than the classic 260-character limit reads and decodes like
// any other (the browser lists such folders, so their thumbnails and information are asked for).
TEST_F(Decoder, PathsLongerThan260Characters) {
    TempFolder folder;
    std::wstring deep = folder.path();
    while (deep.size() < 300) {
        deep += L"\\" + std::wstring(60, L'д');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::wstring path = deep + L"\\thumb160.jpg";
    ASSERT_GT(path.size(), 300u);
    ASSERT_TRUE(CopyFileW(FixturePath(L"thumb160.jpg").c_str(), (L"\\\\?\\" + path).c_str(), FALSE));
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(path, info));
    EXPECT_EQ(info.width, 640u);
    LoadedImage thumb;
    ASSERT_TRUE(DecodeThumbnail(path, 128, thumb));
    EXPECT_TRUE(OpaqueNear(thumb, 64, 48, kBlue));
    LoadedImage display;
    ASSERT_TRUE(DecodeForDisplay(path, 64, 64, display));
    ExpectBitmapSize(display, 64, 48);
    EXPECT_TRUE(OpaqueNear(display, 32, 24, kRed));
    DeleteFileW((L"\\\\?\\" + path).c_str());
    while (deep.size() > folder.path().size()) {
        RemoveDirectoryW((L"\\\\?\\" + deep).c_str());
        deep.resize(deep.find_last_of(L'\\'));
    }
}

// A photo decoded into a box of at most an eighth of its size: the same size and picture whether
// the platform scales while decoding or the block averages are used where it cannot.
TEST_F(Decoder, PhotoIntoASmallBoxComesOutUprightAndInColour) {
    const std::wstring path = FixturePath(L"big-6000x4000-o6.jpg");
    for (bool thumbnail : {false, true}) {
        SCOPED_TRACE(thumbnail ? "thumbnail" : "display");
        LoadedImage image;
        ASSERT_TRUE(DecodeImage(path, 500, 500, thumbnail, image));
        EXPECT_EQ(image.width, 4000u);
        EXPECT_EQ(image.height, 6000u);
        EXPECT_EQ(image.format, L"jpeg");
        EXPECT_EQ(image.bitsPerPixel, 24u);
        ExpectBitmapSize(image, 333, 500);
        // The red square of the stored top left is at the top right once turned clockwise.
        EXPECT_TRUE(OpaqueNear(image, 333 - 15, 15, kRed));
        EXPECT_FALSE(OpaqueNear(image, 15, 15, kRed));
        // The stored gradient runs from top to bottom; turned, from right to left.
        EXPECT_TRUE(OpaqueNear(image, 4, 300, Colour{0xe0, 0xc0, 0xa0}, 24));
        EXPECT_TRUE(OpaqueNear(image, 333 - 4, 300, Colour{0x30, 0x40, 0x50}, 24));
    }
}

// ---- formats ----

TEST_F(Decoder, FormatNamesAndBitDepths) {
    struct Case {
        const wchar_t* name;
        const wchar_t* format;
        uint32_t bits;
        uint32_t width, height;
    };
    const Case cases[] = {
        {L"orient-1.jpg", L"jpeg", 24, 60, 40}, {L"alpha-100x80.png", L"png", 32, 100, 80},
        {L"gray.png", L"png", 8, 8, 6},         {L"fmt.bmp", L"bmp", 24, 8, 6},
        {L"fmt.gif", L"gif", 8, 8, 6},          {L"fmt.tiff", L"tiff", 24, 8, 6},
        {L"fmt.ico", L"ico", 32, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        LoadedImage image;
        ASSERT_TRUE(DecodeImage(FixturePath(c.name), 0, 0, false, image));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.bitsPerPixel, c.bits);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        ExpectBitmapSize(image, c.width, c.height);

        ImageInfo info;
        ASSERT_TRUE(ReadImageInfo(FixturePath(c.name), info));
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

TEST_F(Decoder, SvgGoesToTheSvgRendererAndItsInfoNeedsNoFile) {
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(L"C:\\does-not-exist\\drawing.SVG", info));
    EXPECT_EQ(info.width, 0u);
    EXPECT_EQ(info.height, 0u);
    EXPECT_EQ(info.bitsPerPixel, 32u);
    EXPECT_EQ(info.format, L"svg");

    // The SVG renderer answers for .svg files, whatever the outcome; the raster decoder never sees them.
    LoadedImage image;
    DecodeForDisplay(L"C:\\does-not-exist\\drawing.svg", 100, 100, image);
    EXPECT_EQ(image.format, L"svg");
    LoadedImage thumb;
    DecodeThumbnail(L"C:\\does-not-exist\\drawing.svg", 100, thumb);
    EXPECT_EQ(thumb.format, L"svg");
}

// ---- failures ----

TEST_F(Decoder, DamagedEmptyAndMissingFilesFail) {
    const wchar_t* names[] = {L"zero-bytes.jpg", L"not-a-picture.jpg", L"corrupt.png", L"truncated.gif",
                              L"no-such-file.jpg"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        LoadedImage image;
        EXPECT_FALSE(DecodeImage(FixturePath(name), 0, 0, false, image));
        EXPECT_FALSE(image.bitmap);
        EXPECT_FALSE(DecodeThumbnail(FixturePath(name), 128, image));
        EXPECT_FALSE(image.bitmap);
        ImageInfo info;
        EXPECT_FALSE(ReadImageInfo(FixturePath(name), info));
    }
}

// A JPEG cut in the middle of its data: the codec may give up or fill the rest; either way the
// result is whole or absent, never a crash.
TEST_F(Decoder, TruncatedJpegGivesACompleteBitmapOrNone) {
    LoadedImage image;
    if (DecodeImage(FixturePath(L"truncated.jpg"), 0, 0, false, image)) {
        ExpectBitmapSize(image, 200, 150);
    } else {
        EXPECT_FALSE(image.bitmap);
    }
    LoadedImage scaled;
    if (DecodeImage(FixturePath(L"truncated.jpg"), 100, 100, false, scaled)) ExpectBitmapSize(scaled, 100, 75);
}

// A new record replaces whatever the caller's record held before.
TEST_F(Decoder, FailureLeavesNoStaleBitmap) {
    LoadedImage image;
    ASSERT_TRUE(DecodeImage(FixturePath(L"orient-1.jpg"), 0, 0, false, image));
    EXPECT_FALSE(DecodeImage(FixturePath(L"zero-bytes.jpg"), 0, 0, false, image));
    EXPECT_FALSE(image.bitmap);
    EXPECT_EQ(image.frameCount, 1u);
}

// ---- factories and threads ----

TEST_F(Decoder, EachThreadHasItsOwnFactory) {
    IWICImagingFactory* mine = GetWicFactory();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetWicFactory(), mine);

    IWICImagingFactory* other = nullptr;
    std::thread([&] {
        ScopedComInit com(COINIT_MULTITHREADED);
        other = GetWicFactory();
    }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);

    ReleaseWicFactory();
    ASSERT_NE(GetWicFactory(), nullptr);  // a fresh one on demand
    LoadedImage image;
    EXPECT_TRUE(DecodeImage(FixturePath(L"orient-1.jpg"), 0, 0, false, image));
}

TEST_F(Decoder, ThreadsDecodeAtTheSameTime) {
    constexpr int kThreads = 4;
    std::vector<int> ok(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ok, t] {
            ScopedComInit com(COINIT_MULTITHREADED);
            for (int i = 0; i < 5; ++i) {
                LoadedImage image;
                const wchar_t* name = (i + t) % 2 ? L"orient-6.jpg" : L"thumb160-o6.jpg";
                if (DecodeThumbnail(FixturePath(name), 48, image) && image.bitmap) ++ok[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ok[t], 5) << "thread " << t;
}

// ---- log lines ----

// The log switch is read once per process, so the decode runs in a child copy of this program
// started with ZAV_LOG=1; it decodes the file named by ZAV_DECODER_LOG_PROBE and nothing else.
std::wstring EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[2048];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
    return (n == 0 || n >= 2048) ? std::wstring() : std::wstring(buffer, n);
}

TEST(DecoderLogChild, DecodesTheProbe) {
    const std::wstring probe = EnvironmentValue(L"ZAV_DECODER_LOG_PROBE");
    if (probe.empty()) GTEST_SKIP() << "runs only as the child of DecoderLog.WritesTimingLines";
    ScopedComInit com(COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(LogEnabled());
    LoadedImage image;
    ASSERT_TRUE(DecodeImage(probe, 0, 0, false, image));
}

// This process's environment with the two variables set (any inherited ZAV_LOG replaced).
std::wstring ReadUtf16File(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return text;
}

// The message with every run of digits replaced by '#'.
std::wstring DigitsAsHash(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (iswdigit(text[i])) {
            out += L'#';
            while (i + 1 < text.size() && iswdigit(text[i + 1])) ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(DecoderLog, WritesTimingLines) {
    TempFolder folder;
    const std::wstring name = L"log-probe-" + std::to_wstring(GetCurrentProcessId()) + L".jpg";
    ASSERT_TRUE(CopyFixture(L"orient-6.jpg", folder.path(), name));
    const std::wstring probe = folder / name;

    ASSERT_EQ(RunTestInChild(L"DecoderLogChild.DecodesTheProbe", {L"ZAV_LOG=1", L"ZAV_DECODER_LOG_PROBE=" + probe},
                             60000),
              0);

    // Other programs append to the same log at the same time: look only at lines about the probe.
    const std::wstring log = ReadUtf16File(LogFilePath());
    const std::wstring tail = L" (" + probe + L")";
    int readLines = 0, decodeLines = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find(L"\r\n", start);
        if (end == std::wstring::npos) end = log.size();
        const std::wstring line = log.substr(start, end - start);
        start = end + 2;
        if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
        const std::wstring head = line.substr(0, line.size() - tail.size());
        const std::wstring shape = DigitsAsHash(head.substr(std::min(head.size(), head.find_first_not_of(L' '))));
        if (shape == L"# [#]   wic: read # ms, frame # ms, exif # ms") {
            ++readLines;
        } else if (shape == L"# [#]   wic: decode # ms") {
            ++decodeLines;
        } else {
            ADD_FAILURE() << "unexpected line " << testing::PrintToString(line);
        }
    }
    EXPECT_EQ(readLines, 1);
    EXPECT_EQ(decodeLines, 1);
}

}  // namespace
