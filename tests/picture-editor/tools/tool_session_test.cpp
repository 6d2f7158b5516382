// The picture editor's tools without a window: hit testing with handles, the tool session's
// press / move / release rules for drawing and dragging, and the options row's rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "picture-editor/document/document.h"
#include "picture-editor/document/style_templates.h"
#include "picture-editor/tools/hit_test.h"
#include "picture-editor/tools/options_row.h"
#include "picture-editor/tools/tool_session.h"

using namespace Editor;

namespace {

// Sets only the type and the two corners, so thickness and the other fields keep Object's
// defaults; later checks expect a default thickness of 3.
Object Make(int type, float x0, float y0, float x1, float y1) {
    Object o;
    o.type = type;
    o.x0 = x0, o.y0 = y0, o.x1 = x1, o.y1 = y1;
    return o;
}

// A document with an open 1000 x 800 picture.
class ToolTest : public ::testing::Test {
protected:
    // Press does nothing without an open picture, so every fixture test starts with a blank 1000 x
    // 800 premultiplied BGRA bitmap opened under an empty path.
    void SetUp() override {
        ImagePtr bitmap;
        ASSERT_HRESULT_SUCCEEDED(GetWicFactory()->CreateBitmap(1000, 800, GUID_WICPixelFormat32bppPBGRA,
                                                                WICBitmapCacheOnLoad, &bitmap));
        doc.Open(bitmap, L"");
    }

    // Press, moves, release with the current tool at zoom 1.
    ReleaseResult Stroke(std::initializer_list<PointF> points, float imageHeight = 800) {
        // The first point is a single press at zoom 1 with the drawing template. Every later point
        // is a Move, and the last point is also the release point. With a single point there is no
        // Move, and the release happens where the press was. imageHeight reaches Release, where it
        // sizes the default text box.
        auto it = points.begin();
        session.Press(doc, *it, false, 1, drawing);
        for (++it; it != points.end(); ++it) session.Move(doc, *it);
        return session.Release(doc, *(points.end() - 1), imageHeight);
    }

    // Members are built in declaration order and destroyed in reverse, so COM is initialised
    // before doc takes the bitmap and stays up until doc is gone.
    ScopedComInit com_{COINIT_APARTMENTTHREADED};
    Document doc;
    ToolSession session;
    // Passed to every Press; it stays default-built unless a test sets colour or intensity.
    Object drawing;  // the drawing template
};

// Hit testing.

TEST(HitTest, BoxTypesAnswerHandlesThenBody) {
    // The box is 10,10 to 110,60. Handles sit at the corners and edge midpoints and also answer a
    // few pixels off: {116,66} is 6 past the bottom-right corner on each axis. The body reaches 5
    // but not 7 pixels below the bottom edge.
    struct Case {
        PointF p;
        int handle;
    } cases[] = {
        {{10, 10}, kHandleTopLeft},     {{60, 12}, kHandleTop},       {{107, 5}, kHandleTopRight},
        {{110, 35}, kHandleRight},      {{116, 66}, kHandleBottomRight}, {{60, 60}, kHandleBottom},
        {{10, 60}, kHandleBottomLeft},  {{4, 35}, kHandleLeft},       {{50, 30}, kHandleBody},
        {{30, 65}, kHandleBody},        {{30, 67}, -1},               {{200, 30}, -1},
    };
    // The same box rules are expected for all six of these box-shaped types.
    for (int type : {kPencil, kRectangle, kOval, kText, kBlur, kMosaic}) {
        const Object o = Make(type, 10, 10, 110, 60);
        for (const Case& c : cases)
            EXPECT_EQ(HitHandle(o, c.p, 1), c.handle) << "type " << type << " at " << c.p.x << "," << c.p.y;
    }
    // Tolerances are screen pixels: zoomed in 4 times, 8 screen pixels are 2 image pixels.
    const Object box = Make(kRectangle, 10, 10, 110, 60);
    // At zoom 4, {13,13} is 3 image pixels (12 screen pixels) from the corner and counts as body.
    // {12,12} is 8 screen pixels away and still grabs the handle. {30,62} is 8 screen pixels below
    // the box and misses.
    EXPECT_EQ(HitHandle(box, {13, 13}, 4), kHandleBody);
    EXPECT_EQ(HitHandle(box, {12, 12}, 4), kHandleTopLeft);
    EXPECT_EQ(HitHandle(box, {30, 62}, 4), -1);
    // A thick outline widens the body.
    Object thick = box;
    thick.thickness = 20;
    // 19 pixels below the bottom edge is body once the thickness is 20, whereas 7 below missed at
    // the default thickness.
    EXPECT_EQ(HitHandle(thick, {30, 79}, 1), kHandleBody);
}

TEST(HitTest, SegmentsAnswerTheirEndsAndANarrowBand) {
    Object line = Make(kLine, 200, 200, 300, 250);
    EXPECT_EQ(HitHandle(line, {205, 203}, 1), kHandleStart);
    EXPECT_EQ(HitHandle(line, {296, 246}, 1), kHandleEnd);
    EXPECT_EQ(HitHandle(line, {250, 230}, 1), kHandleBody);  // 4.5 from the segment
    EXPECT_EQ(HitHandle(line, {250, 240}, 1), -1);           // 13.4 away, inside the box
    EXPECT_EQ(HitHandle(line, {320, 260}, 1), -1);
    // A thicker line widens the band, so the point 13.4 away now counts as body.
    line.thickness = 20;
    EXPECT_EQ(HitHandle(line, {250, 240}, 1), kHandleBody);
    Object arrow = Make(kArrow, 200, 200, 300, 250);
    arrow.flipX = true;  // from (300, 200) to (200, 250)
    EXPECT_EQ(HitHandle(arrow, {300, 200}, 1), kHandleStart);
    EXPECT_EQ(HitHandle(arrow, {200, 250}, 1), kHandleEnd);
    // {200,200} is a corner of the bounding box but far from the segment, so segments do not offer
    // box corner handles.
    EXPECT_EQ(HitHandle(arrow, {200, 200}, 1), -1);
}

TEST(HitTest, CalloutTailAndFrameBand) {
    Object callout = Make(kCallout, 400, 400, 500, 450);
    callout.tail = {550, 520};
    // The tail handle answers a few pixels off the tail point, like the box handles do.
    EXPECT_EQ(HitHandle(callout, {553, 516}, 1), kHandleTail);
    EXPECT_EQ(HitHandle(callout, {450, 425}, 1), kHandleBody);
    EXPECT_EQ(HitHandle(callout, {500, 450}, 1), kHandleBottomRight);
    // A point between the box and the tail hits nothing.
    EXPECT_EQ(HitHandle(callout, {530, 500}, 1), -1);

    Object frame = Make(kFrame, 0, 0, 1000, 800);
    frame.margin = 20;
    frame.thickness = 12;  // band 20..32, widened by 6 to 14..38
    struct Case {
        float x;
        int handle;
    } cases[] = {{13, -1}, {15, kHandleFixed}, {25, kHandleFixed}, {37, kHandleFixed}, {39, -1}, {500, -1}};
    // A frame answers only kHandleFixed, and only inside its widened band. 13 and 39 fall just
    // outside 14..38, and 500 is the open middle.
    for (const Case& c : cases) EXPECT_EQ(HitHandle(frame, {c.x, 400}, 1), c.handle) << c.x;
    EXPECT_EQ(HitHandle(frame, {500, 785}, 1), kHandleFixed);  // the bottom band
}

// Later entries are treated as on top: at (75,75) the oval at index 2 beats the rectangle under
// it.
TEST(HitTest, TheTopmostObjectWins) {
    std::vector<Object> objects = {Make(kFrame, 0, 0, 1000, 800), Make(kRectangle, 0, 0, 100, 100),
                                   Make(kOval, 50, 50, 150, 150)};
    objects[0].margin = 0;
    objects[0].thickness = 30;
    HitResult hit = HitTest(objects, {75, 75}, 1);
    EXPECT_EQ(hit.index, 2);
    EXPECT_EQ(hit.handle, kHandleBody);
    // (20,20) lies in the rectangle and in the frame's band; the rectangle, being later, wins.
    hit = HitTest(objects, {20, 20}, 1);
    EXPECT_EQ(hit.index, 1);
    hit = HitTest(objects, {500, 10}, 1);
    EXPECT_EQ(hit.index, 0);
    EXPECT_EQ(hit.handle, kHandleFixed);
    // The frame's interior is not part of it, so a point there hits nothing.
    hit = HitTest(objects, {500, 400}, 1);
    EXPECT_EQ(hit.index, -1);
}

// Drawing.

TEST_F(ToolTest, AClickWithTheRectangleToolCreatesNothing) {
    session.SelectTool(kToolRectangle);
    // Even a press that will turn out to be a click captures the pointer and starts an in-progress
    // object.
    EXPECT_EQ(session.Press(doc, {50, 50}, false, 1, drawing).action, PressAction::Capture);
    EXPECT_NE(session.InProgress(), nullptr);
    // A 2 x 1 drag is treated as a click for a box tool: the object is discarded, with no undo
    // step and no dirty flag.
    EXPECT_EQ(session.Release(doc, {52, 51}, 800).action, ReleaseAction::None);
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.dirty);
    EXPECT_EQ(session.InProgress(), nullptr);
    // A flat line is no click: one direction is enough.
    session.SelectTool(kToolLine);
    EXPECT_EQ(Stroke({{50, 50}, {150, 50}}).action, ReleaseAction::Added);
}

TEST_F(ToolTest, ShapesAreAddedOrderedSelectedAndTheToolResets) {
    drawing.colour = {0, 0, 1, 1};
    session.SelectTool(kToolRectangle);
    // Dragged from (60,40) back to (10,10), the stored box is ordered: x0,y0 is 10,10 and x1,y1 is
    // 60,40. The colour comes from the drawing template.
    const ReleaseResult r = Stroke({{60, 40}, {30, 20}, {10, 10}});
    EXPECT_EQ(r.action, ReleaseAction::Added);
    // resetTool is left at its default here, and the tool goes back to select, so that default
    // resets the tool.
    EXPECT_TRUE(r.toolChanged);
    ASSERT_EQ(doc.objects.size(), 1u);
    const Object& o = doc.objects[0];
    EXPECT_EQ(o.type, kRectangle);
    EXPECT_EQ(o.x0, 10);
    EXPECT_EQ(o.y0, 10);
    EXPECT_EQ(o.x1, 60);
    EXPECT_EQ(o.y1, 40);
    EXPECT_EQ(o.colour.b, 1);
    EXPECT_EQ(session.Selected(), 0);
    EXPECT_EQ(session.CurrentTool(), kToolSelect);
    EXPECT_EQ(doc.UndoCount(), 1u);
    EXPECT_TRUE(doc.dirty);
}

TEST_F(ToolTest, ResetToolAppliesToShapesButNotToPencilStrokes) {
    // The cases share one document, so objects pile up. A pencil keeps its tool even with
    // resetTool on, while the arrow behaves like the rectangle.
    struct Case {
        int tool;
        bool resetTool;
        int toolAfter;
    } cases[] = {
        {kToolRectangle, true, kToolSelect}, {kToolPencil, true, kToolPencil},
        {kToolRectangle, false, kToolRectangle}, {kToolArrow, true, kToolSelect},
    };
    for (const Case& c : cases) {
        session.resetTool = c.resetTool;
        session.SelectTool(c.tool);
        EXPECT_EQ(Stroke({{100, 100}, {150, 120}, {200, 180}}).action, ReleaseAction::Added) << c.tool;
        EXPECT_EQ(session.CurrentTool(), c.toolAfter) << c.tool << " " << c.resetTool;
    }
}

TEST_F(ToolTest, PencilStrokesCollectPointsAndNeedTwo) {
    session.SelectTool(kToolPencil);
    // One point, or two identical points, make no pencil object: a stroke needs two distinct
    // points.
    EXPECT_EQ(Stroke({{100, 100}}).action, ReleaseAction::None);
    EXPECT_EQ(Stroke({{100, 100}, {100, 100}}).action, ReleaseAction::None);
    EXPECT_TRUE(doc.objects.empty());
    // The box wraps all the points: x 100..140, y 90..130.
    EXPECT_EQ(Stroke({{100, 100}, {140, 90}, {120, 130}}).action, ReleaseAction::Added);
    ASSERT_EQ(doc.objects.size(), 1u);
    const Object& o = doc.objects[0];
    EXPECT_EQ(o.type, kPencil);
    EXPECT_EQ(o.points.size(), 3u);
    EXPECT_EQ(o.x0, 100);
    EXPECT_EQ(o.y0, 90);
    EXPECT_EQ(o.x1, 140);
    EXPECT_EQ(o.y1, 130);
}

TEST_F(ToolTest, LinesRememberWhereTheyStarted) {
    session.SelectTool(kToolArrow);
    // Drawn from (300,300) back to (100,200), the box is ordered, yet SegmentStart still answers
    // the press point, so the direction is kept apart from the box.
    Stroke({{300, 300}, {100, 200}});
    ASSERT_EQ(doc.objects.size(), 1u);
    const Object& o = doc.objects[0];
    EXPECT_EQ(o.type, kArrow);
    EXPECT_EQ(SegmentStart(o).x, 300);
    EXPECT_EQ(SegmentStart(o).y, 300);
    EXPECT_EQ(SegmentEnd(o).x, 100);
    EXPECT_EQ(SegmentEnd(o).y, 200);
    EXPECT_LE(o.x0, o.x1);
    EXPECT_LE(o.y0, o.y1);
}

TEST_F(ToolTest, MosaicCellsAreClampedBlurIsNot) {
    struct Case {
        int tool;
        float intensity, expected;
    } cases[] = {{kToolMosaic, 100, 60}, {kToolMosaic, 1, 2}, {kToolMosaic, 30, 30}, {kToolBlur, 100, 100}};
    for (const Case& c : cases) {
        drawing.intensity = c.intensity;
        session.SelectTool(c.tool);
        session.Press(doc, {10, 10}, false, 1, drawing);
        ASSERT_NE(session.InProgress(), nullptr);
        EXPECT_EQ(session.InProgress()->intensity, c.expected) << c.tool << " " << c.intensity;
        // CancelCapture drops the in-progress object without adding it, which is why the document
        // stays empty.
        session.CancelCapture();
        EXPECT_EQ(session.InProgress(), nullptr);
    }
    EXPECT_TRUE(doc.objects.empty());
}

TEST_F(ToolTest, AClickWithTheTextToolAsksForTextWithTheDefaultBox) {
    struct Case {
        int tool;
        float imageHeight, t;
    } cases[] = {{kToolText, 1000, 60}, {kToolText, 100, 24}, {kToolCallout, 1000, 60}};
    for (const Case& c : cases) {
        session.SelectTool(c.tool);
        // (100,50) to (101,51) counts as a click, so the default box is used.
        EXPECT_EQ(Stroke({{100, 50}, {101, 51}}, c.imageHeight).action, ReleaseAction::NeedsText);
        const Object* o = session.InProgress();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->x0, 100);
        EXPECT_EQ(o->y0, 50);
        EXPECT_FLOAT_EQ(o->y1, 50 + c.t);
        EXPECT_FLOAT_EQ(o->x1, 100 + 8 * c.t);
        if (c.tool == kToolCallout) {
            EXPECT_FLOAT_EQ(o->tail.x, o->x1 + 2 * c.t);
            EXPECT_FLOAT_EQ(o->tail.y, o->y1 + 1.5f * c.t);
        }
        EXPECT_FALSE(session.FinishText(doc, L""));  // empty or cancelled: nothing is made
        EXPECT_EQ(session.InProgress(), nullptr);
    }
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_FALSE(doc.CanUndo());

    // A dragged box is kept as drawn; a text makes the object.
    session.SelectTool(kToolCallout);
    EXPECT_EQ(Stroke({{200, 300}, {400, 380}}).action, ReleaseAction::NeedsText);
    EXPECT_EQ(session.InProgress()->tail.x, 200);  // the press point
    EXPECT_TRUE(session.FinishText(doc, L"Привет"));
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(doc.objects[0].type, kCallout);
    EXPECT_EQ(doc.objects[0].text, L"Привет");
    // A dragged box keeps its drawn size: x1 stays 400.
    EXPECT_EQ(doc.objects[0].x1, 400);
    EXPECT_EQ(doc.UndoCount(), 1u);
    EXPECT_EQ(session.Selected(), 0);
    EXPECT_EQ(session.CurrentTool(), kToolSelect);
}

TEST_F(ToolTest, NothingHappensWithoutAPictureOrWithTheCropTool) {
    session.SelectTool(kToolCrop);
    // The crop tool does not start anything through Press.
    EXPECT_EQ(session.Press(doc, {10, 10}, false, 1, drawing).action, PressAction::None);
    Document empty;
    session.SelectTool(kToolRectangle);
    // Without an open picture even a drawing tool returns None.
    EXPECT_EQ(session.Press(empty, {10, 10}, false, 1, drawing).action, PressAction::None);
    EXPECT_EQ(session.InProgress(), nullptr);
}

// Selecting and dragging.

TEST_F(ToolTest, APressOnABodyWithoutMovingLeavesOneUndoStepAndDirty) {
    doc.objects.push_back(Make(kRectangle, 100, 100, 200, 200));
    // With the select tool, a press on a body selects it and pushes the undo step at press time,
    // before any movement.
    const PressResult press = session.Press(doc, {150, 150}, false, 1, drawing);
    EXPECT_EQ(press.action, PressAction::Capture);
    EXPECT_EQ(session.Selected(), 0);
    EXPECT_EQ(doc.UndoCount(), 1u);
    // dirty is cleared here to show that Release sets it again even though nothing moved.
    doc.dirty = false;
    EXPECT_EQ(session.Release(doc, {150, 150}, 800).action, ReleaseAction::DragEnded);
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.UndoCount(), 1u);
    EXPECT_EQ(doc.objects[0].x0, 100);
    EXPECT_EQ(doc.objects[0].y1, 200);
}

TEST_F(ToolTest, DraggingTheBodyMovesBoxAndTail) {
    Object callout = Make(kCallout, 100, 100, 200, 150);
    callout.tail = {250, 250};
    doc.objects.push_back(callout);
    // The pointer moves by (20,20) in total, and both the box and the tail shift by that amount.
    // The whole drag is one undo step.
    session.Press(doc, {150, 120}, false, 1, drawing);
    session.Move(doc, {160, 125});
    session.Move(doc, {170, 140});
    session.Release(doc, {170, 140}, 800);
    const Object& o = doc.objects[0];
    EXPECT_EQ(o.x0, 120);
    EXPECT_EQ(o.y0, 120);
    EXPECT_EQ(o.x1, 220);
    EXPECT_EQ(o.y1, 170);
    EXPECT_EQ(o.tail.x, 270);
    EXPECT_EQ(o.tail.y, 270);
    EXPECT_EQ(doc.UndoCount(), 1u);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.objects[0].x0, 100);
}

TEST_F(ToolTest, EdgeAndCornerHandlesMoveTheirEdges) {
    // The oval is 100..200 on both axes. An edge handle changes only its own edge, so the other
    // axis of the target point is ignored: the top handle moved to (170,60) changes only y0.
    struct Case {
        PointF press, to;
        float x0, y0, x1, y1;
    } cases[] = {
        {{100, 100}, {90, 80}, 90, 80, 200, 200},    // top-left
        {{150, 100}, {170, 60}, 100, 60, 200, 200},  // top
        {{200, 100}, {230, 120}, 100, 120, 230, 200},  // top-right
        {{200, 150}, {260, 10}, 100, 100, 260, 200},  // right
        {{200, 200}, {210, 220}, 100, 100, 210, 220},  // bottom-right
        {{150, 200}, {0, 250}, 100, 100, 200, 250},   // bottom
        {{100, 200}, {120, 190}, 120, 100, 200, 190},  // bottom-left
        {{100, 150}, {300, 150}, 200, 100, 300, 200},  // left past the right edge: ordered
    };
    for (const Case& c : cases) {
        doc.objects = {Make(kOval, 100, 100, 200, 200)};
        // Clears any selection left by the previous case, so that each press starts with nothing
        // selected.
        session.Select(-1);
        ASSERT_EQ(session.Press(doc, c.press, false, 1, drawing).action, PressAction::Capture);
        session.Move(doc, c.to);
        session.Release(doc, c.to, 800);
        const Object& o = doc.objects[0];
        EXPECT_EQ(o.x0, c.x0) << c.press.x << "," << c.press.y;
        EXPECT_EQ(o.y0, c.y0) << c.press.x << "," << c.press.y;
        EXPECT_EQ(o.x1, c.x1) << c.press.x << "," << c.press.y;
        EXPECT_EQ(o.y1, c.y1) << c.press.x << "," << c.press.y;
    }
}

TEST_F(ToolTest, DraggingALinesEndAcrossTheStartFlipsItKeepingTheStart) {
    doc.objects.push_back(Make(kLine, 100, 100, 200, 150));
    ASSERT_EQ(session.Press(doc, {200, 150}, false, 1, drawing).action, PressAction::Capture);
    // The end (200,150) is dragged past the start on both axes. The box is reordered to 50..100 by
    // 80..100, and flipX and flipY are set so that SegmentStart still answers (100,100).
    session.Move(doc, {50, 80});
    session.Release(doc, {50, 80}, 800);
    const Object& o = doc.objects[0];
    EXPECT_EQ(SegmentStart(o).x, 100);
    EXPECT_EQ(SegmentStart(o).y, 100);
    EXPECT_EQ(SegmentEnd(o).x, 50);
    EXPECT_EQ(SegmentEnd(o).y, 80);
    EXPECT_TRUE(o.flipX);
    EXPECT_TRUE(o.flipY);
    EXPECT_EQ(o.x0, 50);
    EXPECT_EQ(o.y1, 100);

    // Now the start: the end stays.
    ASSERT_EQ(session.Press(doc, {100, 100}, false, 1, drawing).action, PressAction::Capture);
    // The start is now moved instead; through the flip flags the end keeps (50,80).
    session.Move(doc, {20, 300});
    session.Release(doc, {20, 300}, 800);
    EXPECT_EQ(SegmentStart(o).x, 20);
    EXPECT_EQ(SegmentStart(o).y, 300);
    EXPECT_EQ(SegmentEnd(o).x, 50);
    EXPECT_EQ(SegmentEnd(o).y, 80);
}

// The box 100..200 by 100..150 is stretched to 300,250: x scales by 2 and y by 3 from the fixed
// top-left. For example, (125,125) becomes (150,175).
TEST_F(ToolTest, ResizingAPencilBoxStretchesItsPoints) {
    Object stroke = Make(kPencil, 100, 100, 200, 150);
    stroke.points = {{100, 100}, {150, 150}, {200, 100}, {125, 125}};
    doc.objects.push_back(stroke);
    ASSERT_EQ(session.Press(doc, {200, 150}, false, 1, drawing).action, PressAction::Capture);
    session.Move(doc, {300, 250});
    session.Release(doc, {300, 250}, 800);
    const std::vector<PointF>& p = doc.objects[0].points;
    const PointF expected[] = {{100, 100}, {200, 250}, {300, 100}, {150, 175}};
    ASSERT_EQ(p.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(p[i].y, expected[i].y) << i;
    }
    // The body moves the points with the box.
    session.Press(doc, {200, 175}, false, 1, drawing);
    // There is no Move before this Release, yet the release point alone gives a shift of (10,-10):
    // (200,250) becomes (210,240).
    session.Release(doc, {210, 165}, 800);
    EXPECT_FLOAT_EQ(doc.objects[0].points[1].x, 210);
    EXPECT_FLOAT_EQ(doc.objects[0].points[1].y, 240);
}

TEST_F(ToolTest, TheTailFollowsThePointer) {
    Object callout = Make(kCallout, 100, 100, 200, 150);
    callout.tail = {300, 300};
    doc.objects.push_back(callout);
    // A press near the tail grabs it; the tail follows the pointer while the box stays where it
    // was.
    ASSERT_EQ(session.Press(doc, {302, 298}, false, 1, drawing).action, PressAction::Capture);
    session.Move(doc, {50, 400});
    session.Release(doc, {50, 400}, 800);
    EXPECT_EQ(doc.objects[0].tail.x, 50);
    EXPECT_EQ(doc.objects[0].tail.y, 400);
    EXPECT_EQ(doc.objects[0].x0, 100);
}

TEST_F(ToolTest, FramesAreSelectedButNotDraggedAndEmptySpotsPan) {
    Object frame = Make(kFrame, 0, 0, 1000, 800);
    frame.margin = 0;
    frame.thickness = 20;
    doc.objects.push_back(frame);
    // A press on the frame band selects the frame but returns None: no capture, no undo step and
    // no drag.
    PressResult press = session.Press(doc, {10, 400}, false, 1, drawing);
    EXPECT_EQ(press.action, PressAction::None);
    EXPECT_EQ(session.Selected(), 0);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(session.Dragging());

    struct Case {
        int panButton;
        PressAction action;
    } cases[] = {{0, PressAction::Pan}, {1, PressAction::None}, {2, PressAction::None}};
    // A press on an empty spot clears the selection in every case; only panButton 0 turns that
    // press into Pan.
    for (const Case& c : cases) {
        session.panButton = c.panButton;
        session.Select(0);
        EXPECT_EQ(session.Press(doc, {500, 400}, false, 1, drawing).action, c.action) << c.panButton;
        EXPECT_EQ(session.Selected(), -1);
    }
}

TEST_F(ToolTest, ADoubleClickOnATextEditsIt) {
    Object text = Make(kText, 100, 100, 300, 150);
    text.text = L"old";
    doc.objects = {Make(kRectangle, 400, 400, 500, 500), text};
    // A double-click on a text returns EditText with the object's index and pushes no undo step,
    // unlike an ordinary press on a body.
    PressResult press = session.Press(doc, {200, 125}, true, 1, drawing);
    EXPECT_EQ(press.action, PressAction::EditText);
    EXPECT_EQ(press.object, 1);
    EXPECT_EQ(session.Selected(), 1);
    EXPECT_FALSE(doc.CanUndo());
    // Replacing the text is the change, so it pushes the single undo step.
    EXPECT_TRUE(session.ReplaceObjectText(doc, 1, L"new"));
    EXPECT_EQ(doc.objects[1].text, L"new");
    EXPECT_EQ(doc.UndoCount(), 1u);
    // On a rectangle a double-click is a press.
    EXPECT_EQ(session.Press(doc, {450, 450}, true, 1, drawing).action, PressAction::Capture);
}

TEST_F(ToolTest, SelectionDeleteAndEscape) {
    doc.objects = {Make(kRectangle, 0, 0, 50, 50), Make(kOval, 100, 100, 150, 150)};
    // Choosing the select tool keeps the selection; choosing a drawing tool clears it.
    session.Select(1);
    session.SelectTool(kToolSelect);
    EXPECT_EQ(session.Selected(), 1);
    session.SelectTool(kToolOval);
    EXPECT_EQ(session.Selected(), -1);

    // An index with no object behind it makes DeleteSelected fail without pushing a step.
    session.Select(5);
    EXPECT_FALSE(session.DeleteSelected(doc));  // no such object
    EXPECT_FALSE(doc.CanUndo());
    session.Select(0);
    EXPECT_TRUE(session.DeleteSelected(doc));
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(doc.objects[0].type, kOval);
    EXPECT_EQ(session.Selected(), -1);
    EXPECT_EQ(doc.UndoCount(), 1u);

    session.Select(0);
    // The first Escape clears only the selection; the second, with nothing selected, returns to
    // the select tool.
    session.Escape();
    EXPECT_EQ(session.Selected(), -1);
    EXPECT_EQ(session.CurrentTool(), kToolOval);
    session.Escape();
    EXPECT_EQ(session.CurrentTool(), kToolSelect);
}

TEST_F(ToolTest, CursorsShowWhatAPressWouldDo) {
    Object frame = Make(kFrame, 0, 0, 1000, 800);
    frame.margin = 0;
    frame.thickness = 10;
    Object callout = Make(kCallout, 100, 100, 200, 200);
    callout.tail = {300, 300};
    doc.objects = {frame, callout};
    // Corners give diagonal cursors (top-left and bottom-right NWSE, the other two NESW), edges
    // give NS or WE, and the body gives Move. The tail gives Cross, the frame band Hand and empty
    // space Arrow.
    struct Case {
        PointF p;
        CursorKind cursor;
    } cases[] = {
        {{150, 150}, CursorKind::Move},    {{100, 100}, CursorKind::SizeNWSE}, {{200, 200}, CursorKind::SizeNWSE},
        {{200, 100}, CursorKind::SizeNESW}, {{100, 200}, CursorKind::SizeNESW}, {{150, 100}, CursorKind::SizeNS},
        {{150, 200}, CursorKind::SizeNS},  {{100, 150}, CursorKind::SizeWE},   {{200, 150}, CursorKind::SizeWE},
        {{300, 300}, CursorKind::Cross},   {{5, 400}, CursorKind::Hand},       {{600, 400}, CursorKind::Arrow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session.CursorAt(doc, c.p, 1), c.cursor) << c.p.x << "," << c.p.y;
    // With a drawing tool the cursor is Cross even over an object's body.
    session.SelectTool(kToolBlur);
    EXPECT_EQ(session.CursorAt(doc, {150, 150}, 1), CursorKind::Cross);
}

TEST_F(ToolTest, ThousandsOfObjectsStayLinear) {
    // Every change copies the object list into the history, so each step costs the list's length;
    // nothing else may grow with the product of history and list.
    const auto start = std::chrono::steady_clock::now();
    session.resetTool = false;
    session.SelectTool(kToolRectangle);
    // x cycles through 0..899 and y steps by 100 per 900 objects, so every rectangle lies above y
    // 320 and the later hit tests at y 700 all miss.
    for (int i = 0; i < 3000; ++i) {
        const float x = static_cast<float>(i % 900), y = static_cast<float>(i / 900 * 100);
        ASSERT_EQ(Stroke({{x, y}, {x + 20, y + 20}}).action, ReleaseAction::Added);
    }
    EXPECT_EQ(doc.objects.size(), 3000u);
    // 3000 additions leave only 40 undo steps, so the history is capped.
    EXPECT_EQ(doc.UndoCount(), 40u);
    int hits = 0;
    for (int i = 0; i < 2000; ++i)
        hits += HitTest(doc.objects, {static_cast<float>(i % 1000), 700}, 1).index >= 0;
    EXPECT_EQ(hits, 0);
    session.SelectTool(kToolSelect);
    // This drag copies the full 3000-object list into the history once more. No time limit is
    // asserted; the time is only printed.
    session.Press(doc, {5, 5}, false, 1, drawing);
    session.Release(doc, {15, 15}, 800);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("3000 objects added and 2000 hit tests in %.2f s\n", seconds);
}

// The options row.

TEST(OptionsRow, VisibleControlsFollowTheType) {
    // Control ids run from 300 to 329. Control 301 shows for the filled oval and for text and
    // callout, but not for the unfilled rectangle or the filled pencil.
    struct Case {
        int type;
        bool filled;
        int tool;
        std::vector<int> visible;
    } cases[] = {
        {kRectangle, false, kToolSelect, {300, 302, 304}},
        {kOval, true, kToolOval, {300, 301, 302, 304}},
        {kPencil, true, kToolPencil, {300, 302}},
        {kArrow, false, kToolArrow, {300, 302}},
        {kText, false, kToolText, {300, 301, 302, 308, 309, 310}},
        {kCallout, false, kToolSelect, {300, 301, 302, 308, 309, 310}},
        {kBlur, false, kToolBlur, {305, 306, 313}},
        {kMosaic, true, kToolMosaic, {305, 306, 313}},
        {kFrame, false, kToolSelect, {300, 302, 311, 312}},
        {-1, false, kToolSelect, {}},
        {-1, false, kToolCrop, {320, 321, 329}},
    };
    for (const Case& c : cases) {
        const OptionsVisibility v = VisibleOptions(c.type, c.filled, c.tool);
        for (int id = 300; id <= 329; ++id) {
            // The second term expects every id from 320 to 329 for the crop tool with nothing
            // selected, so the listed 320, 321 and 329 are a subset of it.
            const bool expected = std::find(c.visible.begin(), c.visible.end(), id) != c.visible.end() ||
                                  (id >= 320 && c.tool == kToolCrop && c.type < 0);
            EXPECT_EQ(v.IsVisible(id), expected) << "type " << c.type << " control " << id;
        }
    }
}

TEST_F(ToolTest, TheRowShowsTheSelectedObjectElseTheTool) {
    StyleTemplates templates;
    templates.drawing.thickness = 7;
    doc.objects = {Make(kMosaic, 0, 0, 10, 10)};
    // A valid selection shows its own type; with nothing selected the tool's type is shown; an
    // index with no object gives -1.
    EXPECT_EQ(ShownType(doc, 0, kToolSelect), kMosaic);
    EXPECT_EQ(ShownType(doc, -1, kToolCallout), kCallout);
    EXPECT_EQ(ShownType(doc, 3, kToolSelect), -1);
    // With nothing selected the template's thickness 7 is shown; with the mosaic selected, its own
    // default 3 is shown.
    EXPECT_EQ(ShownValues(doc, -1, templates).thickness, 7);
    EXPECT_EQ(ShownValues(doc, 0, templates).thickness, 3);
}

TEST(OptionsRow, StrengthScalesAndLabels) {
    // Positions 0..200 map to blur intensities 2..250, with 100 giving 64, so the scale is not
    // linear.
    EXPECT_FLOAT_EQ(BlurIntensity(0), 2);
    EXPECT_FLOAT_EQ(BlurIntensity(100), 64);
    EXPECT_FLOAT_EQ(BlurIntensity(200), 250);
    EXPECT_EQ(BlurPosition(2), 0);
    EXPECT_EQ(BlurPosition(64), 100);
    EXPECT_EQ(BlurPosition(250), 200);
    // BlurPosition clamps out-of-range intensities, and the loop checks that every position
    // survives the round trip exactly.
    EXPECT_EQ(BlurPosition(1000), 200);
    EXPECT_EQ(BlurPosition(0), 0);
    for (int p = 0; p <= 200; ++p) EXPECT_EQ(BlurPosition(BlurIntensity(p)), p) << p;

    EXPECT_EQ(StrengthRange(kBlur).min, 0);
    EXPECT_EQ(StrengthRange(kBlur).max, 200);
    EXPECT_EQ(StrengthRange(kMosaic).min, 2);
    EXPECT_EQ(StrengthRange(kMosaic).max, 60);
    // For mosaic the position is the cell size itself, clamped to 2..60.
    EXPECT_EQ(StrengthPosition(kMosaic, 12), 12);
    EXPECT_EQ(StrengthPosition(kMosaic, 99), 60);
    EXPECT_FLOAT_EQ(StrengthIntensity(kMosaic, 1), 2);
    EXPECT_FLOAT_EQ(StrengthIntensity(kBlur, 100), 64);
    EXPECT_EQ(StrengthLabel(12), L"12");
    // Position 1 gives an intensity just above 2, and it is labelled as the whole number 2.
    EXPECT_EQ(StrengthLabel(BlurIntensity(1)), L"2");

    // For 1000 x 800 with thickness 12, the maximum of 388 equals half of 800 less 12. A 50 x 50
    // picture still allows 20.
    EXPECT_EQ(MarginRange(1000, 800, 12).max, 388);
    EXPECT_EQ(MarginRange(50, 50, 12).max, 20);
    EXPECT_EQ(MarginRange(1000, 800, 12).min, 0);
    EXPECT_EQ(PixelLabel(20), L"20 px");
    EXPECT_EQ(PercentLabel(0), L"0%");
    EXPECT_EQ(PercentLabel(90), L"90%");

    // The list has 14 values, from 1 to 128. A value between two entries maps to the lower index,
    // and a value above 128 maps to the last index.
    EXPECT_EQ(kThicknessValues.front(), 1);
    EXPECT_EQ(kThicknessValues.back(), 128);
    EXPECT_EQ(ThicknessIndex(3), 2);
    EXPECT_EQ(ThicknessIndex(128), 13);
    EXPECT_EQ(ThicknessIndex(5), 3);  // between 4 and 6: the lower
    EXPECT_EQ(ThicknessIndex(500), 13);
}

TEST_F(ToolTest, AnOptionChangeReachesTheTemplateAndTheSelectedObjectWithOneStep) {
    StyleTemplates templates;
    OptionsEditor options;
    doc.objects = {Make(kRectangle, 0, 0, 10, 10), Make(kBlur, 20, 20, 40, 40)};

    // Nothing selected: the template alone.
    EXPECT_FALSE(options.Apply(doc, templates, -1, kRectangle, {kOptThickness, 13}));
    EXPECT_EQ(templates.drawing.thickness, 128);
    EXPECT_EQ(doc.objects[0].thickness, 3);
    EXPECT_FALSE(doc.CanUndo());

    // The colour is COLORREF-ordered (0x00BBGGRR), so 0x00FF0000 is pure blue. It reaches both the
    // object and the template as one undo step.
    EXPECT_TRUE(options.Apply(doc, templates, 0, kRectangle, {kOptColour, 0x00FF0000}));
    EXPECT_EQ(doc.objects[0].colour.b, 1);
    EXPECT_EQ(doc.objects[0].colour.r, 0);
    EXPECT_EQ(templates.drawing.colour.b, 1);
    EXPECT_EQ(doc.UndoCount(), 1u);
    options.Apply(doc, templates, 0, kRectangle, {kOptFilled, 1});
    EXPECT_TRUE(doc.objects[0].filled);
    EXPECT_EQ(doc.UndoCount(), 2u);

    // A trackbar drag pushes once; the next drag pushes again.
    for (int p : {50, 80, 100}) options.Apply(doc, templates, 1, kBlur, {kOptStrength, p, TrackPhase::Track});
    // The three Track calls and the End make one step. Position 100 gives intensity 64 on both the
    // object and the template.
    options.Apply(doc, templates, 1, kBlur, {kOptStrength, 100, TrackPhase::End});
    EXPECT_EQ(doc.UndoCount(), 3u);
    EXPECT_FLOAT_EQ(doc.objects[1].intensity, 64);
    EXPECT_FLOAT_EQ(templates.drawing.intensity, 64);
    // A new drag after an End pushes a fresh step on its first Track.
    options.Apply(doc, templates, 1, kBlur, {kOptFeather, 30, TrackPhase::Track});
    options.Apply(doc, templates, 1, kBlur, {kOptFeather, 40, TrackPhase::Track});
    EXPECT_EQ(doc.UndoCount(), 4u);
    EXPECT_FLOAT_EQ(doc.objects[1].feather, 40);
    // A page step is a change of its own.
    options.Apply(doc, templates, 1, kBlur, {kOptFeather, 10, TrackPhase::End});
    // The End at 10 closes the feather drag without a new step; the Single at 60 is its own step,
    // so Undo returns the feather to 10.
    options.Apply(doc, templates, 1, kBlur, {kOptFeather, 60, TrackPhase::Single});
    EXPECT_EQ(doc.UndoCount(), 5u);
    ASSERT_TRUE(doc.Undo());
    EXPECT_FLOAT_EQ(doc.objects[1].feather, 10);
}

TEST_F(ToolTest, FrameOptionsGoToTheFrameAndItsTemplate) {
    StyleTemplates templates;
    templates.frame.type = kFrame;
    OptionsEditor options;
    Object frame = Make(kFrame, 0, 0, 1000, 800);
    frame.colour = {1, 1, 1, 0.5f};
    doc.objects = {frame};
    // 0x000000FF is pure red; only the colour channels change, and the alpha stays 0.5.
    options.Apply(doc, templates, 0, kFrame, {kOptColour, 0x000000FF});
    EXPECT_EQ(doc.objects[0].colour.r, 1);
    EXPECT_EQ(doc.objects[0].colour.g, 0);
    EXPECT_EQ(doc.objects[0].colour.a, 0.5f);  // the opacity stays
    // Opacity is given as a percentage taken away from 1: 30 gives an alpha of 0.7, on both the
    // frame and the frame template.
    options.Apply(doc, templates, 0, kFrame, {kOptOpacity, 30});
    EXPECT_FLOAT_EQ(doc.objects[0].colour.a, 0.7f);
    EXPECT_FLOAT_EQ(templates.frame.colour.a, 0.7f);
    options.Apply(doc, templates, 0, kFrame, {kOptMargin, 44});
    // 6 is an index into kThicknessValues and gives 12, while the margin 44 is taken as it is.
    options.Apply(doc, templates, 0, kFrame, {kOptThickness, 6});
    EXPECT_EQ(doc.objects[0].margin, 44);
    EXPECT_EQ(doc.objects[0].thickness, 12);
    EXPECT_EQ(templates.frame.thickness, 12);
    EXPECT_EQ(templates.drawing.thickness, 3);  // the drawing template is not touched
    EXPECT_EQ(templates.drawing.colour.g, 0);
    EXPECT_EQ(templates.drawing.colour.a, 1);
}

}  // namespace
