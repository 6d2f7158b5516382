// The thumbnail cache's files as another reader sees them: tiles of several shapes and
// transparencies are stored in the check folder, with what each must look like, and
// tests/check/thumb_cache_files.sh reads the index and the JPEGs back with ImageMagick.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "main-program/browser/thumb_cache.h"
#include "tests/support/test_paths.h"

namespace {

struct Tile {
    UINT width;
    UINT height;
    uint32_t colour;  // premultiplied 0xAARRGGBB
};

LoadedImage Solid(const Tile& tile) {
    LoadedImage image;
    std::vector<uint32_t> pixels(static_cast<size_t>(tile.width) * tile.height, tile.colour);
    EXPECT_TRUE(SUCCEEDED(GetWicFactory()->CreateBitmapFromMemory(
        tile.width, tile.height, GUID_WICPixelFormat32bppPBGRA, tile.width * 4,
        static_cast<UINT>(pixels.size() * 4), reinterpret_cast<BYTE*>(pixels.data()), &image.bitmap)));
    image.width = image.bitmapWidth = tile.width;
    image.height = image.bitmapHeight = tile.height;
    return image;
}

TEST(ThumbCacheFiles, StoredTilesForTheLinuxSideCheck) {
    ScopedComInit com(COINIT_MULTITHREADED);
    const std::wstring folder = CheckFolder();
    DeleteFileW((folder + L"\\t128.idx").c_str());
    DeleteFileW((folder + L"\\t128.dat").c_str());

    const Tile tiles[] = {
        {96, 64, 0xFFFF0000},    // opaque red
        {128, 40, 0x80000080},   // blue at half alpha: light blue over white
        {7, 128, 0x00000000},    // transparent: white, never black
        {128, 128, 0xFF20A040},  // opaque green, the whole tile
        {1, 1, 0xC0604020},      // one pixel
    };
    ThumbCache cache(folder);
    ASSERT_TRUE(cache.Open(128));
    std::ofstream expected(std::filesystem::path(folder + L"\\expected.txt"));
    ASSERT_TRUE(expected.good());
    int n = 0;
    for (const Tile& tile : tiles) {
        ASSERT_TRUE(cache.Store(L"C:\\Pictures\\tile-" + std::to_wstring(n++) + L".png", 1, 2, Solid(tile)));
        // Laid on white: each premultiplied channel plus what the alpha leaves of the white.
        const uint32_t alpha = tile.colour >> 24, lift = 255 - alpha;
        expected << tile.width << ' ' << tile.height << ' ' << ((tile.colour >> 16) & 0xFF) + lift << ' '
                 << ((tile.colour >> 8) & 0xFF) + lift << ' ' << (tile.colour & 0xFF) + lift << '\n';
    }
    EXPECT_EQ(cache.RecordCount(), std::size(tiles));
}

}  // namespace
