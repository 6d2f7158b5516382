#pragma once
// Which object and which of its handles lie under an image point. Tolerances are screen pixels,
// turned into image pixels by the zoom.
#include <vector>

#include "picture-editor/document/editor_object.h"

namespace Editor {

enum Handle : int {
    kHandleFixed = 0,  // selected but not draggable (frames)
    kHandleBody = 1,
    kHandleTopLeft = 2,
    kHandleTop = 3,
    kHandleTopRight = 4,
    kHandleRight = 5,
    kHandleBottomRight = 6,
    kHandleBottom = 7,
    kHandleBottomLeft = 8,
    kHandleLeft = 9,
    kHandleTail = 10,
    kHandleStart = 11,
    kHandleEnd = 12,
};

struct HitResult {
    int index = -1;  // -1: nothing under the point
    int handle = kHandleFixed;
};

// The handle of one object under p, or -1 when the object is not hit.
int HitHandle(const Object& object, PointF p, float zoom);
// Tries the objects from the last (topmost) to the first.
HitResult HitTest(const std::vector<Object>& objects, PointF p, float zoom);

// The point of an edge or corner handle (2..9) of a box.
PointF HandlePoint(const Object& object, int handle);

}  // namespace Editor
