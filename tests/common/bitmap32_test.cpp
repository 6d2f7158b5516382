// 32-bit bitmaps: the DIB sections the drawing code makes, and the shell's bitmaps (straight alpha
// or none) read back and turned into premultiplied pictures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "common/bitmap32.h"
#include "common/com_init.h"
#include "common/handles.h"

namespace {

// A DIB section holding the given BGRA pixels, row by row from the top.
ScopedBitmap BitmapOf(int width, int height, const std::vector<BYTE>& pixels) {
    // If the section cannot be made, nothing is copied and the empty bitmap is returned. pixels
    // must not hold more than width * height * 4 bytes.
    void* bits = nullptr;
    ScopedBitmap bitmap(CreateTopDownDib32(width, height, &bits));
    if (bitmap && bits) std::memcpy(bits, pixels.data(), pixels.size());
    return bitmap;
}

std::vector<BYTE> PixelsOf(const LoadedImage& picture) {
    // Rows are packed tightly with a stride of width * 4, which is how CopyPixels is asked to
    // write them below.
    std::vector<BYTE> out(static_cast<size_t>(picture.bitmapWidth) * picture.bitmapHeight * 4);
    picture.bitmap->CopyPixels(nullptr, picture.bitmapWidth * 4, static_cast<UINT>(out.size()), out.data());
    return out;
}

}  // namespace

TEST(Bitmap32, DibSectionsAreTopDownThirtyTwoBitAndRefuseEmptySizes) {
    void* bits = nullptr;
    ScopedBitmap bitmap(CreateTopDownDib32(3, 2, &bits));
    ASSERT_TRUE(bitmap);
    ASSERT_NE(bits, nullptr);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectW(bitmap.get(), sizeof(section), &section), static_cast<int>(sizeof(section)));
    EXPECT_EQ(section.dsBm.bmWidth, 3);
    EXPECT_EQ(section.dsBm.bmHeight, 2);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    // The first row in memory is the top row on a device: red on top, blue below.
    static_cast<DWORD*>(bits)[0] = 0xFFFF0000u;
    static_cast<DWORD*>(bits)[3] = 0xFF0000FFu;
    ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
    ScopedSelectObject selected(dc.get(), bitmap.get());
    EXPECT_EQ(GetPixel(dc.get(), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc.get(), 0, 1), RGB(0, 0, 255));
    // Deselects the bitmap from the DC before the bitmap is destroyed.
    selected.reset();
    for (auto [w, h] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, 4}}) {
        // The out pointer starts non-null, so the test shows that a refused size also clears it.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateTopDownDib32(w, h, &none), nullptr) << w << "x" << h;
        EXPECT_EQ(none, nullptr);
    }
}

TEST(Bitmap32, PixelsComeBackAsWrittenAndOddBitmapsAreRefused) {
    const std::vector<BYTE> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    ScopedBitmap bitmap = BitmapOf(3, 2, pixels);
    int width = 0, height = 0;
    std::vector<BYTE> read;
    ASSERT_TRUE(ReadBitmapPixels(bitmap.get(), width, height, read));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(read, pixels) << "written into the section's memory from the top, read back top-down";
    // A limit of 2 is below the width of 3, so the read must fail.
    EXPECT_FALSE(ReadBitmapPixels(bitmap.get(), width, height, read, 2)) << "a side above the limit";
    EXPECT_FALSE(ReadBitmapPixels(nullptr, width, height, read));
    ScopedBrush notABitmap(CreateSolidBrush(RGB(1, 2, 3)));
    // A brush handle passed as a bitmap must be refused, not read.
    EXPECT_FALSE(ReadBitmapPixels(reinterpret_cast<HBITMAP>(notABitmap.get()), width, height, read));
}

TEST(Bitmap32, ShellPixelsBecomePremultipliedOrOpaque) {
    struct Case {
        const char* what;
        std::vector<BYTE> in;
        std::vector<BYTE> out;
    } cases[] = {
        {"no alpha anywhere: opaque", {10, 20, 30, 0, 40, 50, 60, 0}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {"straight alpha: premultiplied", {200, 100, 50, 128, 255, 255, 255, 255}, {100, 50, 25, 128, 255, 255, 255, 255}},
        {"a transparent pixel beside an opaque one", {90, 90, 90, 0, 1, 2, 3, 255}, {0, 0, 0, 0, 1, 2, 3, 255}},
    };
    // Every alpha in the buffer is zero in the first case, so the whole buffer counts as having no
    // alpha. Straight alpha is multiplied in: 200 * 128 / 255 is about 100.4, which gives 100. A
    // zero-alpha pixel in a buffer that has alpha is cleared to all zeros.
    for (Case& c : cases) {
        PremultiplyShellPixels(c.in);
        EXPECT_EQ(c.in, c.out) << c.what;
    }
}

TEST(Bitmap32, AShellBitmapBecomesAPictureOfItsPixels) {
    // COM is started for the test's thread before the picture's bitmap is made.
    ScopedComInit com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ScopedBitmap bitmap = BitmapOf(2, 1, {200, 100, 50, 128, 10, 20, 30, 255});
    LoadedImage picture;
    ASSERT_TRUE(PictureFromShellBitmap(bitmap.get(), picture));
    ASSERT_TRUE(picture.bitmap);
    EXPECT_EQ(picture.width, 2u);
    EXPECT_EQ(picture.height, 1u);
    EXPECT_EQ(picture.bitmapWidth, 2u);
    EXPECT_EQ(picture.bitsPerPixel, 32u);
    EXPECT_EQ(picture.format, L"image");
    // The first pixel comes back premultiplied and the opaque second pixel comes back unchanged.
    EXPECT_EQ(PixelsOf(picture), (std::vector<BYTE>{100, 50, 25, 128, 10, 20, 30, 255}));
    LoadedImage none;
    // A 2x2 picture needs 16 bytes, and only 4 are given.
    EXPECT_FALSE(PictureFromPixels(2, 2, {1, 2, 3, 4}, none)) << "fewer pixels than the size says";
}
