// The EXIF reader on blocks built byte by byte (well-formed and hostile) and on the JPEG fixtures
// written by exiftool. Hostile data is placed right before an inaccessible page, so a read past
// its end crashes the test instead of passing unnoticed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/exif_reader.h"
#include "tests/support/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes ending exactly where a no-access page begins.
class GuardedBytes {
public:
    // Rounds the data up to whole pages, commits one extra page and makes that page no-access,
    // then copies the data so its last byte sits right before it. Example with 4096-byte pages and
    // 5000 bytes: dataPages is 2, three pages (12288 bytes) are committed, the guard starts at
    // 8192 and the data at 8192 - 5000 = 3192. With empty data, dataPages is 0 and the single page
    // becomes the guard.
    explicit GuardedBytes(const Bytes& data) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        const size_t dataPages = (data.size() + page - 1) / page;
        size_ = data.size();
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old);
        start_ = base_ + dataPages * page - size_;
        // For empty data start_ equals base_ and nothing is copied; the span is empty and any read
        // of it touches the guard page.
        if (size_) std::memcpy(start_, data.data(), size_);
    }
    // A size of 0 with MEM_RELEASE frees the whole reservation, guard page included.
    ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    // Copies are refused because two objects would release the same allocation.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    // The span covers just the copied bytes, so one byte past its end is the first byte of the
    // no-access page.
    std::span<const uint8_t> span() const { return {start_, size_}; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* start_ = nullptr;
    size_t size_ = 0;
};

// One 12-byte directory entry: tag, type and count, then the 4-byte field that holds either the
// value or an offset to it.
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;  // a SHORT value sits in the first two bytes of the field
};

constexpr uint16_t kShort = 3, kLong = 4;

// Appends integers to bytes in the byte order chosen at construction, and patches them in place,
// so one builder serves both the little- and big-endian tests.
class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian) : big_(bigEndian) {}
    Bytes bytes;

    // Big-endian puts the high byte first: 0x1234 becomes 12 34, little-endian 34 12.
    void U16(uint16_t v) {
        if (big_) {
            bytes.push_back(static_cast<uint8_t>(v >> 8));
            bytes.push_back(static_cast<uint8_t>(v));
        } else {
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    // Built from two U16 halves whose order follows the byte order: 0x11223344 becomes 11 22 33 44
    // big-endian and 44 33 22 11 little-endian.
    void U32(uint32_t v) {
        if (big_) {
            U16(static_cast<uint16_t>(v >> 16));
            U16(static_cast<uint16_t>(v));
        } else {
            U16(static_cast<uint16_t>(v));
            U16(static_cast<uint16_t>(v >> 16));
        }
    }
    // Overwrites four existing bytes at pos, encoded by a temporary writer of the same byte order;
    // pos + 4 must not exceed bytes.size().
    void Put32(size_t pos, uint32_t v) {
        TiffWriter w(big_);
        w.U32(v);
        std::memcpy(bytes.data() + pos, w.bytes.data(), 4);
    }
    void Put16(size_t pos, uint16_t v) {
        TiffWriter w(big_);
        w.U16(v);
        std::memcpy(bytes.data() + pos, w.bytes.data(), 2);
    }
    // Writes a directory as a 2-byte entry count, 12 bytes per entry and a 4-byte next-directory
    // offset, 2 + 12n + 4 bytes in all, the size MakeTiff assumes.
    void Ifd(const std::vector<Entry>& entries, uint32_t next) {
        U16(static_cast<uint16_t>(entries.size()));
        for (const Entry& e : entries) {
            U16(e.tag);
            U16(e.type);
            U32(e.count);
            // One or two SHORTs fit in the 4-byte field: the value goes into its first two bytes
            // in the file's byte order and the rest is zero, so for a count of 2 the second SHORT
            // is 0.
            if (e.type == kShort && e.count <= 2) {
                U16(static_cast<uint16_t>(e.value));
                U16(0);
            } else {
                U32(e.value);
            }
        }
        U32(next);
    }

private:
    bool big_;
};

// Layout: header, IFD0 at 8, IFD1 right after it (when given), then the thumbnail.
struct Tiff {
    Bytes bytes;
    // ifd1, thumbnail and thumbnailSize stay 0 when no second directory is written.
    size_t ifd0 = 8, ifd1 = 0, thumbnail = 0, thumbnailSize = 0;
};

// Starts with FF D8 and ends with FF D9, with filler between; the callers pass sizes of 16 or
// more, room for both pairs.
Bytes FakeJpegThumbnail(size_t size) {
    Bytes t(size, 0x55);
    t[0] = 0xFF, t[1] = 0xD8, t[size - 2] = 0xFF, t[size - 1] = 0xD9;
    return t;
}

// ifd1 == nullptr: no second directory. Entries of ifd1 with tag 513 get the thumbnail's offset
// when their value is 0, and tag 514 its length when 0.
Tiff MakeTiff(bool big, const std::vector<Entry>& ifd0, const std::vector<Entry>* ifd1 = nullptr,
              size_t thumbnailSize = 0) {
    Tiff t;
    TiffWriter w(big);
    w.bytes = big ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    // 42 in the header's byte order, followed by IFD0's offset 8, right after the 8-byte header.
    w.U16(42);
    w.U32(8);
    // Example with one IFD0 entry: 2 + 12 + 4 = 18, so IFD1 begins at 26 and IFD0's next pointer
    // holds 26.
    const size_t ifd0Size = 2 + 12 * ifd0.size() + 4;
    t.ifd1 = ifd1 ? 8 + ifd0Size : 0;
    w.Ifd(ifd0, static_cast<uint32_t>(t.ifd1));
    if (ifd1) {
        // With the three entries of kThumbnailIfd and IFD1 at 26, the thumbnail begins at 26 + 2 +
        // 36 + 4 = 68.
        t.thumbnail = t.ifd1 + 2 + 12 * ifd1->size() + 4;
        t.thumbnailSize = thumbnailSize;
        std::vector<Entry> entries = *ifd1;
        for (Entry& e : entries) {
            // Just zero values are replaced, so a case can give its own nonzero offset or length
            // to point outside the data.
            if (e.tag == 513 && e.value == 0) e.value = static_cast<uint32_t>(t.thumbnail);
            if (e.tag == 514 && e.value == 0) e.value = static_cast<uint32_t>(thumbnailSize);
        }
        // IFD1's next pointer is 0, ending the chain.
        w.Ifd(entries, 0);
        // A thumbnailSize of 0 writes no thumbnail bytes, though the entries still name the
        // computed offset.
        if (thumbnailSize) {
            const Bytes thumb = FakeJpegThumbnail(thumbnailSize);
            w.bytes.insert(w.bytes.end(), thumb.begin(), thumb.end());
        }
    }
    t.bytes = std::move(w.bytes);
    return t;
}

// Both zero values are filled in by MakeTiff with the thumbnail's offset and length.
const std::vector<Entry> kThumbnailIfd = {{259, kShort, 1, 6}, {513, kLong, 1, 0}, {514, kLong, 1, 0}};

// The big-endian length counts its own two bytes and the body but not the marker: a 6-byte body
// gives length 8. The body must be under 65534 bytes to fit the 16-bit length.
void AppendSegment(Bytes& jpeg, uint8_t marker, const Bytes& body) {
    const size_t length = body.size() + 2;
    jpeg.insert(jpeg.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    jpeg.insert(jpeg.end(), body.begin(), body.end());
}

Bytes ExifBody(const Bytes& tiff) {
    Bytes body(6 + tiff.size());
    // Six bytes of the literal are copied: "Exif" and two zero bytes.
    std::memcpy(body.data(), "Exif\0\0", 6);
    std::copy(tiff.begin(), tiff.end(), body.begin() + 6);
    return body;
}

// SOI, APP0 (JFIF), APP1 (Exif), a scan header and EOI.
Bytes MakeJpeg(const Bytes& tiff) {
    Bytes jpeg = {0xFF, 0xD8};
    AppendSegment(jpeg, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    AppendSegment(jpeg, 0xE1, ExifBody(tiff));
    // A scan header followed by two bytes of scan data, then the end-of-image marker.
    AppendSegment(jpeg, 0xDA, {1, 1, 0, 0, 63, 0});
    jpeg.insert(jpeg.end(), {0x12, 0x34, 0xFF, 0xD9});
    return jpeg;
}

// Parses from guarded memory so that reading past the end faults; ok, when given, receives
// ParseTiff's return value.
Exif::Info Parse(const Bytes& tiff, bool* ok = nullptr) {
    GuardedBytes guarded(tiff);
    Exif::Info info;
    const bool result = Exif::ParseTiff(guarded.span(), info);
    if (ok) *ok = result;
    return info;
}

// ---- orientation ----

TEST(ExifReader, OrientationValuesAndTypes) {
    struct Case {
        const char* what;
        bool big;
        Entry entry;
        uint16_t orientation;
        bool has;
    };
    // Where has is false the expected orientation is 1, the value left when no usable orientation
    // is found.
    const Case cases[] = {
        {"little-endian 6", false, {274, kShort, 1, 6}, 6, true},
        {"big-endian 3", true, {274, kShort, 1, 3}, 3, true},
        {"big-endian 8", true, {274, kShort, 1, 8}, 8, true},
        {"explicit 1", false, {274, kShort, 1, 1}, 1, true},
        {"value 9", false, {274, kShort, 1, 9}, 1, false},
        {"value 0", true, {274, kShort, 1, 0}, 1, false},
        {"value 0xFFFF", true, {274, kShort, 1, 0xFFFF}, 1, false},
        {"type LONG", false, {274, kLong, 1, 6}, 1, false},
        {"type BYTE", false, {274, 1, 1, 6}, 1, false},
        {"count 0", false, {274, kShort, 0, 6}, 1, false},
        {"count 2 in place", true, {274, kShort, 2, 5}, 5, true},
        {"count 3 far past the end", false, {274, kShort, 3, 0x7FFFFFF0}, 1, false},
        {"count 0xFFFFFFFF far past the end", false, {274, kShort, 0xFFFFFFFF, 0xFFFFFFFF}, 1, false},
        {"other tag", false, {275, kShort, 1, 6}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        // An unrelated LONG entry comes first, so the reader has to step over it to reach the
        // orientation entry.
        const Exif::Info info = Parse(MakeTiff(c.big, {{256, kLong, 1, 60}, c.entry}).bytes, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(info.orientation, c.orientation);
        EXPECT_EQ(info.hasOrientation, c.has);
        // No second directory is written, so no thumbnail may be reported.
        EXPECT_EQ(info.thumbnailSize, 0u);
    }
}

TEST(ExifReader, OrientationStoredAtAnOffset) {
    // Three SHORTs do not fit in the entry: the field points at them (here: the last 6 bytes).
    Tiff t = MakeTiff(false, {{274, kShort, 3, 0}});
    // The values are appended at the end of the TIFF; at is where they start.
    const uint32_t at = static_cast<uint32_t>(t.bytes.size());
    t.bytes.insert(t.bytes.end(), {7, 0, 1, 0, 1, 0});
    TiffWriter w(false);
    w.bytes = t.bytes;
    // ifd0 + 2 skips the entry count and + 8 skips tag, type and count, reaching the value field
    // of the first entry.
    w.Put32(t.ifd0 + 2 + 8, at);
    EXPECT_EQ(Parse(w.bytes).orientation, 7);
    // The same pointer one byte short of the end: no value.
    w.bytes.resize(at + 1);
    EXPECT_EQ(Parse(w.bytes).orientation, 1);
}

TEST(ExifReader, UnusableHeadersAreRefused) {
    const Bytes good = MakeTiff(false, {{274, kShort, 1, 6}}).bytes;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Mixed markers "IM": neither byte order.
    Bytes mixed = good;
    mixed[1] = 'M';
    Bytes magic = good;
    // In little-endian data byte 2 is the low byte of the magic number 42.
    magic[2] = 43;
    const Case cases[] = {
        {"empty", {}},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7)},
        {"byte order IM", mixed},
        {"magic 43", magic},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        const Exif::Info info = Parse(c.bytes, &ok);
        // Each case is refused and the defaults stay: orientation 1, no thumbnail.
        EXPECT_FALSE(ok);
        EXPECT_EQ(info.orientation, 1);
        EXPECT_EQ(info.thumbnailSize, 0u);
    }
}

TEST(ExifReader, DirectoryCountsAndOffsetsBeyondTheData) {
    // IFD0 offset far past the end: a usable header with nothing in it.
    {
        TiffWriter w(true);
        w.bytes = MakeTiff(true, {{274, kShort, 1, 6}}).bytes;
        // Byte 4 holds IFD0's offset in the header.
        w.Put32(4, 0xFFFFFFF0);
        bool ok = false;
        EXPECT_EQ(Parse(w.bytes, &ok).orientation, 1);
        // The header alone is accepted even though IFD0 cannot be read.
        EXPECT_TRUE(ok);
        // Points IFD0 at the last byte, so only one of the count's two bytes is present.
        w.Put32(4, static_cast<uint32_t>(w.bytes.size() - 1));  // one byte of the count only
        EXPECT_EQ(Parse(w.bytes).orientation, 1);
    }
    // A count of 65535 with a single entry present: the present entry is read, nothing beyond.
    {
        TiffWriter w(false);
        const Tiff t = MakeTiff(false, {{274, kShort, 1, 8}});
        w.bytes = Bytes(t.bytes.begin(), t.bytes.end() - 4);  // no room for the next-IFD pointer
        // The count claims 65535 entries although the bytes hold one and no next pointer.
        w.Put16(t.ifd0, 0xFFFF);
        const Exif::Info info = Parse(w.bytes);
        EXPECT_EQ(info.orientation, 8);
        EXPECT_EQ(info.thumbnailSize, 0u);
    }
    // Entries cut off in the middle: the broken entry is not read.
    {
        const Tiff t = MakeTiff(false, {{256, kLong, 1, 1}, {274, kShort, 1, 3}});
        // Keeps the count, the first entry whole and 11 of the second entry's 12 bytes.
        const Bytes cut(t.bytes.begin(), t.bytes.begin() + static_cast<std::ptrdiff_t>(t.ifd0 + 2 + 12 + 11));
        EXPECT_EQ(Parse(cut).orientation, 1);
    }
}

// ---- thumbnail ----

TEST(ExifReader, ThumbnailOfIfd1) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Tiff t = MakeTiff(big, {{274, kShort, 1, 6}}, &kThumbnailIfd, 300);
        const Exif::Info info = Parse(t.bytes);
        EXPECT_EQ(info.orientation, 6);
        // Offsets from ParseTiff are relative to the start of the TIFF data.
        EXPECT_EQ(info.thumbnailOffset, t.thumbnail);
        EXPECT_EQ(info.thumbnailSize, 300u);
    }
    // SHORT values for the two tags are read as well.
    const std::vector<Entry> shorts = {{513, kShort, 1, 0}, {514, kShort, 1, 0}};
    // An empty IFD0 is 6 bytes, so IFD1 starts at 14 and the thumbnail after its two entries.
    const Tiff t = MakeTiff(false, {}, &shorts, 64);
    EXPECT_EQ(Parse(t.bytes).thumbnailOffset, t.thumbnail);
    EXPECT_EQ(Parse(t.bytes).thumbnailSize, 64u);
}

TEST(ExifReader, HostileThumbnailFields) {
    struct Case {
        const char* what;
        std::vector<Entry> ifd1;
        size_t thumbnailSize;
        int cutBytes;  // bytes removed from the end
    };
    const Case cases[] = {
        {"offset past the end", {{513, kLong, 1, 0x7FFFFFFF}, {514, kLong, 1, 10}}, 20, 0},
        {"length past the end", {{513, kLong, 1, 0}, {514, kLong, 1, 0x7FFFFFFF}}, 20, 0},
        {"both at the maximum", {{513, kLong, 1, 0xFFFFFFFF}, {514, kLong, 1, 0xFFFFFFFF}}, 20, 0},
        {"offset + length wraps", {{513, kLong, 1, 0x20}, {514, kLong, 1, 0xFFFFFFF0}}, 20, 0},
        {"length zero", {{513, kLong, 1, 0}, {514, kLong, 1, 0}}, 0, 0},
        {"only the offset", {{513, kLong, 1, 0}}, 20, 0},
        {"only the length", {{514, kLong, 1, 20}}, 20, 0},
        {"wrong type", {{513, 5, 1, 0}, {514, kLong, 1, 0}}, 20, 0},
        {"count zero", {{513, kLong, 0, 0}, {514, kLong, 1, 0}}, 20, 0},
        // With more than one value the field is an offset to the values, not a value: a real
        // offset into the data must not be taken for the thumbnail's position or length.
        {"offset as a LONG pair", {{513, kLong, 2, 0}, {514, kLong, 1, 0}}, 20, 0},
        {"length as a LONG pair", {{513, kLong, 1, 0}, {514, kLong, 2, 0}}, 20, 0},
        {"offset as a SHORT pair", {{513, kShort, 2, 0}, {514, kLong, 1, 0}}, 20, 0},
        {"thumbnail cut by one byte", {{513, kLong, 1, 0}, {514, kLong, 1, 0}}, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tiff t = MakeTiff(false, {{274, kShort, 1, 3}}, &c.ifd1, c.thumbnailSize);
        // Removes cutBytes from the end; for "thumbnail cut by one byte" the last FF D9 byte
        // disappears.
        t.bytes.resize(t.bytes.size() - c.cutBytes);
        const Exif::Info info = Parse(t.bytes);
        // A refused thumbnail does not stop IFD0's orientation from being reported.
        EXPECT_EQ(info.orientation, 3);
        EXPECT_EQ(info.thumbnailSize, 0u);
    }
}

TEST(ExifReader, DirectoryChainsThatLoopOrPointOutside) {
    // IFD1 pointing back at IFD0, and IFD0's own entries naming a thumbnail: not taken from IFD0.
    {
        TiffWriter w(false);
        // IFD0 names a 4-byte thumbnail at offset 8, inside the data.
        const Tiff t = MakeTiff(false, {{274, kShort, 1, 2}, {513, kLong, 1, 8}, {514, kLong, 1, 4}});
        w.bytes = t.bytes;
        // Three entries put IFD0's next pointer at ifd0 + 2 + 36; it is set to IFD0's own offset.
        w.Put32(t.ifd0 + 2 + 12 * 3, static_cast<uint32_t>(t.ifd0));
        const Exif::Info info = Parse(w.bytes);
        EXPECT_EQ(info.orientation, 2);
        EXPECT_EQ(info.thumbnailSize, 0u);
    }
    // IFD1 whose own next pointer loops back to itself, and IFD1 offsets outside the data.
    for (uint32_t ifd1 : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 3u}) {
        TiffWriter w(true);
        const Tiff t = MakeTiff(true, {{274, kShort, 1, 4}}, &kThumbnailIfd, 16);
        w.bytes = t.bytes;
        if (ifd1 == 0) {
            // IFD1 points at itself; the thumbnail found in it is still reported, so the reader
            // finishes rather than failing or looping.
            w.Put32(t.ifd1 + 2 + 12 * kThumbnailIfd.size(), static_cast<uint32_t>(t.ifd1));
            EXPECT_EQ(Parse(w.bytes).thumbnailSize, 16u);
        } else {
            // With one entry in IFD0 its next pointer sits at ifd0 + 2 + 12.
            w.Put32(t.ifd0 + 2 + 12, ifd1);
            EXPECT_EQ(Parse(w.bytes).orientation, 4);
        }
    }
}

// ---- JPEG segments ----

TEST(ExifReader, FindsTheExifSegmentAmongOthers) {
    const Tiff t = MakeTiff(false, {{274, kShort, 1, 5}}, &kThumbnailIfd, 40);
    const Bytes jpeg = MakeJpeg(t.bytes);
    GuardedBytes guarded(jpeg);
    Exif::Segment segment;
    ASSERT_TRUE(Exif::FindExifSegment(guarded.span(), segment));
    // 2 + 4 + 14 + 4 + 6 = 30, traced as for MakeJpeg.
    EXPECT_EQ(segment.offset, 2u + 4 + 14 + 4 + 6);
    EXPECT_EQ(segment.size, t.bytes.size());
    Exif::Info info;
    ASSERT_TRUE(Exif::ReadJpegExif(guarded.span(), info));
    EXPECT_EQ(info.orientation, 5);
    // ReadJpegExif reports the thumbnail relative to the whole JPEG: the segment's offset plus the
    // position inside the TIFF.
    EXPECT_EQ(info.thumbnailOffset, segment.offset + t.thumbnail);
    EXPECT_EQ(info.thumbnailSize, 40u);
    // The reported offset lands on the fake thumbnail's FF D8.
    EXPECT_EQ(jpeg[info.thumbnailOffset], 0xFF);
    EXPECT_EQ(jpeg[info.thumbnailOffset + 1], 0xD8);

    // An XMP APP1 segment and fill bytes before the EXIF one.
    Bytes withXmp = {0xFF, 0xD8};
    // The namespace identifier that begins an XMP APP1 body, ended by a zero byte.
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    Bytes xmpBody(xmp.begin(), xmp.end());
    xmpBody.push_back(0);
    AppendSegment(withXmp, 0xE1, xmpBody);
    // Extra FF fill bytes come before the next marker.
    withXmp.insert(withXmp.end(), {0xFF, 0xFF});
    AppendSegment(withXmp, 0xE1, ExifBody(t.bytes));
    GuardedBytes guardedXmp(withXmp);
    ASSERT_TRUE(Exif::ReadJpegExif(guardedXmp.span(), info));
    EXPECT_EQ(info.orientation, 5);
}

// Only an APP1 segment whose body starts with all six bytes "Exif\0\0" holds EXIF data; one that
// differs in the sixth byte is skipped and the correct one after it is read.
TEST(ExifReader, SixByteIdentifierDecidesTheSegment) {
    // Different orientations tell which TIFF was read.
    const Bytes wrong = MakeTiff(false, {{274, kShort, 1, 3}}).bytes;
    const Bytes right = MakeTiff(false, {{274, kShort, 1, 8}}).bytes;
    Bytes decoy = ExifBody(wrong);
    // Index 5 is the identifier's sixth byte, the second zero.
    decoy[5] = 'X';
    Bytes jpeg = {0xFF, 0xD8};
    AppendSegment(jpeg, 0xE1, decoy);
    // Where the second segment's body will start: after its marker and length; the TIFF follows 6
    // bytes later.
    const size_t rightBody = jpeg.size() + 4;
    AppendSegment(jpeg, 0xE1, ExifBody(right));
    GuardedBytes guarded(jpeg);
    Exif::Segment segment;
    ASSERT_TRUE(Exif::FindExifSegment(guarded.span(), segment));
    EXPECT_EQ(segment.offset, rightBody + 6);
    Exif::Info info;
    ASSERT_TRUE(Exif::ReadJpegExif(guarded.span(), info));
    EXPECT_EQ(info.orientation, 8);

    // The decoy alone is no EXIF segment at all.
    Bytes alone = {0xFF, 0xD8};
    AppendSegment(alone, 0xE1, decoy);
    GuardedBytes guardedAlone(alone);
    EXPECT_FALSE(Exif::ReadJpegExif(guardedAlone.span(), info));
    EXPECT_EQ(info.orientation, 1);
}

TEST(ExifReader, SegmentsThatEndTheSearch) {
    const Bytes tiff = MakeTiff(true, {{274, kShort, 1, 6}}).bytes;
    // Inserts the given bytes between SOI and the EXIF segment, to see which of them stop the
    // search before it.
    auto build = [&](std::initializer_list<uint8_t> before) {
        Bytes jpeg = {0xFF, 0xD8};
        jpeg.insert(jpeg.end(), before);
        AppendSegment(jpeg, 0xE1, ExifBody(tiff));
        return jpeg;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool found;
    };
    const Case cases[] = {
        {"plain", build({}), true},
        {"restart marker without length", build({0xFF, 0xD0}), true},
        {"start of scan first", build({0xFF, 0xDA, 0x00, 0x02}), false},
        {"end of image first", build({0xFF, 0xD9}), false},
        {"segment length 0", build({0xFF, 0xE0, 0x00, 0x00}), false},
        {"segment length 1", build({0xFF, 0xE0, 0x00, 0x01}), false},
        {"segment running past the end", build({0xFF, 0xE2, 0xFF, 0xFF}), false},
        {"a byte that is no marker", build({0x00}), false},
        {"not a JPEG", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, false},
        {"SOI only", Bytes{0xFF, 0xD8}, false},
        {"SOI and a lone FF", Bytes{0xFF, 0xD8, 0xFF}, false},
        {"SOI and half a length", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, false},
        {"APP1 too short for the name", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f'}, false},
        {"empty", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedBytes guarded(c.bytes);
        Exif::Info info;
        EXPECT_EQ(Exif::ReadJpegExif(guarded.span(), info), c.found);
        // Orientation 6 when the segment is found, otherwise the default 1.
        EXPECT_EQ(info.orientation, c.found ? 6 : 1);
    }
}

// A cut-off file: the segment tells how much is needed; what is present is still read.
TEST(ExifReader, SegmentCutByTheEndOfTheBytes) {
    const Tiff t = MakeTiff(false, {{274, kShort, 1, 7}}, &kThumbnailIfd, 500);
    const Bytes jpeg = MakeJpeg(t.bytes);
    Exif::Segment whole;
    ASSERT_TRUE(Exif::FindExifSegment(jpeg, whole));
    // Cuts the bytes 100 bytes into the 500-byte thumbnail.
    const Bytes head(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(whole.offset + t.thumbnail + 100));
    GuardedBytes guarded(head);
    Exif::Segment segment;
    ASSERT_TRUE(Exif::FindExifSegment(guarded.span(), segment));
    EXPECT_EQ(segment.offset, whole.offset);
    EXPECT_EQ(segment.size, whole.size);
    // The reported size is the one the segment declares, reaching past the bytes actually present.
    EXPECT_GT(segment.offset + segment.size, head.size());
    Exif::Info info;
    ASSERT_TRUE(Exif::ReadJpegExif(guarded.span(), info));
    EXPECT_EQ(info.orientation, 7);
    EXPECT_EQ(info.thumbnailSize, 0u);  // not wholly inside the bytes
}

// Every prefix and many random corruptions of a valid file: never a read outside the bytes, and
// whatever is reported lies inside them.
TEST(ExifReader, PrefixesAndRandomCorruptionStayInBounds) {
    const Tiff t = MakeTiff(true, {{256, kLong, 1, 60}, {274, kShort, 1, 6}, {34665, kLong, 1, 8}}, &kThumbnailIfd, 64);
    const Bytes jpeg = MakeJpeg(t.bytes);
    // ReadJpegExif's result is ignored; only the orientation range and the thumbnail bounds are
    // checked, and the guard page catches any read past the end.
    auto check = [](const Bytes& bytes) {
        GuardedBytes guarded(bytes);
        Exif::Info info;
        Exif::ReadJpegExif(guarded.span(), info);
        EXPECT_GE(info.orientation, 1);
        EXPECT_LE(info.orientation, 8);
        if (info.thumbnailSize > 0) {
            EXPECT_LE(info.thumbnailOffset, bytes.size());
            EXPECT_LE(info.thumbnailSize, bytes.size() - info.thumbnailOffset);
        }
    };
    // Every length from 0 to the whole file, both ends included.
    for (size_t n = 0; n <= jpeg.size(); ++n) check(Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(n)));

    // A fixed seed gives the same corruptions on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential step; the low bits of such a generator repeat with short periods,
        // so they are dropped.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        Bytes mutated = jpeg;
        // One to six changed bytes per round.
        const int flips = 1 + static_cast<int>(next() % 6);
        for (int i = 0; i < flips; ++i) {
            // Positions start at 2 so SOI stays intact and the segment walk is reached.
            const size_t pos = 2 + next() % (mutated.size() - 2);
            // One change in three writes FF, creating marker-like bytes.
            mutated[pos] = (next() % 3 == 0) ? 0xFF : static_cast<uint8_t>(next());
        }
        check(mutated);
        // Stops after the first failing round so one fault does not report thousands of times.
        if (::testing::Test::HasFailure()) break;
    }
}

// ---- exiftool's output ----

Bytes ReadFixture(const wchar_t* name) {
    // Reads the whole fixture as binary; a file that cannot be opened gives an empty vector.
    std::ifstream in(std::filesystem::path(FixturePath(name)), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ExifReader, FixturesWrittenByExiftool) {
    // Fixture orient-n is expected to carry orientation n.
    for (int n = 1; n <= 8; ++n) {
        const std::wstring name = L"orient-" + std::to_wstring(n) + L".jpg";
        SCOPED_TRACE(testing::PrintToString(name));
        const Bytes jpeg = ReadFixture(name.c_str());
        ASSERT_FALSE(jpeg.empty());
        Exif::Info info;
        ASSERT_TRUE(Exif::ReadJpegExif(jpeg, info));
        EXPECT_EQ(info.orientation, n);
        EXPECT_TRUE(info.hasOrientation);
    }
    // These still parse, but their orientation is not accepted, leaving the default 1.
    for (const wchar_t* name : {L"orient-9.jpg", L"orient-long6.jpg"}) {
        Exif::Info info;
        ASSERT_TRUE(Exif::ReadJpegExif(ReadFixture(name), info));
        EXPECT_EQ(info.orientation, 1);
        EXPECT_FALSE(info.hasOrientation);
    }
    for (const wchar_t* name : {L"thumb160.jpg", L"thumb96.jpg", L"thumb160-o6.jpg"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const Bytes jpeg = ReadFixture(name);
        Exif::Info info;
        ASSERT_TRUE(Exif::ReadJpegExif(jpeg, info));
        ASSERT_GT(info.thumbnailSize, 4u);
        // Asserted first, so the byte checks below stay inside the data.
        ASSERT_LE(info.thumbnailOffset + info.thumbnailSize, jpeg.size());
        EXPECT_EQ(jpeg[info.thumbnailOffset], 0xFF);
        EXPECT_EQ(jpeg[info.thumbnailOffset + 1], 0xD8);
        EXPECT_EQ(jpeg[info.thumbnailOffset + info.thumbnailSize - 2], 0xFF);
        EXPECT_EQ(jpeg[info.thumbnailOffset + info.thumbnailSize - 1], 0xD9);
    }
    Exif::Info none;
    // A PNG and an empty file contain no EXIF segment.
    EXPECT_FALSE(Exif::ReadJpegExif(ReadFixture(L"alpha-100x80.png"), none));
    EXPECT_FALSE(Exif::ReadJpegExif(ReadFixture(L"zero-bytes.jpg"), none));
}

}  // namespace
