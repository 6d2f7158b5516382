// The batch conversion's plain parts: the settings, what reaches the encoders' property bags, the
// targets' paths, the summary, turning pixels upright, and carrying an EXIF segment into a JPEG's
// bytes (with damaged and hostile inputs).
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/settings.h"
#include "main-program/batch-tools/convert/convert_options.h"
#include "main-program/batch-tools/convert/convert_plan.h"
#include "main-program/batch-tools/convert/convert_run.h"
#include "main-program/batch-tools/convert/encoder_options.h"
#include "main-program/batch-tools/convert/exif_splice.h"
#include "main-program/batch-tools/convert/picture_turn.h"

namespace {

// Settings become options and back again. Quality 140 is clamped to 100, ConvOverwrite 1 becomes
// existingPolicy 2 and 0 becomes 1, and storing maps policy 1 back to 0 and 2 back to 1. The other
// fields checked pass through unchanged.
TEST(ConvertOptions, ComeFromTheSettingsAndGoBack) {
    Settings settings;
    settings.ConvFormat = 1;
    settings.ConvQuality = 140;
    settings.ConvSubsampling = 1;
    settings.ConvKeepMetadata = false;
    settings.ConvInterlaced = true;
    settings.ConvPngFilter = 5;
    settings.ConvSameFolder = false;
    settings.ConvOutputFolder = L"D:\\Итог";
    settings.ConvSuffix = L"_мал";
    settings.ConvDeleteOriginals = true;
    settings.ConvOverwrite = 1;
    const ConvertOptions options = ConvertOptionsFromSettings(settings);
    EXPECT_EQ(options.format, 1);
    EXPECT_EQ(options.quality, 100);
    EXPECT_EQ(options.subsampling, 1);
    EXPECT_FALSE(options.keepMetadata);
    EXPECT_TRUE(options.interlaced);
    EXPECT_EQ(options.pngFilter, 5);
    EXPECT_FALSE(options.sameFolder);
    EXPECT_EQ(options.outputFolder, L"D:\\Итог");
    EXPECT_EQ(options.suffix, L"_мал");
    EXPECT_TRUE(options.deleteSources);
    EXPECT_EQ(options.existingPolicy, 2);

    settings.ConvOverwrite = 0;
    EXPECT_EQ(ConvertOptionsFromSettings(settings).existingPolicy, 1);

    Settings stored;
    ConvertOptions changed = options;
    changed.existingPolicy = 1;
    changed.quality = 37;
    StoreConvertOptions(changed, stored);
    EXPECT_EQ(stored.ConvOverwrite, 0);
    EXPECT_EQ(stored.ConvQuality, 37);
    EXPECT_EQ(stored.ConvFormat, 1);
    EXPECT_EQ(stored.ConvPngFilter, 5);
    EXPECT_EQ(stored.ConvOutputFolder, L"D:\\Итог");
    EXPECT_TRUE(stored.ConvDeleteOriginals);
    changed.existingPolicy = 2;
    StoreConvertOptions(changed, stored);
    EXPECT_EQ(stored.ConvOverwrite, 1);
}

// Quality becomes a VT_R4 fraction, quality / 100 clamped to 0.01..1: 0 and -5 give 0.01, and 250
// gives 1.0. Subsampling 0, 1, 2 becomes 1, 2, 3 (WIC's 4:2:0, 4:2:2, 4:4:4), and an out-of-range
// 9 gives 3. The list always holds exactly these two entries, quality first.
TEST(EncoderOptions, JpegQualityAndSubsampling) {
    struct Case {
        int quality, subsampling;
        float expectedQuality;
        int expectedSubsampling;
    };
    const Case cases[] = {
        {88, 2, 0.88f, 3}, {1, 0, 0.01f, 1}, {100, 1, 1.0f, 2}, {0, 0, 0.01f, 1}, {250, 2, 1.0f, 3}, {-5, 9, 0.01f, 3},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.quality = c.quality;
        options.subsampling = c.subsampling;
        const std::vector<EncoderOption> list = JpegEncoderOptions(options);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_STREQ(list[0].name, L"ImageQuality");
        EXPECT_EQ(list[0].value.vt, VT_R4);
        EXPECT_FLOAT_EQ(list[0].value.fltVal, c.expectedQuality) << c.quality;
        EXPECT_STREQ(list[1].name, L"JpegYCrCbSubsampling");
        EXPECT_EQ(list[1].value.vt, VT_UI1);
        EXPECT_EQ(list[1].value.bVal, c.expectedSubsampling) << c.subsampling;
    }
}

// Covers every combination of filter 0..7 and interlace. InterlaceOption is always the first
// entry. FilterOption follows only for 1 to 6, passed through unchanged, so 0 and 7 give a
// one-entry list.
TEST(EncoderOptions, PngInterlaceAndFilterOnlyWhenChosen) {
    for (int filter = 0; filter <= 7; ++filter) {
        for (bool interlaced : {false, true}) {
            ConvertOptions options;
            options.format = 1;
            options.pngFilter = filter;
            options.interlaced = interlaced;
            const std::vector<EncoderOption> list = PngEncoderOptions(options);
            ASSERT_GE(list.size(), 1u);
            EXPECT_STREQ(list[0].name, L"InterlaceOption");
            EXPECT_EQ(list[0].value.vt, VT_BOOL);
            EXPECT_EQ(list[0].value.boolVal, interlaced ? VARIANT_TRUE : VARIANT_FALSE);
            if (filter >= 1 && filter <= 6) {
                ASSERT_EQ(list.size(), 2u) << filter;
                EXPECT_STREQ(list[1].name, L"FilterOption");
                EXPECT_EQ(list[1].value.vt, VT_UI1);
                EXPECT_EQ(list[1].value.bVal, filter);  // WICPngFilterNone = 1 ... WICPngFilterAdaptive = 6
            } else {
                EXPECT_EQ(list.size(), 1u) << filter;  // automatic (and nonsense) writes no filter
            }
        }
    }
    // Ties the values this test expects to the WIC enumeration, so a change there fails the build
    // here.
    static_assert(WICPngFilterNone == 1 && WICPngFilterPaeth == 5 && WICPngFilterAdaptive == 6);
}

// Only the file name's last dot starts the extension, so "a.b.c.JPG" keeps the stem "a.b.c".
// ".hidden" has an empty stem, leaving only the suffix. A dot in a folder name ("dir.v2") is not
// an extension. An output folder gets exactly one separator, whether or not it already ends in
// one.
TEST(ConvertTargets, PathFromFolderStemSuffixAndFormat) {
    struct Case {
        std::wstring source;
        int format;
        bool sameFolder;
        std::wstring folder, suffix, expected;
    };
    const Case cases[] = {
        {L"C:\\Фото\\отпуск.png", 0, true, L"", L"", L"C:\\Фото\\отпуск.jpg"},
        {L"C:\\Фото\\a.b.c.JPG", 1, true, L"", L"_web", L"C:\\Фото\\a.b.c_web.png"},
        {L"C:\\Фото\\без точки", 0, true, L"", L"", L"C:\\Фото\\без точки.jpg"},
        {L"C:\\Фото\\.hidden", 1, true, L"", L"-x", L"C:\\Фото\\-x.png"},
        {L"C:\\a.tif", 0, true, L"", L"", L"C:\\a.jpg"},
        {L"C:\\Фото\\a.tif", 0, false, L"D:\\", L"", L"D:\\a.jpg"},
        {L"C:\\Фото\\a.tif", 0, false, L"D:\\Итог\\", L"", L"D:\\Итог\\a.jpg"},
        {L"C:\\Фото\\a.tif", 1, false, L"\\\\server\\share", L" (2)", L"\\\\server\\share\\a (2).png"},
        {L"C:\\dir.v2\\a", 0, true, L"", L"", L"C:\\dir.v2\\a.jpg"},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.format = c.format;
        options.sameFolder = c.sameFolder;
        options.outputFolder = c.folder;
        options.suffix = c.suffix;
        EXPECT_EQ(ConvertTargetPath(c.source, options), c.expected) << c.source;
    }
}

// The counts line always comes first. The last failed name is added only while failed is above 0;
// the last case keeps the name but drops its line. The kept-sources line follows when sourcesKept
// is set, and lines are joined with \r\n.
TEST(ConvertSummary, CountsThenFailureThenKeptSources) {
    ConvertSummary summary;
    summary.converted = 3;
    summary.skipped = 1;
    EXPECT_EQ(ConvertSummaryText(summary), L"Готово: 3, пропущено: 1, с ошибкой: 0");
    summary.failed = 2;
    summary.lastFailedName = L"битый.jpg";
    EXPECT_EQ(ConvertSummaryText(summary),
              L"Готово: 3, пропущено: 1, с ошибкой: 2\r\nПоследний файл с ошибкой: битый.jpg");
    summary.sourcesKept = 4;
    EXPECT_EQ(ConvertSummaryText(summary),
              L"Готово: 3, пропущено: 1, с ошибкой: 2\r\nПоследний файл с ошибкой: битый.jpg"
              L"\r\nИсходных файлов оставлено на месте: 4 (их нельзя отправить в Корзину)");
    summary.failed = 0;
    EXPECT_EQ(ConvertSummaryText(summary),
              L"Готово: 3, пропущено: 1, с ошибкой: 0\r\nИсходных файлов оставлено на месте: 4 (их нельзя отправить в Корзину)");
}

// A 3 x 2 picture whose pixels are numbered 1..6 row by row (all four bytes of a pixel alike).
std::vector<uint8_t> Numbered() {
    std::vector<uint8_t> pixels;
    for (uint8_t n = 1; n <= 6; ++n) pixels.insert(pixels.end(), 4, n);
    return pixels;
}

// Reads the first byte of each 4-byte pixel, which is its number, since Numbered fills all four
// bytes alike.
std::vector<int> Numbers(const std::vector<uint8_t>& pixels) {
    std::vector<int> numbers;
    for (size_t i = 0; i < pixels.size(); i += 4) numbers.push_back(pixels[i]);
    return numbers;
}

// Orientations 1 to 4 keep 3 x 2 (identity, mirror across, half turn, mirror down); 5 to 8 swap to
// 2 x 3. For 6, the upright first row is the stored first column read bottom to top: 4, then 1.
// Orientation 9 is outside EXIF's range and comes out unchanged, as for 1.
TEST(PictureTurn, EveryOrientationComesOutUpright) {
    // Stored:  1 2 3
    //          4 5 6
    struct Case {
        int orientation;
        uint32_t width, height;
        std::vector<int> upright;
    };
    const Case cases[] = {
        {1, 3, 2, {1, 2, 3, 4, 5, 6}},
        {2, 3, 2, {3, 2, 1, 6, 5, 4}},
        {3, 3, 2, {6, 5, 4, 3, 2, 1}},
        {4, 3, 2, {4, 5, 6, 1, 2, 3}},
        {5, 2, 3, {1, 4, 2, 5, 3, 6}},
        {6, 2, 3, {4, 1, 5, 2, 6, 3}},
        {7, 2, 3, {6, 3, 5, 2, 4, 1}},
        {8, 2, 3, {3, 6, 2, 5, 1, 4}},
        {9, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    const std::vector<uint8_t> stored = Numbered();
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        uint32_t w = 0, h = 0;
        // 12 is the stored row length in bytes: 3 pixels of 4 bytes.
        ASSERT_TRUE(TurnPixels(stored.data(), stored.size(), 3, 2, 12, c.orientation, out, w, h)) << c.orientation;
        EXPECT_EQ(w, c.width) << c.orientation;
        EXPECT_EQ(h, c.height) << c.orientation;
        EXPECT_EQ(Numbers(out), c.upright) << c.orientation;
    }
}

// Each call must be refused: 3 rows of 12 bytes need 36 but only 24 are given; a row of 8 bytes is
// shorter than 3 pixels of 4; the width is zero; or the picture is 2^31 x 2^31 pixels with a row
// of 2^33 bytes, far beyond the 24 given.
TEST(PictureTurn, RefusesBuffersSmallerThanTheSizes) {
    const std::vector<uint8_t> stored = Numbered();
    std::vector<uint8_t> out{1};
    uint32_t w = 0, h = 0;
    EXPECT_FALSE(TurnPixels(stored.data(), stored.size(), 3, 3, 12, 6, out, w, h));
    // out started with one byte, so an empty result shows the refusal cleared it rather than
    // leaving it.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(TurnPixels(stored.data(), stored.size(), 3, 2, 8, 6, out, w, h));
    EXPECT_FALSE(TurnPixels(stored.data(), stored.size(), 0, 2, 12, 6, out, w, h));
    EXPECT_FALSE(TurnPixels(stored.data(), stored.size(), 0x80000000u, 0x80000000u, 0x200000000ull, 6, out, w, h));
}

// --- EXIF segments -------------------------------------------------------------------------

std::vector<uint8_t> App1(size_t tiffBytes) {
    // The length field counts itself (2) and "Exif\0\0" (6) but not the marker, so App1(12) gives
    // length 20 and 22 bytes in all. The filler bytes cycle through 0x40 to 0x53.
    const size_t length = 2 + 6 + tiffBytes;
    std::vector<uint8_t> s{0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF),
                           'E', 'x', 'i', 'f', 0, 0};
    for (size_t i = 0; i < tiffBytes; ++i) s.push_back(static_cast<uint8_t>(0x40 + i % 20));
    return s;
}

// 18 bytes: APP0 marker, length 16, identifier, version and density fields. kRest is a minimal
// stream of DQT and SOS segments and EOI, enough for marker walking but not a decodable picture.
const std::vector<uint8_t> kJfif{0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
const std::vector<uint8_t> kRest{0xFF, 0xDB, 0x00, 0x03, 0x07, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<uint8_t> kSoi{0xFF, 0xD8};

// The APP1 goes right after a leading JFIF APP0, otherwise right after SOI, even before an APP0
// that is not JFIF. FindApp1 then returns the whole inserted segment, marker included.
TEST(ExifSplice, InsertedAfterStartOrAfterJfif) {
    const std::vector<uint8_t> segment = App1(12);
    struct Case {
        const char* name;
        std::vector<uint8_t> jpeg, expected;
    };
    const std::vector<uint8_t> otherApp0{0xFF, 0xE0, 0x00, 0x07, 'A', 'V', 'I', '1', 0};
    const Case cases[] = {
        {"after JFIF", Cat({kSoi, kJfif, kRest}), Cat({kSoi, kJfif, segment, kRest})},
        {"no APP0", Cat({kSoi, kRest}), Cat({kSoi, segment, kRest})},
        {"APP0 that is not JFIF", Cat({kSoi, otherApp0, kRest}), Cat({kSoi, segment, otherApp0, kRest})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> jpeg = c.jpeg;
        ASSERT_TRUE(ExifSplice::InsertApp1(jpeg, segment)) << c.name;
        EXPECT_EQ(jpeg, c.expected) << c.name;
        std::span<const uint8_t> found;
        ASSERT_TRUE(ExifSplice::FindApp1(jpeg, found)) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(found.begin(), found.end()), segment) << c.name;
    }
}

// Every refused insert must leave the JPEG byte for byte as it was. tooLong has 2 + 6 + 65528 =
// 65536 bytes after the marker, which wraps to 0x0000 in the 16-bit field. largest, at 65535
// (0xFFFF), is accepted.
TEST(ExifSplice, RefusesDamagedJpegsAndMalformedSegments) {
    const std::vector<uint8_t> good = App1(12);
    std::vector<uint8_t> wrongLength = good;
    // The low length byte now claims one byte more than the segment holds.
    wrongLength[3] += 1;
    std::vector<uint8_t> notExif = good;
    notExif[4] = 'X';
    std::vector<uint8_t> notApp1 = good;
    notApp1[1] = 0xE2;
    const std::vector<uint8_t> tooLong = App1(65535 - 8 + 1);  // 65536 bytes after the marker
    const std::vector<uint8_t> largest = App1(65535 - 8);
    std::vector<uint8_t> app0PastEnd = Cat({kSoi, kJfif});
    // Byte 5 is the low byte of the APP0 length, after SOI (bytes 0, 1) and the marker (bytes 2,
    // 3).
    app0PastEnd[5] = 0x40;  // APP0 claims 64 bytes
    struct Case {
        const char* name;
        std::vector<uint8_t> jpeg, segment;
        bool ok;
    };
    const Case cases[] = {
        {"no SOI", Cat({kJfif, kRest}), good, false},
        {"empty JPEG", {}, good, false},
        {"SOI only", kSoi, good, false},
        {"APP0 past the end", app0PastEnd, good, false},
        {"already has EXIF", Cat({kSoi, good, kRest}), good, false},
        {"segment length wrong", Cat({kSoi, kRest}), wrongLength, false},
        {"segment not Exif", Cat({kSoi, kRest}), notExif, false},
        {"segment not APP1", Cat({kSoi, kRest}), notApp1, false},
        {"segment over 65535", Cat({kSoi, kRest}), tooLong, false},
        {"segment too short", Cat({kSoi, kRest}), {0xFF, 0xE1, 0x00, 0x02}, false},
        {"empty segment", Cat({kSoi, kRest}), {}, false},
        {"largest segment", Cat({kSoi, kRest}), largest, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> jpeg = c.jpeg;
        EXPECT_EQ(ExifSplice::InsertApp1(jpeg, c.segment), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(jpeg, c.jpeg) << c.name << ": changed although refused";
        }
    }
}

// FindApp1 reports a segment only when all its declared bytes lie inside the span. Here the
// segment starts at offset 20, after SOI and JFIF. Every cut from its marker to its last byte
// fails, as do a JPEG without APP1 and an empty span.
TEST(ExifSplice, FindsOnlyWholeSegments) {
    const std::vector<uint8_t> segment = App1(30);
    const std::vector<uint8_t> jpeg = Cat({kSoi, kJfif, segment, kRest});
    std::span<const uint8_t> found;
    ASSERT_TRUE(ExifSplice::FindApp1(jpeg, found));
    EXPECT_EQ(found.data(), jpeg.data() + kSoi.size() + kJfif.size());
    EXPECT_EQ(found.size(), segment.size());
    // Cut anywhere inside the segment: not found whole.
    for (size_t cut = kSoi.size() + kJfif.size(); cut < kSoi.size() + kJfif.size() + segment.size(); ++cut) {
        EXPECT_FALSE(ExifSplice::FindApp1(std::span<const uint8_t>(jpeg).first(cut), found)) << cut;
    }
    EXPECT_FALSE(ExifSplice::FindApp1(Cat({kSoi, kJfif, kRest}), found));
    EXPECT_FALSE(ExifSplice::FindApp1({}, found));
}

}  // namespace
