// Small icons of the file list drawn into their cells.
#include "main-program/browser/icon_cell.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

// A square icon of one colour: with its own alpha channel, or (old style) with a mask only.
HICON SolidIcon(int size, uint32_t bgra, bool withAlpha) {
    // Without alpha the top byte is cleared, so every pixel carries alpha 0 and only the mask
    // decides what is opaque; 0xFF2040E0 becomes 0x002040E0.
    std::vector<uint32_t> pixels(static_cast<size_t>(size * size), withAlpha ? bgra : (bgra & 0x00FFFFFFu));
    HBITMAP colour = CreateBitmap(size, size, 1, 32, pixels.data());
    // Each row of a monochrome bitmap passed to CreateBitmap is padded to a 16-bit boundary,
    // giving ((size + 15) / 16) * 2 bytes per row; for size 16 that is 2 bytes per row and 32 in
    // all.
    std::vector<uint8_t> maskBits(static_cast<size_t>(((size + 15) / 16) * 2 * size), 0);  // 0: opaque
    HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());
    // TRUE makes an icon rather than a cursor; the mask comes before the colour bitmap.
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps into the icon, so they can be freed here.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

std::vector<uint32_t> Bits(HBITMAP bitmap, int width, int height) {
    std::vector<uint32_t> bits(static_cast<size_t>(width * height));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, so row 0 is the top of the cell and index y *
    // width + x holds pixel (x, y).
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bits.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return bits;
}

TEST(MakeIconCell, DrawsTheIconAtItsSizeCentredInATransparentCell) {
    struct Case {
        int cellWidth, cellHeight, iconSize, sourceSize;
        bool alpha;
    };
    const Case cases[] = {
        {28, 26, 22, 16, true},   // 96 DPI: the shell's 16-pixel icon grown to 22
        {28, 26, 22, 32, false},  // a large icon without alpha, shrunk
        {42, 39, 33, 32, true},   // 144 DPI
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cellWidth << "x" << c.cellHeight << " icon " << c.iconSize);
        HICON icon = SolidIcon(c.sourceSize, 0xFF2040E0u, c.alpha);
        ASSERT_NE(icon, nullptr);
        HBITMAP cell = MakeIconCell(icon, c.cellWidth, c.cellHeight, c.iconSize);
        DestroyIcon(icon);
        ASSERT_NE(cell, nullptr);
        BITMAP bm{};
        GetObjectW(cell, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, c.cellWidth);
        EXPECT_EQ(bm.bmHeight, c.cellHeight);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        std::vector<uint32_t> bits = Bits(cell, c.cellWidth, c.cellHeight);
        DeleteObject(cell);
        // Vertical offset by integer halving: a 26-pixel cell with a 22-pixel icon gives top 2,
        // and a 39-pixel cell with a 33-pixel icon gives 3. Horizontally the icon is expected from
        // column 0.
        int top = (c.cellHeight - c.iconSize) / 2;
        int wrong = 0;
        for (int y = 0; y < c.cellHeight; ++y) {
            for (int x = 0; x < c.cellWidth; ++x) {
                bool inside = x < c.iconSize && y >= top && y < top + c.iconSize;
                uint32_t p = bits[static_cast<size_t>(y * c.cellWidth + x)];
                // Inside the icon the source colour must appear with full alpha, even for the
                // mask-only icon. Outside it every pixel must be zero, which means fully
                // transparent.
                uint32_t expected = inside ? 0xFF2040E0u : 0u;
                // Only the first five wrong pixels are reported, but all of them are counted.
                if (p != expected && ++wrong <= 5) ADD_FAILURE() << x << "," << y << ": " << std::hex << p;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MakeIconCell, RefusesWhatCannotBeDrawn) {
    HICON icon = SolidIcon(16, 0xFF000000u, true);
    // A missing icon, a zero width, a negative height and a zero icon size each give no bitmap.
    EXPECT_EQ(MakeIconCell(nullptr, 28, 26, 22), nullptr);
    EXPECT_EQ(MakeIconCell(icon, 0, 26, 22), nullptr);
    EXPECT_EQ(MakeIconCell(icon, 28, -1, 22), nullptr);
    EXPECT_EQ(MakeIconCell(icon, 28, 26, 0), nullptr);
    DestroyIcon(icon);
}

}  // namespace
