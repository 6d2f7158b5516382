#pragma once
// One annotation drawn over the picture: its record, copied by value into the undo history.
// Coordinates are image pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace Editor {

enum ObjectType : int32_t {
    kPencil = 0,
    kArrow = 1,
    kLine = 2,
    kRectangle = 3,
    kOval = 4,
    kText = 5,
    kCallout = 6,
    kBlur = 7,
    kMosaic = 8,
    kFrame = 9,
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

struct PointF {
    float x = 0, y = 0;
};

struct Object {
    int32_t type = kRectangle;
    // The bounding rectangle, kept with x0 <= x1 and y0 <= y1 once the object is finished.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Arrows and lines: the segment starts at x1 (y1) instead of x0 (y0).
    bool flipX = false, flipY = false;
    std::vector<PointF> points;  // pencil stroke
    PointF tail;                 // callout tail
    Color colour{1, 0, 0, 1};    // stroke and text
    Color fill{1, 1, 1, 1};      // rectangle, oval and text box
    float thickness = 3;
    bool filled = false;
    std::wstring text;
    float fontSize = 24;
    bool textBox = true;
    int32_t alignH = 0;  // 0 left, 1 centre, 2 right
    int32_t alignV = 0;  // 0 top, 1 centre, 2 bottom
    std::wstring fontFace = L"Segoe UI";
    float intensity = 12;  // blur strength 2..250, mosaic cell 2..60
    bool ellipseArea = false;
    float feather = 0;  // 0..200
    float margin = 20;  // frame distance from the image edge
};

// The two ends of an arrow's or a line's segment, as the flip flags say.
inline PointF SegmentStart(const Object& o) { return {o.flipX ? o.x1 : o.x0, o.flipY ? o.y1 : o.y0}; }
inline PointF SegmentEnd(const Object& o) { return {o.flipX ? o.x0 : o.x1, o.flipY ? o.y0 : o.y1}; }

}  // namespace Editor
