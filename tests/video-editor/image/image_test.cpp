// The box blur, the blur mask, PNG files through WIC and the temporary file names.
#include <windows.h>
#include <d2d1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tests/support/test_paths.h"
#include "video-editor/image/blur_mask.h"
#include "video-editor/image/box_blur.h"
#include "video-editor/image/image_file.h"
#include "video-editor/image/temp_overlay.h"

using Microsoft::WRL::ComPtr;

namespace {

// The blur written the slow way: every output pixel sums its whole window.
std::vector<std::uint8_t> SlowBoxBlur(std::vector<std::uint8_t> p, int w, int h, int ch, int r, int passes) {
    // k is 1/(2r+1) in 16.16 fixed point, and each output is (sum * k + 32768) >> 16. For r = 1, k
    // = lround(65536 / 3) = 21845.
    const std::uint64_t k = std::lround(65536.0 / (2 * r + 1));
    // line blurs one row or column, with get and set mapping a position along it to the pixel
    // index. Each pass reads a copy of the line, so values written in this pass never feed its own
    // windows.
    auto line = [&](auto get, auto set, int count) {
        for (int pass = 0; pass < passes; ++pass) {
            std::vector<std::uint8_t> in(count);
            for (int i = 0; i < count; ++i) in[i] = get(i);
            for (int i = 0; i < count; ++i) {
                std::uint64_t sum = 0;
                // Positions beyond either end repeat the edge pixel.
                for (int j = i - r; j <= i + r; ++j) sum += in[std::clamp(j, 0, count - 1)];
                set(i, std::uint8_t((sum * k + 32768) >> 16));
            }
        }
    };
    // All rows come first, then all columns, each with the full number of passes. The expected
    // bytes come from exactly this order and rounding.
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < ch; ++c)
            line([&](int i) { return p[(y * w + i) * ch + c]; }, [&](int i, std::uint8_t v) { p[(y * w + i) * ch + c] = v; }, w);
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < ch; ++c)
            line([&](int i) { return p[(i * w + x) * ch + c]; }, [&](int i, std::uint8_t v) { p[(i * w + x) * ch + c] = v; }, h);
    return p;
}

TEST(BoxBlur, MatchesTheSlowBlur) {
    // Some cases have windows wider than the image, such as 5x5 with radius 9 and 1x1 with radius
    // 2, where every sample beyond the edge repeats the edge pixel.
    const struct {
        int w, h, channels, radius, passes;
    } cases[] = {{17, 9, 1, 1, 1}, {17, 9, 1, 3, 3}, {40, 30, 3, 2, 2}, {300, 20, 4, 5, 1}, {20, 300, 1, 4, 3},
                 {5, 5, 1, 9, 3}, {1, 1, 4, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.channels << " r" << c.radius << " p" << c.passes);
        std::vector<std::uint8_t> pixels(size_t(c.w) * c.h * c.channels);
        std::uint32_t seed = 12345;
        // A fixed linear congruential sequence, taking the top byte, so every run tests the same
        // pseudo-random pixels.
        for (auto& v : pixels) v = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        const auto expected = SlowBoxBlur(pixels, c.w, c.h, c.channels, c.radius, c.passes);
        BoxBlur(pixels.data(), c.w, c.h, c.channels, c.radius, c.passes);
        EXPECT_EQ(expected, pixels);
    }
}

TEST(BoxBlur, NothingForRadiusOrPassesBelowOne) {
    std::vector<std::uint8_t> pixels{0, 255, 0, 255};
    // Radius 0 and passes 0 each leave the pixels unchanged.
    BoxBlur(pixels.data(), 4, 1, 1, 0, 3);
    BoxBlur(pixels.data(), 4, 1, 1, 2, 0);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 255, 0, 255}), pixels);
}

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1: empty
};
// Rows are scanned top to bottom, so top is set by the first hit and bottom by the last, while
// left and right need a minimum and a maximum.
Box NonZeroBox(const std::vector<std::uint8_t>& mask, int w, int h, std::uint8_t above = 0) {
    Box box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[y * w + x] > above) {
                if (box.left < 0 || x < box.left) box.left = x;
                if (box.top < 0) box.top = y;
                box.right = std::max(box.right, x);
                box.bottom = y;
            }
    return box;
}

TEST(BlurMask, RegionsTable) {
    // Feather 0 still blurs with radius 1 three times: the mask grows by 3 pixels on each side.
    const struct {
        const char* name;
        int ox, oy, w, h, cx, cy, rx, ry;
        BlurShape shape;
        int feather;
        Box nonZero;
        double sumOver255;  // about the area of the region inside the frame
    } cases[] = {
        {"rectangle radius 10", 0, 0, 100, 80, 50, 40, 10, 10, BlurShape::Rectangle, 0, {37, 27, 63, 53}, 21 * 21},
        {"rectangle shifted by the crop", 30, 20, 100, 80, 50, 40, 10, 10, BlurShape::Rectangle, 0, {7, 7, 33, 33}, 21 * 21},
        {"ellipse", 0, 0, 120, 80, 60, 40, 30, 20, BlurShape::Ellipse, 0, {27, 17, 92, 62}, 3.14159 * 30 * 20},
        {"outside the crop", 500, 500, 100, 80, 50, 40, 10, 10, BlurShape::Ellipse, 0, {}, 0},
        {"zero radius", 0, 0, 100, 80, 50, 40, 0, 10, BlurShape::Rectangle, 0, {}, 0},
        {"region over the corner", 0, 0, 40, 30, 0, 0, 10, 10, BlurShape::Rectangle, 0, {0, 0, 13, 13}, 11 * 11},
        {"huge region covers all", 0, 0, 40, 30, 2000000000, 2000000000, 2000000000, 2000000000, BlurShape::Rectangle, 0, {0, 0, 39, 29}, 40 * 30},
        {"far away", 0, 0, 40, 30, 2000000000, 2000000000, 1000000000, 1000000000, BlurShape::Ellipse, 0, {}, 0},
    };
    // Worked from the cases: radius 10 around 50,40 covers 40..60 (21 pixels), and three radius-1
    // passes spread it to 37..63. A crop origin of 30,20 moves it to 7..33. Centred on the corner,
    // only 0..10 (11 pixels) is inside, reaching 13. The 2000000000 cases check that coordinates
    // near the int limit still give full cover or nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mask = RenderBlurMask(c.ox, c.oy, c.w, c.h, c.cx, c.cy, c.rx, c.ry, c.shape, c.feather);
        ASSERT_EQ(size_t(c.w) * c.h, mask.size());
        const Box box = NonZeroBox(mask, c.w, c.h);
        EXPECT_EQ(c.nonZero.left, box.left);
        EXPECT_EQ(c.nonZero.top, box.top);
        EXPECT_EQ(c.nonZero.right, box.right);
        EXPECT_EQ(c.nonZero.bottom, box.bottom);
        double sum = 0;
        for (auto v : mask) sum += v;
        // The tolerance is 5 % of the expected area plus half a pixel, so an empty case must total
        // under half a full pixel.
        EXPECT_NEAR(c.sumOver255, sum / 255, c.sumOver255 * 0.05 + 0.5);
    }
}

TEST(BlurMask, RectangleCentreIsFullAndFeatherWidensTheEdge) {
    const auto sharp = RenderBlurMask(0, 0, 100, 100, 50, 50, 10, 10, BlurShape::Rectangle, 0);
    EXPECT_EQ(255, sharp[50 * 100 + 50]);
    // Column 36 is one past 37, the furthest reach of the three radius-1 passes.
    EXPECT_EQ(0, sharp[50 * 100 + 36]);
    // Feather 20: sigma 11, box radius 11 three times instead of 1: the edge reaches much further
    // out and the centre is no longer full.
    const auto soft = RenderBlurMask(0, 0, 100, 100, 50, 50, 10, 10, BlurShape::Rectangle, 20);
    const Box box = NonZeroBox(soft, 100, 100);
    // 37 and 63 are the sharp mask's edges; feathering must push them more than 15 pixels further
    // out.
    EXPECT_LT(box.left, 37 - 15);
    EXPECT_GT(box.right, 63 + 15);
    EXPECT_LT(soft[50 * 100 + 50], 255);
    EXPECT_GT(soft[50 * 100 + 50], 64);  // about 0.66 squared of full
}

TEST(BlurMask, CircleIsRoundAndSymmetric) {
    const auto mask = RenderBlurMask(0, 0, 64, 64, 32, 32, 20, 20, BlurShape::Circle, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_NEAR(mask[y * 64 + x], mask[x * 64 + y], 1) << x << "," << y;
    EXPECT_EQ(255, mask[32 * 64 + 32]);
    EXPECT_EQ(0, mask[14 * 64 + 14]);  // the corner of the bounding square stays sharp
}

// Keeps COM initialised on this thread for one test. It is declared first in each test, so it ends
// after the WIC objects declared later are released.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// Decodes a PNG with WIC: its pixel format, size and the pixels in the requested format.
bool ReadPicture(const std::wstring& path, WICPixelFormatGUID& fileFormat, UINT& w, UINT& h,
                 const WICPixelFormatGUID& asFormat, UINT channels, std::vector<std::uint8_t>& pixels) {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) return false;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder))) return false;
    GUID container{};
    decoder->GetContainerFormat(&container);
    // A file that decodes but is not a PNG fails the read, so the save tests confirm that PNG was
    // written.
    if (container != GUID_ContainerFormatPng) return false;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame))) return false;
    // fileFormat is the format stored in the file before conversion, which lets the test check
    // that a grey save stays 8-bit grey.
    frame->GetPixelFormat(&fileFormat);
    frame->GetSize(&w, &h);
    ComPtr<IWICFormatConverter> converter;
    factory->CreateFormatConverter(&converter);
    // Converting to the requested format makes the byte comparison independent of how the file
    // stores pixels.
    if (FAILED(converter->Initialize(frame.Get(), asFormat, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom))) return false;
    pixels.resize(size_t(w) * h * channels);
    // The stride is width times channels with no row padding, matching the layout of the test
    // arrays.
    return SUCCEEDED(converter->CopyPixels(nullptr, w * channels, UINT(pixels.size()), pixels.data()));
}

TEST(ImageFile, GreyAndBgraPngsReadBack) {
    ComApartment com;
    TempFolder folder;
    std::vector<std::uint8_t> grey(7 * 5);
    // The values run 0, 7, 14 ... 238 across the 35 pixels, all distinct, so a swapped row or
    // column shows up.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = std::uint8_t(i * 7);
    ASSERT_TRUE(SaveGreyPng(folder / L"mask.png", grey.data(), 7, 5));
    WICPixelFormatGUID format{};
    UINT w = 0, h = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(ReadPicture(folder / L"mask.png", format, w, h, GUID_WICPixelFormat8bppGray, 1, back));
    EXPECT_TRUE(format == GUID_WICPixelFormat8bppGray);
    EXPECT_EQ(7u, w);
    EXPECT_EQ(5u, h);
    EXPECT_EQ(grey, back);

    // Four pixels with alpha 255, 128, 0 and 64, one of them fully transparent black. The
    // read-back must equal them byte for byte, alpha included.
    const std::vector<std::uint8_t> bgra{10, 20, 30, 255, 40, 50, 60, 128, 0, 0, 0, 0, 255, 255, 255, 64};
    ASSERT_TRUE(SaveBgraPng(folder / L"logo.png", bgra.data(), 2, 2));
    ASSERT_TRUE(ReadPicture(folder / L"logo.png", format, w, h, GUID_WICPixelFormat32bppBGRA, 4, back));
    EXPECT_EQ(2u, w);
    EXPECT_EQ(bgra, back);
}

TEST(ImageFile, OverlaySurfaceDrawsAndSaves) {
    ComApartment com;
    TempFolder folder;
    ComPtr<IWICImagingFactory> wic;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    ComPtr<ID2D1Factory> d2d;
    ASSERT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d.GetAddressOf()));
    OverlaySurface surface;
    ASSERT_TRUE(CreateOverlaySurface(wic.Get(), d2d.Get(), 0, 6, surface));  // a width of 0 becomes 1
    UINT w = 0, h = 0;
    surface.bitmap->GetSize(&w, &h);
    EXPECT_EQ(1u, w);
    EXPECT_EQ(6u, h);

    // Creating into the same surface again gives it 8x4, the size the read-back below is checked
    // against.
    ASSERT_TRUE(CreateOverlaySurface(wic.Get(), d2d.Get(), 8, 4, surface));
    ComPtr<ID2D1SolidColorBrush> brush;
    surface.target->BeginDraw();
    surface.target->Clear(D2D1::ColorF(0, 0, 0, 0));
    surface.target->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0, 0.5f), &brush);
    // Red at half opacity over columns 0 to 3 of each 8-pixel row, which is the left half.
    surface.target->FillRectangle(D2D1::RectF(0, 0, 4, 4), brush.Get());
    ASSERT_HRESULT_SUCCEEDED(surface.target->EndDraw());
    const std::wstring png = folder / L"overlay.png";
    // The last argument is the quality. It is 0 for this PNG, while the JPEG save below passes
    // 0.95.
    ASSERT_TRUE(SaveImage(wic.Get(), png, GUID_ContainerFormatPng, surface.bitmap.Get(), GUID_WICPixelFormat32bppBGRA, 0));
    WICPixelFormatGUID format{};
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(ReadPicture(png, format, w, h, GUID_WICPixelFormat32bppBGRA, 4, back));
    ASSERT_EQ(8u * 4 * 4, back.size());
    // Straight alpha in the file: half-transparent pure red on the left, nothing on the right.
    EXPECT_NEAR(255, back[2], 2);
    EXPECT_NEAR(0, back[1], 2);
    EXPECT_NEAR(128, back[3], 2);
    // (0 * 8 + 6) * 4 + 3 is the alpha byte of pixel 6 on row 0, in the untouched right half.
    EXPECT_EQ(0, back[(0 * 8 + 6) * 4 + 3]);

    // A photo-style save: JPEG, 24-bit, with a quality.
    const std::wstring jpeg = folder / L"frame.jpg";
    ASSERT_TRUE(SaveImage(wic.Get(), jpeg, GUID_ContainerFormatJpeg, surface.bitmap.Get(), GUID_WICPixelFormat24bppBGR, 0.95f));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(jpeg.c_str(), GetFileExInfoStandard, &data));
    // Only a non-empty file is checked; the JPEG's pixels are not decoded.
    EXPECT_GT(data.nFileSizeLow, 0u);
}

TEST(ImageFile, SaveFailsIntoAMissingFolder) {
    ComApartment com;
    TempFolder folder;
    const std::uint8_t grey[4] = {};
    // The folder in this path does not exist, so creating the file fails and the save returns
    // false.
    EXPECT_FALSE(SaveGreyPng(folder / L"no such folder\\mask.png", grey, 2, 2));
    // A width of 0 must also fail here, whereas CreateOverlaySurface turns 0 into 1.
    EXPECT_FALSE(SaveGreyPng(folder / L"empty.png", grey, 0, 2));
}

TEST(TempOverlay, NamesCountAndTheListDeletes) {
    // As the expected names show, the first three fields appear in order in kp_<a>_<b>_<n>.png,
    // with n counting up from the last field's 0, giving 1 and then 2.
    TempOverlayNaming naming{L"C:\\T\\", 4242, 1000000, 0};
    std::vector<std::wstring> list;
    // Each name made is also appended to the list, which DeleteTempFiles later works through.
    EXPECT_EQ(L"C:\\T\\kp_4242_1000000_1.png", MakeTempOverlayPath(naming, list));
    // The optional third argument sets the extension in place of png.
    EXPECT_EQ(L"C:\\T\\kp_4242_1000000_2.txt", MakeTempOverlayPath(naming, list, L"txt"));
    EXPECT_EQ(2u, list.size());

    // The real names: in the temp folder, different even within one millisecond.
    std::vector<std::wstring> real;
    std::set<std::wstring> seen;
    wchar_t temp[261];
    GetTempPathW(261, temp);
    for (int i = 0; i < 5; ++i) {
        const std::wstring path = MakeTempOverlayPath(real);
        // find returning 0 means the path begins with the temp folder.
        EXPECT_EQ(0u, path.find(temp));
        EXPECT_TRUE(seen.insert(path).second);
        // CREATE_NEW fails on an existing file, so each name must also be free on disk.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    // The list is copied before deleting, because DeleteTempFiles empties the list it is given.
    const std::vector<std::wstring> made = real;
    DeleteTempFiles(real);
    EXPECT_TRUE(real.empty());
    for (const auto& path : made) EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

}  // namespace
