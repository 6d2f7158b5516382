/*
 * Runs the canvas mouse gestures as a small state machine over one Document. Press starts either a
 * drag of the hit object with the selection tool or a new object in inProgress_, and Move extends
 * the drawing or the drag. Release ends the drag, drops a too-small shape, appends the shape, or,
 * for text and callouts, waits for FinishText. drawing_, dragging_ and awaitingText_ block a new
 * press until they clear, and each change made here to doc.objects follows a doc.Push.
 */
#include "picture-editor/tools/tool_session.h"

#include <algorithm>
#include <cmath>

#include "picture-editor/tools/hit_test.h"

namespace Editor {

namespace {

void Normalise(Object& o) {
    if (o.x0 > o.x1) std::swap(o.x0, o.x1);
    if (o.y0 > o.y1) std::swap(o.y0, o.y1);
}

bool IsClick(const Object& o) {
    return std::fabs(o.x1 - o.x0) < ToolSession::kClickSize && std::fabs(o.y1 - o.y0) < ToolSession::kClickSize;
}

// A segment from `start` to `end` as a box with flip flags.
void SetSegment(Object& o, PointF start, PointF end) {
    // Example: start (10,5) and end (2,8) give x 2..10, y 5..8, flipX true and flipY false; the
    // flags keep the direction that the ordered box loses.
    o.x0 = std::min(start.x, end.x);
    o.x1 = std::max(start.x, end.x);
    o.y0 = std::min(start.y, end.y);
    o.y1 = std::max(start.y, end.y);
    o.flipX = start.x > end.x;
    o.flipY = start.y > end.y;
}

}  // namespace

int TypeOfTool(int tool) {
    switch (tool) {
    case kToolPencil: return kPencil;
    case kToolLine: return kLine;
    case kToolArrow: return kArrow;
    case kToolRectangle: return kRectangle;
    case kToolOval: return kOval;
    case kToolText: return kText;
    case kToolCallout: return kCallout;
    case kToolBlur: return kBlur;
    case kToolMosaic: return kMosaic;
    default: return -1;
    }
}

PressResult ToolSession::Press(Document& doc, PointF p, bool doubleClick, float zoom,
                               const Object& drawingTemplate) {
    // Without an image, or while a drawing, a drag or a text prompt is open, a press does nothing.
    if (!doc.image || drawing_ || dragging_ || awaitingText_) return {};
    if (tool_ == kToolSelect) {
        const HitResult hit = HitTest(doc.objects, p, zoom);
        // A miss also clears the selection, since hit.index is -1 then.
        selected_ = hit.index;
        if (hit.index < 0) return {panButton == 0 ? PressAction::Pan : PressAction::None, -1};
        const Object& o = doc.objects[static_cast<size_t>(hit.index)];
        // A double-click on text opens the editor without an undo step; ReplaceObjectText pushes
        // its own.
        if (doubleClick && (o.type == kText || o.type == kCallout)) return {PressAction::EditText, hit.index};
        if (hit.handle == kHandleFixed) return {PressAction::None, hit.index};
        // Pushing at the press makes the whole drag one undo step; recorded_ keeps the object as
        // it was at the press, and DragTo measures every move from it, so errors do not add up
        // over many moves.
        doc.Push();
        dragging_ = true;
        dragHandle_ = hit.handle;
        pressPoint_ = p;
        recorded_ = doc.objects[static_cast<size_t>(hit.index)];
        return {PressAction::Capture, hit.index};
    }
    const int type = TypeOfTool(tool_);
    if (type < 0) return {};  // the crop tool has its own handling
    inProgress_ = drawingTemplate;
    inProgress_.type = type;
    inProgress_.points.clear();
    inProgress_.text.clear();
    inProgress_.flipX = inProgress_.flipY = false;
    // The drawing template may carry an intensity outside the mosaic range, so it is clamped to
    // 2..60.
    if (type == kMosaic) inProgress_.intensity = std::clamp(inProgress_.intensity, kMinMosaic, kMaxMosaic);
    inProgress_.x0 = inProgress_.x1 = p.x;
    inProgress_.y0 = inProgress_.y1 = p.y;
    if (type == kPencil) inProgress_.points.push_back(p);
    if (type == kCallout) inProgress_.tail = p;
    anchor_ = p;
    drawing_ = true;
    return {PressAction::Capture, -1};
}

void ToolSession::Move(Document& doc, PointF p) {
    if (drawing_) {
        Object& o = inProgress_;
        if (o.type == kPencil) {
            // A repeated position adds no point; the bounding box grows with each new point.
            if (!o.points.empty() && o.points.back().x == p.x && o.points.back().y == p.y) return;
            o.points.push_back(p);
            o.x0 = std::min(o.x0, p.x);
            o.y0 = std::min(o.y0, p.y);
            o.x1 = std::max(o.x1, p.x);
            o.y1 = std::max(o.y1, p.y);
        } else {
            // The box stays ordered; the flags tell where the press point is.
            SetSegment(o, anchor_, p);
        }
        return;
    }
    if (dragging_) DragTo(doc, p);
}

void ToolSession::DragTo(Document& doc, PointF p) {
    Object* target = SelectedObject(doc);
    if (!target) return;
    Object& o = *target;
    const Object& r = recorded_;
    const float dx = p.x - pressPoint_.x, dy = p.y - pressPoint_.y;
    // The new box before ordering: a handle dragged past the opposite edge mirrors the stroke.
    float x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    switch (dragHandle_) {
    case kHandleBody:
        x0 += dx, x1 += dx, y0 += dy, y1 += dy;
        o.tail = {r.tail.x + dx, r.tail.y + dy};
        break;
    // Dragging the tail moves only the tail and leaves the box alone.
    case kHandleTail: o.tail = p; return;
    case kHandleTopLeft: x0 = p.x, y0 = p.y; break;
    case kHandleTop: y0 = p.y; break;
    case kHandleTopRight: x1 = p.x, y0 = p.y; break;
    case kHandleRight: x1 = p.x; break;
    case kHandleBottomRight: x1 = p.x, y1 = p.y; break;
    case kHandleBottom: y1 = p.y; break;
    case kHandleBottomLeft: x0 = p.x, y1 = p.y; break;
    case kHandleLeft: x0 = p.x; break;
    case kHandleStart: SetSegment(o, p, SegmentEnd(r)); return;
    case kHandleEnd: SetSegment(o, SegmentStart(r), p); return;
    default: return;
    }
    if (o.type == kPencil && o.points.size() == r.points.size()) {
        // Pencil points scale from the recorded box, and 0.001 keeps a flat stroke from dividing
        // by zero. Example: recorded x 0..10 with the right handle dragged to -5 gives sx -0.5, so
        // the point at x 10 lands at -5, and Normalise then orders the box to -5..0.
        const float sx = (x1 - x0) / std::max(r.x1 - r.x0, 0.001f);
        const float sy = (y1 - y0) / std::max(r.y1 - r.y0, 0.001f);
        for (size_t i = 0; i < r.points.size(); ++i)
            o.points[i] = {sx * (r.points[i].x - r.x0) + x0, sy * (r.points[i].y - r.y0) + y0};
    }
    o.x0 = x0, o.y0 = y0, o.x1 = x1, o.y1 = y1;
    Normalise(o);
}

void ToolSession::AddObject(Document& doc, Object object, ReleaseResult& result) {
    const bool pencil = object.type == kPencil;
    doc.Push();
    doc.objects.push_back(std::move(object));
    selected_ = static_cast<int>(doc.objects.size()) - 1;
    result.action = ReleaseAction::Added;
    result.object = selected_;
    if (resetTool && !pencil && tool_ != kToolSelect) {
        tool_ = kToolSelect;
        result.toolChanged = true;
    }
}

ReleaseResult ToolSession::Release(Document& doc, PointF p, float imageHeight) {
    ReleaseResult result;
    if (dragging_) {
        DragTo(doc, p);
        dragging_ = false;
        // The final position is applied before dirty is set; the undo step was already pushed at
        // the press.
        doc.dirty = true;
        result.action = ReleaseAction::DragEnded;
        result.object = selected_;
        return result;
    }
    if (!drawing_) return result;
    // The release point counts as the last move, so the shape ends where the button went up.
    Move(doc, p);
    drawing_ = false;
    Object& o = inProgress_;
    if (o.type == kText || o.type == kCallout) {
        if (IsClick(o)) {
            // A click gives a default box of 8t by t, where t is 6% of the image height but at
            // least 24. Example: height 1000 gives t 60, a 480 by 60 box, and a callout tail 120
            // right of and 90 below its bottom-right corner.
            const float t = std::max(imageHeight * 0.06f, 24.0f);
            o.x0 = anchor_.x;
            o.y0 = anchor_.y;
            o.x1 = o.x0 + 8 * t;
            o.y1 = o.y0 + t;
            if (o.type == kCallout) o.tail = {o.x1 + 2 * t, o.y1 + 1.5f * t};
        }
        awaitingText_ = true;
        result.action = ReleaseAction::NeedsText;
        return result;
    }
    // A pencil stroke needs two points; other shapes are dropped when they are clicks.
    if (o.type == kPencil ? o.points.size() < 2 : IsClick(o)) return result;
    AddObject(doc, std::move(o), result);
    inProgress_ = Object{};
    return result;
}

bool ToolSession::FinishText(Document& doc, const std::wstring& text) {
    if (!awaitingText_) return false;
    // The flag clears before the empty check, so a cancel still ends the wait and a second call
    // returns false.
    awaitingText_ = false;
    if (text.empty()) return false;
    inProgress_.text = text;
    ReleaseResult ignored;
    // The result is ignored, so a tool switch made by AddObject here is not reported to the
    // caller.
    AddObject(doc, std::move(inProgress_), ignored);
    inProgress_ = Object{};
    return true;
}

bool ToolSession::ReplaceObjectText(Document& doc, int index, const std::wstring& text) {
    // The index is checked before Push, so a bad index leaves the document untouched.
    if (index < 0 || static_cast<size_t>(index) >= doc.objects.size()) return false;
    doc.Push();
    doc.objects[static_cast<size_t>(index)].text = text;
    return true;
}

void ToolSession::CancelCapture() {
    drawing_ = false;
    dragging_ = false;
}

void ToolSession::SelectTool(int tool) {
    if (tool < 0 || tool >= kToolCount) return;
    CancelCapture();
    awaitingText_ = false;
    tool_ = tool;
    if (tool != kToolSelect) selected_ = -1;
}

const Object* ToolSession::SelectedObject(const Document& doc) const {
    if (selected_ < 0 || static_cast<size_t>(selected_) >= doc.objects.size()) return nullptr;
    return &doc.objects[static_cast<size_t>(selected_)];
}

Object* ToolSession::SelectedObject(Document& doc) const {
    if (selected_ < 0 || static_cast<size_t>(selected_) >= doc.objects.size()) return nullptr;
    return &doc.objects[static_cast<size_t>(selected_)];
}

bool ToolSession::DeleteSelected(Document& doc) {
    if (!SelectedObject(doc)) return false;
    doc.Push();
    doc.objects.erase(doc.objects.begin() + selected_);
    selected_ = -1;
    return true;
}

void ToolSession::Escape() {
    if (selected_ >= 0)
        selected_ = -1;
    else
        SelectTool(kToolSelect);
}

CursorKind ToolSession::CursorAt(const Document& doc, PointF p, float zoom) const {
    if (tool_ != kToolSelect) return CursorKind::Cross;
    const HitResult hit = HitTest(doc.objects, p, zoom);
    if (hit.index < 0) return CursorKind::Arrow;
    switch (hit.handle) {
    case kHandleBody: return CursorKind::Move;
    case kHandleTopLeft:
    case kHandleBottomRight: return CursorKind::SizeNWSE;
    case kHandleTopRight:
    case kHandleBottomLeft: return CursorKind::SizeNESW;
    case kHandleTop:
    case kHandleBottom: return CursorKind::SizeNS;
    case kHandleRight:
    case kHandleLeft: return CursorKind::SizeWE;
    case kHandleFixed: return CursorKind::Hand;
    case kHandleTail: return CursorKind::Cross;
    default: return CursorKind::Arrow;
    }
}

}  // namespace Editor
