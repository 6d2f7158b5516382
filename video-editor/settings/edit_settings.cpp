/*
 * Holds the aspect presets and resets settings that depend on the source size. A preset pairs a
 * label with a ratio, and a ratio of 0 stands for a free crop. DeriveGeometry resets crop, blur,
 * caption and logo placement for a new width and height. ApplyAspectPreset then replaces the crop
 * with the largest centred rectangle of the chosen ratio, so it relies on the source size being
 * set first.
 */
#include "video-editor/settings/edit_settings.h"

#include <algorithm>

const AspectPreset kAspectPresets[kAspectPresetCount] = {
    {L"Свободно", 0, 0},          {L"9:16 (вертикально)", 9, 16}, {L"16:9 (горизонтально)", 16, 9},
    {L"4:3", 4, 3},               {L"3:4", 3, 4},                 {L"1:1 (квадрат)", 1, 1},
    {L"21:9 (кино)", 21, 9},      {L"2:3", 2, 3},                 {L"3:2", 3, 2},
};

void DeriveGeometry(EditSettings& s, int w, int h) {
    s.sourceWidth = w;
    s.sourceHeight = h;
    s.cropX = 0;
    s.cropY = 0;
    s.cropWidth = w;
    s.cropHeight = h;
    s.blurCenterX = w / 2;
    s.blurCenterY = h / 2;
    s.blurRadiusX = w / 6;
    s.blurRadiusY = h / 6;
    // A circle takes the larger radius: 1920 by 1080 gives 320 and 180, so both become 320.
    if (s.blurShape == BlurShape::Circle) s.blurRadiusX = s.blurRadiusY = std::max(s.blurRadiusX, s.blurRadiusY);
    s.captionX = w / 20;
    s.captionY = h / 20;
    s.logoX = w / 20;
    s.logoY = h / 20;
    // A logo width already set is kept; otherwise w = 6 gives max(2, 1) = 2.
    if (s.logoWidth < 1) s.logoWidth = std::max(2, w / 6);
}

void ApplyAspectPreset(EditSettings& s) {
    const int w = s.sourceWidth, h = s.sourceHeight;
    if (w <= 0 || h <= 0) return;
    // An index outside the table picks its first or last entry.
    const AspectPreset& preset = kAspectPresets[std::clamp(s.aspectPreset, 0, kAspectPresetCount - 1)];
    if (preset.ratioX <= 0 || preset.ratioY <= 0) {
        s.cropX = s.cropY = 0;
        s.cropWidth = w;
        s.cropHeight = h;
        return;
    }
    const double q = static_cast<double>(preset.ratioX) / preset.ratioY;
    // A wider source keeps full height: 1920 by 1080 at 9:16 gives int(1080 * 0.5625) = 607 wide
    // at x = 656.
    if (static_cast<double>(w) / h > q) {
        s.cropHeight = h;
        s.cropWidth = static_cast<int>(h * q);
        s.cropX = (w - s.cropWidth) / 2;
        s.cropY = 0;
    } else {
        s.cropWidth = w;
        // A taller source keeps full width: 1080 by 1920 at 16:9 gives int(1080 / 1.777...) = 607
        // high at y = 656.
        s.cropHeight = static_cast<int>(w / q);
        s.cropX = 0;
        s.cropY = (h - s.cropHeight) / 2;
    }
}
