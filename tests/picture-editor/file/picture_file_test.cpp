// The picture editor's files on a real folder: pictures written as PNG, JPEG and TIFF and read
// back with WIC's own decoders, failed saves that keep the old file, pictures that do not open,
// and which pictures Ctrl+S may overwrite.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/image_decoder.h"
#include "picture-editor/file/picture_file.h"
#include "tests/support/bgra_pixel.h"
#include "tests/support/test_paths.h"

using Microsoft::WRL::ComPtr;

namespace {

// AddGlobalTestEnvironment takes ownership of the ComEnvironment and runs its SetUp before the
// first test of the binary. The returned pointer is kept only so that the call runs during static
// initialisation.
const auto* const kCom = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// A premultiplied picture from a row-major list of pixels.
ComPtr<IWICBitmap> MakeBitmap(uint32_t width, uint32_t height, std::vector<Px> pixels) {
    ComPtr<IWICBitmap> bitmap;
    GetWicFactory()->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA, width * 4,
                                            static_cast<UINT>(pixels.size() * 4),
                                            reinterpret_cast<BYTE*>(pixels.data()), &bitmap);
    return bitmap;
}

// The decoded file as the tests compare it. container records which encoder really wrote the file,
// whatever its extension says. ok is true only when every decoding step and the final CopyPixels
// succeeded.
struct Decoded {
    bool ok = false;
    GUID container{};
    uint32_t width = 0, height = 0;
    std::vector<Px> pixels;  // straight BGRA
};

// The file as WIC decodes it, in straight 32bpp BGRA.
Decoded DecodeFile(const std::wstring& path) {
    Decoded d;
    IWICImagingFactory* factory = GetWicFactory();
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The chain stops at the first failing call and returns d with ok false and no pixels. The
    // converter yields straight BGRA, so expectations are written as straight values and not
    // premultiplied ones.
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetContainerFormat(&d.container)) || FAILED(decoder->GetFrame(0, &frame)) ||
        FAILED(frame->GetSize(&d.width, &d.height)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom))) {
        return d;
    }
    // The size_t cast keeps width * height from being computed in 32 bits.
    d.pixels.resize(size_t{d.width} * d.height);
    d.ok = SUCCEEDED(converter->CopyPixels(nullptr, d.width * 4, static_cast<UINT>(d.pixels.size() * 4),
                                           reinterpret_cast<BYTE*>(d.pixels.data())));
    return d;
}

// The editor's premultiplied pixels, copied as Px. Any failure gives an empty vector, so a
// comparison with kSample fails instead of reading garbage.
std::vector<Px> ReadPixels(IWICBitmap* image) {
    std::vector<uint8_t> bytes;
    uint32_t w = 0, h = 0;
    if (!Editor::ReadPremultipliedPixels(image, bytes, w, h)) return {};
    // Each Px takes four bytes, so the byte count divided by 4 is the pixel count, and memcpy
    // fills them exactly.
    std::vector<Px> pixels(bytes.size() / 4);
    memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
}

std::vector<uint8_t> FileBytesOf(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    // Files are read up to a limit of 1 << 24 bytes. Any result other than Ok yields an empty
    // vector, which compares unequal to any expected content.
    if (ReadWholeFile(path, bytes, 1 << 24) != ReadResult::Ok) bytes.clear();
    return bytes;
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    // Plants fixture files, such as damaged pictures or the "old" bytes, through the same replace
    // routine the common code provides.
    return ReplaceFileSafely(path, bytes.data(), bytes.size());
}


// Every channel must be within tolerance, inclusive. For example, with tolerance 8, a value of 247
// is near 255, and 246 is not.
bool Near(const Px& a, const Px& b, int tolerance) {
    return abs(a.b - b.b) <= tolerance && abs(a.g - b.g) <= tolerance && abs(a.r - b.r) <= tolerance &&
           abs(a.a - b.a) <= tolerance;
}

// The sampling factors (H << 4 | V) of each component in the JPEG's frame header; empty when the
// header is not found.
std::vector<uint8_t> JpegSamplingFactors(const std::vector<uint8_t>& jpeg) {
    // The scan starts at 2 to step over the two-byte start-of-image marker. Each segment is 0xFF,
    // a marker byte, and a big-endian length that counts itself but not the two marker bytes.
    size_t i = 2;
    // The scan stops at the first byte that is not 0xFF, such as entropy-coded data, and then
    // reports no header.
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const uint8_t marker = jpeg[i + 1];
        const size_t length = (size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
        // SOF0 to SOF2 (baseline, extended and progressive) all carry the frame header with the
        // per-component sampling factors.
        if (marker >= 0xC0 && marker <= 0xC2) {
            // The component count sits at i + 9, after the length, the precision, the height and
            // the width.
            if (i + 10 > jpeg.size()) return {};
            const size_t components = jpeg[i + 9];
            std::vector<uint8_t> factors;
            // Each component takes three bytes (id, factors, table), so its factors byte is at i +
            // 11 + 3c. A truncated header yields fewer factors than components.
            for (size_t c = 0; c < components && i + 12 + c * 3 <= jpeg.size(); ++c) {
                factors.push_back(jpeg[i + 11 + c * 3]);
            }
            return factors;
        }
        i += 2 + length;
    }
    return {};
}

// Four pixels that show what a format keeps: opaque red, opaque green, transparent, 50 % red.
const std::vector<Px> kSample = {{0, 0, 255, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}, {0, 0, 128, 128}};

// Under this runtime the WIC TIFF encoder may be missing or broken: the saving tests of TIFF say
// so instead of failing when a plain 32bpp BGRA TIFF cannot be written and read back through WIC
// directly, without any code of the editor.
bool TiffEncoderWorks(std::string& why) {
    IWICImagingFactory* factory = GetWicFactory();
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    std::vector<Px> pixels = {{10, 20, 30, 40}, {50, 60, 70, 255}};
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatTiff, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(2, 1);
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // SetPixelFormat may replace the requested format with the closest one the encoder supports.
    // Any substitution counts as not working, because the round trip would then compare different
    // layouts.
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) hr = E_NOTIMPL;
    // One row of 2 pixels is 8 bytes, which is both the stride and the whole buffer.
    if (SUCCEEDED(hr)) hr = frame->WritePixels(1, 8, 8, reinterpret_cast<BYTE*>(pixels.data()));
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> back;
    std::vector<Px> read(2);
    LARGE_INTEGER zero{};
    // The encoder leaves the stream positioned at its end, so it is rewound before the decoder
    // reads it.
    if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &back);
    WICPixelFormatGUID backFormat{};
    if (SUCCEEDED(hr)) hr = back->GetPixelFormat(&backFormat);
    if (SUCCEEDED(hr) && !IsEqualGUID(backFormat, GUID_WICPixelFormat32bppBGRA)) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) hr = back->CopyPixels(nullptr, 8, 8, reinterpret_cast<BYTE*>(read.data()));
    // A failing HRESULT becomes hex text such as 0x80004001, for the skip message.
    if (FAILED(hr)) {
        char text[64];
        snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
        why = text;
        return false;
    }
    // The comparison is exact. The pixel with alpha 40 and colours 10, 20, 30 changes if anything
    // premultiplies it on the way.
    if (read != pixels) {
        why = "pixels differ after the round trip";
        return false;
    }
    return true;
}

TEST(TiffEncoder, WritesAndReadsBack32bppBgraHere) {
    std::string why;
    const bool works = TiffEncoderWorks(why);
    // The result is printed even when the encoder works, so every run's log shows which case
    // applied. A broken encoder skips this test rather than failing it.
    printf("WIC TIFF encoder under this runtime: %s %s\n", works ? "works" : "does NOT work:", why.c_str());
    if (!works) GTEST_SKIP() << "the WIC TIFF encoder does not round-trip 32bpp BGRA here: " << why;
}

TEST(SaveFormatForPath, FollowsTheExtensionIgnoringCase) {
    using Editor::SaveFormat;
    const struct {
        const wchar_t* path;
        SaveFormat format;
    } cases[] = {
        {L"C:\\a\\b.jpg", SaveFormat::Jpeg},  {L"C:\\a\\b.JPEG", SaveFormat::Jpeg}, {L"b.Jpeg", SaveFormat::Jpeg},
        {L"C:\\a\\b.tif", SaveFormat::Tiff},  {L"C:\\a\\b.TIFF", SaveFormat::Tiff}, {L"C:\\a\\b.png", SaveFormat::Png},
        {L"C:\\a\\b.bmp", SaveFormat::Png},   {L"C:\\a.jpg\\b", SaveFormat::Png},   {L"C:\\a\\b.jpg.x", SaveFormat::Png},
        {L"", SaveFormat::Png},
    };
    // Only the final extension counts, compared case-insensitively. A ".jpg" folder, a ".jpg.x"
    // name, ".bmp" and the empty path all fall back to Png.
    for (const auto& c : cases) EXPECT_EQ(Editor::SaveFormatForPath(c.path), c.format) << c.path;
}

// The expected values follow colour + (255 - alpha), clamped at 255. For example, 50 % red gives R
// 128 + 127 = 255 and G 0 + 127 = 127. The damaged pixel gives R 200 + 155, clamped to 255.
TEST(CompositeOverWhite, AddsTheMissingCoverageAsWhite) {
    const struct {
        Px premultiplied;
        uint8_t r, g, b;
    } cases[] = {
        {{10, 20, 30, 255}, 30, 20, 10},    // opaque: unchanged
        {{0, 0, 0, 0}, 255, 255, 255},      // transparent: white
        {{0, 0, 128, 128}, 255, 127, 127},  // 50 % red: full red channel, pink
        {{64, 64, 64, 64}, 255, 255, 255},  // 25 % white: white
        {{0, 0, 0, 128}, 127, 127, 127},    // 50 % black: grey
        {{0, 0, 200, 100}, 255, 155, 155},  // damaged (colour above alpha): clamped
    };
    for (const auto& c : cases) {
        // The output is prefilled with 1, 2, 3 so that any channel left unwritten shows up.
        uint8_t bgr[3] = {1, 2, 3};
        Editor::CompositeOverWhite(&c.premultiplied.b, bgr);
        EXPECT_EQ(bgr[2], c.r);
        EXPECT_EQ(bgr[1], c.g);
        EXPECT_EQ(bgr[0], c.b);
    }
}

// The expected values are colour * 255 / alpha, rounded. For example, 32 * 255 / 128 = 63.75 gives
// 64, and 64 * 255 / 128 = 127.5 gives 128. Alpha 0 stays all zero, and 9 * 255 / 3 = 765 is
// clamped to 255.
TEST(PremultipliedToStraight, DividesByAlphaRounded) {
    const struct {
        Px premultiplied, straight;
    } cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 128, 128}, {0, 0, 255, 128}},
        {{32, 0, 64, 128}, {64, 0, 128, 128}},
        {{9, 9, 9, 3}, {255, 255, 255, 3}},  // damaged: clamped
    };
    for (const auto& c : cases) {
        Px out{};
        Editor::PremultipliedToStraight(&c.premultiplied.b, &out.b);
        EXPECT_EQ(out, c.straight);
    }
}

TEST(SavePicture, KeepsAlphaInPngAndTiffAndPngBytesGoUnderAnyOtherName) {
    TempFolder folder;
    ComPtr<IWICBitmap> image = MakeBitmap(2, 2, kSample);
    ASSERT_TRUE(image);
    std::string tiffWhy;
    // The probe runs once, before the loop. Its verdict decides whether the TIFF rows are checked
    // or only reported.
    const bool tiffWorks = TiffEncoderWorks(tiffWhy);
    const struct {
        const wchar_t* name;
        GUID container;
    } cases[] = {
        {L"a.png", GUID_ContainerFormatPng},  {L"b.PNG", GUID_ContainerFormatPng},
        {L"c.bmp", GUID_ContainerFormatPng},  {L"d", GUID_ContainerFormatPng},
        {L"e.tif", GUID_ContainerFormatTiff}, {L"f.TIFF", GUID_ContainerFormatTiff},
    };
    // This is kSample in straight form, which is what DecodeFile returns. Only the 50 % red pixel
    // differs, as 255 instead of 128.
    const std::vector<Px> straight = {{0, 0, 255, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 128}};
    for (const auto& c : cases) {
        const std::wstring path = folder / c.name;
        const bool tiff = IsEqualGUID(c.container, GUID_ContainerFormatTiff);
        // SavePicture is called for TIFF even when the encoder is broken, so the call itself must
        // return without crashing before the case is skipped.
        const bool saved = Editor::SavePicture(image.Get(), path);
        if (tiff && !tiffWorks) {
            printf("TIFF case %ls not checked: the WIC TIFF encoder does not work here (%s)\n", c.name,
                   tiffWhy.c_str());
            continue;
        }
        ASSERT_TRUE(saved) << c.name;
        const Decoded back = DecodeFile(path);
        ASSERT_TRUE(back.ok) << c.name;
        EXPECT_TRUE(IsEqualGUID(back.container, c.container)) << c.name;
        EXPECT_EQ(back.width, 2u);
        EXPECT_EQ(back.height, 2u);
        EXPECT_EQ(back.pixels, straight) << c.name;
    }
}

// Whether this runtime's JPEG encoder honours "JpegYCrCbSubsampling" 4:4:4, asked of WIC directly
// (without any code of the editor): the sampling factors of a 16 x 16 grey picture written with it.
bool JpegEncoderHonours444() {
    IWICImagingFactory* factory = GetWicFactory();
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    std::vector<uint8_t> grey(16 * 16 * 3, 128);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    PROPBAG2 name{};
    // PROPBAG2 takes a non-const name pointer, so the literal needs const_cast. The property bag
    // only reads it.
    name.pstrName = const_cast<LPOLESTR>(L"JpegYCrCbSubsampling");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UI1;
    value.bVal = WICJpegYCrCbSubsampling444;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(hr)) hr = options->Write(1, &name, &value);
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(16, 16);
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // The stride is 16 pixels * 3 bytes = 48, and the buffer is 16 rows of it.
    if (SUCCEEDED(hr)) hr = frame->WritePixels(16, 48, static_cast<UINT>(grey.size()), grey.data());
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    STATSTG stat{};
    if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
    // Any failure while writing counts as not honouring 4:4:4, so the caller skips the sharpness
    // checks instead of failing.
    if (FAILED(hr)) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    ULONG read = 0;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // Three components, Y, Cb and Cr, each with factors 0x11.
    return JpegSamplingFactors(bytes) == std::vector<uint8_t>{0x11, 0x11, 0x11};
}

TEST(SavePicture, JpegIsCompositedOverWhiteWithFullColourResolution) {
    TempFolder folder;
    // When the encoder ignores the option, the test still checks compositing over white and the
    // container, but not the sampling factors or the stripes.
    const bool full = JpegEncoderHonours444();
    if (!full) {
        printf("The JPEG encoder of this runtime ignores JpegYCrCbSubsampling 4:4:4 (WIC asked directly): "
               "the sampling factors and the sharpness of colour stripes are not checked here\n");
    }
    // The left half has 1-pixel columns of red and green (with chroma subsampling they would
    // blur into brown), the right half is transparent.
    const uint32_t w = 32, h = 16;
    // Even columns are opaque red and odd ones opaque green. Columns 16 to 31 are fully
    // transparent and must come back white.
    std::vector<Px> pixels(w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            Px& p = pixels[y * w + x];
            if (x >= 16) p = {0, 0, 0, 0};
            else p = x % 2 ? Px{0, 255, 0, 255} : Px{0, 0, 255, 255};
        }
    }
    ComPtr<IWICBitmap> image = MakeBitmap(w, h, pixels);
    for (const wchar_t* name : {L"x.jpg", L"y.JPEG", L"z.Jpg"}) {
        const std::wstring path = folder / name;
        ASSERT_TRUE(Editor::SavePicture(image.Get(), path)) << name;
        const std::vector<uint8_t> bytes = FileBytesOf(path);
        if (full) EXPECT_EQ(JpegSamplingFactors(bytes), (std::vector<uint8_t>{0x11, 0x11, 0x11})) << name;
        const Decoded back = DecodeFile(path);
        ASSERT_TRUE(back.ok) << name;
        EXPECT_TRUE(IsEqualGUID(back.container, GUID_ContainerFormatJpeg)) << name;
        int sharp = 0, white = 0;
        for (uint32_t y = 0; y < h; ++y) {
            // Columns 2 to 13 keep clear of the picture edge and of the stripe/white boundary at
            // column 16, where JPEG ringing is worst. The tolerance of 80 still tells red from
            // green.
            for (uint32_t x = 2; x < 14; ++x) {
                const Px expected = x % 2 ? Px{0, 255, 0, 255} : Px{0, 0, 255, 255};
                sharp += Near(back.pixels[y * w + x], expected, 80);
            }
            // Columns 18 to 31 are 14 columns per row, so white must reach 16 * 14 = 224.
            for (uint32_t x = 18; x < w; ++x) white += Near(back.pixels[y * w + x], Px{255, 255, 255, 255}, 8);
        }
        EXPECT_EQ(white, int(h * 14)) << name;
        // 16 rows * 12 columns = 192 sharp pixels. This is checked only when 4:4:4 is honoured.
        if (full) EXPECT_EQ(sharp, int(h * 12)) << name;
    }
}

TEST(SavePicture, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    TempFolder folder;
    ComPtr<IWICBitmap> image = MakeBitmap(2, 2, kSample);

    // The target's folder does not exist.
    EXPECT_FALSE(Editor::SavePicture(image.Get(), folder / L"missing\\a.png"));
    // The save into a missing folder fails and leaves the temp folder with no entries, not even a
    // temporary file.
    EXPECT_TRUE(NamesIn(folder.path()).empty());

    // The target is read-only: it keeps its bytes, no temporary file stays beside it.
    const std::wstring target = folder / L"old.png";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(WriteBytes(target, old));
    // The read-only attribute makes the replacement fail. The test then checks that the three old
    // bytes survive and that old.png is the only name left.
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(Editor::SavePicture(image.Get(), target));
    EXPECT_EQ(FileBytesOf(target), old);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"old.png"});
    // Clearing the attribute lets the last step show that the same target is replaced once it is
    // writable.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);

    // No image: nothing written.
    EXPECT_FALSE(Editor::SavePicture(nullptr, target));
    EXPECT_EQ(FileBytesOf(target), old);

    // Writable again: replaced in place, nothing else in the folder.
    ASSERT_TRUE(Editor::SavePicture(image.Get(), target));
    EXPECT_TRUE(DecodeFile(target).ok);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"old.png"});
}

TEST(OpenPicture, GivesPremultipliedPixelsSizeAndFormat) {
    TempFolder folder;
    ComPtr<IWICBitmap> image = MakeBitmap(2, 2, kSample);
    // The Cyrillic file name makes the save and open go through a wide path that ASCII cannot
    // express.
    const std::wstring path = folder / L"картинка.png";
    ASSERT_TRUE(Editor::SavePicture(image.Get(), path));

    Editor::OpenedPicture opened;
    ASSERT_TRUE(Editor::OpenPicture(path, opened));
    ASSERT_TRUE(opened.image);
    EXPECT_EQ(opened.width, 2u);
    EXPECT_EQ(opened.height, 2u);
    EXPECT_EQ(opened.format, L"png");
    EXPECT_EQ(opened.frameCount, 1u);
    WICPixelFormatGUID format{};
    ASSERT_HRESULT_SUCCEEDED(opened.image->GetPixelFormat(&format));
    EXPECT_TRUE(IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA));
    // PNG stores straight values. kSample's values convert to straight and back without loss (128
    // * 255 / 128 = 255, then 255 * 128 / 255 = 128), so the premultiplied pixels must equal
    // kSample exactly.
    EXPECT_EQ(ReadPixels(opened.image.Get()), kSample);
    EXPECT_TRUE(Editor::CanSaveInPlace(opened, path));
}

TEST(OpenPicture, FailsForMissingEmptyAndDamagedFilesAndLeavesTheRecordEmpty) {
    TempFolder folder;
    ComPtr<IWICBitmap> image = MakeBitmap(2, 2, kSample);
    std::vector<uint8_t> png;
    ASSERT_TRUE(Editor::EncodePicture(image.Get(), Editor::SaveFormat::Png, png));

    // A 0 x 0 PNG: the header's size fields set to zero.
    std::vector<uint8_t> zeroSize = png;
    // Bytes 16 to 23 are the width and height of IHDR: they follow the 8-byte signature and the
    // chunk's 4-byte length and 4-byte type.
    for (int i = 16; i < 24; ++i) zeroSize[i] = 0;
    ASSERT_TRUE(WriteBytes(folder / L"zero.png", zeroSize));
    ASSERT_TRUE(WriteBytes(folder / L"empty.png", {}));
    ASSERT_TRUE(WriteBytes(folder / L"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)));
    ASSERT_TRUE(WriteBytes(folder / L"text.jpg", {'h', 'e', 'l', 'l', 'o'}));
    // PNG bytes under an ".SVG" name go to the SVG renderer, never to the PNG decoder.
    ASSERT_TRUE(WriteBytes(folder / L"picture.SVG", png));
    for (const wchar_t* name : {L"zero.png", L"empty.png", L"cut.png", L"text.jpg", L"nothing.png", L"picture.SVG"}) {
        Editor::OpenedPicture opened;
        // Stale values are planted so the test can check that a failed open resets the record
        // instead of leaving it half filled.
        opened.width = 7;
        opened.format = L"stale";
        EXPECT_FALSE(Editor::OpenPicture(folder / name, opened)) << name;
        EXPECT_FALSE(opened.image) << name;
        EXPECT_EQ(opened.width, 0u) << name;
        EXPECT_EQ(opened.format, L"") << name;
    }
    // The same bytes under a ".png" name open.
    ASSERT_TRUE(WriteBytes(folder / L"picture.png", png));
    Editor::OpenedPicture opened;
    EXPECT_TRUE(Editor::OpenPicture(folder / L"picture.png", opened));
}

// A GIF of 1 x 1 pixel with the given number of frames, written byte by byte.
std::vector<uint8_t> SmallGif(int frames) {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                0xFF, 0xFF, 0xFF, 0, 0, 0};
    for (int i = 0; i < frames; ++i) {
        const uint8_t control[] = {0x21, 0xF9, 4, 0, 10, 0, 0, 0};  // 100 ms
        const uint8_t image[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, static_cast<uint8_t>(i % 2 ? 0x4C : 0x44),
                                 1, 0};
        gif.insert(gif.end(), std::begin(control), std::end(control));
        gif.insert(gif.end(), std::begin(image), std::end(image));
    }
    gif.push_back(0x3B);
    return gif;
}

TEST(OpenPicture, AnAnimatedGifOpensWithItsFrameCountAndIsNotSavedInPlace) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"two.gif", SmallGif(2)));
    ASSERT_TRUE(WriteBytes(folder / L"one.gif", SmallGif(1)));
    Editor::OpenedPicture two;
    ASSERT_TRUE(Editor::OpenPicture(folder / L"two.gif", two));
    EXPECT_EQ(two.frameCount, 2u);
    EXPECT_EQ(two.format, L"gif");
    EXPECT_EQ(two.width, 1u);
    // Even a single-frame GIF is refused in the next check, so the frame count is not the only
    // reason.
    EXPECT_FALSE(Editor::CanSaveInPlace(two, folder / L"two.gif"));
    Editor::OpenedPicture one;
    ASSERT_TRUE(Editor::OpenPicture(folder / L"one.gif", one));
    EXPECT_EQ(one.frameCount, 1u);
    EXPECT_FALSE(Editor::CanSaveInPlace(one, folder / L"one.gif"));
    // A GIF is steered to a PNG beside it, with the same stem.
    EXPECT_EQ(Editor::SaveAsSuggestion(folder / L"two.gif"), folder / L"two.png");
}

// In-place saving needs all three at once: a single frame, a png, jpeg or tiff format, and an
// extension that maps to that same format. Hence jpeg under ".png" and png under ".jpg" are
// refused.
TEST(CanSaveInPlace, OnlySingleFramePngJpegAndTiffUnderTheirOwnExtension) {
    const struct {
        const wchar_t* format;
        uint32_t frames;
        const wchar_t* path;
        bool inPlace;
    } cases[] = {
        {L"png", 1, L"C:\\a.png", true},     {L"png", 1, L"C:\\a.PNG", true},
        {L"jpeg", 1, L"C:\\a.jpg", true},    {L"jpeg", 1, L"C:\\a.JPEG", true},
        {L"tiff", 1, L"C:\\a.tif", true},    {L"tiff", 1, L"C:\\a.tiff", true},
        {L"tiff", 3, L"C:\\a.tif", false},   {L"gif", 1, L"C:\\a.gif", false},
        {L"gif", 2, L"C:\\a.gif", false},    {L"bmp", 1, L"C:\\a.bmp", false},
        {L"svg", 1, L"C:\\a.svg", false},    {L"webp", 1, L"C:\\a.webp", false},
        {L"heif", 1, L"C:\\a.heic", false},  {L"ico", 1, L"C:\\a.ico", false},
        {L"png", 1, L"C:\\a.dat", false},    {L"jpeg", 1, L"C:\\a.png", false},
        {L"png", 1, L"C:\\a.jpg", false},    {L"png", 1, L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Editor::CanSaveInPlace(c.format, c.frames, c.path), c.inPlace) << c.format << " " << c.path;
    }
}

// The extension is only the text after the last dot of the file name. "b.c.svg" keeps "b.c", a
// dotted folder with an extensionless name just gains ".png", forward slashes are kept, and the
// empty path stays empty.
TEST(SaveAsSuggestion, IsTheSameFolderAndStemWithPng) {
    const struct {
        const wchar_t* path;
        const wchar_t* suggestion;
    } cases[] = {
        {L"C:\\Фото\\лето.webp", L"C:\\Фото\\лето.png"},
        {L"C:\\a\\b.c.svg", L"C:\\a\\b.c.png"},
        {L"C:\\a.d\\noext", L"C:\\a.d\\noext.png"},
        {L"C:\\a\\x.BMP", L"C:\\a\\x.png"},
        {L"C:/a/y.gif", L"C:/a/y.png"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(Editor::SaveAsSuggestion(c.path), c.suggestion) << c.path;
}

}  // namespace
