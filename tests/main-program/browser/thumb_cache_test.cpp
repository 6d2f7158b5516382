// The thumbnail cache on real files in a temporary folder: the key and stamps, the two files read
// back byte by byte, lookups across openings, clearing, the size limits, and damaged or vanished
// files that must never crash it, hang it or give a picture made of garbage.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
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
    ComInit com_{COINIT_MULTITHREADED};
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

// Records appended behind a good one with the same key, stamp and size: each would win if trusted.
TEST_F(ThumbCacheTest, DamagedRecordsAreSkipped) {
    struct Case {
        const char* what;
        uint64_t offsetPastEnd;  // added to the data size
        uint32_t length;
        uint16_t width, height;
    };
    const Case cases[] = {
        {"runs past the data file's end", 0, 100000, 30, 30},
        {"starts past the end", 1000, 10, 30, 30},
        {"absurd length", 0, 0xFFFFFFF0u, 30, 30},
        {"longer than 4 MiB", 0, 4u * 1024u * 1024u + 1u, 30, 30},
        {"zero length", 0, 0, 30, 30},
        {"stored wider than the tile", 0, 0, 129, 30},
        {"stored taller than the tile", 0, 0, 30, 4000},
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
        ThumbRecord bad{ThumbKey(photo_), stamp_, 9, 0, c.length, c.width, c.height};
        // Lengths of 0 in the table mean "the good JPEG's own bytes" for the size cases.
        if (c.length == 0 && (c.width != 30 || c.height != 30)) bad.length = static_cast<uint32_t>(goodLength);
        if (c.offsetPastEnd) bad.offset = goodLength + c.offsetPastEnd;
        uint8_t bytes[kThumbRecordSize];
        EncodeThumbRecord(bad, bytes);
        WriteAll(folder + L"\\t128.idx", std::vector<uint8_t>(bytes, bytes + sizeof bytes), true);

        ThumbCache cache(folder);
        ASSERT_TRUE(cache.Open(128));
        EXPECT_EQ(cache.RecordCount(), 2u);
        LoadedImage found;
        ASSERT_TRUE(cache.Lookup(photo_, stamp_, 9, found));
        EXPECT_EQ(found.bitmapWidth, 30u);
        EXPECT_TRUE(Near(PixelOf(found, 15, 15), 0xFF00FF00));
    }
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
    EXPECT_EQ(cache.RecordCount(), 3u);  // the trailing 3 bytes are ignored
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
    EXPECT_FALSE(reopened.Lookup(photo_, stamp_, 1, found));

    // New records go behind the last whole record: the torn tail is cut off, not built upon.
    ASSERT_TRUE(cache.Store(photo_, stamp_, 1, Solid(40, 40, 0xFFFF0000)));
    const auto idx = ReadAll(folder_ + L"\\t128.idx");
    ASSERT_EQ(idx.size(), 160u);
    EXPECT_EQ(Le(idx, 120, 8), ThumbKey(photo_));
    EXPECT_EQ(Le(idx, 120 + 24, 8), 5000u);
    ThumbCache later(folder_);
    ASSERT_TRUE(later.Open(128));
    ASSERT_TRUE(later.Lookup(photo_, stamp_, 1, found));
    EXPECT_TRUE(Near(PixelOf(found, 20, 20), 0xFFFF0000));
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
            ComInit com(COINIT_MULTITHREADED);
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
