#pragma once
// Placement of one picture in a drawing client: the fit rule, zoom about a point, panning and
// the choice of interpolation. Plain arithmetic on plain data so that it can be checked without
// a window; ImageView keeps one of these and refreshes the client size before each use.
#include <windows.h>

#include <cstdint>

enum class Interpolation { Linear, NearestNeighbor, HighQualityCubic };

// Limits of the effective scale (base scale x zoom) that zooming about a point keeps to.
constexpr float kMinEffectiveScale = 0.02f;
constexpr float kMaxEffectiveScale = 32.0f;

struct ClientSizeF {
    float width = 1;
    float height = 1;
};

struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct ViewGeometry {
    uint32_t pictureWidth = 0;  // true, upright size of the picture; 0 x 0 = no picture
    uint32_t pictureHeight = 0;
    float clientWidth = 1;
    float clientHeight = 1;
    bool enlargeSmall = false;
    bool shrinkLarge = true;
    float zoom = 1;  // factor on top of the base scale
    float panX = 0;  // offset of the picture's centre from the client centre, client pixels
    float panY = 0;

    bool HasPicture() const { return pictureWidth > 0 && pictureHeight > 0; }
    void SetClient(ClientSizeF size) {
        clientWidth = size.width;
        clientHeight = size.height;
    }

    // The scale at which the picture fills the client in one direction and fits in the other.
    float FitScale() const;
    // 1 for pictures shown at their own size; the fit scale when the fit rule applies.
    float BaseScale() const;
    float EffectiveScale() const { return BaseScale() * zoom; }
    float ScaledWidth() const { return static_cast<float>(pictureWidth) * EffectiveScale(); }
    float ScaledHeight() const { return static_cast<float>(pictureHeight) * EffectiveScale(); }

    // Keeps the picture from being dragged past its edges; a side that fits is centred.
    void ClampPan();
    // Multiplies the zoom, keeping the picture point under (x, y) where it is.
    void ZoomAt(float factor, float x, float y);
    void Pan(float dx, float dy);
    // The picture fills the client exactly, enlarged when needed.
    void FitToWindow();
    // One picture pixel per client pixel, centred.
    void ActualSize();
    // Whether the scaled picture exceeds the client by more than half a pixel in a side.
    bool CanPan() const;
    // Where the whole picture is drawn, in client pixels.
    RectF DestinationRect() const;
};

// Enlarged pictures show their pixels as squares from 4x on; between 1x and 4x a linear filter
// is smooth enough; reductions use the cubic filter when quality is preferred.
Interpolation ChooseInterpolation(float effectiveScale, bool highQuality);

// A client rectangle as layout size; a side below 2 counts as 1 so that no division meets zero.
ClientSizeF ClientSize(const RECT& rect);
