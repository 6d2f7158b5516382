// The picture editor's document: the undo history with its step and byte limits, the canvas
// view's zoom and position rules, and the style templates read from and written to the settings.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "common/settings.h"
#include "picture-editor/document/document.h"
#include "picture-editor/document/editor_view.h"
#include "picture-editor/document/style_templates.h"

using namespace Editor;

namespace {

// Each test gets its own COM apartment, which the WIC factory used by Picture needs.
class DocumentTest : public ::testing::Test {
protected:
    ScopedComInit com_{COINIT_APARTMENTTHREADED};

    // A blank 32bpp premultiplied bitmap, 4 bytes per pixel, so 100 x 100 comes to 40,000 bytes.
    // On failure the EXPECT reports it and the result is null.
    static ImagePtr Picture(UINT w, UINT h) {
        ImagePtr bitmap;
        EXPECT_HRESULT_SUCCEEDED(GetWicFactory()->CreateBitmap(w, h, GUID_WICPixelFormat32bppPBGRA,
                                                                WICBitmapCacheOnLoad, &bitmap));
        return bitmap;
    }

    // An object 10 wide and 10 high starting at x; the tests use x0 to tell objects apart.
    static Object Box(float x) {
        Object o;
        o.x0 = x;
        o.x1 = x + 10;
        o.y1 = 10;
        return o;
    }
};

TEST_F(DocumentTest, OpenReadsTheSizeAndStartsCleanWithoutHistory) {
    Document doc;
    doc.Open(Picture(30, 20), L"C:\\a.png");
    // A pushed step and an added object before the second Open, so that Open is seen to drop both.
    doc.Push();
    doc.objects.push_back(Box(0));
    doc.Open(Picture(7, 5), L"C:\\b.png");
    EXPECT_EQ(doc.width, 7u);
    EXPECT_EQ(doc.height, 5u);
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.dirty);
    EXPECT_EQ(doc.path, L"C:\\b.png");
}

TEST_F(DocumentTest, FortyOneChangesLeaveFortyStepsAndTheOldestStateIsGone) {
    Document doc;
    doc.Open(Picture(4, 4), L"");
    // Each Push snapshots the state before the change. With 41 pushes and a cap of 40, the empty
    // state before the first change is dropped, so undoing everything still leaves object 0.
    for (int i = 0; i < 41; ++i) {
        doc.Push();
        doc.objects.push_back(Box(static_cast<float>(i)));
    }
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.UndoCount(), 40u);
    int undone = 0;
    while (doc.Undo()) ++undone;
    EXPECT_EQ(undone, 40);
    // The state before the first change was dropped: the first object stays.
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(doc.objects[0].x0, 0);
    EXPECT_EQ(doc.RedoCount(), 40u);
}

TEST_F(DocumentTest, UndoAndRedoRestoreImageObjectsAndSize) {
    Document doc;
    ImagePtr first = Picture(8, 6);
    ImagePtr second = Picture(3, 9);
    doc.Open(first, L"");
    doc.Push();
    doc.objects.push_back(Box(5));
    doc.Push();
    doc.ReplaceImage(second);
    EXPECT_EQ(doc.width, 3u);
    // Cleared so the test can see that Undo itself marks the document changed.
    doc.dirty = false;

    ASSERT_TRUE(doc.Undo());
    // The restored image is the very same object, compared by pointer, together with its width and
    // height.
    EXPECT_EQ(doc.image.Get(), first.Get());
    EXPECT_EQ(doc.width, 8u);
    EXPECT_EQ(doc.height, 6u);
    EXPECT_EQ(doc.objects.size(), 1u);
    EXPECT_TRUE(doc.dirty);
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_FALSE(doc.Undo());

    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.image.Get(), second.Get());
    EXPECT_EQ(doc.width, 3u);
    EXPECT_EQ(doc.height, 9u);
    EXPECT_FALSE(doc.Redo());
}

TEST_F(DocumentTest, AChangeAfterUndoEmptiesRedo) {
    Document doc;
    doc.Open(Picture(4, 4), L"");
    for (int i = 0; i < 3; ++i) {
        doc.Push();
        doc.objects.push_back(Box(static_cast<float>(i)));
    }
    // Two undos give two redo steps. The new Push then clears redo and adds to the one remaining
    // undo step, making two.
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.RedoCount(), 2u);
    doc.Push();
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.UndoCount(), 2u);
}

TEST_F(DocumentTest, TheByteLimitIsHalfAGibibyteByDefault) {
    // 512 MiB.
    EXPECT_EQ(Document::kMaxUndoBytes, 512ull * 1024 * 1024);
    EXPECT_EQ(Document{}.maxUndoBytes, Document::kMaxUndoBytes);
}

// Trace: after two image changes the history holds a and b, 80,000 bytes. Two more pushes keep c
// current, so they cost only their object lists, for 4 steps. One more push makes 5 steps.
// ReplaceImage(d) then turns c into history too, 120,000 bytes, so the oldest step, holding a, is
// dropped. That leaves 4 steps, so the limit is also applied on ReplaceImage.
TEST_F(DocumentTest, ByteLimitDropsTheOldestImagesButNotTheCurrentOne) {
    // 100 x 100 pictures: 40,000 bytes each; room for two in the history.
    Document doc;
    doc.maxUndoBytes = 100000;
    ImagePtr a = Picture(100, 100), b = Picture(100, 100), c = Picture(100, 100), d = Picture(100, 100);
    doc.Open(a, L"");
    for (const ImagePtr& next : {b, c}) {
        doc.Push();
        doc.ReplaceImage(next);
    }
    EXPECT_EQ(doc.UndoCount(), 2u);  // a and b held: 80,000 bytes plus two empty object lists
    // Steps that keep the current picture cost only their objects.
    doc.Push();
    doc.Push();
    EXPECT_EQ(doc.UndoCount(), 4u);
    doc.Push();
    doc.ReplaceImage(d);  // now c is history too: a, b, c are 120,000 bytes
    EXPECT_EQ(doc.UndoCount(), 4u);
    EXPECT_LE(doc.HistoryBytes(), doc.maxUndoBytes);
    while (doc.Undo()) {
    }
    EXPECT_EQ(doc.image.Get(), b.Get());  // the oldest state (a) was dropped
}

TEST_F(DocumentTest, ByteLimitCountsTheObjectsPoints) {
    Document doc;
    doc.Open(Picture(4, 4), L"");
    Object stroke;
    stroke.type = kPencil;
    // 5,000 points at 8 bytes each. Two snapshots hold 80,000 bytes. A third would pass 100,000,
    // so the oldest is dropped and the count stays at 2. The current object list is not counted.
    stroke.points.resize(5000);  // 40,000 bytes of points
    doc.objects.push_back(stroke);
    doc.maxUndoBytes = 100000;
    doc.Push();
    doc.Push();
    EXPECT_EQ(doc.UndoCount(), 2u);
    doc.Push();
    EXPECT_EQ(doc.UndoCount(), 2u);
    EXPECT_GT(doc.HistoryBytes(), 80000u);
    EXPECT_LE(doc.HistoryBytes(), doc.maxUndoBytes);
}

TEST_F(DocumentTest, HistoryBytesCountASharedImageOnceAndNeverTheCurrentOne) {
    Document doc;
    // a is 10 x 10 x 4 = 400 bytes and b is 20 x 10 x 4 = 800. After Undo, b sits in redo and is
    // counted, while the current a is not.
    ImagePtr a = Picture(10, 10), b = Picture(20, 10);
    doc.Open(a, L"");
    doc.Push();
    doc.Push();
    const uint64_t objectsOnly = doc.HistoryBytes();
    EXPECT_LT(objectsOnly, 400u);
    doc.ReplaceImage(b);
    EXPECT_EQ(doc.HistoryBytes(), objectsOnly + 400);  // a once, though two steps hold it
    doc.Undo();                                        // a is current again, b is in redo
    EXPECT_EQ(doc.HistoryBytes(), objectsOnly + 800);
}

// The canvas view.

TEST(EditorView, CentreAndFitNeverEnlarge) {
    View v;
    // At zoom 1 the picture is centred: (800 - 400) / 2 = 200 and (600 - 200) / 2 = 200.
    v.Centre(800, 600, 400, 200);
    EXPECT_FLOAT_EQ(v.offsetX, 200);
    EXPECT_FLOAT_EQ(v.offsetY, 200);

    // Fit takes the smaller of canvas/image on each axis, capped at 1, and centres the result. For
    // 1600 x 600 that is min(0.5, 1) = 0.5, scaled to 800 x 300, so offsetY = (600 - 300) / 2 =
    // 150. The earlier zoom of 3 plays no part.
    struct Case {
        float imageW, imageH, zoom, offsetX, offsetY;
    } cases[] = {
        {100, 100, 1.0f, 350, 250},   // small: stays at 100 %
        {1600, 600, 0.5f, 0, 150},    // wide
        {400, 1200, 0.5f, 300, 0},    // tall
        {800, 600, 1.0f, 0, 0},       // exact
    };
    for (const Case& c : cases) {
        View fit;
        fit.zoom = 3;
        fit.Fit(800, 600, c.imageW, c.imageH);
        EXPECT_FLOAT_EQ(fit.zoom, c.zoom) << c.imageW << "x" << c.imageH;
        EXPECT_FLOAT_EQ(fit.offsetX, c.offsetX) << c.imageW << "x" << c.imageH;
        EXPECT_FLOAT_EQ(fit.offsetY, c.offsetY) << c.imageW << "x" << c.imageH;
    }

    View tiny;
    tiny.zoom = 2;
    tiny.offsetX = 5;
    // With a canvas 1 wide, the fitting zoom would be 1/100. Fit then leaves zoom and offset as
    // they were.
    tiny.Fit(1, 600, 100, 100);
    EXPECT_FLOAT_EQ(tiny.zoom, 2);
    EXPECT_FLOAT_EQ(tiny.offsetX, 5);
}

TEST(EditorView, WheelKeepsThePointUnderTheCursorAndClamps) {
    View v;
    v.offsetX = 10;
    v.offsetY = 20;
    const PointF cursor{300, 200};
    // At zoom 1 with offset (10, 20), the cursor at (300, 200) sits over image point (290, 180).
    // After each zoom it must still map back to the cursor.
    const PointF under = v.CanvasToImage(cursor);
    v.Wheel(1, cursor.x, cursor.y);
    // Each notch multiplies the zoom by 1.15, and fractional notches compound, so two half notches
    // also give 1.15. The zoom is clamped to the range 0.05 to 16, and the point under the cursor
    // stays put even when the clamp cuts the step short.
    EXPECT_FLOAT_EQ(v.zoom, 1.15f);
    EXPECT_TRUE(v.userZoomed);
    const PointF back = v.ImageToCanvas(under);
    EXPECT_NEAR(back.x, cursor.x, 1e-3);
    EXPECT_NEAR(back.y, cursor.y, 1e-3);

    v.Wheel(-1, cursor.x, cursor.y);
    EXPECT_NEAR(v.zoom, 1.0f, 1e-6);
    v.Wheel(0.5f, cursor.x, cursor.y);  // a high-resolution wheel's half notch
    v.Wheel(0.5f, cursor.x, cursor.y);
    EXPECT_NEAR(v.zoom, 1.15f, 1e-5);
    v.Wheel(-1, cursor.x, cursor.y);

    v.Wheel(60, cursor.x, cursor.y);
    EXPECT_FLOAT_EQ(v.zoom, 16.0f);
    v.Wheel(1, cursor.x, cursor.y);
    EXPECT_FLOAT_EQ(v.zoom, 16.0f);
    v.Wheel(-200, cursor.x, cursor.y);
    EXPECT_FLOAT_EQ(v.zoom, 0.05f);
    v.Wheel(-0.5f, cursor.x, cursor.y);
    EXPECT_FLOAT_EQ(v.zoom, 0.05f);
    const PointF still = v.ImageToCanvas(under);
    EXPECT_NEAR(still.x, cursor.x, 1e-2);
    EXPECT_NEAR(still.y, cursor.y, 1e-2);
}

TEST(EditorView, ActualSizeKeepsTheCentreAndPanMoves) {
    View v;
    v.Fit(800, 600, 1600, 600);  // zoom 0.5, offset (0, 150)
    EXPECT_FALSE(v.userZoomed);
    // At zoom 0.5 with offset (0, 150), the canvas centre (400, 300) shows image point (800, 300).
    // At zoom 1 the offset becomes 400 - 800 = -400 and 300 - 300 = 0.
    v.ActualSize(800, 600);      // canvas centre shows image point (800, 300)
    EXPECT_FLOAT_EQ(v.zoom, 1);
    EXPECT_FLOAT_EQ(v.offsetX, -400);
    EXPECT_FLOAT_EQ(v.offsetY, 0);
    EXPECT_TRUE(v.userZoomed);
    // Pan adds to the offset: (-385, -5). Canvas (0, 0) then maps to image (385, 5).
    v.Pan(15, -5);
    EXPECT_FLOAT_EQ(v.offsetX, -385);
    EXPECT_FLOAT_EQ(v.offsetY, -5);
    const PointF p = v.CanvasToImage({0, 0});
    EXPECT_FLOAT_EQ(p.x, 385);
    EXPECT_FLOAT_EQ(p.y, 5);
}

// The style templates.

TEST(StyleTemplates, SettingsBecomeTemplates) {
    Settings s;
    // The colours are stored as 0x00BBGGRR and become 0 to 1 floats with alpha 1.
    // EditorFrameOpacity 25 becomes alpha 0.75, so it acts as 100 minus the alpha percentage.
    s.EditorColor = 0x00336699;  // red 0x99, green 0x66, blue 0x33
    s.EditorFillColor = 0x00FF0000;
    s.EditorThickness = 128;
    s.EditorIntensity = 40;
    s.EditorFeather = 7;
    s.EditorFilled = true;
    s.EditorEllipseArea = true;
    s.EditorTextBox = false;
    s.EditorAlignH = 2;
    s.EditorAlignV = 1;
    s.EditorFrameColor = 0x000000FF;
    s.EditorFrameOpacity = 25;
    s.EditorFrameThickness = 30;
    s.EditorFrameMargin = 50;
    const StyleTemplates t = TemplatesFromSettings(s);
    EXPECT_FLOAT_EQ(t.drawing.colour.r, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(t.drawing.colour.g, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(t.drawing.colour.b, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(t.drawing.colour.a, 1);
    EXPECT_FLOAT_EQ(t.drawing.fill.b, 1);
    EXPECT_FLOAT_EQ(t.drawing.fill.r, 0);
    EXPECT_FLOAT_EQ(t.drawing.thickness, 128);
    EXPECT_FLOAT_EQ(t.drawing.intensity, 40);
    EXPECT_FLOAT_EQ(t.drawing.feather, 7);
    EXPECT_TRUE(t.drawing.filled);
    EXPECT_TRUE(t.drawing.ellipseArea);
    EXPECT_FALSE(t.drawing.textBox);
    EXPECT_EQ(t.drawing.alignH, 2);
    EXPECT_EQ(t.drawing.alignV, 1);
    EXPECT_EQ(t.frame.type, kFrame);
    EXPECT_FLOAT_EQ(t.frame.colour.r, 1);
    EXPECT_FLOAT_EQ(t.frame.colour.a, 0.75f);
    EXPECT_FLOAT_EQ(t.frame.thickness, 30);
    EXPECT_FLOAT_EQ(t.frame.margin, 50);
}

TEST(StyleTemplates, TemplatesGoBackRounded) {
    StyleTemplates t;
    t.drawing.colour = {0.5f, 1.0f, 0.0f, 1};
    t.drawing.fill = {0, 0, 0.2f, 1};
    t.drawing.thickness = 2.6f;
    t.drawing.intensity = 63.9f;
    t.drawing.feather = 10.4f;
    t.drawing.alignH = 1;
    t.drawing.filled = true;
    t.frame.colour = {0, 1, 1, 0.7f};
    t.frame.thickness = 12.5f;
    t.frame.margin = 19.6f;
    Settings s;
    TemplatesToSettings(t, s);
    // Channels are rounded: red 0.5 x 255 = 127.5 becomes 0x80 and green becomes 0xFF, giving
    // 0x00BBGGRR = 0x00FF80. Fill blue is 0.2 x 255 = 51 = 0x33. Sizes are rounded too (2.6 to 3,
    // 12.5 to 13, 10.4 to 10), and frame alpha 0.7 is stored as 30.
    EXPECT_EQ(s.EditorColor, 0x00FF80);
    EXPECT_EQ(s.EditorFillColor, 0x330000);
    EXPECT_EQ(s.EditorThickness, 3);
    EXPECT_EQ(s.EditorIntensity, 64);
    EXPECT_EQ(s.EditorFeather, 10);
    EXPECT_EQ(s.EditorAlignH, 1);
    EXPECT_TRUE(s.EditorFilled);
    EXPECT_EQ(s.EditorFrameColor, 0xFFFF00);
    EXPECT_EQ(s.EditorFrameOpacity, 30);
    EXPECT_EQ(s.EditorFrameThickness, 13);
    EXPECT_EQ(s.EditorFrameMargin, 20);

    // And back again unchanged.
    Settings again;
    // Values already rounded survive a second trip through the templates unchanged.
    TemplatesToSettings(TemplatesFromSettings(s), again);
    EXPECT_EQ(again.EditorColor, s.EditorColor);
    EXPECT_EQ(again.EditorFillColor, s.EditorFillColor);
    EXPECT_EQ(again.EditorFrameOpacity, s.EditorFrameOpacity);
    EXPECT_EQ(again.EditorThickness, s.EditorThickness);
}

}  // namespace
