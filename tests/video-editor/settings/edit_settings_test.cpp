/*
 * Checks how an aspect preset becomes the largest crop of that shape centred in the source frame,
 * and what DeriveGeometry sets from a frame size.
 */
#include <gtest/gtest.h>

#include "video-editor/settings/edit_settings.h"

// Sizes round down. 9:16 on 1920x1080 keeps the height 1080, takes 1080 * 9 / 16 = 607.5 as 607
// and centres it at (1920 - 607) / 2 = 656.5, so 656. 21:9 on 65x49 gives height 27 at y 11.
TEST(ApplyAspectPreset, TheLargestCentredRectangleOfTheFormat) {
    struct Case {
        int w, h, preset;
        int x, y, cw, ch;
    } cases[] = {
        {1920, 1080, 1, 656, 0, 607, 1080},  // 9:16
        {1920, 1080, 0, 0, 0, 1920, 1080},   // free
        {1920, 1080, 3, 240, 0, 1440, 1080}, // 4:3
        {1920, 1080, 2, 0, 0, 1920, 1080},   // 16:9 on 16:9: the else branch keeps the width
        {1080, 1920, 2, 0, 656, 1080, 607},  // 16:9 on a tall frame
        {64, 48, 5, 8, 0, 48, 48},           // 1:1
        {65, 49, 6, 0, 11, 65, 27},          // 21:9, odd sizes
    };
    for (const Case& c : cases) {
        EditSettings s;
        s.sourceWidth = c.w;
        s.sourceHeight = c.h;
        s.aspectPreset = c.preset;
        ApplyAspectPreset(s);
        EXPECT_EQ(s.cropX, c.x) << c.w << "x" << c.h << " " << c.preset;
        EXPECT_EQ(s.cropY, c.y) << c.w << "x" << c.h << " " << c.preset;
        EXPECT_EQ(s.cropWidth, c.cw) << c.w << "x" << c.h << " " << c.preset;
        EXPECT_EQ(s.cropHeight, c.ch) << c.w << "x" << c.h << " " << c.preset;
    }
    // Default settings leave a crop set beforehand as it was.
    EditSettings none;
    none.cropWidth = 7;
    ApplyAspectPreset(none);
    EXPECT_EQ(none.cropWidth, 7);
}

TEST(DeriveGeometry, AFreshFrameSizeSetsCropBlurCaptionAndLogo) {
    EditSettings s;
    DeriveGeometry(s, 1920, 1080);
    EXPECT_EQ(s.cropWidth, 1920);
    EXPECT_EQ(s.cropHeight, 1080);
    // On 1920x1080 the blur centre comes out at the middle, its radii at a sixth of each side,
    // caption and logo x at a twentieth of the width and the logo width at a sixth.
    EXPECT_EQ(s.blurCenterX, 960);
    EXPECT_EQ(s.blurCenterY, 540);
    EXPECT_EQ(s.blurRadiusX, 320);
    EXPECT_EQ(s.blurRadiusY, 180);
    EXPECT_EQ(s.captionX, 96);
    EXPECT_EQ(s.captionY, 54);
    EXPECT_EQ(s.logoX, 96);
    EXPECT_EQ(s.logoWidth, 320);
    s.blurShape = BlurShape::Circle;
    s.logoWidth = 50;  // a chosen width stays
    DeriveGeometry(s, 60, 30);
    // A circle gets equal radii, 10 here for 60x30, while a logo width already set is kept.
    EXPECT_EQ(s.blurRadiusX, 10);
    EXPECT_EQ(s.blurRadiusY, 10);
    EXPECT_EQ(s.logoWidth, 50);
    EditSettings tiny;
    DeriveGeometry(tiny, 6, 6);
    // A 6x6 frame still gets a logo width of 2.
    EXPECT_EQ(tiny.logoWidth, 2);
}
