// ImageView drawing into a real window on the virtual desktop, checked by reading the screen back.
#include "common/image_view.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// The client area is 400 x 300, and many expected positions derive from it: a 100 x 60 picture
// shown at 1:1 is centred at left (400 - 100) / 2 = 150 and top (300 - 60) / 2 = 120.
constexpr int kClientW = 400;
constexpr int kClientH = 300;
// The background has to differ clearly from red, blue and green so that Near, with its default
// tolerance of 10, can tell the background from picture pixels.
constexpr COLORREF kBackground = RGB(32, 64, 96);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// The ImageView pointer comes from GWLP_USERDATA. SetUp stores it after the window is created and
// TearDown clears it before destroying the window, so messages sent outside that span find null
// and skip the view.
LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* view = reinterpret_cast<ImageView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a view so the update region is validated;
        // otherwise WM_PAINT would keep arriving.
        BeginPaint(hwnd, &ps);
        if (view) view->Render();
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Returning 1 reports the background as erased, so no default erase happens underneath; only
    // the view's own rendering reaches the screen.
    case WM_ERASEBKGND:
        return 1;
    // The size change is forwarded to the view, and ResizeRecentresThePicture depends on this.
    case WM_SIZE:
        if (view) view->Resize();
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// A picture whose left part (columns below `split`) is one colour and the rest another, in the
// premultiplied BGRA format every decoded picture arrives in.
LoadedImage MakePicture(uint32_t width, uint32_t height, uint32_t split, COLORREF left, COLORREF right) {
    LoadedImage image;
    ComPtr<IWICImagingFactory> wic;
    // On any failure this returns an empty LoadedImage with no bitmap. The call needs COM on this
    // thread, which the fixture's SetUp initialises.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)))) return image;
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap))) return image;
    WICRect all{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    {
        ComPtr<IWICBitmapLock> lock;
        // The lock lives in an inner scope, so it is released before the bitmap is stored in the
        // result.
        if (FAILED(bitmap->Lock(&all, WICBitmapLockWrite, &lock))) return image;
        UINT stride = 0, size = 0;
        BYTE* data = nullptr;
        // Rows are addressed through the stride rather than width * 4, because the stride may
        // include padding.
        lock->GetStride(&stride);
        lock->GetDataPointer(&size, &data);
        // Packs 0xAARRGGBB, which little-endian memory stores as the bytes B, G, R, A that PBGRA
        // expects. Alpha is 255, so premultiplied values equal straight ones; for example kRed
        // becomes 0xFFFF0000.
        auto bgra = [](COLORREF c) {
            return static_cast<uint32_t>(0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        };
        for (uint32_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            // Columns below split take the left colour: with width 100 and split 50, columns 0..49
            // are left and 50..99 are right.
            for (uint32_t x = 0; x < width; ++x) row[x] = bgra(x < split ? left : right);
        }
    }
    image.bitmap = bitmap;
    image.width = image.bitmapWidth = width;
    image.height = image.bitmapHeight = height;
    image.bitsPerPixel = 32;
    image.format = L"png";
    return image;
}

// Integer division sets the split, so an odd or uneven width such as 90 gives 45 left columns.
LoadedImage RedBlue(uint32_t width, uint32_t height) { return MakePicture(width, height, width / 2, kRed, kBlue); }

struct Capture {
    int width = 0;
    int height = 0;
    // The pixels are the 32-bit DIB words read back from the screen; At ignores the top byte.
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top-down
    // At does no bounds check, so callers keep x below width and y below height.
    COLORREF At(int x, int y) const {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// GetRValue and the others yield bytes that are promoted to int, so the difference can be negative
// before abs. Each channel is checked on its own against the tolerance, which absorbs filtering
// and rounding.
bool Near(COLORREF a, COLORREF b, int tolerance = 10) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// What the geometry says a client point shows: the background, the picture's left or right
// colour, or nothing certain when the point lies within `margin` of an edge or the split.
enum class Expect { Unsure, Background, Left, Right };

Expect Predict(const ViewGeometry& g, float split, float x, float y) {
    // Margin examples: at scale 1 it is 2.5 + 0.5 = 3; at scale 4 it is 2.5 + 2 = 4.5; at scale
    // 0.25 the scale is clamped to 1, so the margin is again 3.
    const float e = g.EffectiveScale();
    // Edges are soft by about a pixel; an enlarging linear filter also blends half a source
    // pixel either side of the split.
    const float margin = 2.5f + std::min(std::max(e, 1.0f), 4.0f) / 2;
    const RectF r = g.DestinationRect();
    const float cx = x + 0.5f;  // pixel centre
    const float cy = y + 0.5f;
    const bool inside = cx > r.left && cx < r.right && cy > r.top && cy < r.bottom;
    const float edge = std::min({std::fabs(cx - r.left), std::fabs(cx - r.right), std::fabs(cy - r.top),
                                 std::fabs(cy - r.bottom)});
    // A point near an edge line is Unsure only if it lies inside the rectangle or inside the
    // rectangle grown by the margin. A point far outside, but in line with an edge, still predicts
    // Background.
    if (edge < margin && (inside || (cx > r.left - margin && cx < r.right + margin && cy > r.top - margin &&
                                     cy < r.bottom + margin)))
        return Expect::Unsure;
    if (!inside) return Expect::Background;
    // Source columns scale by the effective scale. With r.left 150, split 50 and scale 1, splitX
    // is 200; pixel 199 has its centre at 199.5, which is 0.5 from the split and below the margin
    // of 3, so it is Unsure.
    const float splitX = r.left + split * e;
    if (std::fabs(cx - splitX) < margin) return Expect::Unsure;
    return cx < splitX ? Expect::Left : Expect::Right;
}

struct GridResult {
    int mismatches = 0;
    int background = 0;
    int left = 0;
    int right = 0;
    std::string firstMismatch;
};

GridResult CheckGrid(const Capture& shot, const ViewGeometry& g, float split, COLORREF leftColour,
                     COLORREF rightColour, COLORREF background) {
    GridResult result;
    // Samples every third pixel and keeps two pixels away from the capture border. For 400 x 300
    // that gives x from 2 to 395 (132 values) and y from 2 to 296 (99 values), or 13068 points at
    // most.
    for (int y = 2; y < shot.height - 2; y += 3) {
        for (int x = 2; x < shot.width - 2; x += 3) {
            const Expect e = Predict(g, split, static_cast<float>(x), static_cast<float>(y));
            if (e == Expect::Unsure) continue;
            const COLORREF want = e == Expect::Background ? background : e == Expect::Left ? leftColour : rightColour;
            (e == Expect::Background ? result.background : e == Expect::Left ? result.left : result.right)++;
            const COLORREF got = shot.At(x, y);
            if (!Near(got, want)) {
                // Only the first mismatch is formatted, and the count keeps going. The hex values
                // are COLORREFs laid out as 0x00BBGGRR, so blue prints first.
                if (result.mismatches++ == 0) {
                    char text[160];
                    snprintf(text, sizeof text, "at (%d,%d) got %06lX want %06lX", x, y,
                             static_cast<unsigned long>(got), static_cast<unsigned long>(want));
                    result.firstMismatch = text;
                }
            }
        }
    }
    return result;
}

class ImageViewWindow : public ::testing::Test {
protected:
    // The class is registered once per suite and the result is not checked; CreateWindowExW in
    // SetUp then asserts that a window exists.
    static void SetUpTestSuite() {
        WNDCLASSEXW wc = {sizeof wc};
        wc.lpfnWndProc = ViewProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"ZAVImageViewTest";
        RegisterClassExW(&wc);
    }

    void SetUp() override {
        // comReady_ is true for S_OK and S_FALSE. Both must be balanced by CoUninitialize in
        // TearDown, and any other result must not be.
        comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        // A borderless popup makes the client area equal to the 400 x 300 window. Topmost keeps
        // other windows from covering the pixels that Grab reads from the screen.
        hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"ZAVImageViewTest", L"ImageView test", WS_POPUP, 120,
                                90, kClientW, kClientH, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(hwnd_, nullptr);
        // The pointer is stored before ShowWindow, so the WM_SIZE and WM_PAINT messages that
        // showing the window produces reach the view.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view_));
        view_.Attach(hwnd_);
        view_.SetBackground(kBackground);
        // The first argument matches enlargeSmall in FitRuleEnlargesAndShrinks. With false, a
        // small picture keeps base scale 1, which the first test expects.
        view_.SetOptions(false, true, true);
        ShowWindow(hwnd_, SW_SHOW);
        Pump();
    }

    void TearDown() override {
        // The device is released and the pointer cleared before DestroyWindow, so messages sent
        // during destruction no longer reach the view.
        view_.ReleaseDevice();
        if (hwnd_) {
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            DestroyWindow(hwnd_);
        }
        Pump();
        if (comReady_) CoUninitialize();
    }

    static void Pump() {
        MSG msg;
        // PeekMessageW with PM_REMOVE drains the queue without blocking, and returns once no
        // message is pending.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Paints the window (the first frame of a new render target may not reach the screen).
    void Paint() {
        for (int i = 0; i < 2; ++i) {
            InvalidateRect(hwnd_, nullptr, FALSE);
            UpdateWindow(hwnd_);
            Pump();
        }
    }

    // Grab copies the real screen at the client origin, not the window's own DC, so it sees what
    // was actually presented. If the DIB cannot be created, the pixels stay empty.
    Capture Grab() const {
        Capture shot;
        RECT rc;
        GetClientRect(hwnd_, &rc);
        shot.width = rc.right;
        shot.height = rc.bottom;
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = shot.width;
        // A negative height gives a top-down DIB, matching the row order that Capture::At assumes.
        bi.bmiHeader.biHeight = -shot.height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib && bits) {
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
            // GdiFlush completes the batched BitBlt before the DIB bits are read.
            GdiFlush();
            const auto* p = static_cast<const uint32_t*>(bits);
            shot.pixels.assign(p, p + static_cast<size_t>(shot.width) * shot.height);
            SelectObject(memory, old);
            DeleteObject(dib);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return shot;
    }

    // Paints and reads back until `ready` holds for the screen or the attempts run out; the frame
    // reaches the X server asynchronously, so one read right after presenting may be stale.
    Capture PaintUntil(const std::function<bool(const Capture&)>& ready) {
        Capture shot;
        // At most 40 attempts with a 25 ms sleep between them, so the wait is about one second
        // plus painting time. An empty capture never counts as ready.
        for (int attempt = 0; attempt < 40; ++attempt) {
            Paint();
            shot = Grab();
            if (!shot.pixels.empty() && ready(shot)) break;
            Sleep(25);
        }
        return shot;
    }

    // Paints and checks every certain grid point against the view's own placement.
    GridResult PaintAndCheck(float split, COLORREF left, COLORREF right) {
        // The geometry is taken once, before painting, so every attempt is checked against the
        // same placement.
        const ViewGeometry g = view_.Geometry();
        GridResult result;
        PaintUntil([&](const Capture& shot) {
            // Each attempt overwrites result, so the caller gets the grid check from the last
            // capture taken.
            result = CheckGrid(shot, g, split, left, right, kBackground);
            return result.mismatches == 0;
        });
        return result;
    }

    HWND hwnd_ = nullptr;
    bool comReady_ = false;
    ImageView view_;
};

TEST_F(ImageViewWindow, SmallPictureIsDrawnCentredAtItsOwnSize) {
    view_.SetImage(RedBlue(100, 60));
    // The expectation is that setting the image alone does not count as drawn, and that only
    // painting does.
    EXPECT_FALSE(view_.HasDrawnPicture());
    EXPECT_FLOAT_EQ(view_.BaseScale(), 1.0f);
    const RectF r = view_.Geometry().DestinationRect();
    EXPECT_FLOAT_EQ(r.left, 150);
    EXPECT_FLOAT_EQ(r.top, 120);

    const GridResult grid = PaintAndCheck(50, kRed, kBlue);
    EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
    EXPECT_GT(grid.left, 10);
    EXPECT_GT(grid.right, 10);
    // More than 1000 background points confirms that most of the client area was sampled outside
    // the 100 x 60 picture.
    EXPECT_GT(grid.background, 1000);
    EXPECT_TRUE(view_.HasDrawnPicture());
    EXPECT_GE(view_.MaxBitmapSize(), 4096u);

    const Capture shot = Grab();
    EXPECT_TRUE(Near(shot.At(3, 3), kBackground));
    EXPECT_TRUE(Near(shot.At(kClientW - 4, kClientH - 4), kBackground));
    // With the picture over x 150..249, x 160 falls in the red half (150..199) and x 240 in the
    // blue half (200..249).
    EXPECT_TRUE(Near(shot.At(160, 150), kRed));
    EXPECT_TRUE(Near(shot.At(240, 150), kBlue));
    // At 1:1 on whole pixels the edges are exact: one pixel in and one pixel out.
    EXPECT_TRUE(Near(shot.At(149, 150), kBackground));
    EXPECT_TRUE(Near(shot.At(150, 150), kRed));
    EXPECT_TRUE(Near(shot.At(199, 121), kRed));
    EXPECT_TRUE(Near(shot.At(200, 121), kBlue));
    EXPECT_TRUE(Near(shot.At(249, 179), kBlue));
    EXPECT_TRUE(Near(shot.At(250, 179), kBackground));
    EXPECT_TRUE(Near(shot.At(200, 119), kBackground));
    EXPECT_TRUE(Near(shot.At(200, 180), kBackground));
}

TEST_F(ImageViewWindow, FitRuleEnlargesAndShrinks) {
    struct Case {
        bool enlargeSmall;
        uint32_t w, h;
        float base;
    };
    // 100 x 60 enlarged by min(300/60, 400/100) = 4 (nearest neighbour); 1600 x 600 shrunk by 0.25.
    for (const Case& c : {Case{true, 100, 60, 4.0f}, Case{false, 1600, 600, 0.25f}, Case{true, 90, 250, 1.2f}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        view_.SetOptions(c.enlargeSmall, true, true);
        view_.SetImage(RedBlue(c.w, c.h));
        EXPECT_NEAR(view_.BaseScale(), c.base, 1e-4f);
        // c.w / 2 is integer division, so 90 gives a split at 45, the same as RedBlue.
        const GridResult grid = PaintAndCheck(static_cast<float>(c.w / 2), kRed, kBlue);
        EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
        EXPECT_GT(grid.left, 50);
        EXPECT_GT(grid.right, 50);
        if (c.base >= 4) {
            // Nearest neighbour from 4x on: the split stays a hard edge (a linear filter would
            // blend the two pixels on either side of it).
            const RectF r = view_.Geometry().DestinationRect();
            // For 100 x 60 at scale 4 the picture is 400 x 240 with left 0, so the split is at 0 +
            // 50 * 4 = 200. Pixel 199 must be red and 200 blue, under the tighter tolerance of 4.
            const int split = static_cast<int>(r.left + (c.w / 2) * view_.EffectiveScale());
            const Capture shot = Grab();
            EXPECT_TRUE(Near(shot.At(split - 1, 150), kRed, 4));
            EXPECT_TRUE(Near(shot.At(split, 150), kBlue, 4));
        }
    }
}

TEST_F(ImageViewWindow, ZoomAndPanMoveThePicture) {
    view_.SetImage(RedBlue(100, 60));
    GridResult grid = PaintAndCheck(50, kRed, kBlue);
    ASSERT_EQ(grid.mismatches, 0) << grid.firstMismatch;
    const Capture before = Grab();
    ASSERT_TRUE(Near(before.At(120, 150), kBackground));

    // Zoom about a point left of the picture's centre: the red half grows over (120, 150).
    for (int i = 0; i < 4; ++i) view_.ZoomAt(1.25f, POINT{180, 150});
    EXPECT_NEAR(view_.EffectiveScale(), std::pow(1.25f, 4.0f), 1e-3f);
    grid = PaintAndCheck(50, kRed, kBlue);
    EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
    EXPECT_TRUE(Near(Grab().At(120, 150), kRed));

    // 244 x 146 in 400 x 300 cannot pan; enlarge it past the client and pan to the right edge.
    EXPECT_FALSE(view_.CanPan());
    // Four more steps give about 5.96, or 596 pixels wide, which is more than the 400-pixel
    // client, so panning becomes possible.
    for (int i = 0; i < 4; ++i) view_.ZoomAt(1.25f, POINT{200, 150});
    EXPECT_TRUE(view_.CanPan());
    view_.Pan(-10000, 0);
    // limit is about (596 - 400) / 2 = 98. The huge pan is expected to clamp PanX at -limit, which
    // puts the picture's right edge on the client's right edge, where the blue half lies.
    const float limit = (100 * view_.EffectiveScale() - kClientW) / 2;
    EXPECT_NEAR(view_.PanX(), -limit, 0.01f);
    grid = PaintAndCheck(50, kRed, kBlue);
    EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
    EXPECT_TRUE(Near(Grab().At(kClientW - 5, 150), kBlue));

    // ActualSize is expected to reset both scale and pan. FitToWindow is expected to reach
    // min(400/100, 300/60) = 4 even though enlargeSmall is false here.
    view_.ActualSize();
    EXPECT_FLOAT_EQ(view_.EffectiveScale(), 1.0f);
    EXPECT_EQ(view_.PanX(), 0);
    view_.FitToWindow();
    EXPECT_FLOAT_EQ(view_.EffectiveScale(), 4.0f);
    grid = PaintAndCheck(50, kRed, kBlue);
    EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
}

TEST_F(ImageViewWindow, DeviceLossKeepsPictureZoomAndPan) {
    view_.SetImage(RedBlue(100, 60));
    for (int i = 0; i < 6; ++i) view_.ZoomAt(1.25f, POINT{170, 140});
    view_.Pan(15, -7);
    const float zoom = view_.Zoom();
    const float panX = view_.PanX();
    const float panY = view_.PanY();
    GridResult grid = PaintAndCheck(50, kRed, kBlue);
    ASSERT_EQ(grid.mismatches, 0) << grid.firstMismatch;

    // The following paint is expected to notice the lost device and leave the window invalid.
    // GetUpdateRect confirms that a repaint is pending, and Pump then delivers it.
    view_.SimulateDeviceLoss();
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);  // this paint loses the device and asks for another
    RECT dirty;
    EXPECT_TRUE(GetUpdateRect(hwnd_, &dirty, FALSE));
    Pump();

    EXPECT_TRUE(view_.HasPicture());
    // Exact equality is used because recovering from the lost device must keep zoom and pan
    // exactly, not recompute them.
    EXPECT_EQ(view_.Zoom(), zoom);
    EXPECT_EQ(view_.PanX(), panX);
    EXPECT_EQ(view_.PanY(), panY);
    grid = PaintAndCheck(50, kRed, kBlue);
    EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
    // More than 100 sampled picture points shows that the picture was really redrawn after
    // recovery, rather than every point being skipped as Unsure.
    EXPECT_GT(grid.left + grid.right, 100);
}

TEST_F(ImageViewWindow, AnimationFrameKeepsZoomAndPan) {
    view_.SetImage(RedBlue(100, 60));
    view_.ZoomAt(1.25f, POINT{200, 150});
    view_.ZoomAt(1.25f, POINT{200, 150});
    const float zoom = view_.Zoom();
    // The frame has its split at 30 instead of 50, with green and red, so the grid check tells it
    // apart from the original picture.
    const LoadedImage frame = MakePicture(100, 60, 30, kGreen, kRed);
    view_.SetFrame(frame.bitmap, 100, 60);
    EXPECT_EQ(view_.Zoom(), zoom);
    EXPECT_EQ(view_.PictureWidth(), 100u);
    const GridResult grid = PaintAndCheck(30, kGreen, kRed);
    EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
    EXPECT_GT(grid.left, 10);

    // An empty frame leaves the picture alone.
    view_.SetFrame(nullptr, 0, 0);
    EXPECT_EQ(view_.PictureWidth(), 100u);
}

TEST_F(ImageViewWindow, ResizeRecentresThePicture) {
    view_.SetImage(RedBlue(100, 60));
    PaintAndCheck(50, kRed, kBlue);
    // Resizes to 300 x 200 without moving the window. The WM_SIZE that follows calls Resize, and
    // (300 - 100) / 2 = 100 is the new left edge.
    SetWindowPos(hwnd_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    EXPECT_FLOAT_EQ(view_.Geometry().DestinationRect().left, 100);
    const GridResult grid = PaintAndCheck(50, kRed, kBlue);
    EXPECT_EQ(grid.mismatches, 0) << grid.firstMismatch;
    EXPECT_GT(grid.left, 10);
}

// Counts pixels in a client rectangle that differ clearly from the background.
int InkIn(const Capture& shot, int left, int top, int right, int bottom) {
    // The rectangle is clamped to the capture and its right and bottom bounds are excluded. The
    // tolerance of 40 counts only clear marks, not slight background noise.
    int ink = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, shot.width); ++x)
            if (!Near(shot.At(x, y), kBackground, 40)) ++ink;
    return ink;
}

TEST_F(ImageViewWindow, MessagesDrawOnlyTextOnTheBackground) {
    view_.SetImage(RedBlue(100, 60));
    PaintAndCheck(50, kRed, kBlue);

    // An empty message: nothing but the background.
    view_.SetMessage(nullptr);
    EXPECT_FALSE(view_.HasPicture());
    EXPECT_FALSE(view_.HasDrawnPicture());
    // Waits until the whole client shows only background; an empty capture never passes because
    // PaintUntil rejects it first.
    Capture shot = PaintUntil([](const Capture& s) { return InkIn(s, 0, 0, s.width, s.height) == 0; });
    EXPECT_EQ(InkIn(shot, 0, 0, shot.width, shot.height), 0);

    // Centred text lies around the middle row, away from the corners.
    view_.SetTextStyle(RGB(255, 255, 255), false);
    view_.SetMessage(L"Не удалось открыть файл:\nпример.jpg");
    shot = PaintUntil([](const Capture& s) { return InkIn(s, 0, 100, s.width, 200) > 50; });
    EXPECT_GT(InkIn(shot, 0, 100, kClientW, 200), 50);
    // Centred text should stay in the middle band, leaving the top 90 rows, the rows from 210 down
    // and the left 60 columns without ink.
    EXPECT_EQ(InkIn(shot, 0, 0, kClientW, 90), 0);
    EXPECT_EQ(InkIn(shot, 0, 210, kClientW, kClientH), 0);
    EXPECT_EQ(InkIn(shot, 0, 0, 60, kClientH), 0);
    EXPECT_FALSE(view_.HasDrawnPicture());

    // Padded text starts 14 pixels in from the top-left corner.
    view_.SetTextStyle(RGB(255, 255, 255), true);
    shot = PaintUntil([](const Capture& s) { return InkIn(s, 0, 0, 200, 60) > 50; });
    EXPECT_GT(InkIn(shot, 14, 14, 200, 60), 50);
    // InkIn excludes the bound, so rows 0..12 and columns 0..12 must be clear, consistent with
    // text starting at 14.
    EXPECT_EQ(InkIn(shot, 0, 0, kClientW, 13), 0);
    EXPECT_EQ(InkIn(shot, 0, 0, 13, kClientH), 0);
    EXPECT_EQ(InkIn(shot, 0, 100, kClientW, kClientH), 0);
}

TEST_F(ImageViewWindow, DetachedOrReleasedViewIsHarmless) {
    // This view is never attached to a window, so Render has no target. MaxBitmapSize is expected
    // to report 16384 before any device exists.
    ImageView loose;
    loose.SetImage(RedBlue(10, 10));
    loose.ZoomAt(1.25f, POINT{0, 0});
    loose.Render();  // no window: nothing happens
    EXPECT_FALSE(loose.HasDrawnPicture());
    EXPECT_EQ(loose.MaxBitmapSize(), 16384u);

    view_.SetImage(RedBlue(100, 60));
    PaintAndCheck(50, kRed, kBlue);
    // Releasing the device is expected to drop the picture and leave no message, so a repaint
    // shows only background.
    view_.ReleaseDevice();
    EXPECT_FALSE(view_.HasPicture());
    EXPECT_TRUE(view_.Message().empty());
    const Capture shot = PaintUntil([](const Capture& s) { return InkIn(s, 0, 0, s.width, s.height) == 0; });
    EXPECT_EQ(InkIn(shot, 0, 0, shot.width, shot.height), 0);

    // A record without a bitmap (failed decode) shows nothing and counts as no picture.
    LoadedImage broken;
    // The record has sizes but no bitmap. It is expected to count as no picture and never be
    // drawn.
    broken.width = broken.bitmapWidth = 50;
    broken.height = broken.bitmapHeight = 50;
    view_.SetImage(broken);
    EXPECT_FALSE(view_.HasPicture());
    Paint();
    EXPECT_FALSE(view_.HasDrawnPicture());
}

}  // namespace
