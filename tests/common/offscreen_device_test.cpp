// The offscreen Direct2D device: drawing into memory and reading the pixels back, target reuse by
// size, a failed read-back, the recursive mutex and a lost device made again.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/com_init.h"
#include "common/offscreen_device.h"

using Microsoft::WRL::ComPtr;

namespace {

// The field order matches the byte order of the BGRA pixels that At reads.
struct Rgba {
    int b, g, r, a;
};

// Returns an empty vector, with zero sizes, for a null bitmap or any failed call. The stride
// assumes 4 bytes per pixel.
std::vector<BYTE> PixelsOf(IWICBitmap* bitmap, UINT& width, UINT& height) {
    width = height = 0;
    std::vector<BYTE> pixels;
    if (!bitmap || FAILED(bitmap->GetSize(&width, &height))) return pixels;
    pixels.resize(static_cast<size_t>(width) * height * 4);
    if (FAILED(bitmap->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data())))
        pixels.clear();
    return pixels;
}

// No bounds check is made; callers keep x and y inside the size from PixelsOf.
Rgba At(const std::vector<BYTE>& pixels, UINT width, UINT x, UINT y) {
    const BYTE* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Draws a w x h picture: transparent, with the rectangle filled in the colour; false on any failure.
bool DrawFilledRect(UINT32 w, UINT32 h, D2D1_RECT_F rect, D2D1_COLOR_F colour, ComPtr<IWICBitmap>& out) {
    // The mutex is held across begin, draw, end and read, so another thread cannot start its own
    // frame in between. The device functions lock it again, which works only because it is
    // recursive.
    std::lock_guard lock(OffscreenMutex());
    if (!BeginOffscreen(w, h)) return false;
    ID2D1DeviceContext* context = OffscreenContext();
    // Clearing to transparent makes every pixel outside the rectangle all zero.
    context->Clear(D2D1::ColorF(0, 0, 0, 0));
    ComPtr<ID2D1SolidColorBrush> brush;
    // The rectangle is filled only if the brush was created; otherwise the picture stays cleared.
    if (SUCCEEDED(context->CreateSolidColorBrush(colour, &brush))) context->FillRectangle(rect, brush.Get());
    if (!EndOffscreen()) return false;
    return ReadOffscreen(out);
}

// Each test initialises COM for its thread and makes sure a device exists before it runs.
class OffscreenDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.get()));
        ASSERT_TRUE(EnsureOffscreenDevice()) << "no Direct3D device, hardware or WARP";
    }
    ScopedComInit com_{COINIT_MULTITHREADED};
};

}  // namespace

TEST_F(OffscreenDevice, FilledRectangleComesBackAsPremultipliedPixels) {
    ComPtr<IWICBitmap> picture;
    ASSERT_TRUE(DrawFilledRect(8, 6, D2D1::RectF(2, 1, 5, 4), D2D1::ColorF(1, 0, 0, 1), picture));
    UINT w = 0, h = 0;
    const std::vector<BYTE> pixels = PixelsOf(picture.Get(), w, h);
    ASSERT_EQ(w, 8u);
    ASSERT_EQ(h, 6u);
    ASSERT_EQ(pixels.size(), 8u * 6u * 4u);
    WICPixelFormatGUID format{};
    ASSERT_TRUE(SUCCEEDED(picture->GetPixelFormat(&format)));
    EXPECT_TRUE(IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA));
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            // RectF(2, 1, 5, 4) covers pixel columns 2 to 4 and rows 1 to 3.
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
            const Rgba p = At(pixels, w, x, y);
            if (inside) {
                EXPECT_EQ(p.r, 255) << x << "," << y;
                EXPECT_EQ(p.a, 255) << x << "," << y;
                // Both channels are nonnegative, so a zero sum means both are zero.
                EXPECT_EQ(p.g + p.b, 0) << x << "," << y;
            } else {
                EXPECT_EQ(p.r + p.g + p.b + p.a, 0) << x << "," << y;
            }
        }
    // Half-transparent blue stays premultiplied.
    ASSERT_TRUE(DrawFilledRect(8, 6, D2D1::RectF(0, 0, 8, 6), D2D1::ColorF(0, 0, 1, 0.5f), picture));
    const std::vector<BYTE> half = PixelsOf(picture.Get(), w, h);
    ASSERT_FALSE(half.empty());
    const Rgba p = At(half, w, 3, 3);
    // Premultiplied: blue 1 × alpha 0.5 stores about 128 in both the blue and alpha bytes.
    EXPECT_NEAR(p.b, 128, 1);
    EXPECT_NEAR(p.a, 128, 1);
    EXPECT_EQ(p.r + p.g, 0);
}

TEST_F(OffscreenDevice, TargetsAreMadeAgainOnlyForANewSize) {
    ComPtr<IWICBitmap> picture;
    ASSERT_TRUE(DrawFilledRect(512, 512, D2D1::RectF(0, 0, 1, 1), D2D1::ColorF(1, 1, 1, 1), picture));
    ID2D1Bitmap1* first = OffscreenTargetBitmap();
    ASSERT_NE(first, nullptr);
    ComPtr<ID2D1Bitmap1> keepFirst(first);  // so that a new bitmap cannot reuse its address
    ASSERT_TRUE(DrawFilledRect(300, 200, D2D1::RectF(0, 0, 1, 1), D2D1::ColorF(1, 1, 1, 1), picture));
    ID2D1Bitmap1* second = OffscreenTargetBitmap();
    EXPECT_NE(second, first);
    EXPECT_EQ(OffscreenTargetSize().width, 300u);
    EXPECT_EQ(OffscreenTargetSize().height, 200u);
    ASSERT_TRUE(DrawFilledRect(300, 200, D2D1::RectF(0, 0, 1, 1), D2D1::ColorF(1, 1, 1, 1), picture));
    // The same size reuses the target made for the previous draw.
    EXPECT_EQ(OffscreenTargetBitmap(), second);
    UINT w = 0, h = 0;
    PixelsOf(picture.Get(), w, h);
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 200u);
}

TEST_F(OffscreenDevice, ZeroSizesAndMisorderedCallsAreRefused) {
    // The mutex is held for the whole test, so these calls see only this thread's state.
    std::lock_guard lock(OffscreenMutex());
    EXPECT_FALSE(BeginOffscreen(0, 5));
    EXPECT_FALSE(BeginOffscreen(5, 0));
    ASSERT_TRUE(BeginOffscreen(4, 4));
    EXPECT_FALSE(BeginOffscreen(4, 4)) << "a second begin while drawing";
    ComPtr<IWICBitmap> picture;
    EXPECT_FALSE(ReadOffscreen(picture)) << "a read while drawing";
    EXPECT_TRUE(EndOffscreen());
    EXPECT_FALSE(EndOffscreen()) << "an end without a begin";
    EXPECT_TRUE(ReadOffscreen(picture));
    EXPECT_NE(picture, nullptr);
}

TEST_F(OffscreenDevice, FailedReadBackLeavesTheCallersBitmap) {
    ComPtr<IWICBitmap> picture;
    ASSERT_TRUE(DrawFilledRect(4, 3, D2D1::RectF(0, 0, 4, 3), D2D1::ColorF(0, 1, 0, 1), picture));
    // The raw pointer is kept to prove that the failed read leaves the caller's bitmap unchanged.
    IWICBitmap* before = picture.Get();
    // A lost device takes its targets with it: nothing is left to read.
    DropOffscreenDevice();
    EXPECT_FALSE(ReadOffscreen(picture));
    EXPECT_EQ(picture.Get(), before);
    UINT w = 0, h = 0;
    const std::vector<BYTE> pixels = PixelsOf(picture.Get(), w, h);
    ASSERT_EQ(w, 4u);
    EXPECT_EQ(At(pixels, w, 1, 1).g, 255);
}

TEST_F(OffscreenDevice, LostDeviceIsMadeAgainOnTheNextUse) {
    const uint64_t generation = OffscreenDeviceGeneration();
    EXPECT_NE(OffscreenMaxBitmapSize(), 0u);
    DropOffscreenDevice();
    EXPECT_EQ(OffscreenContext(), nullptr);
    EXPECT_EQ(OffscreenMaxBitmapSize(), 0u) << "unknown without a device";
    ComPtr<IWICBitmap> picture;
    ASSERT_TRUE(DrawFilledRect(5, 5, D2D1::RectF(1, 1, 4, 4), D2D1::ColorF(1, 0, 0, 1), picture));
    // Rebuilding after a drop raises the generation by exactly one.
    EXPECT_EQ(OffscreenDeviceGeneration(), generation + 1);
    UINT w = 0, h = 0;
    const std::vector<BYTE> pixels = PixelsOf(picture.Get(), w, h);
    ASSERT_EQ(w, 5u);
    EXPECT_EQ(At(pixels, w, 2, 2).r, 255);
    // Prints information only; nothing here is asserted.
    std::printf("device: %s, maximum bitmap size %u, SVG interface %s\n", OffscreenUsesWarp() ? "WARP" : "hardware",
                OffscreenMaxBitmapSize(), QuerySvgDeviceContext() ? "present" : "absent");
}

TEST_F(OffscreenDevice, MutexIsRecursiveAndKeepsOtherThreadsOut) {
    std::unique_lock outer(OffscreenMutex());
    {
        // The holder calls the device functions, which lock again.
        std::lock_guard inner(OffscreenMutex());
        ASSERT_TRUE(BeginOffscreen(2, 2));
        EXPECT_TRUE(EndOffscreen());
    }
    std::atomic<int> otherGot{-1};
    // The other thread is joined before the check, so the result is settled when read.
    std::thread([&] { otherGot = OffscreenMutex().try_lock() ? 1 : 0; }).join();
    EXPECT_EQ(otherGot, 0) << "another thread got the mutex while it was held";
    outer.unlock();
    std::thread([&] {
        otherGot = OffscreenMutex().try_lock() ? 1 : 0;
        // The mutex is released only if it was acquired, so it is not left held after the thread
        // ends.
        if (otherGot == 1) OffscreenMutex().unlock();
    }).join();
    EXPECT_EQ(otherGot, 1);
}

// Different widths (10 and 17) and colours show whether either thread received the other's
// picture; 20 rounds give the two threads many chances to interleave.
TEST_F(OffscreenDevice, TwoThreadsDrawingAtOnceEachGetTheirPicture) {
    ComPtr<IWICBitmap> results[2];
    bool ok[2] = {false, false};
    auto work = [&](int i) {
        // Each new thread needs its own COM initialisation.
        ScopedComInit com(COINIT_MULTITHREADED);
        for (int round = 0; round < 20; ++round) {
            const D2D1_COLOR_F colour = i == 0 ? D2D1::ColorF(1, 0, 0, 1) : D2D1::ColorF(0, 0, 1, 1);
            // The rectangle is larger than the target and is clipped, so the whole picture is
            // filled.
            ok[i] = DrawFilledRect(10 + i * 7, 10, D2D1::RectF(0, 0, 100, 100), colour, results[i]);
            if (!ok[i]) return;
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    ASSERT_TRUE(ok[0] && ok[1]);
    UINT w = 0, h = 0;
    std::vector<BYTE> red = PixelsOf(results[0].Get(), w, h);
    EXPECT_EQ(w, 10u);
    EXPECT_EQ(At(red, w, 5, 5).r, 255);
    EXPECT_EQ(At(red, w, 5, 5).b, 0);
    std::vector<BYTE> blue = PixelsOf(results[1].Get(), w, h);
    EXPECT_EQ(w, 17u);
    EXPECT_EQ(At(blue, w, 5, 5).b, 255);
    EXPECT_EQ(At(blue, w, 5, 5).r, 0);
}

TEST_F(OffscreenDevice, WithoutAHardwareDriverTheSoftwareOneDraws) {
    SkipHardwareDriverForTest(true);
    DropOffscreenDevice();
    ComPtr<IWICBitmap> picture;
    const bool drawn = DrawFilledRect(6, 4, D2D1::RectF(0, 0, 3, 4), D2D1::ColorF(0, 0, 1, 1), picture);
    // The results are captured, and the switch restored, before any assertion, so a failing ASSERT
    // cannot leave the hardware driver skipped for later tests.
    const bool warp = OffscreenUsesWarp();
    SkipHardwareDriverForTest(false);
    DropOffscreenDevice();  // the next test starts from the usual device
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(warp);
    UINT w = 0, h = 0;
    const std::vector<BYTE> pixels = PixelsOf(picture.Get(), w, h);
    ASSERT_EQ(w, 6u);
    // The blue rectangle spans columns 0 to 2, so column 1 is blue and column 4 is transparent.
    EXPECT_EQ(At(pixels, w, 1, 2).b, 255);
    EXPECT_EQ(At(pixels, w, 4, 2).a, 0);
}
