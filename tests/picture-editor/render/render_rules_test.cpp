// The numbers behind the picture editor's drawing (upload scale, blur stages, mosaic cell,
// feather mask, text size, arrow and callout geometry, frame inset) and the processor's blur
// and mosaic, as plain functions over plain data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "picture-editor/render/cpu_effects.h"
#include "picture-editor/render/render_rules.h"

using namespace Editor;

TEST(RenderRules, UploadScaleKeepsImagesWithinTheDeviceLimit) {
    struct Case {
        uint32_t w, h, limit;
        uint32_t outW, outH;
        double scale;
    };
    // The expected scale is outW / w in every row. For example, 20000 x 12000 at limit 16384 gives
    // 16384 / 20000 = 0.8192 and height 12000 * 0.8192 = 9830.4, which becomes 9830. The tall case
    // floors 300 * 0.4096 = 122.88 to 122 and reports 122 / 300.
    const Case cases[] = {
        {20000, 12000, 16384, 16384, 9830, 0.8192},  // wider than the limit, less high
        {4000, 3000, 16384, 4000, 3000, 1.0},         // fits
        {4000, 3000, 0, 4000, 3000, 1.0},             // limit unknown
        {16384, 16384, 16384, 16384, 16384, 1.0},     // exactly at the limit
        {300, 40000, 16384, 122, 16384, 122.0 / 300}, // taller: the height decides
        {100000, 1, 16384, 16384, 1, 0.16384},        // a side never drops below 1
    };
    for (const Case& c : cases) {
        const UploadSize u = UploadSizeFor(c.w, c.h, c.limit);
        EXPECT_EQ(u.width, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(u.height, c.outH) << c.w << "x" << c.h;
        EXPECT_NEAR(u.scale, c.scale, 1e-9) << c.w << "x" << c.h;
    }
}

TEST(RenderRules, BlurTakesTwoStagesAboveStrength24) {
    struct Case {
        float intensity, w, h, uploadScale;
        float strength;
        bool twoStage;
        int q;
    };
    // The strength is intensity * 1.25 * uploadScale here, for example 250 * 1.25 * 0.5 = 156.25,
    // except for the small regions. It is clamped to 1..800. The q values in this table equal
    // strength / 12 rounded down, for example 312.5 → 26 and 800 → 66, with 25 → 2.
    const Case cases[] = {
        {250, 400, 300, 1, 312.5f, true, 26},  // 250 x 1.25
        {12, 100, 80, 1, 12, false, 1},        // small regions add nothing
        {24, 150, 150, 1, 24, false, 1},       // 24 itself is one stage
        {25, 150, 150, 1, 25, true, 2},        // Q at least 2
        {250, 400, 300, 0.5f, 156.25f, true, 13},
        {250, 3000, 3000, 1, 800, true, 66},   // clamped to 800
        {0.2f, 50, 50, 1, 1, false, 1},        // and to at least 1
        {40, -400, 300, 1, 50, true, 4},       // sizes count by magnitude
    };
    for (const Case& c : cases) {
        const BlurStages p = BlurPlan(c.intensity, c.w, c.h, c.uploadScale);
        EXPECT_FLOAT_EQ(p.strength, c.strength) << c.intensity << " on " << c.w << "x" << c.h;
        EXPECT_EQ(p.twoStage, c.twoStage) << c.intensity;
        if (!p.twoStage) {
            EXPECT_FLOAT_EQ(p.firstSigma, p.strength);
            continue;
        }
        EXPECT_EQ(p.q, c.q) << c.intensity;
        EXPECT_FLOAT_EQ(p.firstSigma, 0.7f * c.q);
        // The variances add up to the strength squared.
        const float total = p.firstSigma * p.firstSigma + (p.secondSigma * c.q) * (p.secondSigma * c.q);
        EXPECT_NEAR(total, p.strength * p.strength, p.strength * p.strength * 1e-4f) << c.intensity;
    }
    EXPECT_FLOAT_EQ(MosaicCell(12, 1), 12);
    EXPECT_FLOAT_EQ(MosaicCell(12, 0.5f), 6);
    // 3 * 0.5 = 1.5 comes out as 2.
    EXPECT_FLOAT_EQ(MosaicCell(3, 0.5f), 2);
}

TEST(RenderRules, FeatherMaskIsASmoothstepLimitedToHalfTheRegion) {
    EXPECT_FLOAT_EQ(FeatherExtent(0, 100, 60), 0);
    EXPECT_FLOAT_EQ(FeatherExtent(10, 100, 60), 10);
    // Half of the smaller side, 60, is 30.
    EXPECT_FLOAT_EQ(FeatherExtent(200, 100, 60), 30) << "capped at half the smaller side";
    EXPECT_TRUE(MakeFeatherMask(0.4f, 100, 60, false).alpha.empty()) << "below half a pixel: no mask";

    const FeatherMask rect = MakeFeatherMask(10, 100, 60, false);
    ASSERT_EQ(rect.width, 100u);
    ASSERT_EQ(rect.height, 60u);
    auto at = [](const FeatherMask& m, uint32_t x, uint32_t y) { return m.alpha[y * m.width + x]; };
    // Along the middle row: d = x + 0.5, F = d / 10, alpha = round((3 - 2F) F^2 255).
    for (uint32_t x = 0; x < 12; ++x) {
        const double f = std::min((x + 0.5) / 10, 1.0);
        EXPECT_EQ(at(rect, x, 30), static_cast<int>(std::lround((3 - 2 * f) * f * f * 255))) << x;
    }
    EXPECT_EQ(at(rect, 50, 30), 255);
    EXPECT_EQ(at(rect, 0, 0), at(rect, 99, 59)) << "symmetric";
    EXPECT_EQ(at(rect, 5, 30), 147);

    // The largest feather reaches full opacity only at the centre.
    const FeatherMask capped = MakeFeatherMask(FeatherExtent(200, 100, 60), 100, 60, false);
    EXPECT_LT(at(capped, 50, 20), 255);
    // With a feather of 30 on a side of 60, row 20 is still within the ramp. Row 29 is half a
    // pixel from the middle and almost opaque.
    EXPECT_GT(at(capped, 50, 29), 250);

    const FeatherMask ellipse = MakeFeatherMask(10, 100, 60, true);
    EXPECT_EQ(at(ellipse, 0, 0), 0) << "corners lie outside the ellipse";
    EXPECT_EQ(at(ellipse, 50, 30), 255);
    EXPECT_LT(at(ellipse, 50, 1), 60);

    const FeatherMask clamped = MakeFeatherMask(3, 1000, 8, false);
    EXPECT_EQ(clamped.width, 512u) << "at most 512";
    // 1000 is clamped down to 512 and 8 is raised to 16.
    EXPECT_EQ(clamped.height, 16u) << "at least 16";
}

TEST(RenderRules, TextSizeFollowsTheBoxHeightAndLineCount) {
    Object o;
    o.type = kText;
    o.thickness = 3;
    o.y0 = 0;
    o.y1 = 100;
    o.text = L"один";
    // k = 2 * thickness + 8 = 14 with the box and 2 without it. The padding is k / 2 = 7. The size
    // is (height - k) / lines * 0.78.
    EXPECT_FLOAT_EQ(TextSize(o, true), (100 - 14) * 0.78f);  // k = 2 x 3 + 8
    EXPECT_FLOAT_EQ(TextSize(o, false), (100 - 2) * 0.78f);
    EXPECT_FLOAT_EQ(TextPadding(o, true), 7);
    EXPECT_FLOAT_EQ(TextPadding(o, false), 0);
    o.text = L"один\nдва";
    EXPECT_EQ(LineCount(o.text), 2);
    EXPECT_FLOAT_EQ(TextSize(o, true), 86 / 2.0f * 0.78f);
    o.y0 = 100;
    o.y1 = 0;  // height by magnitude
    EXPECT_FLOAT_EQ(TextSize(o, true), 86 / 2.0f * 0.78f);
    o.y1 = 105;  // 5 high: at least 8 before dividing
    o.text = L"x";
    // 5 - 14 is negative, so the height is raised to 8, giving 8 * 0.78 = 6.24.
    EXPECT_FLOAT_EQ(TextSize(o, true), 8 * 0.78f);
    o.text = L"a\nb\nc";
    // 8 / 3 * 0.78 = 2.08 is raised to 6.
    EXPECT_FLOAT_EQ(TextSize(o, true), 6) << "never below 6";
    o.y1 = 3100;
    o.text = L"x";
    // (3100 - 2) * 0.78 = 2416 is lowered to 800.
    EXPECT_FLOAT_EQ(TextSize(o, false), 800) << "never above 800";
}

TEST(RenderRules, DrawnTextStopsBeforeShapingOverflowsWithoutSplittingACharacter) {
    EXPECT_EQ(DrawnTextLength(L""), 0u);
    EXPECT_EQ(DrawnTextLength(std::wstring(32767, L'ж')), 32767u);
    EXPECT_EQ(DrawnTextLength(std::wstring(100000, L'ж')), 32767u);
    std::wstring pairs;
    for (int i = 0; i < 20000; ++i) pairs += L"\U0001F600";  // two units each
    // 20000 pairs are 40000 units. A cut at 32767 would split a pair, so it stops at 32766.
    EXPECT_EQ(DrawnTextLength(pairs), 32766u) << "the cut never leaves half a pair";
}

TEST(RenderRules, ArrowHeadAndCalloutAnchor) {
    EXPECT_FALSE(ArrowFor({10, 10}, {10.5f, 10.5f}, 3).visible) << "shorter than 1 pixel";
    const ArrowShape a = ArrowFor({0, 0}, {100, 0}, 3);
    ASSERT_TRUE(a.visible);
    // The shaft ends at 100 - 18. The base points lie 0.42 * h on either side of the line.
    EXPECT_FLOAT_EQ(a.shaftEnd.x, 82);  // h = min(4 x 3 + 6, 40) = 18
    EXPECT_FLOAT_EQ(a.tip.x, 100);
    EXPECT_NEAR(a.baseA.y, 0.42f * 18, 1e-4);
    EXPECT_NEAR(a.baseB.y, -0.42f * 18, 1e-4);
    const ArrowShape shortArrow = ArrowFor({0, 0}, {0, 20}, 10);
    // 4 * 10 + 6 = 46 is capped at 40, then at 0.4 * 20 = 8, so the shaft ends at 20 - 8 = 12.
    EXPECT_FLOAT_EQ(shortArrow.shaftEnd.y, 12) << "the head is at most 0.4 of the length";

    struct Case {
        float tx, ty, ax, ay;
    };
    // The box spans 10..110 by 10..50 with its centre at (60, 30). Each expected anchor lies on
    // the box's edge, except for a tail at the centre, which keeps the centre.
    const Case cases[] = {{-50, 20, 10, 30}, {300, 20, 110, 30}, {60, -40, 60, 10}, {60, 200, 60, 50},
                          {-5, -5, 10, 10},  {60, 30, 60, 30},   {500, 500, 110, 50}};
    for (const Case& c : cases) {
        Object o;
        o.type = kCallout;
        o.x0 = 10, o.y0 = 10, o.x1 = 110, o.y1 = 50;
        o.tail = {c.tx, c.ty};
        const PointF p = CalloutAnchor(o);
        EXPECT_FLOAT_EQ(p.x, c.ax) << c.tx << "," << c.ty;
        EXPECT_FLOAT_EQ(p.y, c.ay) << c.tx << "," << c.ty;
    }

    Object frame;
    frame.type = kFrame;
    frame.x1 = 200, frame.y1 = 100, frame.margin = 20, frame.thickness = 6;
    const RectF r = FrameRect(frame);
    // Inset = margin + thickness / 2 = 23, so the bottom is 100 - 23 = 77.
    EXPECT_FLOAT_EQ(r.left, 23);
    EXPECT_FLOAT_EQ(r.bottom, 77);
    EXPECT_FALSE(r.Empty());
    frame.margin = 48;
    // 48 + 3 = 51 from the top and from the bottom exceeds the height of 100.
    EXPECT_TRUE(FrameRect(frame).Empty()) << "nothing left inside";
}

namespace {

// A grey picture with B = G = R = value(x, y) and opaque alpha, with rows packed at width * 4
// bytes.
PixelImage Pattern(uint32_t w, uint32_t h, uint8_t (*value)(uint32_t, uint32_t)) {
    PixelImage image;
    image.width = w;
    image.height = h;
    image.bgra.resize(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &image.bgra[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = value(x, y);
            p[3] = 255;
        }
    return image;
}

}  // namespace

TEST(CpuEffects, BoxPassesApproximateTheGaussian) {
    for (float sigma : {0.7f, 2.0f, 5.0f, 12.0f, 18.2f, 40.0f}) {
        const std::vector<int> widths = GaussianBoxWidths(sigma);
        ASSERT_EQ(widths.size(), 3u);
        double variance = 0;
        for (int w : widths) {
            EXPECT_EQ(w % 2, 1) << sigma;
            // A box of odd width w has variance (w² - 1) / 12. Three passes add their variances,
            // so the square root is compared with sigma.
            variance += (static_cast<double>(w) * w - 1) / 12;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, std::max(0.5, sigma * 0.1)) << sigma;
    }
    // A flat picture stays flat; stripes become their mean; edges repeat the edge pixel.
    PixelImage flat = Pattern(40, 30, [](uint32_t, uint32_t) -> uint8_t { return 77; });
    BoxBlurApprox(flat, 6);
    for (size_t i = 0; i < flat.bgra.size(); ++i) ASSERT_EQ(flat.bgra[i], i % 4 == 3 ? 255 : 77);
    PixelImage stripes = Pattern(64, 16, [](uint32_t x, uint32_t) -> uint8_t { return (x / 2) % 2 ? 255 : 0; });
    BoxBlurApprox(stripes, 6);
    // The stripes are 2 columns of 255 and 2 columns of 0, so their mean is 127.5. Alpha stays
    // 255.
    EXPECT_NEAR(stripes.At(32, 8)[0], 128, 6);
    EXPECT_EQ(stripes.At(32, 8)[3], 255);
}

TEST(CpuEffects, TwoStageBlurReducesAndMosaicAveragesCells) {
    const PixelImage source = Pattern(100, 50, [](uint32_t x, uint32_t y) -> uint8_t { return (x + y) % 2 ? 200 : 0; });
    const BlurStages plan = BlurPlan(250, 400, 300, 1);
    const PixelImage reduced = CpuBlur(source, plan);
    // q is 26 for this plan, so 100 x 50 reduces to ceil(100 / 26) = 4 by ceil(50 / 26) = 2. The
    // checkerboard of 0 and 200 averages to 100.
    EXPECT_EQ(reduced.width, 4u);  // ceil(100 / 26)
    EXPECT_EQ(reduced.height, 2u);
    EXPECT_NEAR(reduced.At(1, 1)[0], 100, 3);
    // A strength of 5 is one stage, so the result keeps the full size.
    const PixelImage full = CpuBlur(source, BlurPlan(5, 50, 50, 1));
    EXPECT_EQ(full.width, 100u);
    EXPECT_NEAR(full.At(50, 25)[1], 100, 3);

    // Cells of 2.5: columns 0-1, 2-4, 5-6, 7-9.
    const PixelImage ramp = Pattern(10, 5, [](uint32_t x, uint32_t) -> uint8_t { return static_cast<uint8_t>(x * 10); });
    const PixelImage cells = MosaicCells(ramp, 2.5f);
    ASSERT_EQ(cells.width, 4u);
    ASSERT_EQ(cells.height, 2u);
    // The means are (0 + 10) / 2 = 5, (20 + 30 + 40) / 3 = 30, (50 + 60) / 2 = 55 and (70 + 80 +
    // 90) / 3 = 80. The 5 rows make 2 cells.
    EXPECT_EQ(cells.At(0, 0)[0], 5);
    EXPECT_EQ(cells.At(1, 0)[0], 30);
    EXPECT_EQ(cells.At(2, 0)[0], 55);
    EXPECT_EQ(cells.At(3, 0)[0], 80);
    EXPECT_EQ(cells.At(3, 1)[0], 80);
    EXPECT_EQ(cells.At(3, 1)[3], 255);
    // An empty picture gives an empty result instead of cells.
    EXPECT_TRUE(MosaicCells(PixelImage{}, 4).Empty());
}
