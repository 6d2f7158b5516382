// The thumbnail cache on real files in a temporary folder: the key and stamps, the two files read
// back byte by byte, lookups across openings, clearing, the size limits, and damaged or vanished
// files that must never crash it, hang it or give a picture made of garbage.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "main-program/browser/thumb_cache.h"
#include "tests/support/test_paths.h"

namespace {

std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes, bool append = false) {
    HANDLE file = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(file);
    ASSERT_EQ(put, bytes.size());
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A solid picture in memory; colour is premultiplied 0xAARRGGBB.
LoadedImage Solid(UINT w, UINT h, uint32_t colour) {
    LoadedImage image;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, colour);
    EXPECT_TRUE(SUCCEEDED(GetWicFactory()->CreateBitmapFromMemory(
        w, h, GUID_WICPixelFormat32bppPBGRA, w * 4, static_cast<UINT>(pixels.size() * 4),
        reinterpret_cast<BYTE*>(pixels.data()), &image.bitmap)));
    image.width = image.bitmapWidth = w;
    image.height = image.bitmapHeight = h;
    return image;
}

uint32_t PixelOf(const LoadedImage& image, UINT x, UINT y) {
    uint32_t p = 0;
    const WICRect rect{static_cast<INT>(x), static_cast<INT>(y), 1, 1};
    EXPECT_TRUE(SUCCEEDED(image.bitmap->CopyPixels(&rect, 4, 4, reinterpret_cast<BYTE*>(&p))));
    return p;
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 24) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
        if (std::abs(a - b) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << got << ", want about 0x" << want;
        }
    }
    return ::testing::AssertionSuccess();
}

uint64_t Le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

class ThumbCacheTest : public ::testing::Test {
protected:
    ScopedComInit com_{COINIT_MULTITHREADED};
    TempFolder temp_;
    std::wstring folder_ = temp_ / L"thumbs";
    const std::wstring photo_ = L"C:\\Photos\\A.JPG";
    const uint64_t stamp_ = ThumbStamp(0x01D9A1B2C3D4E5F6ull, false);
};

TEST(ThumbKeyTest, SeededHashOfTheLowerCasedPath) {
    EXPECT_EQ(ThumbKey(L"c:\\photos\\a.jpg"), 0xE9E5C8E2E13729C5ull);
    EXPECT_EQ(ThumbKey(L"C:\\Photos\\A.JPG"), ThumbKey(L"c:\\photos\\a.jpg"));
    EXPECT_EQ(ThumbKey(L""), 0x14650FB0739D0383ull);
    EXPECT_NE(ThumbKey(L"c:\\photos\\a.jpg"), ThumbKey(L"c:\\photos\\b.jpg"));
}

TEST(ThumbKeyTest, EveryLetterCaseGivesTheSameKey) {
    EXPECT_EQ(ThumbKey(L"D:\\Фото\\a.jpg"), ThumbKey(L"D:\\ФОТО\\A.JPG"));
    EXPECT_EQ(ThumbKey(L"D:\\ΑΒΓ\\Ärger.png"), ThumbKey(L"d:\\αβγ\\ärger.png"));
    EXPECT_NE(ThumbKey(L"D:\\Фото\\a.jpg"), ThumbKey(L"D:\\Фото\\b.jpg"));
    // The key is the seeded hash over the lower-case units, as the files of earlier runs hold it.
    uint64_t h = 0x14650FB0739D0383ull;
    for (wchar_t c : std::wstring(L"d:\\фото\\a.jpg")) {
        h ^= static_cast<uint16_t>(c);
        h *= 0x100000001B3ull;
    }
    EXPECT_EQ(ThumbKey(L"D:\\ФОТО\\A.JPG"), h);
}

TEST(ThumbKeyTest, StampsCarryTheirTags) {
    const uint64_t modified = 0x01DA0B0C0D0E0F10ull;
    EXPECT_EQ(ThumbStamp(modified, false), modified ^ 0x414C50484132ull);
    EXPECT_EQ(ThumbStamp(modified, true), modified ^ 0x414C50484132ull ^ 0x564944454F02ull);
}

TEST(ThumbKeyTest, RecordLayoutIsLittleEndian) {
    ThumbRecord r{0x0102030405060708ull, 0x1112131415161718ull, 0x2122232425262728ull, 0x3132333435363738ull,
                  0x41424344u, 0x5152, 0x6162};
    uint8_t bytes[kThumbRecordSize];
    EncodeThumbRecord(r, bytes);
    const uint8_t want[kThumbRecordSize] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x18, 0x17,
                                            0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x28, 0x27, 0x26, 0x25,
                                            0x24, 0x23, 0x22, 0x21, 0x38, 0x37, 0x36, 0x35, 0x34, 0x33,
                                            0x32, 0x31, 0x44, 0x43, 0x42, 0x41, 0x52, 0x51, 0x62, 0x61};
    EXPECT_EQ(0, std::memcmp(bytes, want, sizeof want));
    const ThumbRecord back = DecodeThumbRecord(bytes);
    EXPECT_EQ(back.key, r.key);
    EXPECT_EQ(back.offset, r.offset);
    EXPECT_EQ(back.length, r.length);
    EXPECT_EQ(back.height, r.height);
}

TEST_F(ThumbCacheTest, StoresFilesByteByByteAndFindsThemAgain) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    EXPECT_EQ(cache.IndexPath(), folder_ + L"\\t128.idx");
    EXPECT_EQ(cache.DataPath(), folder_ + L"\\t128.dat");
    ASSERT_TRUE(cache.Store(photo_, stamp_, 123456, Solid(100, 50, 0xFFFF0000)));
    ASSERT_TRUE(cache.Store(L"C:\\Photos\\B.JPG", stamp_, 777, Solid(20, 128, 0xFF0000FF)));

    const auto idx = ReadAll(cache.IndexPath());
    const auto dat = ReadAll(cache.DataPath());
    ASSERT_EQ(idx.size(), 80u);
    EXPECT_EQ(Le(idx, 0, 8), ThumbKey(L"c:\\photos\\a.jpg"));
    EXPECT_EQ(Le(idx, 8, 8), stamp_);
    EXPECT_EQ(Le(idx, 16, 8), 123456u);
    EXPECT_EQ(Le(idx, 24, 8), 0u);
    const uint64_t firstLength = Le(idx, 32, 4);
    EXPECT_EQ(Le(idx, 36, 2), 100u);
    EXPECT_EQ(Le(idx, 38, 2), 50u);
    EXPECT_EQ(Le(idx, 40 + 24, 8), firstLength);  // the second JPEG follows the first
    EXPECT_EQ(Le(idx, 40 + 36, 2), 20u);
    EXPECT_EQ(Le(idx, 40 + 38, 2), 128u);
    ASSERT_EQ(dat.size(), firstLength + Le(idx, 40 + 32, 4));
    EXPECT_EQ(dat[0], 0xFF);  // JPEG start-of-image markers
    EXPECT_EQ(dat[1], 0xD8);
    EXPECT_EQ(dat[firstLength], 0xFF);
    EXPECT_EQ(dat[firstLength + 1], 0xD8);
    EXPECT_EQ(cache.DataSize(), dat.size());

    LoadedImage found;
    ASSERT_TRUE(cache.Lookup(L"c:\\photos\\a.jpg", stamp_, 123456, found));  // another letter case
    EXPECT_EQ(found.bitmapWidth, 100u);
    EXPECT_EQ(found.bitmapHeight, 50u);
    EXPECT_TRUE(Near(PixelOf(found, 50, 25), 0xFFFF0000));
    EXPECT_FALSE(cache.Lookup(photo_, stamp_ ^ 1, 123456, found));  // touched file
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 123457, found));     // other size
    EXPECT_FALSE(cache.Lookup(photo_, ThumbStamp(0x01D9A1B2C3D4E5F6ull, true), 123456, found));  // video tag

    // A second run reads the index file back.
    ThumbCache again(folder_);
    ASSERT_TRUE(again.Open(128));
    EXPECT_EQ(again.RecordCount(), 2u);
    ASSERT_TRUE(again.Lookup(L"C:\\Photos\\B.JPG", stamp_, 777, found));
    EXPECT_TRUE(Near(PixelOf(found, 10, 64), 0xFF0000FF));
    // Another tile size has files of its own; those of 128 stay.
    ASSERT_TRUE(again.Open(256));
    EXPECT_EQ(again.RecordCount(), 0u);
    EXPECT_FALSE(again.Lookup(photo_, stamp_, 123456, found));
    EXPECT_TRUE(Exists(folder_ + L"\\t128.idx"));
}

TEST_F(ThumbCacheTest, TransparencyIsStoredOnWhite) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    ASSERT_TRUE(cache.Store(photo_, stamp_, 1, Solid(16, 16, 0x00000000)));   // fully transparent
    ASSERT_TRUE(cache.Store(photo_, stamp_, 2, Solid(16, 16, 0x80800000)));   // red at half alpha
    LoadedImage found;
    ASSERT_TRUE(cache.Lookup(photo_, stamp_, 1, found));
    EXPECT_TRUE(Near(PixelOf(found, 8, 8), 0xFFFFFFFF));
    ASSERT_TRUE(cache.Lookup(photo_, stamp_, 2, found));
    EXPECT_TRUE(Near(PixelOf(found, 8, 8), 0xFFFF7F7F));
}

TEST_F(ThumbCacheTest, TheNewestMatchingRecordWinsNowAndAfterReopening) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    ASSERT_TRUE(cache.Store(photo_, stamp_, 5, Solid(30, 30, 0xFFFF0000)));
    ASSERT_TRUE(cache.Store(photo_, stamp_, 5, Solid(30, 30, 0xFF0000FF)));
    LoadedImage found;
    ASSERT_TRUE(cache.Lookup(photo_, stamp_, 5, found));
    EXPECT_TRUE(Near(PixelOf(found, 15, 15), 0xFF0000FF));
    ThumbCache again(folder_);
    ASSERT_TRUE(again.Open(128));
    ASSERT_TRUE(again.Lookup(photo_, stamp_, 5, found));
    EXPECT_TRUE(Near(PixelOf(found, 15, 15), 0xFF0000FF));
}

TEST_F(ThumbCacheTest, ClearDeletesBothFilesAndKeepsWorking) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    ASSERT_TRUE(cache.Store(photo_, stamp_, 5, Solid(30, 30, 0xFF00FF00)));
    cache.Clear();
    EXPECT_FALSE(Exists(folder_ + L"\\t128.idx"));
    EXPECT_FALSE(Exists(folder_ + L"\\t128.dat"));
    EXPECT_TRUE(cache.IsOpen());
    LoadedImage found;
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 5, found));
    ASSERT_TRUE(cache.Store(photo_, stamp_, 5, Solid(30, 30, 0xFF00FF00)));
    const auto idx = ReadAll(folder_ + L"\\t128.idx");
    ASSERT_EQ(idx.size(), 40u);
    EXPECT_EQ(Le(idx, 24, 8), 0u);
    EXPECT_TRUE(cache.Lookup(photo_, stamp_, 5, found));
}

TEST_F(ThumbCacheTest, RefusesPicturesLargerThanTheTile) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(64));
    EXPECT_FALSE(cache.Store(photo_, stamp_, 5, Solid(65, 10, 0xFF00FF00)));
    EXPECT_FALSE(cache.Store(photo_, stamp_, 5, LoadedImage{}));
    EXPECT_EQ(cache.RecordCount(), 0u);
}

// The JPEG bytes a cache of tile size `tile` stores for a solid picture.
std::vector<uint8_t> StoredJpeg(UINT w, UINT h, uint32_t colour, int tile) {
    TempFolder temp;
    ThumbCache cache(temp / L"jpeg");
    EXPECT_TRUE(cache.Open(tile));
    EXPECT_TRUE(cache.Store(L"C:\\x.png", 1, 1, Solid(w, h, colour)));
    return ReadAll(cache.DataPath());
}

// The same JPEG with its frame header claiming another size (the data stays a few KB).
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> jpeg, uint16_t w, uint16_t h) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(h);
            jpeg[i + 7] = static_cast<uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(w);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A record appended behind a good one with the same key, stamp and size would win if trusted.
// Each points at real picture bytes of another colour or size, so that only its own defect can
// keep it from being used.
TEST_F(ThumbCacheTest, DamagedRecordsAreSkipped) {
    const std::vector<uint8_t> red = StoredJpeg(30, 30, 0xFFFF0000, 128);
    const std::vector<uint8_t> wide = StoredJpeg(129, 30, 0xFFFF0000, 256);
    const std::vector<uint8_t> tall = StoredJpeg(30, 4000, 0xFFFF0000, 4096);
    const std::vector<uint8_t> huge = ClaimingSize(red, 30000, 30000);
    enum Tail { kRed, kWide, kTall, kHuge };
    struct Case {
        const char* what;
        Tail tail;               // the bytes behind the good JPEG
        uint64_t pad;            // zero bytes behind those
        int64_t offsetPastEnd;   // >= 0: the record starts this far past the data's end
        uint32_t length;         // 0: the tail's own length
        uint16_t width, height;
        bool stillOpenable;      // the record survives opening (its defect shows only in the bytes)
    };
    const Case cases[] = {
        {"runs past the data file's end", kRed, 0, -1, 100000, 30, 30, false},
        {"starts past the end", kRed, 0, 1000, 10, 30, 30, false},
        {"absurd length", kRed, 0, -1, 0xFFFFFFF0u, 30, 30, false},
        {"longer than 4 MiB", kRed, 4u * 1024u * 1024u + 1u, -1, 4u * 1024u * 1024u + 1u, 30, 30, false},
        {"zero length", kRed, 0, -1, 0, 0, 0, false},  // width 0 marks "length 0" here
        {"stored wider than the tile", kWide, 0, -1, 0, 129, 30, false},
        {"stored taller than the tile", kTall, 0, -1, 0, 30, 4000, false},
        {"other size than its record", kRed, 0, -1, 0, 20, 30, true},
        {"frame declares 30000 x 30000", kHuge, 0, -1, 0, 30, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::wstring folder = temp / L"thumbs";
        uint64_t goodLength = 0;
        {
            ThumbCache cache(folder);
            ASSERT_TRUE(cache.Open(128));
            ASSERT_TRUE(cache.Store(photo_, stamp_, 9, Solid(30, 30, 0xFF00FF00)));
            goodLength = cache.DataSize();
        }
        const std::vector<uint8_t>& tail = c.tail == kRed ? red : c.tail == kWide ? wide : c.tail == kTall ? tall : huge;
        WriteAll(folder + L"\\t128.dat", tail, true);
        if (c.pad) WriteAll(folder + L"\\t128.dat", std::vector<uint8_t>(c.pad, 0), true);
        const uint64_t dataSize = goodLength + tail.size() + c.pad;
        ThumbRecord bad{ThumbKey(photo_), stamp_, 9, goodLength, c.length, c.width, c.height};
        if (c.length == 0 && c.width != 0) bad.length = static_cast<uint32_t>(tail.size());
        if (c.width == 0) bad.width = bad.height = 30;
        if (c.offsetPastEnd >= 0) bad.offset = dataSize + static_cast<uint64_t>(c.offsetPastEnd);
        uint8_t bytes[kThumbRecordSize];
        EncodeThumbRecord(bad, bytes);
        WriteAll(folder + L"\\t128.idx", std::vector<uint8_t>(bytes, bytes + sizeof bytes), true);

        ThumbCache cache(folder);
        ASSERT_TRUE(cache.Open(128));
        EXPECT_EQ(cache.DataSize(), dataSize);
        // Records that cannot describe a stored tile of this size are dropped at opening.
        EXPECT_EQ(cache.RecordCount(), c.stillOpenable ? 2u : 1u);
        LoadedImage found;
        if (c.stillOpenable) {
            // The newest record is the damaged one: no picture rather than a wrong one.
            EXPECT_FALSE(cache.Lookup(photo_, stamp_, 9, found));
            continue;
        }
        ASSERT_TRUE(cache.Lookup(photo_, stamp_, 9, found));
        EXPECT_EQ(found.bitmapWidth, 30u);
        EXPECT_EQ(found.bitmapHeight, 30u);
        EXPECT_TRUE(Near(PixelOf(found, 15, 15), 0xFF00FF00));
    }
}

// Both files made of junk and of pieces of real JPEGs, with records that all answer for one file:
// every lookup ends, none crashes, and whatever comes back is a picture its record describes.
TEST_F(ThumbCacheTest, AHostileFilePairIsSurvived) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    const std::vector<uint8_t> jpeg = StoredJpeg(40, 20, 0xFF0000FF, 128);
    std::vector<uint8_t> data;
    uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<uint64_t> starts;
    for (int piece = 0; piece < 40; ++piece) {
        starts.push_back(data.size());
        const size_t keep = piece % 4 == 0 ? jpeg.size() : next() % jpeg.size();  // whole or cut short
        std::vector<uint8_t> part(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(keep));
        if (piece % 5 == 1) part = ClaimingSize(std::vector<uint8_t>(jpeg), 60000, 60000);
        if (piece % 7 == 2) for (size_t i = 20; i < part.size(); i += 17) part[i] = static_cast<uint8_t>(next());
        data.insert(data.end(), part.begin(), part.end());
        for (uint32_t junk = next() % 64; junk > 0; --junk) data.push_back(static_cast<uint8_t>(next()));
    }
    std::vector<uint8_t> index;
    const int kRecords = 400;
    for (int i = 0; i < kRecords; ++i) {
        ThumbRecord r{ThumbKey(photo_), stamp_, static_cast<uint64_t>(i), 0, 0, 0, 0};
        r.offset = i % 3 == 0 ? starts[next() % starts.size()] : next() % (data.size() + 100);
        r.length = i % 11 == 0 ? next() : next() % (jpeg.size() * 2);
        r.width = static_cast<uint16_t>(i % 2 ? 40 : next() % 300);
        r.height = static_cast<uint16_t>(i % 2 ? 20 : next() % 300);
        uint8_t bytes[kThumbRecordSize];
        EncodeThumbRecord(r, bytes);
        index.insert(index.end(), bytes, bytes + sizeof bytes);
    }
    WriteAll(folder_ + L"\\t128.dat", data);
    WriteAll(folder_ + L"\\t128.idx", index);
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    int pictures = 0;
    for (int i = 0; i < kRecords; ++i) {
        LoadedImage found;
        if (!cache.Lookup(photo_, stamp_, static_cast<uint64_t>(i), found)) continue;
        ++pictures;
        EXPECT_EQ(found.bitmapWidth, 40u) << i;
        EXPECT_EQ(found.bitmapHeight, 20u) << i;
    }
    std::printf("hostile pair: %d of %d records gave a picture\n", pictures, kRecords);
    EXPECT_GT(pictures, 0);  // the whole JPEGs among the junk are still found
    // And the cache keeps working on top of it.
    ASSERT_TRUE(cache.Store(photo_, stamp_, 100000, Solid(30, 30, 0xFF00FF00)));
    LoadedImage found;
    ASSERT_TRUE(cache.Lookup(photo_, stamp_, 100000, found));
    EXPECT_TRUE(Near(PixelOf(found, 15, 15), 0xFF00FF00));
}

TEST_F(ThumbCacheTest, GarbageAndTruncatedIndexFilesAreSurvived) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    std::vector<uint8_t> garbage(123);
    uint32_t seed = 12345;
    for (auto& b : garbage) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    WriteAll(folder_ + L"\\t128.idx", garbage);
    WriteAll(folder_ + L"\\t128.dat", std::vector<uint8_t>(5000, 0xAB));
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    EXPECT_EQ(cache.RecordCount(), 0u);  // three records of junk, none inside the data file
    EXPECT_EQ(cache.DataSize(), 5000u);
    LoadedImage found;
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 1, found));

    // A record whose bytes are garbage inside the data file decodes to nothing.
    ThumbRecord junk{ThumbKey(photo_), stamp_, 1, 100, 2000, 50, 50};
    uint8_t bytes[kThumbRecordSize];
    EncodeThumbRecord(junk, bytes);
    ThumbCache junkCache(temp_ / L"junk");
    ASSERT_TRUE(junkCache.Open(128));
    WriteAll(temp_ / L"junk\\t128.idx", std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    WriteAll(temp_ / L"junk\\t128.dat", std::vector<uint8_t>(5000, 0xAB));
    ThumbCache reopened(temp_ / L"junk");
    ASSERT_TRUE(reopened.Open(128));
    EXPECT_EQ(reopened.RecordCount(), 1u);
    EXPECT_FALSE(reopened.Lookup(photo_, stamp_, 1, found));

    // The junk records point past the data file's end: the next store writes the index without
    // them, so that they can never point at the new JPEG.
    ASSERT_TRUE(cache.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    const auto idx = ReadAll(folder_ + L"\\t128.idx");
    ASSERT_EQ(idx.size(), 40u);
    EXPECT_EQ(Le(idx, 0, 8), ThumbKey(photo_));
    EXPECT_EQ(Le(idx, 24, 8), 5000u);
    ThumbCache later(folder_);
    ASSERT_TRUE(later.Open(128));
    ASSERT_TRUE(later.Lookup(photo_, stamp_, 1, found));
    EXPECT_TRUE(Near(PixelOf(found, 20, 20), 0xFFFF0000));
}

TEST_F(ThumbCacheTest, ATornLastRecordIsCutOffBeforeTheNextOne) {
    {
        ThumbCache cache(folder_);
        ASSERT_TRUE(cache.Open(128));
        ASSERT_TRUE(cache.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    }
    WriteAll(folder_ + L"\\t128.idx", {1, 2, 3}, true);  // a crash in the middle of a record
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    EXPECT_EQ(cache.RecordCount(), 1u);
    ASSERT_TRUE(cache.Store(L"C:\\b.jpg", stamp_, 2, Solid(40, 40, 0xFF0000FF)));
    const auto idx = ReadAll(folder_ + L"\\t128.idx");
    ASSERT_EQ(idx.size(), 80u);
    EXPECT_EQ(Le(idx, 40, 8), ThumbKey(L"C:\\b.jpg"));
    ThumbCache later(folder_);
    ASSERT_TRUE(later.Open(128));
    LoadedImage found;
    EXPECT_TRUE(later.Lookup(photo_, stamp_, 1, found));
    ASSERT_TRUE(later.Lookup(L"C:\\b.jpg", stamp_, 2, found));
    EXPECT_TRUE(Near(PixelOf(found, 20, 20), 0xFF0000FF));
}

// Another running copy of the program cleared the cache and filled it again with other pictures.
TEST_F(ThumbCacheTest, FilesRebuiltByAnotherInstanceAreReadAgain) {
    ThumbCache mine(folder_);
    ASSERT_TRUE(mine.Open(128));
    ASSERT_TRUE(mine.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    ASSERT_TRUE(mine.Store(L"C:\\b.jpg", stamp_, 2, Solid(40, 40, 0xFF00FF00)));
    const uint64_t before = mine.DataSize();

    ThumbCache other(folder_);
    ASSERT_TRUE(other.Open(128));
    other.Clear();
    // Its first picture lands at offset 0, where this instance's record of photo_ points; it
    // is larger, so the data file is not smaller than before either.
    ASSERT_TRUE(other.Store(L"C:\\c.jpg", stamp_, 3, Solid(120, 120, 0xFF0000FF)));
    ASSERT_TRUE(other.Store(L"C:\\d.jpg", stamp_, 4, Solid(100, 100, 0xFFFFFF00)));
    ASSERT_NE(other.DataSize(), before);
    const auto rebuilt = ReadAll(folder_ + L"\\t128.idx");
    ASSERT_EQ(rebuilt.size(), 80u);

    LoadedImage found;
    EXPECT_FALSE(mine.Lookup(photo_, stamp_, 1, found));  // gone, and not someone else's picture
    EXPECT_FALSE(mine.Lookup(L"C:\\b.jpg", stamp_, 2, found));
    ASSERT_TRUE(mine.Lookup(L"C:\\c.jpg", stamp_, 3, found));  // the other one's records are read
    EXPECT_TRUE(Near(PixelOf(found, 60, 60), 0xFF0000FF));
    // This instance's next store goes behind the other's data and keeps the other's index.
    ASSERT_TRUE(mine.Store(L"C:\\e.jpg", stamp_, 5, Solid(40, 40, 0xFF00FFFF)));
    const auto idx = ReadAll(folder_ + L"\\t128.idx");
    ASSERT_EQ(idx.size(), 120u);
    EXPECT_EQ(0, std::memcmp(idx.data(), rebuilt.data(), rebuilt.size()));
    EXPECT_EQ(Le(idx, 80 + 24, 8), other.DataSize());
    ASSERT_TRUE(other.Lookup(L"C:\\e.jpg", stamp_, 5, found));  // and the other reads it back
    EXPECT_TRUE(Near(PixelOf(found, 20, 20), 0xFF00FFFF));
    ASSERT_TRUE(other.Lookup(L"C:\\d.jpg", stamp_, 4, found));
    EXPECT_TRUE(Near(PixelOf(found, 50, 50), 0xFFFFFF00));
}

// A program that reads the data file without letting others delete it (an older copy of this
// one, a virus scanner): clearing cannot delete it, so it empties it and says what is there.
TEST_F(ThumbCacheTest, ClearWhileAReaderHoldsTheDataFile) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    ASSERT_TRUE(cache.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    HANDLE reader = CreateFileW(cache.DataPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    cache.Clear();
    LARGE_INTEGER size{};
    const bool still = GetFileAttributesW(cache.DataPath().c_str()) != INVALID_FILE_ATTRIBUTES;
    if (still) {
        HANDLE probe = CreateFileW(cache.DataPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        GetFileSizeEx(probe, &size);
        CloseHandle(probe);
    }
    EXPECT_EQ(cache.DataSize(), static_cast<uint64_t>(size.QuadPart));
    EXPECT_EQ(cache.DataSize(), 0u);
    EXPECT_EQ(cache.RecordCount(), 0u);
    LoadedImage found;
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 1, found));
    ASSERT_TRUE(cache.Store(L"C:\\b.jpg", stamp_, 2, Solid(40, 40, 0xFF0000FF)));
    CloseHandle(reader);
    ASSERT_TRUE(cache.Lookup(L"C:\\b.jpg", stamp_, 2, found));
    EXPECT_TRUE(Near(PixelOf(found, 20, 20), 0xFF0000FF));
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 1, found));
}

// Workers look up while the user clears: every Clear deletes both files, whatever the lookups
// were doing at that moment.
TEST_F(ThumbCacheTest, ClearWhileLookupsRun) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    const std::wstring paths[3] = {L"C:\\a.jpg", L"C:\\b.jpg", L"C:\\c.jpg"};
    for (const auto& p : paths) ASSERT_TRUE(cache.Store(p, stamp_, 1, Solid(100, 100, 0xFF808080)));
    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            ScopedComInit com(COINIT_MULTITHREADED);
            while (!stop.load()) {
                LoadedImage found;
                if (cache.Lookup(paths[w], stamp_, 1, found)) {
                    EXPECT_EQ(found.bitmapWidth, 100u);
                }
                ++lookups;
            }
        });
    }
    int leftovers = 0;
    for (int round = 0; round < 150; ++round) {
        cache.Clear();
        // Deleted, not merely emptied: the readers share deletion.
        if (cache.DataSize() != 0 || Exists(folder_ + L"\\t128.dat") || Exists(folder_ + L"\\t128.idx")) ++leftovers;
        for (const auto& p : paths) cache.Store(p, stamp_, 1, Solid(100, 100, 0xFF808080));
    }
    stop = true;
    for (auto& t : workers) t.join();
    std::printf("%d lookups ran during 150 clears\n", lookups.load());
    EXPECT_EQ(leftovers, 0);
    cache.Clear();
    EXPECT_FALSE(Exists(folder_ + L"\\t128.dat"));
    EXPECT_FALSE(Exists(folder_ + L"\\t128.idx"));
}

TEST_F(ThumbCacheTest, DataFileDeletedWhileRunning) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    ASSERT_TRUE(cache.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    ASSERT_TRUE(cache.Store(L"C:\\other.png", stamp_, 1, Solid(40, 40, 0xFF00FF00)));
    ASSERT_TRUE(DeleteFileW((folder_ + L"\\t128.dat").c_str()));
    LoadedImage found;
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 1, found));
    // The next store starts a new data file; records into the lost one are dropped so that they
    // cannot point at the new bytes.
    ASSERT_TRUE(cache.Store(L"C:\\third.png", stamp_, 1, Solid(40, 40, 0xFF0000FF)));
    EXPECT_EQ(cache.RecordCount(), 1u);
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 1, found));
    ASSERT_TRUE(cache.Lookup(L"C:\\third.png", stamp_, 1, found));
    EXPECT_TRUE(Near(PixelOf(found, 20, 20), 0xFF0000FF));
    EXPECT_EQ(ReadAll(folder_ + L"\\t128.idx").size(), 40u);
    ThumbCache again(folder_);
    ASSERT_TRUE(again.Open(128));
    EXPECT_FALSE(again.Lookup(photo_, stamp_, 1, found));
    EXPECT_TRUE(again.Lookup(L"C:\\third.png", stamp_, 1, found));
}

TEST_F(ThumbCacheTest, UnwritableFolderStoresNothingAndFindsNothing) {
    WriteAll(temp_ / L"a-file", {1, 2, 3});
    ThumbCache cache(temp_ / L"a-file\\thumbs");  // a folder cannot be made inside a file
    cache.Open(128);
    EXPECT_FALSE(cache.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    LoadedImage found;
    EXPECT_FALSE(cache.Lookup(photo_, stamp_, 1, found));

    ThumbCache closed{std::wstring()};  // no folder: stays closed
    EXPECT_FALSE(closed.Open(128));
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_FALSE(closed.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
}

// Sparse files make the 512 MiB limits cheap to reach.
void MakeSparse(const std::wstring& path, uint64_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}

TEST_F(ThumbCacheTest, DataLargerThan512MiBIsDiscardedAtOpening) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    MakeSparse(folder_ + L"\\t128.dat", kThumbDataLimit + 1);
    WriteAll(folder_ + L"\\t128.idx", std::vector<uint8_t>(80, 1));
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    EXPECT_FALSE(Exists(folder_ + L"\\t128.dat"));
    EXPECT_FALSE(Exists(folder_ + L"\\t128.idx"));
    EXPECT_EQ(cache.DataSize(), 0u);
    EXPECT_EQ(cache.RecordCount(), 0u);
}

TEST_F(ThumbCacheTest, StoresStopOncePast512MiB) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    MakeSparse(folder_ + L"\\t128.dat", kThumbDataLimit);  // exactly the limit: kept
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    EXPECT_EQ(cache.DataSize(), kThumbDataLimit);
    ASSERT_TRUE(cache.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    LoadedImage found;
    ASSERT_TRUE(cache.Lookup(photo_, stamp_, 1, found));
    const auto idx = ReadAll(folder_ + L"\\t128.idx");
    ASSERT_EQ(idx.size(), 40u);
    EXPECT_EQ(Le(idx, 24, 8), kThumbDataLimit);
    EXPECT_FALSE(cache.Store(photo_, stamp_, 2, Solid(40, 40, 0xFFFF0000)));
    EXPECT_EQ(cache.RecordCount(), 1u);
}

TEST_F(ThumbCacheTest, WorkersStoreAndLookUpAtOnce) {
    ThumbCache cache(folder_);
    ASSERT_TRUE(cache.Open(128));
    std::vector<std::thread> workers;
    std::vector<int> hits(4, 0);
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            ScopedComInit com(COINIT_MULTITHREADED);
            for (int i = 0; i < 8; ++i) {
                const std::wstring path = L"C:\\w" + std::to_wstring(w) + L"\\" + std::to_wstring(i) + L".jpg";
                if (!cache.Store(path, stamp_, static_cast<uint64_t>(i), Solid(24, 24, 0xFF808080))) continue;
                LoadedImage found;
                if (cache.Lookup(path, stamp_, static_cast<uint64_t>(i), found)) ++hits[w];
            }
        });
    }
    for (auto& t : workers) t.join();
    for (int w = 0; w < 4; ++w) EXPECT_EQ(hits[w], 8) << "worker " << w;
    EXPECT_EQ(ReadAll(folder_ + L"\\t128.idx").size(), 32u * 40u);
    ThumbCache again(folder_);
    ASSERT_TRUE(again.Open(128));
    LoadedImage found;
    for (int w = 0; w < 4; ++w) {
        EXPECT_TRUE(again.Lookup(L"c:\\W" + std::to_wstring(w) + L"\\7.JPG", stamp_, 7, found));
    }
}

TEST_F(ThumbCacheTest, DefaultLocationIsUnderLocalAppData) {
    const std::wstring folder = DefaultThumbCacheFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find(L"\\ZAV Glimra\\thumbs"), std::wstring::npos);
    EXPECT_EQ(folder.size(), folder.find(L"\\ZAV Glimra\\thumbs") + std::wstring(L"\\ZAV Glimra\\thumbs").size());
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
