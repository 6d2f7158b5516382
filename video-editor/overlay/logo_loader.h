#pragma once
// Loading the logo picture chosen by the user or named in settings.json.
#include <string>

#include "video-editor/settings/edit_settings.h"

struct IWICImagingFactory;

// Decodes the first frame of a raster picture into the logo (premultiplied BGRA, natural size =
// the pixel size). On success the logo is replaced whole and gets a new load number; on failure
// it is left exactly as it was. Pictures larger than 16384 a side are refused.
bool LoadLogo(IWICImagingFactory* wic, const std::wstring& path, LogoImage& logo);
