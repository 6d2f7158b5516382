#pragma once
// The numbers behind the document's drawing, as plain functions: the upload scale of images
// beyond the device's limit, the blur's stages and the mosaic's cell, the feather mask, the
// text size, and the geometry of arrows, callouts and frames.
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "picture-editor/document/editor_object.h"

namespace Editor {

// The size the image is uploaded at: its own size (scale 1) when the limit is 0 (unknown) or it
// fits; else scaled by min(limit / width, limit / height), each side rounded down and at least
// 1, and scale = scaled width / width.
struct UploadSize {
    uint32_t width = 0, height = 0;
    double scale = 1;
};
UploadSize UploadSizeFor(uint32_t width, uint32_t height, uint32_t maxBitmapSize);

// How a blur of the intensity over a region of the size is done on the image as uploaded.
struct BlurStages {
    float strength = 0;    // standard deviation in uploaded pixels
    bool twoStage = false;  // strength above 24
    int q = 1;              // the reduction factor of the two-stage blur
    float firstSigma = 0;   // the blur before reducing (two stages), or the only one
    float secondSigma = 0;  // the blur of the reduced image (two stages)
};
BlurStages BlurPlan(float intensity, float regionWidth, float regionHeight, float uploadScale);

// The mosaic's cell in uploaded pixels: max(2, intensity x upload scale).
float MosaicCell(float intensity, float uploadScale);

// The soft edge m of a region: min(feather, min(width, height) / 2); 0 without feather.
float FeatherExtent(float feather, float regionWidth, float regionHeight);

// The opacity mask of a soft-edged region: clamp(w, 16, 512) x clamp(h, 16, 512) alpha values,
// row by row (smoothstep of the distance to the edge over m). Empty when m < 0.5.
struct FeatherMask {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> alpha;
};
FeatherMask MakeFeatherMask(float m, float regionWidth, float regionHeight, bool ellipse);

// Lines of a text: line breaks + 1.
int LineCount(const std::wstring& text);
// How much of a text is laid out and drawn: all of it up to 32,767 UTF-16 units, else that many
// (one less when the cut would split a surrogate pair). Longer runs overflow the 16-bit glyph
// indices of text shaping (the test runtime crashes beyond 65,535); no box shows that much text.
inline constexpr size_t kMaxDrawnTextUnits = 32767;
size_t DrawnTextLength(const std::wstring& text);
// The drawn text size of a text object with the box height and line count:
// clamp(max(|y1 - y0| - k, 8) / lines x 0.78, 6, 800), k = 2 x thickness + 8 with a box, 2 without.
float TextSize(const Object& o, bool textBox);
// The padding of the text inside its box: thickness + 4 with a box, 0 without.
float TextPadding(const Object& o, bool textBox);

// An arrow from start to end: nothing when shorter than 1; else the shaft end and the head.
struct ArrowShape {
    bool visible = false;
    PointF shaftStart, shaftEnd;
    PointF tip, baseA, baseB;
};
ArrowShape ArrowFor(PointF start, PointF end, float thickness);

// Where a callout's arrow leaves its box: the box edge facing the tail, or the box's centre line
// on an axis where the tail lies within the box.
PointF CalloutAnchor(const Object& o);

// The rectangle a frame outlines: inset by margin + thickness / 2; empty when nothing is left.
struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return !(right > left) || !(bottom > top); }
};
RectF FrameRect(const Object& o);

}  // namespace Editor
