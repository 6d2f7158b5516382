#pragma once
// The pictures of the thumbnail view: a reduced picture on a white mat, the folder tile and the
// document cards, all as 32-bit premultiplied BGRA pixel buffers (so tests read them directly),
// plus the worker's job that goes through the on-disk cache.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/handles.h"
#include "common/loaded_image.h"

class ThumbCache;

// Top-down 32-bit premultiplied BGRA pixels, one uint32_t per pixel (0xAARRGGBB).
struct TilePixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool empty() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline uint8_t PixelA(uint32_t p) { return static_cast<uint8_t>(p >> 24); }
inline uint8_t PixelR(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
inline uint8_t PixelG(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
inline uint8_t PixelB(uint32_t p) { return static_cast<uint8_t>(p); }

// Tile sizes outside this range are refused (the settings never give them).
inline constexpr int kMinThumbTile = 16;
inline constexpr int kMaxThumbTile = 1024;

struct FitResult {
    uint32_t width = 0;
    uint32_t height = 0;
};
// The size a source takes in a size x size box: shrunk by min(size / w, size / h), each side
// truncated and at least 1; sources that already fit are not enlarged.
FitResult FitThumbnail(uint32_t width, uint32_t height, int size);

struct TileRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
};
// The white mat around a w x h picture centred in the tile.
TileRect ThumbMatRect(int w, int h, int size);

// The source fitted into the box (Fant scaling), as pixels.
bool FitSourcePixels(const LoadedImage& source, int size, TilePixels& out);
// The finished tile: transparent square, white mat with a grey outline, picture composited over white.
TilePixels ComposeThumbTile(const TilePixels& fitted, int size);

// The folder tile: the system folder icon at 72 % of the tile, centred.
TilePixels MakeFolderTile(int size);

struct CardGeometry {
    double margin = 0;        // u
    double cardHeight = 0;    // v
    double cardWidth = 0;     // c
    double cardLeft = 0;      // g
    double radius = 0;        // r
    int iconSize = 0;         // s
    int labelHeight = 0;      // t
    int gap = 0;              // a
    int iconTop = 0;          // y
};
CardGeometry ComputeCardGeometry(int size, bool hasExtension);
// The extension as the card shows it: without its dot, upper-case.
std::wstring CardLabel(std::wstring_view extension);
// The document card for a lower-case extension with its dot (empty: a file without extension).
TilePixels MakeDocumentCard(int size, std::wstring_view extension);

// A top-down 32-bit DIB section holding the pixels.
ScopedBitmap TileToBitmap(const TilePixels& tile);

struct ThumbJobInput {
    std::wstring path;      // full path of the file (the cache key)
    int size = 0;           // tile size
    uint64_t stamp = 0;     // ThumbStamp of the row
    uint64_t fileSize = 0;  // bytes
    bool isVideo = false;   // the picture comes from the shell's thumbnail of the file
    bool isComic = false;   // a comic book: its first page, extracted into the book's cache folder
    std::wstring filePath;  // the same path as file-system calls take it (long paths); empty: path
};
// The pixels as an in-memory picture (32bpp premultiplied BGRA).
bool PixelsToImage(const TilePixels& pixels, LoadedImage& out);

// The worker's job for a picture: the cached reduced picture when there is one, else the decoded
// file, fitted to the tile and then stored; laid on its mat. False when no picture could be produced.
// The calling thread has COM initialised. `cache` may be null.
bool MakeThumbnailTile(const ThumbJobInput& job, ThumbCache* cache, TilePixels& out);
