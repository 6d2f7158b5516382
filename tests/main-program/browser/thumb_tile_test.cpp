// Thumbnail tiles from real files: fitting without enlarging, the white mat and its grey outline,
// transparency laid on white, the job's way through the on-disk cache, files that cannot be
// decoded, the folder tile and the document cards, and the GDI bitmap handed to the list.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/thumb_cache.h"
#include "main-program/browser/thumb_tile.h"
#include "tests/support/test_paths.h"

using Microsoft::WRL::ComPtr;

namespace {

// Writes a w x h PNG of one opaque colour (0xRRGGBB) through WIC.
bool WritePng(const std::wstring& path, UINT w, UINT h, uint32_t rgb) {
    // Every step uses the shared WIC factory, and the first failing call ends the chain with
    // false.
    IWICImagingFactory* factory = GetWicFactory();
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    if (!factory || FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(w, h))) {
        return false;
    }
    // WIC may answer SetPixelFormat with the nearest format it supports. Anything other than 24bpp
    // BGR would not match the three bytes per pixel written below, so the helper gives up.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR) return false;
    // Rows are padded to a multiple of four bytes: a 10-pixel row needs 30 bytes and gets a stride
    // of 32.
    const UINT stride = (w * 3 + 3) & ~3u;
    std::vector<BYTE> row(static_cast<size_t>(stride) * h);
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            BYTE* p = row.data() + static_cast<size_t>(y) * stride + x * 3;
            // The colour arrives as 0xRRGGBB, so its low byte is blue and goes first in BGR order.
            p[0] = static_cast<BYTE>(rgb);
            p[1] = static_cast<BYTE>(rgb >> 8);
            p[2] = static_cast<BYTE>(rgb >> 16);
        }
    }
    return SUCCEEDED(frame->WritePixels(h, stride, static_cast<UINT>(row.size()), row.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 24) {
    // Compares the four bytes of the two words one at a time, so alpha and each colour channel
    // must each lie within the tolerance; a tolerance of zero demands an exact match.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
        if (std::abs(a - b) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << got << ", want about 0x" << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// Every pixel is valid premultiplied BGRA: no colour channel above alpha.
bool Premultiplied(const TilePixels& tile) {
    return std::all_of(tile.pixels.begin(), tile.pixels.end(), [](uint32_t p) {
        return PixelR(p) <= PixelA(p) && PixelG(p) <= PixelA(p) && PixelB(p) <= PixelA(p);
    });
}

// Tile pixels are words with alpha in the top byte and red below it, as 0xFFFF0000 for the red PNG
// shows. The grey is the mat outline, and zero is a fully transparent pixel.
constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFF969696, kClear = 0;

class ThumbTileTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so COM is started in multithreaded mode before the
    // temporary folder exists, for every test of the fixture.
    ScopedComInit com_{COINIT_MULTITHREADED};
    TempFolder temp_;
};

// The picture keeps its aspect ratio and is only ever shrunk. 300x200 in 128 scales by 128/300 to
// 128x85, while 100x50 stays 100x50. The short side never drops below 1, so 5000x1 in 256 becomes
// 256x1.
TEST(ThumbFitTest, ShrinksIntoTheBoxWithoutEnlarging) {
    struct Case {
        uint32_t w, h;
        int size;
        uint32_t fw, fh;
    } cases[] = {
        {1000, 10, 128, 128, 1}, {10, 1000, 128, 1, 128}, {100, 50, 128, 100, 50},   {128, 128, 128, 128, 128},
        {300, 200, 128, 128, 85}, {129, 1, 128, 128, 1},  {5000, 1, 256, 256, 1},    {4000, 3000, 256, 256, 192},
        {3000, 4000, 128, 96, 128}, {1, 1, 128, 1, 1},   {640, 480, 64, 64, 48},
    };
    for (const Case& c : cases) {
        const FitResult fit = FitThumbnail(c.w, c.h, c.size);
        EXPECT_EQ(fit.width, c.fw) << c.w << "x" << c.h << " in " << c.size;
        EXPECT_EQ(fit.height, c.fh) << c.w << "x" << c.h << " in " << c.size;
    }
}

// The mat is the centred picture grown by 3 pixels on each side and cut to the tile. 100x50 sits
// at (14, 39), so the mat runs from 11,36 to 117,92, with right and bottom exclusive.
TEST(ThumbFitTest, MatRectangles) {
    struct Case {
        int w, h, size;
        TileRect mat;
    } cases[] = {
        {128, 1, 128, {0, 60, 128, 67}},   // no room at the sides
        {100, 50, 128, {11, 36, 117, 92}},
        {1, 1, 128, {60, 60, 67, 67}},
        {122, 122, 128, {0, 0, 128, 128}},  // 3 pixels each side: below 4, so the mat starts at 0
        {120, 120, 128, {1, 1, 127, 127}},
    };
    for (const Case& c : cases) {
        const TileRect m = ThumbMatRect(c.w, c.h, c.size);
        EXPECT_EQ(m.left, c.mat.left) << c.w << "x" << c.h;
        EXPECT_EQ(m.top, c.mat.top) << c.w << "x" << c.h;
        EXPECT_EQ(m.right, c.mat.right) << c.w << "x" << c.h;
        EXPECT_EQ(m.bottom, c.mat.bottom) << c.w << "x" << c.h;
    }
}

TEST_F(ThumbTileTest, WidePictureGetsAThinMatAcrossTheTile) {
    const std::wstring path = temp_ / L"wide.png";
    ASSERT_TRUE(WritePng(path, 1000, 10, 0xFF0000));
    TilePixels tile;
    ASSERT_TRUE(MakeThumbnailTile({path, 128, 1, 1}, nullptr, tile));
    ASSERT_EQ(tile.width, 128);
    ASSERT_EQ(tile.height, 128);
    // The 128x1 picture sits on row 63. The mat covers rows 60 to 66, with its outline on rows 60
    // and 66, while rows 59 and 67 stay transparent.
    for (int x = 0; x < 128; ++x) {
        EXPECT_EQ(tile.At(x, 59), kClear) << x;
        EXPECT_EQ(tile.At(x, 60), kGrey) << x;
        EXPECT_EQ(tile.At(x, 66), kGrey) << x;
        EXPECT_EQ(tile.At(x, 67), kClear) << x;
    }
    for (int y = 60; y <= 66; ++y) {
        EXPECT_EQ(tile.At(0, y), kGrey) << y;
        EXPECT_EQ(tile.At(127, y), kGrey) << y;
    }
    // Two white rows lie on each side between the outline and the picture row.
    for (int y : {61, 62, 64, 65}) EXPECT_EQ(tile.At(64, y), kWhite) << y;
    // The outline at columns 0 and 127 covers both ends of the picture row, so only columns 1 to
    // 126 show red.
    for (int x = 1; x < 127; ++x) EXPECT_TRUE(Near(tile.At(x, 63), 0xFFFF0000)) << x;
}

TEST_F(ThumbTileTest, SmallPictureIsCentredNotEnlarged) {
    const std::wstring path = temp_ / L"dot.png";
    ASSERT_TRUE(WritePng(path, 1, 1, 0x0000FF));
    TilePixels tile;
    ASSERT_TRUE(MakeThumbnailTile({path, 128, 1, 1}, nullptr, tile));
    // The 1x1 picture lands on (63, 63), since (128 - 1) / 2 is 63. It is not scaled, hence the
    // zero tolerance.
    EXPECT_TRUE(Near(tile.At(63, 63), 0xFF0000FF, 0));
    EXPECT_EQ(tile.At(60, 60), kGrey);
    EXPECT_EQ(tile.At(66, 66), kGrey);
    EXPECT_EQ(tile.At(61, 61), kWhite);
    EXPECT_EQ(tile.At(59, 63), kClear);
    EXPECT_EQ(tile.At(67, 63), kClear);
    EXPECT_TRUE(Premultiplied(tile));
}

TEST_F(ThumbTileTest, TransparentPngShowsOnWhite) {
    // Columns 0-39 opaque blue, 40-69 red at alpha 128, 70-99 transparent; 100 x 80 fits in 128.
    TilePixels tile;
    ASSERT_TRUE(MakeThumbnailTile({FixturePath(L"alpha-100x80.png"), 128, 1, 1}, nullptr, tile));
    // The picture is placed at ((128 - 100) / 2, (128 - 80) / 2) = (14, 24), and each probe below
    // adds an offset into the band it tests.
    const int x0 = 14, y0 = 24;
    EXPECT_TRUE(Near(tile.At(x0 + 10, y0 + 40), 0xFF0000FF));
    // Red at alpha 128 over white keeps red at 255 and brings green and blue to about 255 * 127 /
    // 255, near 0x7F.
    EXPECT_TRUE(Near(tile.At(x0 + 50, y0 + 40), 0xFFFF7F7F));
    // Transparent pixels inside the picture become plain white, not clear; only the area outside
    // the mat stays transparent.
    EXPECT_EQ(tile.At(x0 + 90, y0 + 40), kWhite);
    EXPECT_EQ(tile.At(x0 - 3, y0 - 3), kGrey);
    EXPECT_EQ(tile.At(5, 5), kClear);
}

TEST_F(ThumbTileTest, JobUsesTheCacheOnTheSecondPass) {
    ThumbCache cache(temp_ / L"cache");
    ASSERT_TRUE(cache.Open(128));
    const std::wstring path = temp_ / L"photo.png";
    ASSERT_TRUE(WritePng(path, 400, 300, 0x00FF00));
    const ThumbJobInput job{path, 128, ThumbStamp(42, false), 1234};
    TilePixels cold;
    // The first pass decodes the file and stores one record in the cache.
    ASSERT_TRUE(MakeThumbnailTile(job, &cache, cold));
    EXPECT_EQ(cache.RecordCount(), 1u);
    const uint64_t dataSize = cache.DataSize();

    // With the source gone only the cache can answer.
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    TilePixels warm;
    // With the source gone, the tile must come from the cache. The unchanged record count and data
    // size show that a hit stores nothing new.
    ASSERT_TRUE(MakeThumbnailTile(job, &cache, warm));
    EXPECT_EQ(cache.RecordCount(), 1u);
    EXPECT_EQ(cache.DataSize(), dataSize);
    ASSERT_EQ(warm.pixels.size(), cold.pixels.size());
    // The 400x300 picture fits as 128x96, starting at row 16. The samples take in its first and
    // last rows, 16 and 111, and the columns at both tile edges.
    for (int y : {16, 64, 111}) {
        for (int x : {0, 1, 2, 64, 126, 127}) EXPECT_TRUE(Near(warm.At(x, y), cold.At(x, y))) << x << "," << y;
    }
    EXPECT_TRUE(Near(warm.At(64, 64), 0xFF00FF00));

    // Another stamp (the file was touched) misses the cache; the source is gone, so no tile.
    TilePixels none;
    EXPECT_FALSE(MakeThumbnailTile({path, 128, ThumbStamp(43, false), 1234}, &cache, none));
    EXPECT_TRUE(none.empty());
    // A cache opened for another size is not used.
    EXPECT_FALSE(MakeThumbnailTile({path, 256, job.stamp, 1234}, &cache, none));
}

TEST_F(ThumbTileTest, AFileBeyondTheClassicPathLimitGetsItsTile) {
    std::wstring folder = temp_.path();
    while (folder.size() < 300) folder += L"\\длинная папка с фотографиями";
    // Each level is made through the long form; the plain form of the path cannot reach it.
    std::wstring made = temp_.path();
    // Directory levels are made one at a time from the shortest prefix up. Each pass cuts the path
    // at the next backslash after the current end, and the last pass takes the whole folder.
    for (size_t at = made.size(); at < folder.size();) {
        const size_t next = folder.find(L'\\', at + 1);
        made = folder.substr(0, next == std::wstring::npos ? folder.size() : next);
        // The result is not checked here; the attribute check below shows that the deepest level
        // exists.
        CreateDirectoryW(SystemPath(made).c_str(), nullptr);
        at = made.size();
    }
    ASSERT_NE(GetFileAttributesW(SystemPath(folder).c_str()), INVALID_FILE_ATTRIBUTES);
    const std::wstring path = folder + L"\\photo.png";
    ASSERT_GT(path.size(), 260u);
    // Reaching the folder through its plain form is only reported, not failed.
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::printf("note: this runtime also reaches %zu-character paths in their plain form\n", folder.size());
    }
    ASSERT_TRUE(WritePng(SystemPath(path), 40, 30, 0x0000FF));
    ThumbCache cache(temp_ / L"cache");
    ASSERT_TRUE(cache.Open(128));
    ThumbJobInput job{path, 128, ThumbStamp(7, false), 99};
    // The job keeps the plain path as its name but reads the file through the long form in
    // filePath.
    job.filePath = SystemPath(path);
    TilePixels tile;
    ASSERT_TRUE(MakeThumbnailTile(job, &cache, tile));
    EXPECT_TRUE(Near(tile.At(64, 64), 0xFF0000FF));
    // Stored under the path the user sees, so that the key does not depend on the long form.
    LoadedImage found;
    EXPECT_TRUE(cache.Lookup(path, job.stamp, 99, found));
}

TEST_F(ThumbTileTest, FilesThatCannotBeDecodedGiveNoTileAndStoreNothing) {
    ThumbCache cache(temp_ / L"cache");
    ASSERT_TRUE(cache.Open(128));
    // Each of these fixtures must fail, leave the tile empty and add nothing to the cache.
    for (const wchar_t* name : {L"empty.jpg", L"corrupt.png", L"not-a-picture.jpg", L"text.txt", L"missing.jpg"}) {
        TilePixels tile;
        EXPECT_FALSE(MakeThumbnailTile({FixturePath(name), 128, 1, 1}, &cache, tile)) << name;
        EXPECT_TRUE(tile.empty());
    }
    EXPECT_EQ(cache.RecordCount(), 0u);
    TilePixels tile;
    // A tile size of zero gives no tile.
    EXPECT_FALSE(MakeThumbnailTile({FixturePath(L"orient-1.jpg"), 0, 1, 1}, &cache, tile));
}

TEST_F(ThumbTileTest, FolderTileIsACentredIcon) {
    const TilePixels tile = MakeFolderTile(128);
    ASSERT_EQ(tile.width, 128);
    // The icon is a 92-pixel square starting at (128 - 92) / 2 = 18, and every pixel outside it
    // must be transparent.
    const int s = 92, at = (128 - s) / 2;
    int drawn = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const bool inside = x >= at && x < at + s && y >= at && y < at + s;
            if (!inside) {
                EXPECT_EQ(tile.At(x, y), kClear) << x << "," << y;
            } else if (PixelA(tile.At(x, y)) > 0) {
                ++drawn;
            }
        }
    }
    // More than an eighth of the square, over 1058 pixels, must carry some alpha, so a blank tile
    // fails.
    EXPECT_GT(drawn, s * s / 8);
    EXPECT_TRUE(Premultiplied(tile));
    EXPECT_TRUE(MakeFolderTile(0).empty());
}

TEST(ThumbCardTest, Geometry) {
    struct Case {
        int size;
        bool ext;
        int icon, label, gap, top;
    } cases[] = {
        {128, true, 39, 14, 3, 36},
        {128, false, 52, 0, 0, 38},
        {64, true, 19, 10, 2, 16},
        {320, true, 64, 35, 8, 106},
    };
    for (const Case& c : cases) {
        const CardGeometry g = ComputeCardGeometry(c.size, c.ext);
        EXPECT_EQ(g.iconSize, c.icon) << c.size << c.ext;
        EXPECT_EQ(g.labelHeight, c.label) << c.size << c.ext;
        EXPECT_EQ(g.gap, c.gap) << c.size << c.ext;
        EXPECT_EQ(g.iconTop, c.top) << c.size << c.ext;
    }
    // At size 64 with a label, the card is 58 high: 64 less a margin of 3 on each side. Its width
    // of 43.5 is three quarters of that height, and it is centred at (64 - 43.5) / 2 = 10.25.
    const CardGeometry g = ComputeCardGeometry(64, true);
    EXPECT_DOUBLE_EQ(g.margin, 3.0);
    EXPECT_DOUBLE_EQ(g.cardHeight, 58.0);
    EXPECT_DOUBLE_EQ(g.cardWidth, 43.5);
    EXPECT_DOUBLE_EQ(g.cardLeft, 10.25);
    EXPECT_DOUBLE_EQ(g.radius, 4.0);
    // The label is the extension without its dot, in capitals; an empty extension gives an empty
    // label.
    EXPECT_EQ(CardLabel(L".jpeg"), L"JPEG");
    EXPECT_EQ(CardLabel(L".tar"), L"TAR");
    EXPECT_EQ(CardLabel(L""), L"");
}

TEST(ThumbCardTest, CardPixels) {
    // This test starts COM in apartment mode on its own, outside the fixture.
    ScopedComInit com(COINIT_APARTMENTTHREADED);
    const TilePixels card = MakeDocumentCard(128, L".txt");
    ASSERT_EQ(card.width, 128);
    EXPECT_TRUE(Premultiplied(card));
    // Outside the card: transparent. g = 19.84, u = 5.12: column 19 is partly covered.
    EXPECT_EQ(card.At(0, 0), kClear);
    EXPECT_EQ(card.At(10, 64), kClear);
    EXPECT_EQ(card.At(64, 2), kClear);
    // A partly covered column gets an alpha strictly between 0 and 255, so the card edge is
    // blended rather than hard.
    const uint32_t edge = card.At(19, 64);
    EXPECT_GT(PixelA(edge), 0);
    EXPECT_LT(PixelA(edge), 255);
    // Just inside the top: the light grey face.
    EXPECT_EQ(card.At(64, 10), 0xFFFAFAFAu);
    EXPECT_EQ(card.At(30, 120), 0xFFFAFAFAu);
    // The outline pixels are darker than the face.
    EXPECT_LT(PixelR(card.At(20, 64)), 250);
    // The label "TXT" sits below the icon: top = 36 + 39 + 3 = 78, 18 rows high.
    int inked = 0;
    // Scans the 18 label rows across columns 24 to 103 and counts opaque pixels darker than the
    // face. More than ten of them shows the text was drawn.
    for (int y = 78; y < 96; ++y) {
        for (int x = 24; x < 104; ++x) {
            const uint32_t p = card.At(x, y);
            if (PixelA(p) == 255 && PixelR(p) < 200) ++inked;
        }
    }
    EXPECT_GT(inked, 10);
    // A file without an extension has no label row.
    const TilePixels bare = MakeDocumentCard(128, L"");
    ASSERT_EQ(bare.width, 128);
    EXPECT_TRUE(Premultiplied(bare));
    // Row 100 shows the plain face, with no label drawn.
    EXPECT_EQ(bare.At(64, 100), 0xFFFAFAFAu);
}

TEST_F(ThumbTileTest, BitmapCarriesThePixels) {
    const std::wstring path = temp_ / L"dot.png";
    ASSERT_TRUE(WritePng(path, 10, 20, 0x336699));
    TilePixels tile;
    // The 10x20 picture is not enlarged, yet the tile and its bitmap still span the full 64x64.
    ASSERT_TRUE(MakeThumbnailTile({path, 64, 1, 1}, nullptr, tile));
    ScopedBitmap bitmap = TileToBitmap(tile);
    ASSERT_TRUE(bitmap);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(bitmap.get(), sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, 64);
    EXPECT_EQ(dib.dsBm.bmHeight, 64);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    const uint32_t* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
    ASSERT_NE(bits, nullptr);
    // The DIB memory equals the pixel vector word for word, so rows and channels keep the tile's
    // order in the bitmap.
    EXPECT_TRUE(std::equal(tile.pixels.begin(), tile.pixels.end(), bits));
    // An empty tile yields no bitmap.
    EXPECT_FALSE(TileToBitmap(TilePixels{}));
}

}  // namespace

TEST_F(ThumbTileTest, AComicBookShowsItsFirstPageAndADamagedOneGivesNoTile) {
    ThumbJobInput book{FixturePath(L"comics\\basic.cbz"), 128, 1, 1};
    book.isComic = true;
    TilePixels tile;
    ASSERT_TRUE(MakeThumbnailTile(book, nullptr, tile));
    EXPECT_EQ(tile.width, 128);
    ThumbJobInput asPicture = book;
    asPicture.isComic = false;
    TilePixels none;
    // The same archive fails without isComic, so that flag alone makes the first page the source.
    EXPECT_FALSE(MakeThumbnailTile(asPicture, nullptr, none)) << "the archive itself is no picture";
    ThumbJobInput damaged{FixturePath(L"comics\\damaged.cbz"), 128, 1, 1};
    damaged.isComic = true;
    // A damaged archive gives no tile even with the flag set.
    EXPECT_FALSE(MakeThumbnailTile(damaged, nullptr, none));
}
