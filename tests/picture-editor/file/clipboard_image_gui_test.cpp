// The picture on the real clipboard: the three formats read back with the plain clipboard calls
// (the PNG decoded by WIC), the blocks' bytes, sizes that cannot be placed, and a clipboard that
// another thread holds open.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/image_decoder.h"
#include "picture-editor/file/clipboard_image.h"
#include "tests/support/bgra_pixel.h"

using Microsoft::WRL::ComPtr;

namespace {

// Registers ComEnvironment with gtest as a static initialiser, so it is set up before any test in
// this file runs.
const auto* const kCom = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// 3 x 2, premultiplied: opaque red, transparent, 50 % red / opaque blue, 50 % white, opaque black.
const uint32_t kWidth = 3, kHeight = 2;
// Px is B, G, R, A. Each straight pixel is its premultiplied colour scaled by 255 / alpha, so 128
// red at alpha 128 becomes 255.
const std::vector<Px> kPremultiplied = {{0, 0, 255, 255}, {0, 0, 0, 0}, {0, 0, 128, 128},
                                        {255, 0, 0, 255}, {128, 128, 128, 128}, {0, 0, 0, 255}};
const std::vector<Px> kStraight = {{0, 0, 255, 255}, {0, 0, 0, 0}, {0, 0, 255, 128},
                                   {255, 0, 0, 255}, {255, 255, 255, 128}, {0, 0, 0, 255}};
// Over white, B G R.
const std::vector<Px> kOverWhite = {{0, 0, 255, 0}, {255, 255, 255, 0}, {127, 127, 255, 0},
                                    {255, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}};

std::span<const uint8_t> Bytes(const std::vector<Px>& pixels) {
    // A byte view of the vector's pixels, 4 bytes per Px, valid only while the vector lives.
    return {reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4};
}

ComPtr<IWICBitmap> MakeBitmap() {
    std::vector<Px> pixels = kPremultiplied;
    ComPtr<IWICBitmap> bitmap;
    // The result is not checked here; a failed creation leaves the pointer null, which the callers
    // assert against.
    GetWicFactory()->CreateBitmapFromMemory(kWidth, kHeight, GUID_WICPixelFormat32bppPBGRA, kWidth * 4,
                                            static_cast<UINT>(pixels.size() * 4),
                                            reinterpret_cast<BYTE*>(pixels.data()), &bitmap);
    return bitmap;
}

// The pixels of a 32-bit bottom-up DIB's rows, top-down.
std::vector<Px> Rows32(const uint8_t* bits, uint32_t width, uint32_t height) {
    std::vector<Px> pixels(size_t{width} * height);
    // Output row y comes from DIB row height - 1 - y. 32-bit rows need no padding, so the stride
    // is width x 4.
    for (uint32_t y = 0; y < height; ++y) memcpy(&pixels[y * width], bits + (height - 1 - y) * width * 4, width * 4);
    return pixels;
}

// The pixels of a 24-bit bottom-up DIB (rows padded to 4), top-down, alpha 0.
std::vector<Px> Rows24(const uint8_t* bits, uint32_t width, uint32_t height) {
    // Each row is rounded up to a multiple of 4 bytes: 3 pixels x 3 = 9, padded to 12.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    std::vector<Px> pixels(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + (height - 1 - y) * stride;
        for (uint32_t x = 0; x < width; ++x) pixels[y * width + x] = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 0};
    }
    return pixels;
}

TEST(BuildDibV5, IsTheVersion5HeaderAndStraightRowsBottomUp) {
    std::vector<uint8_t> block;
    // BuildDibV5 takes straight pixels: a 124-byte header followed by 3 x 2 x 4 = 24 bytes.
    ASSERT_TRUE(Editor::BuildDibV5(Bytes(kStraight), kWidth, kHeight, block));
    ASSERT_EQ(block.size(), 124u + kWidth * kHeight * 4);
    BITMAPV5HEADER h;
    memcpy(&h, block.data(), sizeof h);
    EXPECT_EQ(h.bV5Size, 124u);
    EXPECT_EQ(h.bV5Width, 3);
    EXPECT_EQ(h.bV5Height, 2);  // positive: bottom-up
    EXPECT_EQ(h.bV5Planes, 1);
    EXPECT_EQ(h.bV5BitCount, 32);
    EXPECT_EQ(h.bV5Compression, DWORD{BI_BITFIELDS});
    EXPECT_EQ(h.bV5SizeImage, kWidth * kHeight * 4);
    EXPECT_EQ(h.bV5RedMask, 0x00FF0000u);
    EXPECT_EQ(h.bV5GreenMask, 0x0000FF00u);
    EXPECT_EQ(h.bV5BlueMask, 0x000000FFu);
    EXPECT_EQ(h.bV5AlphaMask, 0xFF000000u);
    EXPECT_EQ(h.bV5CSType, 0x57696E20u);
    EXPECT_EQ(h.bV5Intent, 4u);
    // The first row of the block is the picture's bottom row.
    EXPECT_EQ(memcmp(block.data() + 124, &kStraight[3], 12), 0);
    EXPECT_EQ(Rows32(block.data() + 124, kWidth, kHeight), kStraight);
}

TEST(BuildDib24, IsThePlainHeaderAndRowsOverWhitePaddedToFourBytes) {
    std::vector<uint8_t> block;
    // BuildDib24 takes premultiplied pixels and lays them over white.
    ASSERT_TRUE(Editor::BuildDib24(Bytes(kPremultiplied), kWidth, kHeight, block));
    ASSERT_EQ(block.size(), 40u + 12u * kHeight);  // 3 x 3 bytes padded to 12
    BITMAPINFOHEADER h;
    memcpy(&h, block.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, DWORD{BI_RGB});
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(Rows24(block.data() + 40, kWidth, kHeight), kOverWhite);
    for (uint32_t y = 0; y < kHeight; ++y) {
        // Bytes 9 to 11 of each 12-byte row are padding and must be zero.
        for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(block[40 + y * 12 + pad], 0) << "padding of row " << y;
    }
}

TEST(ClipboardBlocks, SizesAreComputedIn64BitsAndRefusedAbove4Gb) {
    // 40000 x 30000 x 4 and 120000 x 40000 are each 4.8e9 bytes, above 4 GiB. A 1 x 1 block is 40
    // + 3 padded to 4 = 44.
    EXPECT_EQ(Editor::DibV5BlockSize(40000, 30000), 124ull + 40000ull * 30000 * 4);
    EXPECT_EQ(Editor::Dib24BlockSize(40000, 40000), 40ull + 120000ull * 40000);
    EXPECT_EQ(Editor::Dib24BlockSize(1, 1), 44u);
    // The block starts non-empty to show that a refused build empties it.
    std::vector<uint8_t> block(5, 1);
    // The sizes alone are refused: nothing of that size exists to be given.
    EXPECT_FALSE(Editor::BuildDibV5({}, 40000, 30000, block));
    EXPECT_TRUE(block.empty());
    EXPECT_FALSE(Editor::BuildDib24({}, 40000, 40000, block));
    EXPECT_FALSE(Editor::BuildDib24({}, 0xFFFFFFFFu, 0xFFFFFFFFu, block));
    // Pixels that do not fill the size, and empty sizes.
    EXPECT_FALSE(Editor::BuildDibV5(Bytes(kStraight), kWidth, kHeight + 1, block));
    EXPECT_FALSE(Editor::BuildDib24(Bytes(kPremultiplied), kWidth + 1, kHeight, block));
    EXPECT_FALSE(Editor::BuildDibV5({}, 0, 0, block));
    EXPECT_FALSE(Editor::BuildDib24({}, 0, 5, block));
    EXPECT_TRUE(block.empty());
}

class ClipboardImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A message-only window is enough to own the clipboard for OpenClipboard; each test gets
        // its own.
        owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override { DestroyWindow(owner_); }

    // A copy of the clipboard's block in the format; empty when there is none.
    std::vector<uint8_t> Block(UINT format) {
        std::vector<uint8_t> bytes;
        // Fails while another window holds the clipboard open, giving an empty result.
        if (!OpenClipboard(owner_)) return bytes;
        if (HANDLE data = GetClipboardData(format)) {
            if (const void* p = GlobalLock(data)) {
                // GlobalSize can exceed the size that was asked for, which is why callers compare
                // sizes with at-least checks.
                bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + GlobalSize(data));
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return bytes;
    }

    HWND owner_ = nullptr;
};

// The PNG decoded by WIC into straight BGRA.
std::vector<Px> DecodePng(const std::vector<uint8_t>& png, GUID& container) {
    IWICImagingFactory* factory = GetWicFactory();
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT w = 0, h = 0;
    // Any failed call, or a frame that is not 3 x 2, yields an empty vector. The conversion to
    // straight 32bpp BGRA makes the result comparable with kStraight.
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetContainerFormat(&container)) || FAILED(decoder->GetFrame(0, &frame)) ||
        FAILED(frame->GetSize(&w, &h)) || w != kWidth || h != kHeight ||
        FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom))) {
        return {};
    }
    std::vector<Px> pixels(size_t{w} * h);
    if (FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4, reinterpret_cast<BYTE*>(pixels.data())))) return {};
    return pixels;
}

TEST_F(ClipboardImageTest, PutsPngVersion5DibAndPlainDibThatReadBackAsThePicture) {
    ComPtr<IWICBitmap> image = MakeBitmap();
    ASSERT_TRUE(image);
    ASSERT_TRUE(Editor::CopyImageToClipboard(owner_, image.Get()));

    // The PNG format is found by its registered name; the same name always returns the same id.
    const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
    const std::vector<uint8_t> png = Block(pngFormat);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    GUID container{};
    EXPECT_EQ(DecodePng(png, container), kStraight);
    EXPECT_TRUE(IsEqualGUID(container, GUID_ContainerFormatPng));

    const std::vector<uint8_t> v5 = Block(CF_DIBV5);
    ASSERT_GE(v5.size(), 124u + kWidth * kHeight * 4);
    BITMAPV5HEADER h5;
    memcpy(&h5, v5.data(), sizeof h5);
    EXPECT_EQ(h5.bV5Size, 124u);
    EXPECT_EQ(h5.bV5BitCount, 32);
    EXPECT_EQ(h5.bV5Compression, DWORD{BI_BITFIELDS});
    EXPECT_EQ(h5.bV5AlphaMask, 0xFF000000u);
    EXPECT_EQ(h5.bV5CSType, 0x57696E20u);
    // CF_DIBV5 carries the straight pixels, bottom-up.
    EXPECT_EQ(Rows32(v5.data() + 124, kWidth, kHeight), kStraight);

    const std::vector<uint8_t> dib = Block(CF_DIB);
    ASSERT_GE(dib.size(), 40u + 24u);
    BITMAPINFOHEADER h;
    memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biHeight, 2);
    // CF_DIB carries the 24-bit rows laid over white.
    EXPECT_EQ(Rows24(dib.data() + 40, kWidth, kHeight), kOverWhite);
}

TEST_F(ClipboardImageTest, NoPictureIsNoCopy) {
    EXPECT_FALSE(Editor::CopyImageToClipboard(owner_, nullptr));
}

TEST_F(ClipboardImageTest, AClipboardHeldOpenElsewhereFailsTheCopyAndKeepsWhatItHolds) {
    ComPtr<IWICBitmap> image = MakeBitmap();
    // The holder thread puts "hi" with its terminator (6 bytes) on the clipboard and keeps it open
    // until the main thread sets stage 2.
    std::atomic<int> stage{0};  // 1: holding the clipboard, 2: may let go, 3: let go
    std::thread holder([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (OpenClipboard(window)) {
            EmptyClipboard();
            HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
            memcpy(GlobalLock(text), L"hi", 6);
            GlobalUnlock(text);
            SetClipboardData(CF_UNICODETEXT, text);
            stage = 1;
            while (stage.load() != 2) Sleep(5);
            CloseClipboard();
        }
        DestroyWindow(window);
        stage = 3;
    });
    while (stage.load() == 0) Sleep(5);
    ASSERT_EQ(stage.load(), 1) << "the other thread could not open the clipboard";
    const ULONGLONG start = GetTickCount64();
    const bool copied = Editor::CopyImageToClipboard(owner_, image.Get());
    const ULONGLONG waited = GetTickCount64() - start;
    // The clipboard is released only after the copy returns, so the whole attempt ran against a
    // clipboard held elsewhere. The wait time is printed, not checked.
    stage = 2;
    holder.join();
    EXPECT_FALSE(copied);
    printf("the copy gave up after %llu ms\n", waited);
    // The failed copy left no PNG and kept the holder's text, so nothing was emptied.
    EXPECT_TRUE(Block(RegisterClipboardFormatW(L"PNG")).empty());
    const std::vector<uint8_t> text = Block(CF_UNICODETEXT);
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(memcmp(text.data(), L"hi", 6), 0);

    // Let go: the copy goes through.
    EXPECT_TRUE(Editor::CopyImageToClipboard(owner_, image.Get()));
    EXPECT_FALSE(Block(RegisterClipboardFormatW(L"PNG")).empty());
}

}  // namespace
