/*
 * Builds the clipboard blocks from a picture's pixels and places them. CopyImageToClipboard reads
 * premultiplied BGRA once and encodes PNG from the source bitmap. It builds the 24-bit DIB from
 * the premultiplied buffer, then converts that same buffer in place to straight alpha for the
 * version-5 DIB, so the order of these steps matters. Any block left empty is skipped. The
 * clipboard is opened only after building, so it is held just while the blocks are handed over.
 */
#include "picture-editor/file/clipboard_image.h"

#include "picture-editor/file/picture_file.h"

#include <cstring>
#include <new>

namespace Editor {

namespace {

constexpr uint32_t kDib24HeaderSize = sizeof(BITMAPINFOHEADER);  // 40
constexpr uint32_t kDibV5HeaderSize = sizeof(BITMAPV5HEADER);    // 124
static_assert(kDib24HeaderSize == 40 && kDibV5HeaderSize == 124);

// Three bytes a pixel rounded up to a multiple of 4, e.g. width 5 gives 15, rounded to 16.
uint64_t Dib24Stride(uint32_t width) { return (uint64_t{width} * 3 + 3) & ~uint64_t{3}; }

// Turns an allocation failure into false with an empty block instead of an exception; callers
// bound the size by kMaxClipboardBlock before this size_t cast.
bool Allocate(std::vector<uint8_t>& block, uint64_t size) {
    try {
        block.assign(static_cast<size_t>(size), 0);
        return true;
    } catch (const std::bad_alloc&) {
        block.clear();
        return false;
    }
}

// Hands a copy of the bytes to the clipboard (which must be open) under the format.
bool PutBlock(UINT format, const std::vector<uint8_t>& bytes) {
    // An empty block or a format of 0 places nothing and counts as failure.
    if (bytes.empty() || format == 0) return false;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) return false;
    void* p = GlobalLock(memory);
    if (!p) {
        GlobalFree(memory);
        return false;
    }
    memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(memory);
    // After a successful SetClipboardData the system owns the memory; after a failure it is still
    // ours to free.
    if (!SetClipboardData(format, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

// Another program may hold the clipboard for a moment.
bool OpenClipboardPatiently(HWND owner) {
    // Up to five tries with four 50 ms waits between them, about 200 ms at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) Sleep(50);
        if (OpenClipboard(owner)) return true;
    }
    return false;
}

}  // namespace

uint64_t DibV5BlockSize(uint32_t width, uint32_t height) {
    return kDibV5HeaderSize + uint64_t{width} * height * 4;
}

uint64_t Dib24BlockSize(uint32_t width, uint32_t height) { return kDib24HeaderSize + Dib24Stride(width) * height; }

bool BuildDibV5(std::span<const uint8_t> straightBgra, uint32_t width, uint32_t height, std::vector<uint8_t>& block) {
    block.clear();
    const uint64_t size = DibV5BlockSize(width, height);
    // Checked before any allocation; width and height must also fit the signed LONG header fields.
    if (width == 0 || height == 0 || size > kMaxClipboardBlock || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return false;
    }
    const uint64_t rowBytes = uint64_t{width} * 4;
    // The pixel buffer must match width x height x 4 exactly, or rows would be copied past its
    // end.
    if (straightBgra.size() != rowBytes * height) return false;
    if (!Allocate(block, size)) return false;

    BITMAPV5HEADER header{};
    header.bV5Size = kDibV5HeaderSize;
    header.bV5Width = static_cast<LONG>(width);
    header.bV5Height = static_cast<LONG>(height);  // positive: bottom-up
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5SizeImage = static_cast<DWORD>(rowBytes * height);
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    header.bV5CSType = 0x57696E20;  // LCS_WINDOWS_COLOR_SPACE, "Win "
    header.bV5Intent = LCS_GM_IMAGES;            // 4
    memcpy(block.data(), &header, sizeof header);
    for (uint32_t y = 0; y < height; ++y) {
        // Top-down source row y goes to block row height - 1 - y, e.g. with height 3, row 0 lands
        // last.
        memcpy(block.data() + kDibV5HeaderSize + (height - 1 - y) * rowBytes, straightBgra.data() + y * rowBytes,
               static_cast<size_t>(rowBytes));
    }
    return true;
}

bool BuildDib24(std::span<const uint8_t> pbgra, uint32_t width, uint32_t height, std::vector<uint8_t>& block) {
    block.clear();
    const uint64_t size = Dib24BlockSize(width, height);
    if (width == 0 || height == 0 || size > kMaxClipboardBlock || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return false;
    }
    const uint64_t rowBytes = uint64_t{width} * 4;
    if (pbgra.size() != rowBytes * height) return false;
    if (!Allocate(block, size)) return false;

    // Source rows are 4 bytes a pixel and tight; destination rows are 3 bytes a pixel, padded.
    const uint64_t stride = Dib24Stride(width);
    BITMAPINFOHEADER header{};
    header.biSize = kDib24HeaderSize;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride * height);
    memcpy(block.data(), &header, sizeof header);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* from = pbgra.data() + y * rowBytes;
        uint8_t* to = block.data() + kDib24HeaderSize + (height - 1 - y) * stride;
        for (uint32_t x = 0; x < width; ++x) CompositeOverWhite(from + size_t{x} * 4, to + size_t{x} * 3);
    }
    return true;
}

bool CopyImageToClipboard(HWND owner, IWICBitmapSource* pbgra) {
    std::vector<uint8_t> png, dibV5, dib;
    try {
        std::vector<uint8_t> pixels;
        uint32_t width = 0, height = 0;
        if (!ReadPremultipliedPixels(pbgra, pixels, width, height)) return false;
        if (!EncodePicture(pbgra, SaveFormat::Png, png)) png.clear();
        // Built before the in-place conversion below, because compositing needs the premultiplied
        // values.
        BuildDib24(pixels, width, height, dib);
        // Rewrites the buffer to straight alpha in place, for the version-5 DIB only.
        for (size_t i = 0; i + 4 <= pixels.size(); i += 4) PremultipliedToStraight(&pixels[i], &pixels[i]);
        BuildDibV5(pixels, width, height, dibV5);
    } catch (...) {
        // Whatever was built before memory ran short is still offered.
    }
    if (png.empty() && dibV5.empty() && dib.empty()) return false;

    if (!OpenClipboardPatiently(owner)) return false;
    // Removes every format already on the clipboard, including those of other programs.
    EmptyClipboard();
    int placed = 0;
    placed += PutBlock(RegisterClipboardFormatW(L"PNG"), png);
    placed += PutBlock(CF_DIBV5, dibV5);
    placed += PutBlock(CF_DIB, dib);
    CloseClipboard();
    // Each PutBlock result adds 0 or 1, so any single placed format is success.
    return placed > 0;
}

}  // namespace Editor
