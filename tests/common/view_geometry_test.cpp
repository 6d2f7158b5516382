/*
 * Tests ViewGeometry, which places a picture in a client area: BaseScale follows the fit rule,
 * zoom multiplies it into EffectiveScale, and DestinationRect centres the scaled picture and
 * shifts it by panX and panY. ZoomAt, Pan, ActualSize and FitToWindow change zoom and pan, and pan
 * is limited so the picture leaves no gap on a side where it is larger than the client.
 * ChooseInterpolation picks a filter from the effective scale, and ClientSize turns a RECT into
 * float sizes.
 */
#include "common/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets only the picture size, client size and fit flags; zoom and pan keep their default values.
ViewGeometry Make(uint32_t pw, uint32_t ph, float cw, float ch, bool enlargeSmall, bool shrinkLarge) {
    ViewGeometry g;
    g.pictureWidth = pw;
    g.pictureHeight = ph;
    g.clientWidth = cw;
    g.clientHeight = ch;
    g.enlargeSmall = enlargeSmall;
    g.shrinkLarge = shrinkLarge;
    return g;
}

// The picture coordinate (in picture pixels) shown at a client point.
float PictureX(const ViewGeometry& g, float x) { return (x - g.DestinationRect().left) / g.EffectiveScale(); }
float PictureY(const ViewGeometry& g, float y) { return (y - g.DestinationRect().top) / g.EffectiveScale(); }

struct FitCase {
    const char* name;
    uint32_t pw, ph;
    float cw, ch;
    bool enlargeSmall, shrinkLarge;
    float base;
    float left, top, width, height;
    Interpolation interpolation;  // with high quality on
};

class FitRule : public ::testing::TestWithParam<FitCase> {};

// Without zoom the effective scale equals the base scale, so the rectangle is the picture scaled
// by that base and centred.
TEST_P(FitRule, BaseScalePlacementAndFilter) {
    const FitCase& c = GetParam();
    const ViewGeometry g = Make(c.pw, c.ph, c.cw, c.ch, c.enlargeSmall, c.shrinkLarge);
    EXPECT_NEAR(g.BaseScale(), c.base, 1e-4f);
    EXPECT_NEAR(g.EffectiveScale(), c.base, 1e-4f);
    const RectF r = g.DestinationRect();
    EXPECT_NEAR(r.left, c.left, 0.01f);
    EXPECT_NEAR(r.top, c.top, 0.01f);
    EXPECT_NEAR(r.right - r.left, c.width, 0.01f);
    EXPECT_NEAR(r.bottom - r.top, c.height, 0.01f);
    EXPECT_EQ(ChooseInterpolation(g.EffectiveScale(), true), c.interpolation);
}

// For a 1920x1080 client: small_kept stays at scale 1 and sits at (1920-100)/2=910,
// (1080-80)/2=500. small_enlarged takes min(19.2, 13.5)=13.5, giving 1350x1080 at left 285.
// large_shrunk takes min(0.48, 0.36)=0.36, giving 1440x1080 at 240. large_kept overhangs to
// -1040,-960. too_wide takes 0.5, giving 1920x50 at top 515. no_picture collapses to the client
// centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitRule,
    ::testing::Values(
        FitCase{"small_kept", 100, 80, 1920, 1080, false, true, 1.0f, 910, 500, 100, 80, Interpolation::HighQualityCubic},
        FitCase{"small_enlarged", 100, 80, 1920, 1080, true, true, 13.5f, 285, 0, 1350, 1080,
                Interpolation::NearestNeighbor},
        FitCase{"large_shrunk", 4000, 3000, 1920, 1080, false, true, 0.36f, 240, 0, 1440, 1080,
                Interpolation::HighQualityCubic},
        FitCase{"large_kept", 4000, 3000, 1920, 1080, false, false, 1.0f, -1040, -960, 4000, 3000,
                Interpolation::HighQualityCubic},
        // Exactly the client size fits: no enlargement, no shrinking.
        FitCase{"exact_fit", 1920, 1080, 1920, 1080, false, true, 1.0f, 0, 0, 1920, 1080,
                Interpolation::HighQualityCubic},
        // One side too large is enough for the shrink rule.
        FitCase{"too_wide", 3840, 100, 1920, 1080, false, true, 0.5f, 0, 515, 1920, 50,
                Interpolation::HighQualityCubic},
        FitCase{"enlarged_linear", 800, 600, 1920, 1080, true, true, 1.8f, 240, 0, 1440, 1080,
                Interpolation::Linear},
        FitCase{"no_picture", 0, 0, 1920, 1080, true, true, 1.0f, 960, 540, 0, 0, Interpolation::HighQualityCubic}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// 0.36*1.25^8 = 0.36*5.96 ≈ 2.146, which lies between 1 and 4 and so gives Linear. The pan limit
// is half the overhang on each axis, about (8583-1920)/2 ≈ 3332 horizontally, and a pan far past
// it stops there.
TEST(ViewGeometry, EightZoomStepsOnALargePicture) {
    ViewGeometry g = Make(4000, 3000, 1920, 1080, false, true);
    for (int i = 0; i < 8; ++i) g.ZoomAt(1.25f, 960, 540);
    const float expected = 0.36f * std::pow(1.25f, 8.0f);
    EXPECT_NEAR(g.EffectiveScale(), expected, 1e-3f);
    EXPECT_NEAR(g.EffectiveScale(), 2.15f, 0.005f);
    EXPECT_EQ(ChooseInterpolation(g.EffectiveScale(), true), Interpolation::Linear);
    EXPECT_TRUE(g.CanPan());

    const float limitX = (4000 * g.EffectiveScale() - 1920) / 2;
    const float limitY = (3000 * g.EffectiveScale() - 1080) / 2;
    g.Pan(100000, -100000);
    EXPECT_NEAR(g.panX, limitX, 0.01f);
    EXPECT_NEAR(g.panY, -limitY, 0.01f);
    // At the limit the picture's left edge touches the client's left edge.
    EXPECT_NEAR(g.DestinationRect().left, 0, 0.05f);
    g.Pan(-300000, 300000);
    EXPECT_NEAR(g.panX, -limitX, 0.01f);
    EXPECT_NEAR(g.panY, limitY, 0.01f);
    EXPECT_NEAR(g.DestinationRect().right, 1920, 0.05f);
}

// The limits apply to the effective scale, so every case reaches the same bounds whatever its base
// scale, because 0.8^100 and 1.25^100 go far past both. At the minimum the picture fits inside the
// client, so panning is off and pan is reset to 0.
TEST(ViewGeometry, ZoomStopsAtTheScaleLimits) {
    struct Case {
        uint32_t pw, ph;
        bool enlargeSmall;
    };
    for (const Case& c : {Case{4000, 3000, false}, Case{100, 80, false}, Case{100, 80, true}, Case{1, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " enlarge " << c.enlargeSmall);
        ViewGeometry g = Make(c.pw, c.ph, 1920, 1080, c.enlargeSmall, true);
        for (int i = 0; i < 100; ++i) g.ZoomAt(0.8f, 100, 700);
        EXPECT_NEAR(g.EffectiveScale(), kMinEffectiveScale, 1e-5f);
        EXPECT_FALSE(g.CanPan());
        EXPECT_EQ(g.panX, 0);
        EXPECT_EQ(g.panY, 0);
        for (int i = 0; i < 100; ++i) g.ZoomAt(1.25f, 960, 540);
        EXPECT_NEAR(g.EffectiveScale(), kMaxEffectiveScale, 1e-3f);
        EXPECT_EQ(ChooseInterpolation(g.EffectiveScale(), true), Interpolation::NearestNeighbor);
    }
}

// ZoomAt adjusts pan so that the picture point under (x, y) stays under it, zooming in or out, and
// PictureX and PictureY read before and after each step must match.
TEST(ViewGeometry, ZoomKeepsThePicturePointUnderTheCursor) {
    ViewGeometry g = Make(4000, 3000, 1920, 1080, false, true);
    g.ActualSize();  // 1:1, so the picture can be panned in both directions
    struct Step {
        float factor, x, y;
    };
    for (const Step& s : {Step{1.25f, 300, 200}, Step{0.8f, 1500, 900}, Step{1.25f, 1000, 100}, Step{2.0f, 50, 1000}}) {
        SCOPED_TRACE(testing::Message() << s.factor << " at " << s.x << "," << s.y);
        const float u = PictureX(g, s.x);
        const float v = PictureY(g, s.y);
        g.ZoomAt(s.factor, s.x, s.y);
        EXPECT_NEAR(PictureX(g, s.x), u, 0.05f);
        EXPECT_NEAR(PictureY(g, s.y), v, 0.05f);
    }
}

// After the pan the picture's left and top sit at 0. Keeping (1900, 1000) fixed at scale 0.8 would
// move left to 1900-1900*0.8=380 and top to 200, leaving gaps, so the limits pull both back and
// the 3200x2400 picture still covers the client.
TEST(ViewGeometry, ZoomOutNearAnEdgeIsPulledBackIntoLimits) {
    ViewGeometry g = Make(4000, 3000, 1920, 1080, false, true);
    g.ActualSize();
    g.Pan(1e6f, 1e6f);  // picture's top-left corner at the client's top-left
    g.ZoomAt(0.8f, 1900, 1000);
    const RectF r = g.DestinationRect();
    EXPECT_LE(r.left, 0.01f);
    EXPECT_LE(r.top, 0.01f);
    EXPECT_GE(r.right, 1919.99f);
    EXPECT_GE(r.bottom, 1079.99f);
}

TEST(ViewGeometry, ActualSizeAndFitToWindow) {
    // A small picture at its own size is centred.
    ViewGeometry small = Make(100, 80, 1920, 1080, true, true);
    small.Pan(5, 5);
    small.ActualSize();
    EXPECT_NEAR(small.EffectiveScale(), 1.0f, 1e-5f);
    EXPECT_EQ(small.panX, 0);
    EXPECT_EQ(small.panY, 0);
    EXPECT_NEAR(small.DestinationRect().left, 910, 0.01f);
    EXPECT_NEAR(small.DestinationRect().top, 500, 0.01f);
    EXPECT_FALSE(small.CanPan());

    // Fit fills the client exactly in the tighter direction, whatever the fit rule says.
    struct Case {
        uint32_t pw, ph;
        bool enlargeSmall, shrinkLarge;
    };
    for (const Case& c : {Case{100, 80, false, false}, Case{4000, 3000, false, false}, Case{4000, 3000, true, true},
                          Case{500, 2000, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph);
        ViewGeometry g = Make(c.pw, c.ph, 1920, 1080, c.enlargeSmall, c.shrinkLarge);
        // Zooming first shows that FitToWindow discards earlier zoom and pan; for example,
        // 500x2000 fits at min(3.84, 0.54)=0.54, giving 270x1080, centred.
        g.ZoomAt(1.25f, 10, 10);
        g.FitToWindow();
        const RectF r = g.DestinationRect();
        const float w = r.right - r.left;
        const float h = r.bottom - r.top;
        EXPECT_TRUE(std::fabs(w - 1920) < 0.05f || std::fabs(h - 1080) < 0.05f) << w << "x" << h;
        EXPECT_LE(w, 1920.05f);
        EXPECT_LE(h, 1080.05f);
        EXPECT_NEAR(r.left + w / 2, 960, 0.01f);
        EXPECT_NEAR(r.top + h / 2, 540, 0.01f);
        EXPECT_FALSE(g.CanPan());
    }
}

// Panning needs a scaled side to exceed the client side by more than half a pixel, so 401 against
// 400 can pan and 399 or 400 cannot. With base 1, setting zoom directly gives 1000*0.4004=400.4,
// within the tolerance, and 400.8, beyond it.
TEST(ViewGeometry, CanPanHasHalfAPixelTolerance) {
    struct Case {
        uint32_t pw, ph;
        bool canPan;
    };
    // ShrinkLarge off so that the picture keeps its size.
    for (const Case& c : {Case{400, 300, false}, Case{399, 299, false}, Case{401, 300, true}, Case{400, 301, true},
                          Case{100, 100, false}}) {
        ViewGeometry g = Make(c.pw, c.ph, 400, 300, false, false);
        EXPECT_EQ(g.CanPan(), c.canPan) << c.pw << "x" << c.ph;
    }
    // Scaled width 400.4 is within the tolerance, 400.8 is not.
    ViewGeometry g = Make(1000, 100, 400, 300, false, false);
    g.zoom = 0.4004f;
    EXPECT_FALSE(g.CanPan());
    g.zoom = 0.4008f;
    EXPECT_TRUE(g.CanPan());
}

// The horizontal limit is (800-400)/2=200, so -1000 stops at -200; a height of 200 is less than
// 300, so panY stays 0.
TEST(ViewGeometry, PanOnlyWhereThePictureExceedsTheClient) {
    ViewGeometry g = Make(800, 200, 400, 300, false, false);  // wider, not taller
    g.Pan(-1000, 50);
    EXPECT_NEAR(g.panX, -200, 0.001f);
    EXPECT_EQ(g.panY, 0);
}

// Each side is right minus left or bottom minus top, floored at 1: the empty and inverted
// rectangles give 1x1, and (5,5,105,6) gives 100x1.
TEST(ViewGeometry, ClientSizeCountsTinySidesAsOne) {
    struct Case {
        RECT rect;
        float w, h;
    };
    for (const Case& c : {Case{{0, 0, 640, 480}, 640, 480}, Case{{0, 0, 0, 0}, 1, 1}, Case{{0, 0, 1, 300}, 1, 300},
                          Case{{0, 0, 2, 2}, 2, 2}, Case{{10, 20, 5, 10}, 1, 1}, Case{{5, 5, 105, 6}, 100, 1}}) {
        const ClientSizeF s = ClientSize(c.rect);
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
    }
}

// At or below 1 the high-quality flag selects HighQualityCubic over Linear; 1.01 with high quality
// on is already Linear, and 4.0 is NearestNeighbor.
TEST(ViewGeometry, InterpolationBoundaries) {
    struct Case {
        float scale;
        bool highQuality;
        Interpolation expected;
    };
    for (const Case& c : {Case{0.5f, true, Interpolation::HighQualityCubic}, Case{0.5f, false, Interpolation::Linear},
                          Case{1.0f, true, Interpolation::HighQualityCubic}, Case{1.0f, false, Interpolation::Linear},
                          Case{1.01f, true, Interpolation::Linear}, Case{3.99f, false, Interpolation::Linear},
                          Case{4.0f, true, Interpolation::NearestNeighbor}, Case{32.0f, false, Interpolation::NearestNeighbor}}) {
        EXPECT_EQ(ChooseInterpolation(c.scale, c.highQuality), c.expected) << c.scale << " hq " << c.highQuality;
    }
}

// With a 0x0 picture the base scale is 1, and zoom, pan, fit and actual size all leave zoom at 1
// and pan at 0.
TEST(ViewGeometry, NothingMovesWithoutAPicture) {
    ViewGeometry g = Make(0, 0, 800, 600, true, true);
    EXPECT_EQ(g.BaseScale(), 1.0f);
    g.ZoomAt(1.25f, 10, 10);
    EXPECT_EQ(g.zoom, 1.0f);
    g.Pan(50, 50);
    EXPECT_EQ(g.panX, 0);
    EXPECT_EQ(g.panY, 0);
    g.FitToWindow();
    EXPECT_EQ(g.zoom, 1.0f);
    g.ActualSize();
    EXPECT_EQ(g.zoom, 1.0f);
    EXPECT_FALSE(g.CanPan());
}

// Zero, negative, NaN and infinite factors leave zoom unchanged, and a NaN pan distance must not
// make panX non-finite.
TEST(ViewGeometry, BadZoomFactorsAreIgnored) {
    ViewGeometry g = Make(4000, 3000, 1920, 1080, false, true);
    g.ZoomAt(2.0f, 960, 540);
    const float zoom = g.zoom;
    for (float f : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        g.ZoomAt(f, 100, 100);
        EXPECT_EQ(g.zoom, zoom);
    }
    g.Pan(std::nanf(""), 0);
    EXPECT_TRUE(std::isfinite(g.panX));
}

}  // namespace
