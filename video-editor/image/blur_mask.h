#pragma once
// The blur region as an 8-bit mask: 255 where the blur applies, 0 where the frame stays sharp,
// with a soft edge. One routine for the preview and the export.
#include <cstdint>
#include <vector>

#include "video-editor/settings/edit_settings.h"

// The mask of width x height bytes for the area of the source that starts at (offsetX, offsetY),
// of the region centred at (centreX, centreY) with half-sizes (radiusX, radiusY).
std::vector<std::uint8_t> RenderBlurMask(int offsetX, int offsetY, int width, int height, int centreX, int centreY,
                                         int radiusX, int radiusY, BlurShape shape, int feather);
