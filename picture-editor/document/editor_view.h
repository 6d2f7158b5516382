#pragma once
// The canvas view of the picture editor: zoom and the canvas position of the image's top-left
// corner. Canvas coordinates are client pixels of the canvas window; image coordinates are pixels
// of the picture.
#include "picture-editor/document/editor_object.h"

namespace Editor {

struct View {
    static constexpr float kMinZoom = 0.05f;
    static constexpr float kMaxZoom = 16.0f;
    static constexpr float kWheelIn = 1.15f;          // one notch forward
    static constexpr float kWheelOut = 0.86956525f;   // one notch backward (1 / 1.15)

    float zoom = 1;      // 1 = 100 %
    float offsetX = 0;   // canvas position of the image's top-left corner
    float offsetY = 0;
    bool userZoomed = false;

    // Places the image in the middle of the canvas at the current zoom.
    void Centre(float canvasW, float canvasH, float imageW, float imageH);
    // The largest zoom that shows the whole image, never above 1, then centred. Nothing happens
    // for a canvas of 1 pixel or less in either direction or an empty image.
    void Fit(float canvasW, float canvasH, float imageW, float imageH);
    // Zoom 1, the image point under the canvas centre staying there; sets userZoomed.
    void ActualSize(float canvasW, float canvasH);
    // Positive notches zoom in, negative out, by 1.15 per notch within kMinZoom..kMaxZoom; the
    // image point under the cursor (canvas coordinates) stays under it; sets userZoomed. A notch
    // is a wheel delta of 120; smaller deltas are fractions of one.
    void Wheel(float notches, float cursorX, float cursorY);
    // Moves the image by a mouse movement in canvas pixels.
    void Pan(float dx, float dy);

    PointF ImageToCanvas(PointF p) const;
    PointF CanvasToImage(PointF p) const;

private:
    // Sets the zoom keeping the image point under canvas point (cx, cy) in place.
    void ZoomAbout(float newZoom, float cx, float cy);
};

}  // namespace Editor
