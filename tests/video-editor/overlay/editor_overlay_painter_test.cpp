/*
 * Checks EditorOverlayPainter against real PNG files written through the fixture's WIC factory.
 * One test loads a 100 by 80 logo, paints it at 50 by 40 and reads the file back to check the
 * scaled pixels and their straight, non-premultiplied alpha. The other starts from a default
 * EditSettings with no logo loaded: MeasureCaption must fail, every Paint call must report
 * DrawFailed, and a failed logo paint must leave no file behind.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <vector>

#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"
#include "video-editor/overlay/editor_overlay_painter.h"
#include "video-editor/overlay/logo_loader.h"

namespace {

class EditorOverlayPainterTest : public WicFixture {};

}  // namespace

TEST_F(EditorOverlayPainterTest, TheLogoIsScaledAndWrittenWithStraightAlpha) {
    EditSettings settings;
    ASSERT_TRUE(LoadLogo(wic_.Get(), FixturePath(L"alpha-100x80.png"), settings.logo));
    TempFolder dir;
    EditorOverlayPainter painter(wic_.Get());
    // The 100 by 80 source is painted at 50 by 40, half size in both directions, so a column x
    // here samples source column 2x.
    ASSERT_EQ(painter.PaintLogo(settings, 50, 40, dir / L"logo.png"), OverlayPaint::Done);
    UINT w = 0, h = 0;
    const std::vector<BYTE> pixels = ReadPixels(dir / L"logo.png", GUID_WICPixelFormat32bppBGRA, w, h);
    ASSERT_EQ(w, 50u);
    ASSERT_EQ(h, 40u);
    // Byte offset (row 20 times width 50 plus column 5) times 4 bytes of BGRA; column 5 comes from
    // source column 10, which is opaque blue.
    const BYTE* blue = &pixels[(20 * 50 + 5) * 4];
    EXPECT_EQ(blue[0], 255);
    EXPECT_EQ(blue[3], 255);
    // Columns 40-69 of the source are red at alpha 128: 20-34 here, full red with half alpha.
    const BYTE* red = &pixels[(20 * 50 + 27) * 4];
    // Straight alpha keeps red near 255 even at half alpha; a premultiplied file would show about
    // 128.
    EXPECT_NEAR(red[2], 255, 3);
    EXPECT_NEAR(red[3], 128, 3);
    // Column 45 samples source column 90, which must be fully transparent.
    const BYTE* clear = &pixels[(20 * 50 + 45) * 4];
    EXPECT_EQ(clear[3], 0);
}

TEST_F(EditorOverlayPainterTest, WithoutTextDrawingCaptionAndWatermarkFailAsDrawingAndNoLogoFailsToo) {
    EditSettings settings;
    TempFolder dir;
    EditorOverlayPainter painter(wic_.Get());
    float w = 0, h = 0;
    EXPECT_FALSE(painter.MeasureCaption(settings, w, h));
    EXPECT_EQ(painter.PaintCaption(settings, 10, 10, 10, 10, dir / L"c.png"), OverlayPaint::DrawFailed);
    EXPECT_EQ(painter.PaintWatermark(settings, 10, 10, dir / L"w.png"), OverlayPaint::DrawFailed);
    EXPECT_EQ(painter.PaintLogo(settings, 10, 10, dir / L"l.png"), OverlayPaint::DrawFailed);
    // A logo paint that fails must not create its output file.
    EXPECT_EQ(GetFileAttributesW((dir / L"l.png").c_str()), INVALID_FILE_ATTRIBUTES);
}
