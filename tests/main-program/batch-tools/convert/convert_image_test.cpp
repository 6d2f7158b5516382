// One picture converted through the platform's imaging component, read back from the disk: the
// format, size, pixels (turned upright, laid on white), resolution, EXIF carried over or not, the
// encoder values this runtime honours; and the failures (corrupt or missing source, read-only
// target, very long paths) that must leave nothing half-written. The outputs that an independent
// reader checks on the Linux side (tests/check/convert_outputs.sh) are written to CheckFolder().
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/exif_reader.h"
#include "common/file_read.h"
#include "common/image_decoder.h"
#include "common/path_text.h"
#include "common/runtime_kind.h"
#include "main-program/batch-tools/convert/convert_image.h"
#include "main-program/batch-tools/convert/exif_splice.h"
#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"

using Microsoft::WRL::ComPtr;

namespace {

// Reads the whole file through SystemPath(path), with a cap of 1 << 28 bytes (256 MiB); callers
// compare or parse the returned bytes directly.
std::vector<uint8_t> Bytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(SystemPath(path), bytes, size_t{1} << 28);
    return bytes;
}

// The sampling factors byte of each component in the JPEG's frame header (empty when none).
std::vector<int> JpegSampling(const std::vector<uint8_t>& b) {
    // Starts at 2 to step over SOI, then walks the marker segments. Each length is big-endian and
    // counts its own two bytes, so the next marker is at i + 2 + length. The walk ends at the
    // first byte that is not 0xFF, or when fewer than 4 bytes remain, and then returns empty.
    size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        const int marker = b[i + 1];
        const size_t length = (size_t{b[i + 2]} << 8) | b[i + 3];
        // SOF0 to SOF2 carry the frame header: marker (2), length (2), precision (1), height (2)
        // and width (2), then the component count at i + 9. Each 3-byte component record has its
        // sampling byte second, at i + 11 + k * 3; 0x22 reads as 2 horizontal by 2 vertical.
        if (marker >= 0xC0 && marker <= 0xC2 && i + 10 <= b.size()) {
            std::vector<int> factors;
            // The bound stops at the buffer's end, so a truncated header yields fewer factors than
            // its count says.
            for (size_t k = 0; k < b[i + 9] && i + 11 + k * 3 < b.size(); ++k) factors.push_back(b[i + 11 + k * 3]);
            return factors;
        }
        i += 2 + length;
    }
    return {};
}

// The interlace method byte of a PNG's IHDR (-1 when it is not a PNG).
int PngInterlace(const std::vector<uint8_t>& b) {
    // A PNG starts with an 8-byte signature and then the IHDR chunk's 4-byte length, so the chunk
    // type is at 12..15. Its 13 data bytes sit at 16..28: width, height, bit depth, colour type,
    // compression, filter, and interlace at 28 (0 none, 1 Adam7).
    if (b.size() < 29 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return -1;
    return b[28];
}

// Compares one 32bppBGRA pixel, so expected values come in blue, green, red, alpha order. The
// default tolerance of 24 absorbs JPEG's lossy error; callers pass 0 or 1 where the file is
// lossless.
bool Near(const BYTE* px, int b, int g, int r, int a = 255, int tolerance = 24) {
    return std::abs(px[0] - b) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - r) <= tolerance &&
           std::abs(px[3] - a) <= tolerance;
}

class ConvertImage : public WicFixture {
protected:
    void TearDown() override {
        ReleaseWicFactory();  // the conversion's factory of this thread, before COM goes
        WicFixture::TearDown();
    }

    // What ReadBack gathers. It stays zero and empty when the file cannot be decoded, so the width
    // assertions that follow it fail.
    struct Read {
        GUID container{};
        UINT width = 0, height = 0;
        double dpiX = 0, dpiY = 0;
        std::vector<BYTE> bgra;  // straight alpha
    };
    // Container and resolution come from frame 0 through the WIC factory. The decoder and frame
    // are released before ReadPixels opens the same file again. ReadPixels supplies the size and
    // the pixels, converted to 32bppBGRA.
    Read ReadBack(const std::wstring& path) {
        Read r;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        if (FAILED(wic_->CreateDecoderFromFilename(SystemPath(path).c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) ||
            FAILED(decoder->GetFrame(0, &frame))) {
            return r;
        }
        decoder->GetContainerFormat(&r.container);
        frame->GetResolution(&r.dpiX, &r.dpiY);
        decoder.Reset();
        frame.Reset();
        r.bgra = ReadPixels(SystemPath(path), GUID_WICPixelFormat32bppBGRA, r.width, r.height);
        return r;
    }
    // Row-major, 4 bytes per pixel, widened to size_t before multiplying. There is no bounds
    // check, so callers assert the size first. Example: (42, 5) in a 48-wide picture is (5 * 48 +
    // 42) * 4 = 1128.
    const BYTE* At(const Read& r, UINT x, UINT y) { return r.bgra.data() + (size_t{y} * r.width + x) * 4; }

    // format 0 is JPEG and 1 is PNG throughout these tests; every other option keeps its default.
    static ConvertOptions Jpeg(bool keep = true) {
        ConvertOptions o;
        o.format = 0;
        o.keepMetadata = keep;
        return o;
    }
    static ConvertOptions Png(bool interlaced = false, int filter = 0) {
        ConvertOptions o;
        o.format = 1;
        o.interlaced = interlaced;
        o.pngFilter = filter;
        return o;
    }
};

// Upright quadrants of conv-o6.jpg: red, green / blue, yellow.
void ExpectUprightQuadrants(const BYTE* tl, const BYTE* tr, const BYTE* bl, const BYTE* br) {
    // Near takes blue first, so (0, 0, 255) is red and (255, 0, 0) is blue. Callers sample 5 or 6
    // pixels inside each corner, away from the quadrant borders that JPEG blurs.
    EXPECT_TRUE(Near(tl, 0, 0, 255)) << "top left not red";
    EXPECT_TRUE(Near(tr, 0, 255, 0)) << "top right not green";
    EXPECT_TRUE(Near(bl, 255, 0, 0)) << "bottom left not blue";
    EXPECT_TRUE(Near(br, 0, 255, 255)) << "bottom right not yellow";
}

// conv-o6.jpg is stored 64 x 48 with EXIF orientation 6. PNG gets no metadata, so the turn must be
// baked into the pixels, giving 48 x 64, and orientationBaked reports 6.
TEST_F(ConvertImage, OrientedJpegToPngIsTurnedUpright) {
    const std::wstring target = JoinPath(CheckFolder(), L"o6-to-png.png");
    ConvertDetails details;
    ASSERT_TRUE(ConvertImageFile(FixturePath(L"conv-o6.jpg"), target, Png(), &details));
    EXPECT_EQ(details.orientationBaked, 6);
    EXPECT_EQ(details.metadata, MetadataCopy::None);
    const Read r = ReadBack(target);
    EXPECT_EQ(r.container, GUID_ContainerFormatPng);
    ASSERT_EQ(r.width, 48u);
    ASSERT_EQ(r.height, 64u);
    ExpectUprightQuadrants(At(r, 5, 5), At(r, 42, 5), At(r, 5, 58), At(r, 42, 58));
}

// When the EXIF block is kept, the pixels are not turned (orientationBaked 1) and stay 64 x 48.
// The carried orientation tag 6 still tells a viewer to turn them.
TEST_F(ConvertImage, OrientedJpegToJpegKeepingMetadataKeepsPixelsAndTag) {
    const std::wstring target = JoinPath(CheckFolder(), L"o6-keep.jpg");
    ConvertDetails details;
    ASSERT_TRUE(ConvertImageFile(FixturePath(L"conv-o6.jpg"), target, Jpeg(true), &details));
    EXPECT_EQ(details.orientationBaked, 1);
    EXPECT_NE(details.metadata, MetadataCopy::None);
    if (RunningUnderCompatibilityRuntime()) {
        // This runtime's encoder has no metadata block writer: the segment is carried by its bytes.
        EXPECT_EQ(details.metadata, MetadataCopy::Spliced);
    }
    const Read r = ReadBack(target);
    EXPECT_EQ(r.container, GUID_ContainerFormatJpeg);
    ASSERT_EQ(r.width, 64u);
    ASSERT_EQ(r.height, 48u);
    // Stored as in the source (a quarter anticlockwise): green, yellow / red, blue.
    EXPECT_TRUE(Near(At(r, 5, 5), 0, 255, 0));
    EXPECT_TRUE(Near(At(r, 58, 5), 0, 255, 255));
    EXPECT_TRUE(Near(At(r, 5, 42), 0, 0, 255));
    EXPECT_TRUE(Near(At(r, 58, 42), 255, 0, 0));
    const std::vector<uint8_t> bytes = Bytes(target);
    Exif::Info info;
    ASSERT_TRUE(Exif::ReadJpegExif(bytes, info));
    EXPECT_EQ(info.orientation, 6);
    // The whole block went along (the camera model is in it too), not only the orientation.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("ZAV Test Camera"), std::string::npos);
    // The segment follows the JFIF header, before the rest of the encoder's output.
    std::span<const uint8_t> app1;
    ASSERT_TRUE(ExifSplice::FindApp1(bytes, app1));
    // 2 bytes of SOI plus the 18-byte JFIF APP0 (marker and a 16-byte length) put the APP1 at
    // offset 20 at most.
    EXPECT_LE(app1.data() - bytes.data(), 2 + 18);
}

// With the EXIF dropped, nothing would tell a viewer to turn the picture. So here the turn is
// baked in, as for PNG, and no EXIF segment may remain.
TEST_F(ConvertImage, OrientedJpegToJpegWithoutMetadataIsTurnedAndHasNoExif) {
    const std::wstring target = JoinPath(CheckFolder(), L"o6-strip.jpg");
    ConvertDetails details;
    ASSERT_TRUE(ConvertImageFile(FixturePath(L"conv-o6.jpg"), target, Jpeg(false), &details));
    EXPECT_EQ(details.orientationBaked, 6);
    EXPECT_EQ(details.metadata, MetadataCopy::None);
    const Read r = ReadBack(target);
    ASSERT_EQ(r.width, 48u);
    ASSERT_EQ(r.height, 64u);
    ExpectUprightQuadrants(At(r, 5, 5), At(r, 42, 5), At(r, 5, 58), At(r, 42, 58));
    Exif::Segment segment;
    EXPECT_FALSE(Exif::FindExifSegment(Bytes(target), segment));
}

// Each n must report n as baked and come out 60 x 40; the samples at 54 and 34 are 6 pixels in
// from the far edges.
TEST_F(ConvertImage, EveryOrientationComesOutUpright) {
    // orient-N.jpg: 60 x 40 upright quadrants red, green / blue, yellow, stored for orientation N.
    TempFolder folder;
    for (int n = 1; n <= 8; ++n) {
        const std::wstring target = folder / (L"o" + std::to_wstring(n) + L".png");
        ConvertDetails details;
        ASSERT_TRUE(ConvertImageFile(FixturePath(L"orient-" + std::to_wstring(n) + L".jpg"), target, Png(), &details)) << n;
        EXPECT_EQ(details.orientationBaked, n);
        const Read r = ReadBack(target);
        ASSERT_EQ(r.width, 60u) << n;
        ASSERT_EQ(r.height, 40u) << n;
        SCOPED_TRACE(n);
        ExpectUprightQuadrants(At(r, 5, 5), At(r, 54, 5), At(r, 5, 34), At(r, 54, 34));
    }
}

// 300 by 150 dpi differ, so swapped axes would show. The 0.6 tolerance admits PNG's pHYs, which
// stores pixels per metre as an integer: 300 dpi is 11811.02 per metre, stored as 11811 and read
// back as about 299.9994.
TEST_F(ConvertImage, ResolutionIsKept) {
    struct Case {
        const wchar_t* source;
        ConvertOptions options;
        const wchar_t* target;
    };
    const Case cases[] = {
        {L"conv-dpi.jpg", Png(), L"dpi-to-png.png"},
        {L"conv-dpi.png", Jpeg(), L"dpi-to-jpg.jpg"},
    };
    for (const Case& c : cases) {
        const std::wstring target = JoinPath(CheckFolder(), c.target);
        ASSERT_TRUE(ConvertImageFile(FixturePath(c.source), target, c.options)) << c.source;
        const Read r = ReadBack(target);
        EXPECT_EQ(r.width, 40u);
        EXPECT_EQ(r.height, 30u);
        EXPECT_NEAR(r.dpiX, 300.0, 0.6) << c.source;
        EXPECT_NEAR(r.dpiY, 150.0, 0.6) << c.source;
    }
}

// JPEG has no alpha, so colour is laid on white. Red at alpha 128 gives 255 * (1 - 128/255) = 127
// for blue and green, hence (127, 127, 255).
TEST_F(ConvertImage, TransparencyIsLaidOnWhiteForJpegAndKeptForPng) {
    // alpha-100x80.png: columns 0-39 opaque blue, 40-69 red at alpha 128, 70-99 transparent.
    const std::wstring jpeg = JoinPath(CheckFolder(), L"alpha-to-jpg.jpg");
    ASSERT_TRUE(ConvertImageFile(FixturePath(L"alpha-100x80.png"), jpeg, Jpeg()));
    const Read j = ReadBack(jpeg);
    ASSERT_EQ(j.width, 100u);
    EXPECT_TRUE(Near(At(j, 10, 40), 255, 0, 0));
    EXPECT_TRUE(Near(At(j, 55, 40), 127, 127, 255));  // half red over white: pink
    EXPECT_TRUE(Near(At(j, 85, 40), 255, 255, 255));  // transparent: white, not black

    const std::wstring png = JoinPath(CheckFolder(), L"alpha-to-png.png");
    ASSERT_TRUE(ConvertImageFile(FixturePath(L"alpha-100x80.png"), png, Png()));
    const Read p = ReadBack(png);
    ASSERT_EQ(p.width, 100u);
    // PNG is lossless, so the checks are near exact: tolerance 0 for opaque blue, and 1 for the
    // half-transparent red, whose red stays 255 rather than being premultiplied to 128.
    EXPECT_TRUE(Near(At(p, 10, 40), 255, 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(p, 55, 40), 0, 0, 255, 128, 1));  // straight alpha kept, colour whole
    EXPECT_EQ(At(p, 85, 40)[3], 0);
}

// Interlace is read back from the IHDR byte; for the filters, only the absence of refused options
// is checked here.
TEST_F(ConvertImage, PngInterlaceAndFilterReachTheFile) {
    // What the encoders here honour was probed: the PNG encoder takes both values; the filters
    // are read from the rows by tests/check/convert_outputs.sh.
    for (bool interlaced : {false, true}) {
        const std::wstring target = JoinPath(CheckFolder(), interlaced ? L"interlaced.png" : L"progressive-not.png");
        ASSERT_TRUE(ConvertImageFile(FixturePath(L"conv-o6.jpg"), target, Png(interlaced)));
        EXPECT_EQ(PngInterlace(Bytes(target)), interlaced ? 1 : 0);
    }
    // Filter values 1 to 6 are the ones PngEncoderOptions passes on as FilterOption; 0 would write
    // none.
    for (int filter = 1; filter <= 6; ++filter) {
        const std::wstring target = JoinPath(CheckFolder(), L"filter-" + std::to_wstring(filter) + L".png");
        ConvertDetails details;
        ASSERT_TRUE(ConvertImageFile(FixturePath(L"conv-o6.jpg"), target, Png(false, filter), &details));
        EXPECT_EQ(details.optionsRefused, 0);
    }
}

// The expected factors are the luma component's: 0x22 (2 x 2) is 4:2:0, 0x21 (2 across, 1 down) is
// 4:2:2, and 0x11 is 4:4:4; chroma is always 0x11. Subsampling option 0, 1, 2 selects them in that
// order.
TEST_F(ConvertImage, JpegSubsamplingWhereTheEncoderHonoursIt) {
    struct Case {
        int subsampling;
        const wchar_t* name;
        std::vector<int> factors;  // Y, Cb, Cr
    };
    const Case cases[] = {
        {0, L"sub-420.jpg", {0x22, 0x11, 0x11}},
        {1, L"sub-422.jpg", {0x21, 0x11, 0x11}},
        {2, L"sub-444.jpg", {0x11, 0x11, 0x11}},
    };
    for (const Case& c : cases) {
        ConvertOptions options = Jpeg();
        options.subsampling = c.subsampling;
        const std::wstring target = JoinPath(CheckFolder(), c.name);
        ConvertDetails details;
        ASSERT_TRUE(ConvertImageFile(FixturePath(L"conv-dpi.png"), target, options, &details));
        EXPECT_EQ(details.optionsRefused, 0);
        const std::vector<int> factors = JpegSampling(Bytes(target));
        // Three components, Y, Cb, Cr, are required; any other count fails before the factors are
        // compared.
        ASSERT_EQ(factors.size(), 3u);
        if (RunningUnderCompatibilityRuntime()) {
            std::printf("not checked here: the sampling factors of %ls (this runtime's JPEG encoder takes "
                        "\"JpegYCrCbSubsampling\" but always writes 4:2:0), nor the quality (ignored too); "
                        "the values given to the encoder are checked in convert_logic_test\n",
                        c.name);
            EXPECT_EQ(factors, (std::vector<int>{0x22, 0x11, 0x11}));
        } else {
            EXPECT_EQ(factors, c.factors) << c.subsampling;
        }
    }
}

// Each failure must leave the folder empty, with not even a temporary or partial out.jpg. The
// missing source has a non-ASCII name and is looked for inside that same empty folder. Zero bytes
// and a non-picture count as decode failures, not read failures.
TEST_F(ConvertImage, CorruptOrMissingSourceWritesNothing) {
    TempFolder folder;
    struct Case {
        std::wstring source;
        ConvertFailure failure;
    };
    const Case cases[] = {
        {FixturePath(L"conv-corrupt.jpg"), ConvertFailure::Decode},
        {FixturePath(L"zero-bytes.jpg"), ConvertFailure::Decode},
        {FixturePath(L"not-a-picture.jpg"), ConvertFailure::Decode},
        {folder / L"нет такого.png", ConvertFailure::ReadSource},
    };
    for (const Case& c : cases) {
        ConvertDetails details;
        EXPECT_FALSE(ConvertImageFile(c.source, folder / L"out.jpg", Jpeg(), &details)) << c.source;
        EXPECT_EQ(details.failure, c.failure) << c.source;
        EXPECT_TRUE(NamesIn(folder.path()).empty()) << c.source;
    }
}

// A read-only existing target must fail with ERROR_ACCESS_DENIED, keep its old bytes and leave no
// temporary beside it. The attribute is cleared at the end because Windows will not delete a
// read-only file.
TEST_F(ConvertImage, ReadOnlyTargetStaysWholeAndNoTemporaryIsLeft) {
    TempFolder folder;
    const std::wstring target = folder / L"занят.jpg";
    ASSERT_TRUE(CopyFixture(L"orient-1.jpg", folder.path(), L"занят.jpg"));
    const std::vector<uint8_t> before = Bytes(target);
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    ConvertDetails details;
    EXPECT_FALSE(ConvertImageFile(FixturePath(L"conv-dpi.png"), target, Jpeg(), &details));
    EXPECT_EQ(details.failure, ConvertFailure::WriteTarget);
    EXPECT_EQ(details.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Bytes(target), before);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"занят.jpg"});
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Source and target are one path; afterwards the folder holds only a.jpg, with the upright 48 x 64
// content.
TEST_F(ConvertImage, InPlaceReplacesTheSourceItself) {
    TempFolder folder;
    const std::wstring file = folder / L"a.jpg";
    ASSERT_TRUE(CopyFixture(L"conv-o6.jpg", folder.path(), L"a.jpg"));
    ASSERT_TRUE(ConvertImageFile(file, file, Jpeg(false)));
    const Read r = ReadBack(file);
    EXPECT_EQ(r.width, 48u);  // turned upright: the new content is in place
    EXPECT_EQ(r.height, 64u);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"a.jpg"});
}

// Each level adds a separator and 40 characters, so the path passes 300, beyond MAX_PATH (260),
// within a few levels. Either result is accepted, but a failure must be a WriteTarget one that
// leaves the deepest folder empty.
TEST_F(ConvertImage, TargetPathLongerThanTheClassicLimit) {
    TempFolder folder;
    std::wstring deep = folder.path();
    while (deep.size() < 300) {
        deep = JoinPath(deep, std::wstring(40, L'д'));
        ASSERT_TRUE(CreateDirectoryW(SystemPath(deep).c_str(), nullptr)) << GetLastError();
    }
    const std::wstring target = JoinPath(deep, L"длинный.png");
    ASSERT_GT(target.size(), static_cast<size_t>(MAX_PATH));
    ConvertDetails details;
    const bool converted = ConvertImageFile(FixturePath(L"conv-dpi.jpg"), target, Png(), &details);
    if (!converted) {
        // A failure must be clean: nothing at all in the folder.
        std::printf("a target path of %zu characters could not be written here (error %lu)\n", target.size(),
                    details.error);
        EXPECT_EQ(details.failure, ConvertFailure::WriteTarget);
        EXPECT_TRUE(NamesIn(SystemPath(deep)).empty());
        return;
    }
    EXPECT_EQ(NamesIn(SystemPath(deep)), std::vector<std::wstring>{L"длинный.png"});
    // And back again, with the long path as the source.
    const std::wstring again = JoinPath(deep, L"снова.jpg");
    ASSERT_TRUE(ConvertImageFile(target, again, Jpeg()));
    const Read r = ReadBack(again);
    EXPECT_EQ(r.width, 40u);
    EXPECT_EQ(r.height, 30u);
    // Clean up what the temporary folder's removal may not reach.
    DeleteFileW(SystemPath(again).c_str());
    DeleteFileW(SystemPath(target).c_str());
    // Walks up from the deepest folder with FolderOf, removing each level until the temporary
    // folder's own path length is reached. It goes deepest first because RemoveDirectoryW needs an
    // empty folder.
    for (std::wstring d = deep; d.size() > folder.path().size(); d = FolderOf(d)) RemoveDirectoryW(SystemPath(d).c_str());
}

}  // namespace
