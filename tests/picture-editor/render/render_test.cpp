// The picture editor's drawing, checked in pixels: documents with objects are flattened into
// their image (or drawn into the offscreen target) and the pixels read back through WIC.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "common/offscreen_device.h"
#include "picture-editor/document/document.h"
#include "picture-editor/render/document_renderer.h"
#include "picture-editor/render/flatten.h"

using Microsoft::WRL::ComPtr;
using namespace Editor;

namespace {

struct Px {
    int b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Px& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

// Premultiplied BGRA pixels of a picture, row by row.
struct Pixels {
    UINT width = 0, height = 0;
    std::vector<BYTE> data;
    Px At(int x, int y) const {
        const BYTE* p = &data[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int Grey(int x, int y) const { return At(x, y).g; }
};

Pixels Read(IWICBitmapSource* picture) {
    Pixels out;
    if (!picture || FAILED(picture->GetSize(&out.width, &out.height))) return out;
    out.data.resize(static_cast<size_t>(out.width) * out.height * 4);
    if (FAILED(picture->CopyPixels(nullptr, out.width * 4, static_cast<UINT>(out.data.size()), out.data.data())))
        out.data.clear();
    return out;
}

// An opaque picture whose grey value at (x, y) the function gives.
ImagePtr MakePicture(UINT w, UINT h, const std::function<int(UINT, UINT)>& grey) {
    std::vector<BYTE> bytes(static_cast<size_t>(w) * h * 4);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            BYTE* p = &bytes[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = static_cast<BYTE>(grey(x, y));
            p[3] = 255;
        }
    ImagePtr picture;
    IWICImagingFactory* wic = GetWicFactory();
    if (wic)
        wic->CreateBitmapFromMemory(w, h, GUID_WICPixelFormat32bppPBGRA, w * 4, static_cast<UINT>(bytes.size()),
                                    bytes.data(), &picture);
    return picture;
}

ImagePtr Stripes(UINT w, UINT h) {
    return MakePicture(w, h, [](UINT x, UINT) { return (x / 3) % 2 ? 255 : 0; });
}
ImagePtr Checker(UINT w, UINT h) {
    return MakePicture(w, h, [](UINT x, UINT y) { return ((x / 4) + (y / 4)) % 2 ? 255 : 0; });
}
ImagePtr White(UINT w, UINT h) {
    return MakePicture(w, h, [](UINT, UINT) { return 255; });
}

Object Region(int type, float x0, float y0, float x1, float y1, bool ellipse, float feather, float intensity) {
    Object o;
    o.type = type;
    o.x0 = x0, o.y0 = y0, o.x1 = x1, o.y1 = y1;
    o.ellipseArea = ellipse;
    o.feather = feather;
    o.intensity = intensity;
    return o;
}

Object Shape(int type, float x0, float y0, float x1, float y1, float thickness = 4) {
    Object o;
    o.type = type;
    o.x0 = x0, o.y0 = y0, o.x1 = x1, o.y1 = y1;
    o.thickness = thickness;
    o.colour = {1, 0, 0, 1};
    return o;
}

// The most a pixel within one pixel of (x, y) leans to blue (blue minus red).
int BluestNear(const Pixels& p, int x, int y) {
    int best = -255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Px q = p.At(x + dx, y + dy);
            best = std::max(best, q.b - q.r);
        }
    return best;
}

bool IsRed(const Px& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool IsWhite(const Px& p) { return p.r == 255 && p.g == 255 && p.b == 255; }

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.get()));
        ASSERT_NE(EnsureOffscreenContext(), nullptr) << "no Direct2D device";
        renderer_ = std::make_unique<DocumentRenderer>(EnsureOffscreenContext());
    }

    // Opens the picture with the objects and flattens them; the result's pixels.
    Pixels Flatten(ImagePtr picture, std::vector<Object> objects, FlattenResult expect = FlattenResult::kDone) {
        doc_.Open(picture, L"");
        doc_.objects = std::move(objects);
        const FlattenOutcome outcome = FlattenObjects(doc_, *renderer_);
        EXPECT_EQ(outcome.result, expect) << std::string(outcome.message.begin(), outcome.message.end());
        return Read(doc_.image.Get());
    }

    // Draws the document as the canvas would (selection, object in progress, crop) at scale 1.
    // With a zoom and an offset the target is as large as the zoomed picture plus twice the offset.
    Pixels DrawCanvas(int selected, const Object* inProgress, const CropRect* crop, float zoom = 1, float offset = 0) {
        std::lock_guard lock(OffscreenMutex());
        renderer_->SetContext(EnsureOffscreenContext());
        Pixels out;
        const UINT32 w = static_cast<UINT32>(doc_.width * zoom + 2 * offset);
        const UINT32 h = static_cast<UINT32>(doc_.height * zoom + 2 * offset);
        if (!BeginOffscreen(w, h)) return out;
        ID2D1DeviceContext* context = OffscreenContext();
        context->Clear(D2D1::ColorF(0, 0, 0, 0));
        const D2D1_MATRIX_3X2_F view = D2D1::Matrix3x2F::Scale(zoom, zoom) * D2D1::Matrix3x2F::Translation(offset, offset);
        context->SetTransform(view);
        lastDraw_ = renderer_->Draw(doc_, selected, inProgress, crop);
        D2D1_MATRIX_3X2_F after;
        context->GetTransform(&after);
        EXPECT_EQ(std::memcmp(&after, &view, sizeof(view)), 0) << "the caller's transform is left as it was";
        if (!EndOffscreen()) return out;
        ComPtr<IWICBitmap> picture;
        if (ReadOffscreen(picture)) out = Read(picture.Get());
        return out;
    }

    ScopedComInit com_{COINIT_APARTMENTTHREADED};
    std::unique_ptr<DocumentRenderer> renderer_;
    Document doc_;
    bool lastDraw_ = false;
};

// Pixels that differ between two pictures of the same size, as a box and a count.
struct Diff {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Diff Compare(const Pixels& a, const Pixels& b, int tolerance = 0) {
    Diff d;
    for (UINT y = 0; y < a.height; ++y)
        for (UINT x = 0; x < a.width; ++x) {
            const Px p = a.At(x, y), q = b.At(x, y);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance ||
                std::abs(p.a - q.a) > tolerance) {
                ++d.count;
                d.left = std::min<int>(d.left, x);
                d.top = std::min<int>(d.top, y);
                d.right = std::max<int>(d.right, x);
                d.bottom = std::max<int>(d.bottom, y);
            }
        }
    return d;
}

// A picture whose pixels can no longer be read once `failReads` is set, as a picture on a
// failing source would behave: everything else is the inner bitmap's.
class FailingPicture : public IWICBitmap {
public:
    explicit FailingPicture(ImagePtr inner) : inner_(std::move(inner)) {}
    bool failReads = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IWICBitmapSource) || iid == __uuidof(IWICBitmap)) {
            *out = static_cast<IWICBitmap*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetSize(UINT* w, UINT* h) override { return inner_->GetSize(w, h); }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* f) override { return inner_->GetPixelFormat(f); }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override { return inner_->GetResolution(x, y); }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* p) override { return inner_->CopyPalette(p); }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rc, UINT stride, UINT size, BYTE* buffer) override {
        return failReads ? E_FAIL : inner_->CopyPixels(rc, stride, size, buffer);
    }
    HRESULT STDMETHODCALLTYPE Lock(const WICRect* rc, DWORD flags, IWICBitmapLock** lock) override {
        return failReads ? E_FAIL : inner_->Lock(rc, flags, lock);
    }
    HRESULT STDMETHODCALLTYPE SetPalette(IWICPalette* p) override { return inner_->SetPalette(p); }
    HRESULT STDMETHODCALLTYPE SetResolution(double x, double y) override { return inner_->SetResolution(x, y); }

private:
    virtual ~FailingPicture() = default;
    ImagePtr inner_;
    ULONG refs_ = 1;
};

}  // namespace

TEST_F(Render, BlurAndMosaicChangePixelsOnlyInsideTheirRegion) {
    struct Case {
        const char* name;
        int type;
        bool ellipse;
        float feather;
        float intensity;
    };
    const Case cases[] = {
        {"blur rectangle", kBlur, false, 0, 8},       {"blur ellipse", kBlur, true, 0, 8},
        {"blur rectangle feather", kBlur, false, 15, 8}, {"blur ellipse feather", kBlur, true, 15, 8},
        {"strong blur (two stages)", kBlur, false, 0, 60}, {"mosaic rectangle", kMosaic, false, 0, 10},
        {"mosaic ellipse", kMosaic, true, 0, 10},     {"mosaic rectangle feather", kMosaic, false, 15, 10},
        {"mosaic ellipse feather", kMosaic, true, 15, 10},
    };
    const float x0 = 40, y0 = 30, x1 = 160, y1 = 110;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr source = c.type == kBlur ? Stripes(200, 140) : Checker(200, 140);
        const Pixels before = Read(source.Get());
        const Pixels after = Flatten(source, {Region(c.type, x0, y0, x1, y1, c.ellipse, c.feather, c.intensity)});
        ASSERT_EQ(after.width, 200u);
        const Diff d = Compare(before, after);
        ASSERT_GT(d.count, 1000) << "the region must change";
        EXPECT_GE(d.left, x0);
        EXPECT_GE(d.top, y0);
        EXPECT_LT(d.right, x1);
        EXPECT_LT(d.bottom, y1);
        const int cx = 100, cy = 70;
        if (c.type == kBlur) {
            // Stripes of 0 and 255 three pixels wide average out in the middle.
            EXPECT_NEAR(after.Grey(cx, cy), 128, 40);
            EXPECT_NEAR(after.Grey(cx + 3, cy), 128, 40);
        } else {
            // Mosaic cells are flat: pixels in one cell are equal, and an average of the checker.
            EXPECT_EQ(after.Grey(101, 71), after.Grey(102, 72));
            EXPECT_NE(before.Grey(101, 71), before.Grey(103, 73));
        }
        EXPECT_EQ(after.At(cx, cy).a, 255);
        if (c.ellipse) {
            // The rectangle's corners lie outside the ellipse: untouched.
            EXPECT_EQ(after.At(x0 + 3, y0 + 3), before.At(x0 + 3, y0 + 3));
            EXPECT_EQ(after.At(x1 - 4, y1 - 4), before.At(x1 - 4, y1 - 4));
        } else if (c.feather == 0) {
            // A hard edge: the first pixel inside is already changed where the source differs.
            int changed = 0;
            for (int y = static_cast<int>(y0) + 10; y < y1 - 10; ++y) changed += !(after.At(x0, y) == before.At(x0, y));
            EXPECT_GT(changed, 0);
        } else {
            // A soft edge: the first pixels inside stay close to the source, the middle does not.
            int nearEdge = 0;
            for (int y = static_cast<int>(y0) + 20; y < y1 - 20; ++y)
                nearEdge = std::max(nearEdge, std::abs(after.Grey(x0, y) - before.Grey(x0, y)));
            EXPECT_LT(nearEdge, 30);
        }
    }
}

TEST_F(Render, TinyRegionsArrowsAndFramesDrawNothing) {
    ImagePtr source = Stripes(80, 60);
    const Pixels before = Read(source.Get());
    Object arrow = Shape(kArrow, 20, 20, 20.5f, 20.6f);
    Object frame = Shape(kFrame, 0, 0, 80, 60, 6);
    frame.margin = 28;  // 28 + 3 from each side leaves nothing of 60
    const Pixels after = Flatten(source, {arrow, frame, Region(kBlur, 10, 10, 10.8f, 50, false, 0, 20),
                                          Region(kMosaic, 10, 10, 70, 10.5f, true, 10, 20)});
    EXPECT_EQ(Compare(before, after).count, 0);
    EXPECT_EQ(doc_.objects.size(), 0u);
}

TEST_F(Render, ShapesLandWhereTheirRecordsSay) {
    Object line = Shape(kLine, 10, 20, 190, 20);
    Object rect = Shape(kRectangle, 20, 40, 80, 100);
    Object filled = Shape(kRectangle, 100, 40, 160, 100);
    filled.filled = true;
    filled.fill = {0, 0, 1, 1};
    Object oval = Shape(kOval, 20, 120, 100, 180);
    oval.filled = true;
    oval.fill = {0, 1, 0, 1};
    Object frame = Shape(kFrame, 0, 0, 200, 200, 6);
    frame.margin = 2;  // the band covers 2..8 from each edge
    Object pencil = Shape(kPencil, 120, 130, 180, 130);
    pencil.points = {{120, 150}, {180, 150}};
    Object arrow = Shape(kArrow, 120, 170, 185, 190);
    arrow.flipY = true;  // from (120, 190) up to (185, 170)
    const Pixels p = Flatten(White(200, 200), {line, rect, filled, oval, frame, pencil, arrow});
    ASSERT_EQ(p.width, 200u);
    EXPECT_TRUE(IsRed(p.At(100, 20))) << "line";
    EXPECT_TRUE(IsWhite(p.At(100, 27))) << "beside the line";
    EXPECT_TRUE(IsRed(p.At(20, 70))) << "rectangle's left edge";
    EXPECT_TRUE(IsWhite(p.At(50, 70))) << "an outline only";
    const Px blue = p.At(130, 70);
    EXPECT_TRUE(blue.b == 255 && blue.r == 0 && blue.g == 0) << "filled with the fill colour";
    EXPECT_TRUE(IsRed(p.At(100, 70))) << "filled rectangle's outline";
    const Px green = p.At(60, 150);
    EXPECT_TRUE(green.g == 255 && green.r == 0) << "oval filled";
    EXPECT_TRUE(IsRed(p.At(60, 120))) << "oval's top";
    EXPECT_TRUE(IsWhite(p.At(24, 124))) << "outside the oval, inside its box";
    EXPECT_TRUE(IsRed(p.At(5, 100))) << "frame band";
    EXPECT_TRUE(IsWhite(p.At(11, 100))) << "inside the frame";
    EXPECT_TRUE(IsWhite(p.At(1, 100))) << "the frame's margin";
    EXPECT_TRUE(IsRed(p.At(150, 150))) << "pencil";
    EXPECT_TRUE(IsWhite(p.At(150, 130))) << "the pencil draws its points, not its box";
    // The arrow's tip is at (185, 170), its start at (120, 190).
    EXPECT_TRUE(IsRed(p.At(182, 171))) << "arrow head";
    EXPECT_TRUE(IsRed(p.At(125, 188))) << "arrow shaft";
    EXPECT_TRUE(IsWhite(p.At(125, 172))) << "not the other diagonal";
}

TEST_F(Render, TextLandsInItsBoxAligned) {
    struct Case {
        bool box;
        int alignH, alignV;
    };
    const Case cases[] = {{false, 0, 0}, {false, 2, 0}, {false, 1, 1}, {true, 0, 2}, {true, 2, 2}};
    const float x0 = 20, y0 = 30, x1 = 280, y1 = 110;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.box << " align " << c.alignH << "," << c.alignV);
        Object text = Shape(kText, x0, y0, x1, y1, 2);
        text.text = L"Ёж";  // short: the alignment shows
        text.textBox = c.box;
        text.fill = {1, 1, 0, 1};
        text.alignH = c.alignH;
        text.alignV = c.alignV;
        // The box is taller than the text needs when two lines' size is used: 1 line is 0.78 of it.
        const Pixels p = Flatten(White(300, 140), {text});
        ASSERT_EQ(p.width, 300u);
        // Red text pixels (not the box's outline): inside the padded box, never outside the box.
        const float pad = c.box ? 2 + 4 : 0;
        int count = 0;
        double sumX = 0;
        for (UINT y = 0; y < p.height; ++y)
            for (UINT x = 0; x < p.width; ++x) {
                const bool inside = x >= x0 + pad && x < x1 - pad && y >= y0 + pad && y < y1 - pad;
                const Px px = p.At(x, y);
                const bool ink = px.r > 150 && px.g < 100;
                if (!inside) {
                    if (!c.box) {
                        ASSERT_FALSE(ink || !IsWhite(px)) << "drawn outside at " << x << "," << y;
                    }
                    continue;
                }
                if (ink) {
                    ++count;
                    sumX += x;
                }
            }
        ASSERT_GT(count, 50) << "no text drawn (is \"Segoe UI\" replaced by an installed font?)";
        const double meanX = sumX / count;
        const double width = x1 - x0;
        if (c.alignH == 0) {
            EXPECT_LT(meanX, x0 + width / 3);
        } else if (c.alignH == 1) {
            EXPECT_NEAR(meanX, x0 + width / 2, width / 8);
        } else {
            EXPECT_GT(meanX, x1 - width / 3);
        }
        if (c.box) {
            EXPECT_TRUE(IsRed(p.At(static_cast<int>(x0), 60))) << "the box's outline";
            const Px fill = p.At(static_cast<int>(x0) + 5, static_cast<int>(y0) + 5);
            EXPECT_TRUE(fill.r == 255 && fill.g == 255 && fill.b == 0) << "the box's fill";
        }
    }
}

TEST_F(Render, CalloutDrawsItsArrowToTheTailAndItsBox) {
    Object callout = Shape(kCallout, 20, 20, 120, 60, 3);
    callout.text = L"Да";
    callout.textBox = false;  // a callout always has its box
    callout.fill = {1, 1, 1, 1};
    callout.tail = {180, 120};
    const Pixels p = Flatten(White(200, 140), {callout});
    EXPECT_TRUE(IsRed(p.At(20, 40))) << "box outline";
    EXPECT_TRUE(IsRed(p.At(175, 116))) << "arrow head near the tail";
    EXPECT_TRUE(IsRed(p.At(135, 75))) << "shaft from the bottom-right corner";
}

TEST_F(Render, SelectionInProgressAndCropOverlayAreDrawnOnTheCanvasOnly) {
    doc_.Open(White(200, 160), L"");
    doc_.objects = {Shape(kRectangle, 40, 40, 100, 100, 2)};
    Object blurInProgress = Region(kBlur, 120, 20, 180, 60, false, 0, 5);
    const CropRect crop{50, 30, 150, 130};
    const Pixels p = DrawCanvas(0, &blurInProgress, &crop);
    ASSERT_EQ(p.width, 200u);
    EXPECT_TRUE(lastDraw_);
    // Outside the crop the picture is darkened by (0, 0, 0, 0.45).
    EXPECT_NEAR(p.At(10, 150).g, 140, 2);
    EXPECT_TRUE(IsWhite(p.At(120, 110))) << "inside the crop";
    // The crop's corner handle: white inside, blue outline.
    EXPECT_TRUE(IsWhite(p.At(150, 130)));
    EXPECT_GT(BluestNear(p, 146, 130), 60) << "blue handle outline";
    // The selected rectangle's handle at its top-left corner (40, 40), outside the crop's columns.
    EXPECT_GT(BluestNear(p, 40, 36), 40) << "selection handle";
    // The blur being drawn shows its outline in blue.
    EXPECT_GT(BluestNear(p, 150, 20), 60) << "outline of the region in progress";
    EXPECT_LT(BluestNear(p, 165, 40), 10) << "inside the region: no outline";

    // Flattening draws none of it.
    const Pixels flat = Flatten(White(200, 160), {Shape(kRectangle, 40, 40, 100, 100, 2)});
    EXPECT_TRUE(IsWhite(flat.At(10, 150)));
    EXPECT_TRUE(IsWhite(flat.At(40, 36)));
}

TEST_F(Render, ProcessorAndEffectsAgree) {
    // A smooth picture: the effect's mosaic samples each cell's centre where the processor
    // averages the cell, which agree only where the picture changes slowly within a cell.
    ImagePtr source = MakePicture(160, 120, [](UINT x, UINT y) {
        return static_cast<int>(128 + 100 * std::sin(x / 9.0) * std::cos(y / 7.0));
    });
    const std::vector<Object> objects = {Region(kBlur, 10, 10, 70, 60, false, 0, 6),
                                         Region(kBlur, 80, 10, 150, 60, true, 10, 40),
                                         Region(kMosaic, 10, 70, 150, 110, false, 8, 9)};
    renderer_->ForceCpuEffects(false);
    const Pixels gpu = Flatten(source, objects);
    if (!renderer_->GpuEffectsAvailable()) {
        std::printf("Direct2D effects cannot be created here: the effect path is skipped, the processor path drew\n");
        EXPECT_TRUE(renderer_->UsedCpuEffects());
        GTEST_SKIP() << "no Direct2D effects on this system";
    }
    EXPECT_FALSE(renderer_->UsedCpuEffects());
    renderer_->ForceCpuEffects(true);
    const Pixels cpu = Flatten(source, objects);
    EXPECT_TRUE(renderer_->UsedCpuEffects());
    long long total = 0;
    for (size_t i = 0; i < gpu.data.size(); ++i) total += std::abs(gpu.data[i] - cpu.data[i]);
    const double mean = static_cast<double>(total) / gpu.data.size();
    EXPECT_LT(mean, 4.0) << "mean difference per channel";
    EXPECT_LT(Compare(gpu, cpu, 48).count, static_cast<int>(gpu.width * gpu.height / 50));
}

TEST_F(Render, ImagesBeyondTheLimitAreShownScaledAndRefusedForFlattening) {
    // 400 x 100 on a limit of 300: the canvas shows a copy scaled by 0.75.
    ImagePtr source =
        MakePicture(400, 100, [](UINT x, UINT y) { return x < 200 ? 0 : ((x / 8) + (y / 8)) % 2 ? 255 : 160; });
    renderer_->SetMaxBitmapSizeForTest(300);
    doc_.Open(source, L"");
    const Pixels shown = DrawCanvas(-1, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(renderer_->UploadScale(), 0.75);
    ASSERT_EQ(shown.width, 400u);
    EXPECT_EQ(shown.Grey(100, 50), 0);
    EXPECT_GE(shown.Grey(300, 50), 150);

    Object mark = Shape(kRectangle, 10, 10, 50, 50);
    const Pixels unchanged = Flatten(source, {mark}, FlattenResult::kTooLarge);
    EXPECT_EQ(doc_.objects.size(), 1u) << "objects kept";
    EXPECT_EQ(doc_.image.Get(), source.Get()) << "image kept";
    EXPECT_FALSE(doc_.CanUndo());
    doc_.objects = {mark};
    const FlattenOutcome outcome = FlattenObjects(doc_, *renderer_);
    EXPECT_EQ(outcome.message,
              L"Кадр 400 × 100 слишком велик, чтобы вклеить в него объекты: видеокарта принимает не больше 300 точек "
              L"по стороне.\n\nУменьшите изображение (Ctrl+R) или обрежьте его — после этого надписи, стрелки и "
              L"размытия сохранятся.");
    EXPECT_FALSE(outcome.ok());

    // Regions on the scaled copy land where they are in the picture: compared with the canvas
    // without them, only their rectangle changes.
    doc_.objects.clear();
    const Pixels plain = DrawCanvas(-1, nullptr, nullptr);
    doc_.objects = {Region(kMosaic, 120, 20, 280, 80, false, 0, 12), Region(kBlur, 300, 10, 380, 90, true, 0, 6)};
    const Pixels regions = DrawCanvas(-1, nullptr, nullptr);
    EXPECT_TRUE(lastDraw_);
    const Diff d = Compare(plain, regions, 2);
    EXPECT_GT(d.count, 1000);
    EXPECT_GE(d.left, 119);
    EXPECT_GE(d.top, 9);
    EXPECT_LE(d.right, 380);
    EXPECT_LE(d.bottom, 90);
    // The mosaic's cells are 12 x 0.75 = 9 uploaded pixels, 12 picture pixels (192 to 204 is one):
    // the edge between the dark and the light half (x = 200) falls inside a cell, then one grey.
    EXPECT_EQ(regions.Grey(195, 50), regions.Grey(201, 50));
    EXPECT_GT(regions.Grey(200, 50), 20);
    EXPECT_LT(regions.Grey(200, 50), 235);

    renderer_->SetMaxBitmapSizeForTest(0);
    EXPECT_NE(renderer_->MaxBitmapSize(), 300u);
}

TEST_F(Render, FlattenIsOneUndoStepAndNothingWithoutObjects) {
    ImagePtr source = Stripes(60, 40);
    doc_.Open(source, L"");
    FlattenOutcome outcome = FlattenObjects(doc_, *renderer_);
    EXPECT_EQ(outcome.result, FlattenResult::kNothingToDo);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(doc_.image.Get(), source.Get());
    EXPECT_FALSE(doc_.CanUndo());

    doc_.objects = {Shape(kLine, 0, 20, 60, 20), Region(kBlur, 5, 5, 30, 30, false, 0, 4)};
    outcome = FlattenObjects(doc_, *renderer_);
    EXPECT_EQ(outcome.result, FlattenResult::kDone);
    EXPECT_TRUE(outcome.message.empty());
    EXPECT_TRUE(doc_.objects.empty());
    EXPECT_NE(doc_.image.Get(), source.Get());
    EXPECT_EQ(doc_.width, 60u);
    EXPECT_EQ(doc_.UndoCount(), 1u);
    ASSERT_TRUE(doc_.Undo());
    EXPECT_EQ(doc_.objects.size(), 2u) << "undo brings the objects back";
    EXPECT_EQ(doc_.image.Get(), source.Get());

    Document empty;
    empty.objects = {Shape(kLine, 0, 0, 5, 5)};
    outcome = FlattenObjects(empty, *renderer_);
    EXPECT_EQ(outcome.result, FlattenResult::kFailed) << "no picture";
    EXPECT_EQ(empty.objects.size(), 1u);
}

TEST_F(Render, ThousandsOfObjectsFlattenWithoutTrouble) {
    std::vector<Object> objects;
    for (int i = 0; i < 3000; ++i) {
        const float x = static_cast<float>((i * 37) % 260), y = static_cast<float>((i * 53) % 200);
        const int type = i % 10;
        Object o = type == kBlur || type == kMosaic
                       ? Region(type, x, y, x + 25, y + 20, i % 3 == 0, i % 4 ? 0 : 6, static_cast<float>(4 + i % 7))
                       : Shape(type, x, y, x + 30, y + 20, static_cast<float>(1 + i % 5));
        o.points = {{x, y}, {x + 10, y + 5}, {x + 20, y}};
        o.text = L"№" + std::to_wstring(i);
        o.tail = {x + 20, y + 30};
        o.margin = static_cast<float>(i % 30);
        o.flipX = i % 2;
        objects.push_back(std::move(o));
    }
    // The last one alone on the right: only its region changes there.
    objects.push_back(Region(kMosaic, 360, 40, 440, 200, false, 0, 8));
    ImagePtr source = Checker(480, 240);
    const Pixels before = Read(source.Get());
    const Pixels p = Flatten(source, std::move(objects));
    ASSERT_EQ(p.width, 480u);
    EXPECT_TRUE(doc_.objects.empty());
    Diff right;
    for (UINT y = 0; y < p.height; ++y)
        for (UINT x = 340; x < p.width; ++x)
            if (!(p.At(x, y) == before.At(x, y))) {
                ++right.count;
                right.left = std::min<int>(right.left, x);
                right.top = std::min<int>(right.top, y);
                right.right = std::max<int>(right.right, x);
                right.bottom = std::max<int>(right.bottom, y);
            }
    EXPECT_GT(right.count, 5000);
    EXPECT_EQ(right.left, 360);
    EXPECT_EQ(right.top, 40);
    EXPECT_LE(right.right, 439);
    EXPECT_LE(right.bottom, 199);
}

TEST_F(Render, UndrawableBlurLeavesTheDocumentAndSaysSo) {
    FailingPicture* raw = new FailingPicture(Stripes(80, 60));
    ImagePtr picture;
    picture.Attach(raw);
    doc_.Open(picture, L"");
    doc_.objects = {Shape(kLine, 0, 10, 80, 10)};
    // The canvas has shown the picture: it is uploaded; its pixels then become unreadable.
    DrawCanvas(-1, nullptr, nullptr);
    EXPECT_TRUE(lastDraw_);
    raw->failReads = true;
    renderer_->ForceCpuEffects(true);  // where the system has effects, this case is about the other path
    doc_.objects.push_back(Region(kBlur, 10, 10, 60, 50, false, 0, 8));
    const FlattenOutcome outcome = FlattenObjects(doc_, *renderer_);
    EXPECT_EQ(outcome.result, FlattenResult::kFailed);
    EXPECT_EQ(outcome.message, L"Не удалось наложить размытие или мозаику. Файл не изменён.");
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(doc_.image.Get(), picture.Get()) << "image kept";
    EXPECT_EQ(doc_.objects.size(), 2u) << "objects kept";
    EXPECT_FALSE(doc_.CanUndo());
    // A mosaic fails the same way; a document without regions still flattens.
    doc_.objects = {Region(kMosaic, 10, 10, 60, 50, true, 5, 8)};
    EXPECT_EQ(FlattenObjects(doc_, *renderer_).result, FlattenResult::kFailed);
    doc_.objects = {Shape(kLine, 0, 10, 80, 10)};
    EXPECT_EQ(FlattenObjects(doc_, *renderer_).result, FlattenResult::kDone);
}

TEST_F(Render, CanvasZoomAndOffsetMoveEverythingAlike) {
    doc_.Open(Checker(100, 80), L"");
    Object box = Shape(kRectangle, 10, 10, 30, 30, 2);
    box.filled = true;
    box.fill = {0, 0, 1, 1};
    doc_.objects = {box, Region(kMosaic, 50, 10, 90, 70, false, 0, 10), Region(kBlur, 5, 40, 40, 75, true, 0, 3)};
    const Pixels flat1 = DrawCanvas(-1, nullptr, nullptr);
    const Pixels zoomed = DrawCanvas(-1, nullptr, nullptr, 2, 5);
    ASSERT_EQ(zoomed.width, 210u);
    EXPECT_TRUE(lastDraw_);
    const Px blue = zoomed.At(45, 45);  // picture (20, 20)
    EXPECT_TRUE(blue.b == 255 && blue.r == 0 && blue.g == 0);
    EXPECT_EQ(zoomed.At(2, 2).a, 0) << "the offset stays clear";
    // One mosaic cell (picture 50..60 x 10..20) is one colour on the canvas too, the colour it has
    // at scale 1.
    EXPECT_EQ(zoomed.Grey(110, 30), zoomed.Grey(122, 38));
    EXPECT_NEAR(zoomed.Grey(116, 34), flat1.Grey(55, 15), 2);
    // Every picture pixel well inside the regions has the colour it has at scale 1.
    int differing = 0;
    for (int y = 12; y < 68; y += 3)
        for (int x = 52; x < 88; x += 3)
            if (x % 10 != 0 && x % 10 != 9 && y % 10 != 0 && y % 10 != 9)
                differing += std::abs(zoomed.Grey(2 * x + 6, 2 * y + 6) - flat1.Grey(x, y)) > 3;
    EXPECT_EQ(differing, 0);
    EXPECT_NEAR(zoomed.Grey(2 * 22 + 6, 2 * 58 + 6), flat1.Grey(22, 58), 24) << "blur";
}
