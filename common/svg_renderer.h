#pragma once
#include "common/loaded_image.h"

#include <string>

// Rasterises an SVG file into the box (0 x 0: intrinsic size). False when it cannot be rendered.
bool RenderSvg(const std::wstring& path, int maxWidth, int maxHeight, LoadedImage& out);
