/*
 * Finds which object, and which handle of it, lies under an image point. HitTest walks the objects
 * topmost first and asks HitHandle, which dispatches on the object's type. Frames are hit only on
 * their band and are never draggable, and lines and arrows are hit by their end points or their
 * stroke. Callouts are tried by their tail before their box, and every other type by its eight box
 * handles or its widened box. Each tolerance is divided by the zoom, so it keeps the same size on
 * the screen.
 */
#include "picture-editor/tools/hit_test.h"

#include <algorithm>
#include <cmath>

namespace Editor {

namespace {

constexpr float kHandleTolerance = 8;  // screen pixels
constexpr float kFrameWidening = 6;
constexpr float kBoxWidening = 6;
constexpr float kSegmentTolerance = 8;

float Distance(PointF a, PointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Projects p onto the segment and clamps the projection to the ends; a zero-length segment
// measures to a. Example: a (0,0), b (10,0) and p (15,3) give t 1.5, clamped to 1, so the distance
// is measured to (10,0): about 5.83.
float DistanceToSegment(PointF p, PointF a, PointF b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

bool Inside(PointF p, float x0, float y0, float x1, float y1) {
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// Example: margin 10, thickness 4 and zoom 2 give widen 3, so the band runs from 7 to 17 image
// pixels in from each edge.
int HitFrame(const Object& o, PointF p, float zoom) {
    const float widen = kFrameWidening / zoom;
    const float outer = o.margin - widen;
    const float inner = o.margin + o.thickness + widen;
    if (!Inside(p, o.x0 + outer, o.y0 + outer, o.x1 - outer, o.y1 - outer)) return -1;
    // An inner rectangle that has vanished leaves the whole outer one as the band.
    if (Inside(p, o.x0 + inner, o.y0 + inner, o.x1 - inner, o.y1 - inner)) return -1;
    return kHandleFixed;
}

int HitSegment(const Object& o, PointF p, float zoom) {
    const float d = kHandleTolerance / zoom;
    const PointF start = SegmentStart(o), end = SegmentEnd(o);
    if (Distance(p, start) <= d) return kHandleStart;
    if (Distance(p, end) <= d) return kHandleEnd;
    // The stroke tolerance is the larger of the fixed tolerance and the object's thickness.
    if (DistanceToSegment(p, start, end) <= std::max(kSegmentTolerance, o.thickness) / zoom) return kHandleBody;
    return -1;
}

int HitBox(const Object& o, PointF p, float zoom) {
    const float d = kHandleTolerance / zoom;
    for (int h = kHandleTopLeft; h <= kHandleLeft; ++h) {
        const PointF q = HandlePoint(o, h);
        if (std::fabs(p.x - q.x) <= d && std::fabs(p.y - q.y) <= d) return h;
    }
    const float w = std::max(kBoxWidening, o.thickness) / zoom;
    if (Inside(p, o.x0 - w, o.y0 - w, o.x1 + w, o.y1 + w)) return kHandleBody;
    return -1;
}

}  // namespace

PointF HandlePoint(const Object& o, int handle) {
    const float mx = (o.x0 + o.x1) / 2, my = (o.y0 + o.y1) / 2;
    switch (handle) {
    case kHandleTopLeft: return {o.x0, o.y0};
    case kHandleTop: return {mx, o.y0};
    case kHandleTopRight: return {o.x1, o.y0};
    case kHandleRight: return {o.x1, my};
    case kHandleBottomRight: return {o.x1, o.y1};
    case kHandleBottom: return {mx, o.y1};
    case kHandleBottomLeft: return {o.x0, o.y1};
    case kHandleLeft: return {o.x0, my};
    default: return {mx, my};
    }
}

int HitHandle(const Object& o, PointF p, float zoom) {
    // A zero, negative or NaN zoom falls back to 1, so the divisions below stay finite.
    if (!(zoom > 0)) zoom = 1;
    switch (o.type) {
    case kFrame: return HitFrame(o, p, zoom);
    case kArrow:
    case kLine: return HitSegment(o, p, zoom);
    case kCallout:
        if (Distance(p, o.tail) <= kHandleTolerance / zoom) return kHandleTail;
        return HitBox(o, p, zoom);
    default: return HitBox(o, p, zoom);
    }
}

HitResult HitTest(const std::vector<Object>& objects, PointF p, float zoom) {
    // i-- > 0 visits size-1 down to 0 and skips an empty list without unsigned wrap-around.
    for (size_t i = objects.size(); i-- > 0;) {
        const int handle = HitHandle(objects[i], p, zoom);
        if (handle >= 0) return {static_cast<int>(i), handle};
    }
    return {};
}

}  // namespace Editor
