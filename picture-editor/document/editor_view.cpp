/*
 * Maps between canvas and image coordinates by canvas = image x zoom + offset. It changes zoom and
 * offset while keeping that mapping consistent. ZoomAbout is the shared step: it reads the image
 * point under a canvas point at the old zoom, then solves the offset so that point lands there
 * again.
 */
#include "picture-editor/document/editor_view.h"

#include <algorithm>
#include <cmath>

namespace Editor {

void View::Centre(float canvasW, float canvasH, float imageW, float imageH) {
    // E.g. an 800-pixel canvas and a 400-pixel image at zoom 1 give offset 200.
    offsetX = (canvasW - imageW * zoom) / 2;
    offsetY = (canvasH - imageH * zoom) / 2;
}

void View::Fit(float canvasW, float canvasH, float imageW, float imageH) {
    if (canvasW <= 1 || canvasH <= 1 || imageW <= 0 || imageH <= 0) return;
    // E.g. a 1600 x 900 image on an 800 x 600 canvas gives min(0.5, 0.667, 1) = 0.5.
    zoom = std::min({canvasW / imageW, canvasH / imageH, 1.0f});
    Centre(canvasW, canvasH, imageW, imageH);
}

void View::ZoomAbout(float newZoom, float cx, float cy) {
    const PointF anchor = CanvasToImage({cx, cy});
    zoom = newZoom;
    offsetX = cx - anchor.x * zoom;
    offsetY = cy - anchor.y * zoom;
}

void View::ActualSize(float canvasW, float canvasH) {
    ZoomAbout(1.0f, canvasW / 2, canvasH / 2);
    userZoomed = true;
}

void View::Wheel(float notches, float cursorX, float cursorY) {
    // E.g. 2 notches from zoom 1 give 1.15^2 = 1.3225, and -1 gives about 0.87.
    const float z = notches >= 0 ? zoom * std::pow(kWheelIn, notches) : zoom * std::pow(kWheelOut, -notches);
    ZoomAbout(std::clamp(z, kMinZoom, kMaxZoom), cursorX, cursorY);
    userZoomed = true;
}

void View::Pan(float dx, float dy) {
    offsetX += dx;
    offsetY += dy;
}

PointF View::ImageToCanvas(PointF p) const { return {p.x * zoom + offsetX, p.y * zoom + offsetY}; }

PointF View::CanvasToImage(PointF p) const { return {(p.x - offsetX) / zoom, (p.y - offsetY) / zoom}; }

}  // namespace Editor
